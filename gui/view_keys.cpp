/*
 * Binds both Enter keys to a view and closes windows. The shortcuts are children of the view, so
 * they go when it does.
 */
#include "gui/view_keys.h"

#include <QKeySequence>
#include <QMdiSubWindow>
#include <QShortcut>

namespace tolvern {

void onEnter(QWidget* view, const std::function<void()>& action) {
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), view);
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, view, action);
    }
}

void closeChildWindow(QWidget* window) {
    // Without a parent the cast gives null and the window itself closes.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

}  // namespace tolvern
