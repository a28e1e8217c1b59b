#include "gui/toolbar_names.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace tolvern {

void nameToolbarButton(QToolBar& bar, QAction& action, const QString& name,
                       const QString& shortcut) {
    QString tip = action.toolTip();
    // The tip text first: "Print" becomes "Print This Record", "Exit" is
    // followed by what it does.
    if (name.startsWith(tip))
        tip = name;
    else if (!name.isEmpty())
        tip += QStringLiteral(": ") + name;
    if (!shortcut.isEmpty()) tip += QStringLiteral(" (") + shortcut + u')';
    action.setToolTip(tip);
    if (auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(&action))) {
        button->setToolTip(tip);
        if (!name.isEmpty()) button->setAccessibleName(name);
    }
}

}  // namespace tolvern
