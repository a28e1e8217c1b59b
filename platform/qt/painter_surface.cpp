#include "platform/qt/painter_surface.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace tolvern {

QFont toQFont(const PrintFont& f) {
    QFont font(f.name);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setUnderline(f.underline);
    return font;
}

void setDefaultMargins(QPagedPaintDevice& device) {
    const double m = kDefaultMarginMillimetres;
    device.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
}

namespace {

class PainterMetrics : public PrintMetrics {
  public:
    explicit PainterMetrics(QPaintDevice& device) : device_(device) {}
    double averageCharWidth(const PrintFont& f) override { return metrics(f).averageCharWidth(); }
    double textWidth(const PrintFont& f, const QString& t) override {
        return metrics(f).horizontalAdvance(t);
    }
    // The font's height without its extra leading (three per cent for Arial):
    // an order with its twelve rows and a short reason then keeps to one
    // Letter page between half-inch margins.
    double lineHeight(const PrintFont& f) override { return metrics(f).height(); }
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

namespace {

bool isBlank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

// The items of one line: those of the same page standing at the same height.
using LineItems = std::vector<const PlacedText*>;

std::vector<LineItems> linesOf(const PrintPage& page) {
    std::vector<LineItems> lines;
    for (const PlacedText& item : page.items) {
        if (lines.empty() || std::abs(lines.back().front()->y - item.y) > 1e-6)
            lines.emplace_back();
        lines.back().push_back(&item);
    }
    return lines;
}

// Blanks before the first text of a line and after its last are not drawn:
// underlined, they would stand as stray rules (the blank that starts a row,
// the indent before a title, an empty row of an order).
void paintLine(QPainter& painter, QPaintDevice& device, const LineItems& items) {
    const auto text = [](const PlacedText* t) { return !isBlank(t->text); };
    const auto first = std::find_if(items.begin(), items.end(), text);
    const auto last = std::find_if(items.rbegin(), items.rend(), text);
    if (first == items.end()) return;
    for (auto it = first; it != last.base(); ++it) {
        const PlacedText& item = **it;
        const QFont font = toQFont(item.font);
        const QFontMetricsF fm(font, &device);
        QString shown = item.text;
        double x = item.x;
        if (it == first) {
            qsizetype lead = 0;
            while (lead < shown.size() && shown.at(lead) == u' ') ++lead;
            x += fm.horizontalAdvance(shown.left(lead));
            shown.remove(0, lead);
        }
        if (it + 1 == last.base()) {
            while (shown.endsWith(u' ')) shown.chop(1);
        }
        painter.setFont(font);
        painter.drawText(QPointF(x, item.y + fm.ascent()), shown);
    }
}

}  // namespace

double printScale(const PrintDocument& doc, QPaintDevice& device) {
    PainterMetrics metrics(device);
    return fitScale(doc, metrics);
}

namespace {

// Paints the pages of a print-out as the layout gives them, one at a time.
class PagePainter {
  public:
    PagePainter(QPagedPaintDevice& device, double scale) : device_(device), scale_(scale) {}
    bool begin() { return painter_.begin(&device_); }
    bool end() { return painter_.end(); }
    void paint(const PrintPage& page) {
        if (pages_++ > 0) device_.newPage();
        painter_.resetTransform();
        painter_.scale(scale_, scale_);
        for (const LineItems& line : linesOf(page)) paintLine(painter_, device_, line);
        for (const PlacedPicture& p : page.pictures) {
            QSvgRenderer drawing(p.picture->svg);
            drawing.render(&painter_, QRectF(0, p.y, p.width, p.height));
        }
    }
    int pages() const { return pages_; }

  private:
    QPagedPaintDevice& device_;
    double scale_;
    QPainter painter_;
    int pages_ = 0;
};

}  // namespace

bool paintDocument(const PrintDocument& doc, QPagedPaintDevice& device,
                   const PrintFont& startFont) {
    PainterMetrics metrics(device);
    const double scale = fitScale(doc, metrics);
    ScaledMetrics scaled(metrics, scale);
    const auto pages = layoutDocument(doc, scaled, startFont);
    PagePainter painter(device, scale);
    if (!painter.begin()) return false;
    for (const PrintPage& page : pages) painter.paint(page);
    return painter.end();
}

bool paintPieces(const PrintPieces& pieces, QPagedPaintDevice& device, const PrintFont& startFont,
                 const std::function<void(qint64 done)>& progress) {
    PainterMetrics metrics(device);
    std::optional<ScaledMetrics> scaled;
    std::optional<PageStream> stream;
    std::optional<PagePainter> painter;
    bool begun = true;
    const PageSink paint = [&](PrintPage& page) { painter->paint(page); };
    const auto take = [&](const PrintDocument& piece, qint64 done) {
        if (!stream) {
            // The first piece's reaches decide the scale of every page.
            const double scale = fitScale(piece, metrics);
            scaled.emplace(metrics, scale);
            stream.emplace(*scaled, startFont);
            painter.emplace(device, scale);
            begun = painter->begin();
        }
        if (!begun) return;
        stream->add(piece, paint);
        if (progress) progress(done);
    };
    pieces.make(take);
    if (!stream) take(PrintDocument(), 0);  // no piece: one empty page, as an empty document
    if (!begun) return false;
    stream->finish(paint);
    return painter->end();
}

}  // namespace tolvern
