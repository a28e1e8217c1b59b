#include "platform/print_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tolvern {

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
    // The pages before the one being filled, which nothing changes any more.
    std::vector<PrintPage> takeFinished() {
        std::vector<PrintPage> done;
        if (pages_.size() < 2) return done;
        done.reserve(pages_.size() - 1);
        for (std::size_t i = 0; i + 1 < pages_.size(); ++i) done.push_back(std::move(pages_[i]));
        pages_.erase(pages_.begin(), pages_.end() - 1);
        return done;
    }

  private:
    void apply(const print_op::SetFont& o) { font_ = o.font; }

    void apply(const print_op::Blanks& o) {
        afterTab_ = false;
        const QString blanks(std::max(0, o.count), u' ');
        // Blanks that run past the margin end the line; they never start one.
        if (x_ + width(blanks) <= pageWidth() + kEpsilon)
            put(blanks);
        else
            x_ = std::max(x_, pageWidth());
    }

    void apply(const print_op::LineEnd&) {
        afterTab_ = false;
        lineEnd();
    }

    void apply(const print_op::Text& o) {
        const bool afterTab = std::exchange(afterTab_, false);
        // A typed line break inside the text starts a new line.
        const QStringList parts = QString(o.text).remove(u'\r').split(u'\n');
        if (afterTab && parts.size() == 1 && atTabStop(parts[0])) return;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) lineEnd();
            place(parts[i]);
        }
    }

    void apply(const print_op::Picture& o) {
        afterTab_ = false;
        if (x_ > kEpsilon || lineHeight_ > 0) newLine();
        double w = pageWidth(), h = w * std::max(o.aspect, 0.0);
        if (h > m_.pageHeight()) {
            w *= m_.pageHeight() / h;
            h = m_.pageHeight();
        }
        if (y_ > 0 && y_ + h > m_.pageHeight() + kEpsilon) newPage();
        pages_.back().pictures.push_back({y_, w, h, &o});
        y_ += h;
        x_ = column_ = 0;
        contentEnd_ = 0;
        if (y_ + m_.lineHeight(font_) > m_.pageHeight() + kEpsilon) newPage();
    }

    void apply(const print_op::TabTo& o) {
        const double target = (std::max(o.column, 1) - 1) * m_.averageCharWidth(font_);
        if (x_ > target + kEpsilon) lineEnd();
        x_ = column_ = target;
        afterTab_ = true;
    }

    void apply(const print_op::NextZone&) {
        afterTab_ = false;
        const double zone = kZoneColumns * m_.averageCharWidth(font_);
        const double next = (std::floor(x_ / zone + kEpsilon) + 1) * zone;
        if (next >= pageWidth() - kEpsilon) {
            lineEnd();
        } else {
            x_ = column_ = next;
        }
    }

    // A short text at a tab stop that would run past the right margin (a
    // number at column 75, a column heading) is moved left to end at the
    // margin, keeping a blank's distance from what the line holds; where the
    // line holds too much, it goes to its column of the next line. Short: no
    // wider than a print zone, or with a first word that does not fit at its
    // column at all. A longer text keeps its column and breaks between words.
    bool atTabStop(const QString& text) {
        const double w = width(text);
        if (x_ + w <= pageWidth() + kEpsilon || w > pageWidth() + kEpsilon) return false;
        const bool isShort = w <= kZoneColumns * m_.averageCharWidth(font_) + kEpsilon ||
                             x_ + width(firstWord(text)) > pageWidth() + kEpsilon;
        if (!isShort) return false;
        if (!endAtRightMargin(w)) {
            if (contentEnd_ <= 0) return false;
            const double column = x_;
            newLine();
            x_ = column;
            endAtRightMargin(w);
        }
        put(text);
        return true;
    }
    bool endAtRightMargin(double w) {
        const double start = pageWidth() - w;
        const double gap = contentEnd_ > 0 ? width(QStringLiteral(" ")) : 0;
        if (start + kEpsilon < contentEnd_ + gap) return false;
        x_ = start;
        return true;
    }

    // A text that does not fit in the rest of the line goes whole to the next
    // one, under the column it was to start at (the tab stop or zone it
    // follows). A text too long for that goes on word by word, each further
    // line at that column; the blanks at a break are not printed. Only a word
    // wider than a whole line is broken between characters. No more than a
    // line's worth is measured at a time, so that a text of megabytes costs
    // time in proportion to its length.
    void place(const QString& whole) {
        if (whole.isEmpty()) put(whole);  // keeps the line, for surfaces that count lines
        QStringView text(whole);
        while (!text.isEmpty()) {
            const QString probe = text.left(lineLength()).toString();
            const bool all = probe.size() == text.size();
            if (all && width(probe) <= pageWidth() - x_ + kEpsilon) {
                put(probe);
                return;
            }
            if (x_ > 0 && x_ >= pageWidth() - kEpsilon) {
                wrap(text);
                continue;
            }
            if (x_ > column_ + kEpsilon && all && fitsAtColumn(trimmedStart(probe))) {
                wrap(text);
                continue;  // fits there now
            }
            const qsizetype fit = fitting(probe, pageWidth() - x_);
            const qsizetype space = fit < text.size() && text.at(fit) == u' '
                                        ? fit
                                        : (fit > 0 ? probe.lastIndexOf(u' ', fit - 1) : -1);
            const QString head = space >= 0 ? trimmedEnd(probe.left(space)) : QString();
            const QString word = firstWord(probe);
            if (!head.isEmpty()) {
                put(head);
                text = text.mid(space);
                wrap(text);
            } else if (x_ > column_ + kEpsilon ||
                       (x_ > 0 && !fitsAtColumn(word) && width(word) <= pageWidth() + kEpsilon)) {
                wrap(text);  // its first word goes whole to the next line
            } else {
                const qsizetype cut = std::max<qsizetype>(fit, 1);  // at least one character a line
                put(probe.left(cut));
                text = text.mid(cut);
                if (!text.isEmpty()) wrap(text);
            }
        }
    }

    // Goes on with `text` on the next line, at the column of the text it
    // continues where its first word fits there, else at column 1.
    void wrap(QStringView& text) {
        while (!text.isEmpty() && text.front() == u' ') text = text.mid(1);
        if (text.isEmpty()) {
            // Only blanks were left: they end the line without one of their own.
            x_ = std::max(x_, pageWidth());
            return;
        }
        if (column_ > 0 && !fitsAtColumn(firstWord(text.left(lineLength()).toString())))
            column_ = 0;
        newLine();
        x_ = column_;
    }

    bool fitsAtColumn(const QString& text) {
        return width(text) <= pageWidth() - column_ + kEpsilon;
    }

    // More characters than a whole line can hold, even of the narrowest.
    qsizetype lineLength() {
        const double narrowest = m_.averageCharWidth(font_) / 8;
        return narrowest > 0 ? static_cast<qsizetype>(pageWidth() / narrowest) + 2 : 1024;
    }

    static QString firstWord(const QString& text) {
        const QString t = trimmedStart(text);
        return t.left(t.indexOf(u' '));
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

    double width(const QString& text) { return m_.textWidth(font_, text); }
    double pageWidth() { return m_.pageWidth(); }

    qsizetype fitting(const QString& text, double room) {
        if (width(text) <= room + kEpsilon) return text.size();
        qsizetype lo = 0, hi = text.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (width(text.left(mid)) <= room + kEpsilon)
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
        x_ += width(text);
        contentEnd_ = x_;
        lineHeight_ = std::max(lineHeight_, h);
    }

    // The model's line end: column 1 of the next line.
    void lineEnd() {
        newLine();
        column_ = 0;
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
    double column_ = 0;      // where the text of the last tab stop or zone starts
    bool afterTab_ = false;  // the next text stands at a tab stop
};

bool isEmptyPage(const PrintPage& page) {
    return page.items.empty() && page.pictures.empty();
}

}  // namespace

