#include "store/print_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tolvern {

PrintDocument& PrintDocument::add(PrintOp op) {
    if (const auto* f = std::get_if<print_op::SetFont>(&op)) {
        current_ = f->font;
        fontSet_ = true;
    }
    ops_.push_back(std::move(op));
    return *this;
}

PrintDocument& PrintDocument::fontSize(double size) {
    PrintFont f = current_;
    f.size = size;
    return font(f);
}

PrintDocument& PrintDocument::bold(bool on) {
    PrintFont f = current_;
    f.bold = on;
    return font(f);
}

PrintDocument& PrintDocument::underline(bool on) {
    PrintFont f = current_;
    f.underline = on;
    return font(f);
}

PrintDocument& PrintDocument::emptyLines(int n) {
    for (int i = 0; i < n; ++i) lineEnd();
    return *this;
}

namespace {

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
    void apply(const print_op::Blanks& o) {
        afterTab_ = false;
        place(QString(std::max(0, o.count), u' '));
    }
    void apply(const print_op::LineEnd&) {
        afterTab_ = false;
        newLine();
    }

    void apply(const print_op::Text& o) {
        const bool afterTab = std::exchange(afterTab_, false);
        // A typed line break inside the text starts a new line.
        const QStringList parts = QString(o.text).remove(u'\r').split(u'\n');
        if (afterTab && parts.size() == 1 && atTabStop(parts[0])) return;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) newLine();
            place(parts[i]);
        }
    }

    void apply(const print_op::TabTo& o) {
        const double target = (std::max(o.column, 1) - 1) * m_.averageCharWidth(font_);
        if (x_ > target + kEpsilon) newLine();
        x_ = target;
        afterTab_ = true;
    }

    void apply(const print_op::NextZone&) {
        afterTab_ = false;
        const double zone = kZoneColumns * m_.averageCharWidth(font_);
        const double next = (std::floor(x_ / zone + kEpsilon) + 1) * zone;
        if (next >= m_.pageWidth() - kEpsilon) {
            newLine();
        } else {
            x_ = next;
        }
    }

    // Places a text that stands at a tab stop when it would run past the right
    // margin and fits on a line: moved left on this line, or, where the line
    // holds too much already, at the same column of the next.
    bool atTabStop(const QString& text) {
        if (endAtRightMargin(text)) return true;
        if (contentEnd_ <= 0 || m_.textWidth(font_, text) > m_.pageWidth() + kEpsilon) return false;
        if (x_ + m_.textWidth(font_, text) <= m_.pageWidth() + kEpsilon) return false;
        const double column = x_;
        newLine();
        x_ = column;
        if (!endAtRightMargin(text)) put(text);
        return true;
    }

    // A short text at a tab stop near the right margin (a number at column
    // 75, a column heading) is moved left to end at the margin rather than
    // being split or pushed onto a line of its own, as long as it keeps a
    // blank's distance from what the line already holds.
    bool endAtRightMargin(const QString& text) {
        const double width = m_.textWidth(font_, text);
        if (x_ + width <= m_.pageWidth() + kEpsilon) return false;
        const double start = m_.pageWidth() - width;
        const double gap = contentEnd_ > 0 ? m_.textWidth(font_, QStringLiteral(" ")) : 0;
        if (start + kEpsilon < contentEnd_ + gap) return false;
        x_ = start;
        put(text);
        return true;
    }

    // Breaks at blanks: the words that fit stay on the line, the rest goes on
    // at column 1 of the next; the blanks at a break are not printed. Only a
    // word wider than a whole line is broken between characters.
    void place(QString text) {
        if (text.isEmpty()) put(text);  // keeps the line, for surfaces that count lines
        while (!text.isEmpty()) {
            const double room = m_.pageWidth() - x_;
            if (m_.textWidth(font_, text) <= room + kEpsilon) {
                put(text);
                return;
            }
            const qsizetype fit = fitting(text, room);
            const qsizetype space =
                text.at(fit) == u' ' ? fit : (fit > 0 ? text.lastIndexOf(u' ', fit - 1) : -1);
            if (space >= 0) {
                const QString head = trimmedEnd(text.left(space));
                if (!head.isEmpty() || x_ > 0) {
                    if (!head.isEmpty()) put(head);
                    text = trimmedStart(text.mid(space));
                    // Blanks that ran past the margin end the line without a line of their own.
                    if (text.isEmpty()) {
                        x_ = std::max(x_, m_.pageWidth());
                        return;
                    }
                    newLine();
                    continue;
                }
            }
            if (x_ > 0) {
                newLine();  // the word goes whole to the next line
                continue;
            }
            const qsizetype cut = std::max<qsizetype>(fit, 1);  // at least one character a line
            put(text.left(cut));
            text.remove(0, cut);
            if (!text.isEmpty()) newLine();
        }
    }

    static QString trimmedEnd(QString text) {
        while (text.endsWith(u' ')) text.chop(1);
        return text;
    }
    static QString trimmedStart(const QString& text) {
        qsizetype i = 0;
        while (i < text.size() && text.at(i) == u' ') ++i;
        return text.mid(i);
    }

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
        if (y_ > 0 && y_ + h > m_.pageHeight() + kEpsilon) newPage();
        pages_.back().items.push_back({x_, y_, h, font_, text});
        x_ += m_.textWidth(font_, text);
        contentEnd_ = x_;
        lineHeight_ = std::max(lineHeight_, h);
    }

    void newLine() {
        y_ += std::max(lineHeight_, m_.lineHeight(font_));
        x_ = 0;
        contentEnd_ = 0;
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
    double contentEnd_ = 0;  // where the last text on this line ends
    bool afterTab_ = false;  // the next text stands at a tab stop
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
