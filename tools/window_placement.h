#pragma once
// Placing the tool windows on the screen.

#include <QSize>

class QWidget;

namespace tolvern {

// Lays the window out and puts it in the middle of a screen of that size:
// left = (screen width - window width) / 2, top likewise.
void centreOnScreen(QWidget& window, QSize screen);

}  // namespace tolvern