struct PageStream::State {
    State(PrintMetrics& m, const PrintFont& f) : layout(m, f) {}
    Layout layout;
    // Empty pages held back: a page break right at the end leaves no empty
    // last page behind, one in the middle stays.
    std::vector<PrintPage> empty;
    bool anyGiven = false;
};

PageStream::PageStream(PrintMetrics& metrics, const PrintFont& startFont)
    : state_(std::make_unique<State>(metrics, startFont)) {}

PageStream::~PageStream() = default;

void PageStream::give(std::vector<PrintPage> pages, const PageSink& sink) {
    for (PrintPage& page : pages) {
        if (isEmptyPage(page)) {
            state_->empty.push_back(std::move(page));
            continue;
        }
        for (PrintPage& e : state_->empty) sink(e);
        state_->empty.clear();
        sink(page);
        state_->anyGiven = true;
    }
}

void PageStream::add(const PrintDocument& piece, const PageSink& sink) {
    for (const PrintOp& op : piece.ops()) state_->layout.run(op);
    give(state_->layout.takeFinished(), sink);
}

void PageStream::finish(const PageSink& sink) {
    std::vector<PrintPage> last = state_->layout.take();
    give(std::move(last), sink);
    // A print-out of empty pages only still has its first.
    if (!state_->anyGiven && !state_->empty.empty()) sink(state_->empty.front());
    state_->empty.clear();
}

std::vector<PrintPage> layoutDocument(const PrintDocument& doc, PrintMetrics& metrics,
                                      const PrintFont& startFont) {
    std::vector<PrintPage> pages;
    PageStream stream(metrics, startFont);
    const PageSink keep = [&](PrintPage& page) { pages.push_back(std::move(page)); };
    stream.add(doc, keep);
    stream.finish(keep);
    return pages;
}

double fitScale(const PrintDocument& doc, PrintMetrics& metrics) {
    double widest = 0;
    for (const PrintReach& r : doc.reaches()) {
        const double start = (std::max(r.column, 1) - 1) * metrics.averageCharWidth(r.font);
        widest = std::max(widest, start + metrics.textWidth(r.font, r.text));
    }
    if (widest <= metrics.pageWidth() + kEpsilon) return 1;
    return std::max(kSmallestPrintScale, metrics.pageWidth() / widest);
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
        for (const PlacedPicture& p : page.pictures) {
            const int row = static_cast<int>(std::lround(p.y));
            while (lines.size() <= row) lines.append(QString());
            lines[row] = u'[' + p.picture->caption + u']';
        }
        for (QString& line : lines) {
            while (line.endsWith(u' ')) line.chop(1);
        }
        out.push_back(lines);
    }
    return out;
}

}  // namespace tolvern
