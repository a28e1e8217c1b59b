#pragma once
// What a copy that only reads the folder shows for a command that would
// write there: the command is off, and its tip says why.

#include <QString>

class QAction;
class QWidget;

namespace tolvern {

// The tip of a command that a read-only copy does not offer.
QString readOnlyTip(const QString& tip);
// Turns the command off and makes its tip say why.
void offInReadOnly(QAction* action);
void offInReadOnly(QWidget* control);
// The copy edits now: the command's own tip again, and on (a control only
// where `on`).
void onForWriting(QAction* action);
void onForWriting(QWidget* control, bool on = true);

}  // namespace tolvern
