#pragma once
// The Help menu at the end of the menu bar (the manual, F1 for the window in
// front, the keyboard shortcuts, About), and the desktop's keys on the
// frame: Ctrl+Q for Exit, the shortcut in the Exit button's tip.

class QMainWindow;

namespace tolvern {

struct AppContext;

void addHelpMenu(AppContext& ctx, QMainWindow& frame);

}  // namespace tolvern
