/*
 * Switches a command off with a tip that gives the reason, and back on with its former tip. The
 * state lives on the action or control itself, as dynamic properties: the saved tips and a
 * readOnlyTip flag. The flag keeps a repeated call from saving the replaced tip as the original or
 * restoring twice.
 */
#include "gui/read_only.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

namespace tolvern {

QString readOnlyTip(const QString& tip) {
    const QString why = QStringLiteral("Not in a read-only copy: another copy edits this folder");
    return tip.isEmpty() ? why : tip + QStringLiteral(" (") + why + u')';
}

void offInReadOnly(QAction* action) {
    if (!action) return;
    action->setEnabled(false);
    if (!action->property("readOnlyTip").toBool()) {
        QString tip = action->toolTip();
        // A menu item's tip defaults to its caption, ampersand gone.
        if (tip.isEmpty()) tip = action->text().remove(u'&');
        // Saved before the new tip is set, or the original would be lost.
        action->setProperty("tipBeforeReadOnly", action->toolTip());
        action->setProperty("statusTipBeforeReadOnly", action->statusTip());
        action->setToolTip(readOnlyTip(tip));
        action->setStatusTip(action->toolTip());
        action->setProperty("readOnlyTip", true);
    }
}

void offInReadOnly(QWidget* control) {
    if (!control) return;
    control->setEnabled(false);
    if (!control->property("readOnlyTip").toBool()) {
        QString tip = control->toolTip();
        // Without a tip the accessible name stands in, then a button's caption. The empty tip is
        // still what gets saved and comes back later.
        if (tip.isEmpty()) tip = control->accessibleName();
        if (auto* button = qobject_cast<QAbstractButton*>(control); button && tip.isEmpty())
            tip = button->text().remove(u'&');
        control->setProperty("tipBeforeReadOnly", control->toolTip());
        control->setToolTip(readOnlyTip(tip));
        control->setProperty("readOnlyTip", true);
    }
}

void onForWriting(QAction* action) {
    if (!action) return;
    action->setEnabled(true);
    if (!action->property("readOnlyTip").toBool()) return;
    action->setToolTip(action->property("tipBeforeReadOnly").toString());
    action->setStatusTip(action->property("statusTipBeforeReadOnly").toString());
    action->setProperty("readOnlyTip", false);
}

// With `on` false the control stays disabled, yet its own tip returns.
void onForWriting(QWidget* control, bool on) {
    if (!control) return;
    control->setEnabled(on);
    if (!control->property("readOnlyTip").toBool()) return;
    control->setToolTip(control->property("tipBeforeReadOnly").toString());
    control->setProperty("readOnlyTip", false);
}

}  // namespace tolvern
