/*
 * Replays a document's print operations against a cursor, x_ and y_, and records each piece of
 * text with its position. Text goes through place, which breaks it to the room left, then put,
 * which stores it on the last page. take moves the pages out, so it comes last. The grid output
 * runs the same layout and paints the placed items into padded strings.
 */
#include "store/print_layout.h"

#include <algorithm>
#include <cmath>

namespace tolvern {

namespace {

// Slack for comparing summed widths and heights, so rounding errors do not wrap text that exactly
// fills a line.
constexpr double kEpsilon = 1e-6;
constexpr int kZoneColumns = 14;

class Layout {
  public:
    Layout(PrintMetrics& m, const PrintFont& font) : m_(m), font_(font) { pages_.emplace_back(); }

    void run(const PrintOp& op) {
        std::visit([this](const auto& o) { apply(o); }, op);
    }
    std::vector<PrintPage> take() {
        pages_.back().endY = y_;
        return std::move(pages_);
    }

  private:
    void apply(const print_op::SetFont& o) { font_ = o.font; }
    void apply(const print_op::Blanks& o) { place(QString(std::max(0, o.count), u' ')); }
    void apply(const print_op::LineEnd&) { newLine(); }

    void apply(const print_op::Text& o) {
        // A typed line break inside the text starts a new line.
        const QStringList parts = QString(o.text).remove(u'\r').split(u'\n');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) newLine();
            place(parts[i]);
        }
    }

    void apply(const print_op::TabTo& o) {
        // Columns count from 1 and lower values are taken as 1: at width 10, column 5 starts at
        // 40.
        const double target = (std::max(o.column, 1) - 1) * m_.averageCharWidth(font_);
        if (x_ > target + kEpsilon) newLine();
        x_ = target;
    }

    void apply(const print_op::NextZone&) {
        const double zone = kZoneColumns * m_.averageCharWidth(font_);
        // The next zone start after x_: with zones of 14, both 14 and 13.9999999 go to 28, since
        // the epsilon lifts the quotient over the boundary.
        const double next = (std::floor(x_ / zone + kEpsilon) + 1) * zone;
        if (next >= m_.pageWidth() - kEpsilon) {
            newLine();
        } else {
            x_ = next;
        }
    }

    void place(QString text) {
        if (text.isEmpty()) put(text);  // keeps the line, for surfaces that count lines
        while (!text.isEmpty()) {
            const double room = m_.pageWidth() - x_;
            qsizetype fit = fitting(text, room);
            if (fit == 0) {
                // Retried on a fresh line; there x_ is 0, so the next pass takes at least one
                // character and the loop ends.
                if (x_ > 0) {
                    newLine();
                    continue;
                }
                fit = 1;  // not even one character fits: print it anyway
            }
            put(text.left(fit));
            text.remove(0, fit);
            if (!text.isEmpty()) newLine();
        }
    }

    // Finds the longest prefix that fits by halving, which relies on longer prefixes not being
    // narrower. mid rounds up so that lo = 3, hi = 4 tries 4 instead of repeating 3.
    qsizetype fitting(const QString& text, double room) {
        if (m_.textWidth(font_, text) <= room + kEpsilon) return text.size();
        qsizetype lo = 0, hi = text.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (m_.textWidth(font_, text.left(mid)) <= room + kEpsilon)
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    }

    void put(const QString& text) {
        const double h = m_.lineHeight(font_);
        // newLine checked the height of the font in use then; a taller one needs this second
        // check. At y_ 0 no break is made, as a new page would give no more room.
        if (y_ > 0 && y_ + h > m_.pageHeight() + kEpsilon) newPage();
        pages_.back().items.push_back({x_, y_, h, font_, text});
        x_ += m_.textWidth(font_, text);
        lineHeight_ = std::max(lineHeight_, h);
    }

    void newLine() {
        y_ += std::max(lineHeight_, m_.lineHeight(font_));
        x_ = 0;
        lineHeight_ = 0;
        if (y_ + m_.lineHeight(font_) > m_.pageHeight() + kEpsilon) newPage();
    }

    void newPage() {
        pages_.back().endY = y_;
        pages_.emplace_back();
        y_ = 0;
    }

    PrintMetrics& m_;
    PrintFont font_;
    std::vector<PrintPage> pages_;
    double x_ = 0, y_ = 0, lineHeight_ = 0;
};

}  // namespace

std::vector<PrintPage> layoutDocument(const PrintDocument& doc, PrintMetrics& metrics,
                                      const PrintFont& startFont) {
    Layout layout(metrics, startFont);
    for (const PrintOp& op : doc.ops()) layout.run(op);
    auto pages = layout.take();
    // A page break right at the end leaves no empty last page behind.
    while (pages.size() > 1 && pages.back().items.empty()) pages.pop_back();
    return pages;
}

std::vector<QStringList> renderGrid(const PrintDocument& doc, int columns, int rows) {
    GridMetrics metrics(columns, rows);
    std::vector<QStringList> out;
    for (const PrintPage& page : layoutDocument(doc, metrics)) {
        QStringList lines;
        while (lines.size() < std::lround(page.endY)) lines.append(QString());
        for (const PlacedText& item : page.items) {
            const int row = static_cast<int>(std::lround(item.y));
            const int col = static_cast<int>(std::lround(item.x));
            while (lines.size() <= row) lines.append(QString());
            QString& line = lines[row];
            // Padding first gives replace its full range: "ab" at column 3 of an empty line needs
            // 5 cells. Later items overwrite earlier ones in the same cells.
            if (line.size() < col + item.text.size())
                line += QString(col + item.text.size() - line.size(), u' ');
            line.replace(col, item.text.size(), item.text);
        }
        for (QString& line : lines) {
            while (line.endsWith(u' ')) line.chop(1);
        }
        out.push_back(lines);
    }
    return out;
}

}  // namespace tolvern
