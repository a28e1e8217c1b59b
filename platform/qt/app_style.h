#pragma once
// The desktop's own style, with the toolbar's overflow arrows drawn by the
// program: the stock ones are image files, and reading the first image file
// makes Qt load every image plugin before the frame can show.

#include <QProxyStyle>

namespace tolvern {

class AppStyle : public QProxyStyle {
    Q_OBJECT
  public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace tolvern
