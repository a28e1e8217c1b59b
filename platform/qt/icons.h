#pragma once
// The program's own toolbar pictures, drawn as vectors so they stay crisp at
// any scale and do not depend on the desktop's icon theme.

#include <QIcon>
#include <QStringList>
#include <vector>

namespace tolvern {

// The picture of a toolbar key ("New", "Parts", "Search2", ...).
QIcon toolbarIcon(const QString& key);
// The pictures of several keys, already being drawn at `size` on another
// thread, so that a toolbar's first paint finds them ready.
std::vector<QIcon> toolbarIcons(const QStringList& keys, QSize size);
// The program's icon.
QIcon appIcon();
// The toolbar's overflow button: a double arrow pointing along the bar.
QIcon toolbarExtensionIcon(Qt::Orientation orientation);

}  // namespace tolvern
