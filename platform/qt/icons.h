#pragma once
// The program's own toolbar pictures, drawn as vectors so they stay crisp at
// any scale and do not depend on the desktop's icon theme.

#include <QIcon>

namespace tolvern {

// The picture of a toolbar key ("New", "Parts", "Search2", ...).
QIcon toolbarIcon(const QString& key);
// The program's icon.
QIcon appIcon();
// The toolbar's overflow button: a double arrow pointing along the bar.
QIcon toolbarExtensionIcon(Qt::Orientation orientation);

}  // namespace tolvern
