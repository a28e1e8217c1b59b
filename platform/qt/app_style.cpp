#include "platform/qt/app_style.h"

#include <QPainter>
#include <QStyleOption>

#include "platform/qt/icons.h"

namespace tolvern {

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                             const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton) return toolbarExtensionIcon(Qt::Horizontal);
    if (icon == SP_ToolBarVerticalExtensionButton) return toolbarExtensionIcon(Qt::Vertical);
    return QProxyStyle::standardIcon(icon, option, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    // Fusion draws the two lines under the frame's toolbar with a pen, pixel
    // by pixel, and a line as wide as the screen makes Qt start its painting
    // threads before the frame can show. The same lines as filled rows.
    const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(option);
    if (element == CE_ToolBar && bar && baseStyle()->name() == QLatin1String("fusion") &&
        (option->state & State_Horizontal) && bar->toolBarArea == Qt::TopToolBarArea &&
        (bar->positionOfLine == QStyleOptionToolBar::End ||
         bar->positionOfLine == QStyleOptionToolBar::OnlyOne)) {
        const QRect r = option->rect;
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, option->palette.window().color().lighter(104));
        gradient.setColorAt(1, option->palette.window().color());
        painter->fillRect(r, gradient);
        const QColor light(255, 255, 255, 90), shadow(0, 0, 0, 60);
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), light);
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), light);
        painter->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 1), shadow);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace tolvern
