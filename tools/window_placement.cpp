#include "tools/window_placement.h"

#include <QLayout>
#include <QWidget>

namespace tolvern {

void centreOnScreen(QWidget& window, QSize screen) {
    // The size is known only once the layout has run.
    if (window.layout()) window.layout()->activate();
    window.adjustSize();
    window.move((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

}  // namespace tolvern
