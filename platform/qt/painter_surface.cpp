#include "platform/qt/painter_surface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <map>

namespace tolvern {

QFont toQFont(const PrintFont& f) {
    QFont font(f.name);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setUnderline(f.underline);
    return font;
}

namespace {

class PainterMetrics : public PrintMetrics {
  public:
    explicit PainterMetrics(QPaintDevice& device) : device_(device) {}
    double averageCharWidth(const PrintFont& f) override { return metrics(f).averageCharWidth(); }
    double textWidth(const PrintFont& f, const QString& t) override {
        return metrics(f).horizontalAdvance(t);
    }
    double lineHeight(const PrintFont& f) override { return metrics(f).lineSpacing(); }
    double pageWidth() override { return device_.width(); }
    double pageHeight() override { return device_.height(); }

  private:
    QFontMetricsF& metrics(const PrintFont& f) {
        const QString key =
            QStringLiteral("%1|%2|%3|%4").arg(f.name).arg(f.size).arg(f.bold).arg(f.underline);
        auto it = cache_.find(key);
        if (it == cache_.end()) it = cache_.emplace(key, QFontMetricsF(toQFont(f), &device_)).first;
        return it->second;
    }
    QPaintDevice& device_;
    std::map<QString, QFontMetricsF> cache_;
};

}  // namespace

bool paintDocument(const PrintDocument& doc, QPagedPaintDevice& device,
                   const PrintFont& startFont) {
    PainterMetrics metrics(device);
    const auto pages = layoutDocument(doc, metrics, startFont);
    QPainter painter;
    if (!painter.begin(&device)) return false;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) device.newPage();
        for (const PlacedText& item : pages[i].items) {
            if (item.text.isEmpty()) continue;
            const QFont font = toQFont(item.font);
            painter.setFont(font);
            const QFontMetricsF fm(font, &device);
            painter.drawText(QPointF(item.x, item.y + fm.ascent()), item.text);
        }
    }
    return painter.end();
}

}  // namespace tolvern
