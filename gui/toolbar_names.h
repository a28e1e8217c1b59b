#pragma once
// Toolbar buttons as a screen reader and a tip tell them apart: a tip ends
// with the button's shortcut in brackets, and buttons whose tip text is the
// same in two toolbars (the frame's Exit and a book's) get a name that says
// what they do.

#include <QString>

class QAction;
class QToolBar;

namespace tolvern {

// Gives the button of `action` in `bar` the accessible name `name` (none:
// unchanged) and a tip that starts with its tip text, says what `name` adds
// ("Exit: Close Parts Inventory", "Print This Record") and ends with the
// shortcut in brackets.
void nameToolbarButton(QToolBar& bar, QAction& action, const QString& name,
                       const QString& shortcut);

}  // namespace tolvern
