/*
 * Draws a small calendar icon in code and puts it on a flat tool button. The button comes back
 * without a click handler: the caller connects it and places it in a layout, while `parent` owns
 * it.
 */
#include "books/date_picture.h"

#include <QPainter>
#include <QToolButton>

namespace tolvern {
namespace {

// A calendar leaf drawn for a 32 x 32 box, painted at twice the size so it
// stays sharp on dense screens.
QIcon calendarIcon() {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    const QColor ink(0x24, 0x3b, 0x53);
    p.setPen(QPen(ink, 1.4));
    p.setBrush(QColor(0xfb, 0xfb, 0xf7));
    p.drawRoundedRect(QRectF(3, 5, 26, 24), 3, 3);
    p.setBrush(QColor(0xc0, 0x39, 0x2b));
    p.drawRoundedRect(QRectF(3, 5, 26, 7), 3, 3);
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 3), QPointF(10, 8));
    p.drawLine(QPointF(22, 3), QPointF(22, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(ink.lighter(150));
    // Three rows of four day marks; the last one spans 22.6 to 25.6 across and 23.8 to 26.4 down,
    // inside the leaf that ends at 29 both ways.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p.drawRect(QRectF(7 + c * 5.2, 15 + r * 4.4, 3, 2.6));
    return QIcon(pm);
}

}  // namespace

QToolButton* makeDatePicture(QWidget* parent) {
    auto* picture = new QToolButton(parent);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setIcon(calendarIcon());
    picture->setIconSize(QSize(32, 32));
    picture->setAutoRaise(true);
    picture->setCursor(Qt::PointingHandCursor);
    // Tab can reach the picture, but a click on it leaves the focus in the box the user was in.
    picture->setFocusPolicy(Qt::TabFocus);
    picture->setToolTip(QStringLiteral("Put In Today's Date"));
    picture->setAccessibleName(QStringLiteral("Put In Today's Date"));
    return picture;
}

}  // namespace tolvern
