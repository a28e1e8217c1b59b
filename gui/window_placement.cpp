#include "gui/window_placement.h"

#include <QLayout>
#include <QWidget>

namespace tolvern {

QRect centredRect(QSize size, const QRect& area, int topDivisor) {
    if (topDivisor < 1) topDivisor = 2;
    return QRect(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / topDivisor, size.width(),
                 size.height());
}

void centreIn(QWidget& window, const QRect& area) {
    // The size is known only once the layout has run.
    if (window.layout()) window.layout()->activate();
    window.adjustSize();
    window.move(centredRect(window.frameGeometry().size(), area).topLeft());
}

}  // namespace tolvern
