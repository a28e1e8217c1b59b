#pragma once
// What the runs against the real system share: the tools and the private X
// server of the test support, and finding a picture on the screen.

#include <QImage>
#include <optional>

#include "tests/support/virtual_screen.h"

namespace tolvern::test {

// Where `picture` appears on `screen` inside `area` (the topmost, then leftmost
// place), compared on the picture's opaque pixels; its centre, or none.
inline std::optional<QPoint> findPicture(const QImage& screen, const QImage& picture, QRect area) {
    const QImage pic = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<QPoint> opaque;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            if (qAlpha(pic.pixel(x, y)) == 255) opaque.emplace_back(x, y);
    if (opaque.size() < 20) return std::nullopt;
    area = area.intersected(screen.rect());
    const auto close = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) <= 6 && qAbs(qGreen(a) - qGreen(b)) <= 6 &&
               qAbs(qBlue(a) - qBlue(b)) <= 6;
    };
    for (int y = area.top(); y + pic.height() <= area.bottom() + 1; ++y) {
        for (int x = area.left(); x + pic.width() <= area.right() + 1; ++x) {
            bool all = true;
            for (const QPoint& p : opaque) {
                if (!close(screen.pixel(x + p.x(), y + p.y()), pic.pixel(p))) {
                    all = false;
                    break;
                }
            }
            if (all) return QPoint(x + pic.width() / 2, y + pic.height() / 2);
        }
    }
    return std::nullopt;
}

}  // namespace tolvern::test
