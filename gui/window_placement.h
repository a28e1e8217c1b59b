#pragma once
// Where windows first appear: centred on the screen, the desktop or the frame.

#include <QRect>

class QWidget;

namespace tolvern {

// A rectangle of `size` centred across `area`, its top at 1/`topDivisor` of
// the height left over (2: centred).
QRect centredRect(QSize size, const QRect& area, int topDivisor = 2);

// Lays the window out and puts it, its frame included where it has one yet,
// in the middle of `area`.
void centreIn(QWidget& window, const QRect& area);

}  // namespace tolvern
