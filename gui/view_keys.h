#pragma once
// Keys the report and result lists share: Enter (either key) on a list runs
// its action on the current row; a window inside the frame closes with its
// sub-window.

#include <functional>

class QWidget;

namespace tolvern {

// Return and Enter on `view`, while it has the focus, run `action`.
void onEnter(QWidget* view, const std::function<void()>& action);

// Closes the window: inside the frame, the sub-window that holds it.
void closeChildWindow(QWidget* window);

}  // namespace tolvern
