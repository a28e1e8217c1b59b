#pragma once
// Where windows first appear: centred on the screen, the desktop or the frame.

#include <QRect>

class QMdiArea;
class QWidget;

namespace tolvern {

// A rectangle of `size` centred across `area`, its top at 1/`topDivisor` of
// the height left over (2: centred).
QRect centredRect(QSize size, const QRect& area, int topDivisor = 2);

// Lays the window out and puts it, its frame included where it has one yet,
// in the middle of `area`.
void centreIn(QWidget& window, const QRect& area);

// Window > Cascade: the open children one behind the other, each offset by
// its title bar, each as large as its whole form (a form that scrolls counts
// its whole page) where the area allows, else as large as the area allows.
void cascadeToFit(QMdiArea& area);

}  // namespace tolvern
