#include "gui/window_placement.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <algorithm>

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

namespace {

// What the child needs to show all of its content: a scroll area's own hint
// stops at a few hundred pixels, so the page inside it counts instead.
QSize wholeSize(QMdiSubWindow& sub) {
    QSize size = sub.sizeHint();
    QWidget* content = sub.widget();
    auto* scroll = content ? content->findChild<QScrollArea*>() : nullptr;
    if (scroll && scroll->widget()) {
        const int frame = 2 * scroll->frameWidth();
        const QSize page = scroll->widget()->sizeHint() + QSize(frame, frame);
        size += (page - scroll->sizeHint()).expandedTo(QSize(0, 0));
    }
    return size.expandedTo(sub.minimumSizeHint());
}

}  // namespace

void cascadeToFit(QMdiArea& area) {
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : area.subWindowList())
        if (!sub->isMinimized() && !sub->isHidden()) subs << sub;
    if (subs.isEmpty()) return;
    // The one the user works in ends in front.
    std::stable_partition(subs.begin(), subs.end(),
                          [&](QMdiSubWindow* sub) { return sub != area.activeSubWindow(); });
    const QRect room = area.viewport()->rect();
    const int step =
        area.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, subs.front()) +
        area.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, subs.front());
    const int n = int(subs.size());
    // Every one keeps the same room, so the last one's corner stays inside too.
    const QSize most(std::max(room.width() - step * (n - 1), room.width() / 2),
                     std::max(room.height() - step * (n - 1), room.height() / 2));
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = subs[i];
        if (sub->isMaximized()) sub->showNormal();
        const QSize size = wholeSize(*sub).boundedTo(most);
        const QPoint at(std::min(room.left() + step * i, room.right() + 1 - size.width()),
                        std::min(room.top() + step * i, room.bottom() + 1 - size.height()));
        sub->setGeometry(QRect(at, size));
        sub->raise();
    }
    area.setActiveSubWindow(subs.back());
}

}  // namespace tolvern
