#pragma once
// Places a PrintDocument on pages: tracks the print position, tabs, zones,
// line ends and page breaks, measuring with a Metrics of the surface.

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/print_document.h"

namespace tolvern {

class PrintMetrics {
  public:
    virtual ~PrintMetrics() = default;
    virtual double averageCharWidth(const PrintFont& f) = 0;
    virtual double textWidth(const PrintFont& f, const QString& text) = 0;
    virtual double lineHeight(const PrintFont& f) = 0;
    virtual double pageWidth() = 0;
    virtual double pageHeight() = 0;
};

struct PlacedText {
    double x = 0;           // from the left margin
    double y = 0;           // top of the line, from the top margin
    double lineHeight = 0;  // of the line it stands on
    PrintFont font;
    QString text;
};

struct PlacedPicture {
    double y = 0;  // top, from the top margin; it starts at the left margin
    double width = 0;
    double height = 0;
    const print_op::Picture* picture = nullptr;  // in the document laid out
};

struct PrintPage {
    std::vector<PlacedText> items;
    std::vector<PlacedPicture> pictures;
    double endY = 0;  // where the print position stood when the page ended
};

// Tab to column n goes to x = (n - 1) average widths, on the next line when
// the position is already past it; a column below 1 counts as 1. Next zone
// moves to the next multiple of 14 columns. Text that does not fit in the rest
// of the line breaks at blanks and goes on at column 1 of the next line; only a
// word wider than a whole line is broken. A text right after a tab that would
// run past the right margin is moved left to end at it, when it fits beside
// what the line holds. A line break inside text starts a new line. Positions
// count from the page's margins: pageWidth and pageHeight are the space
// between them. A picture starts a line of its own, spans the width (shrunk
// to fit a page's height) and goes to the next page when the rest of this one
// cannot hold it; the grid shows it as its caption in brackets.
std::vector<PrintPage> layoutDocument(const PrintDocument& doc, PrintMetrics& metrics,
                                      const PrintFont& startFont = {});

// The same layout of a print-out given piece by piece: each page goes to
// the sink once the layout has moved past it, so that a print-out of
// millions of lines never stands laid out whole. The pages are those
// layoutDocument gives the pieces joined. A picture's page may go out after
// its piece is gone: the pieces of a stream hold no pictures.
using PageSink = std::function<void(PrintPage& page)>;
class PageStream {
  public:
    PageStream(PrintMetrics& metrics, const PrintFont& startFont = {});
    ~PageStream();
    void add(const PrintDocument& piece, const PageSink& sink);
    // The pages left.
    void finish(const PageSink& sink);

  private:
    void give(std::vector<PrintPage> pages, const PageSink& sink);
    struct State;
    std::unique_ptr<State> state_;
};

// The factor a surface draws `doc` at so that every text it reaches for
// (PrintDocument::reach) ends inside the page: the page width over the widest
// reach, at most 1 and no less than kSmallestPrintScale (below that the type
// would be too small to read; the layout's own rules then place what is left).
inline constexpr double kSmallestPrintScale = 0.6;
double fitScale(const PrintDocument& doc, PrintMetrics& metrics);

// The page of `inner` seen at `scale`: fonts measure the same, the page is
// 1/scale as wide and high. A surface that lays out with it and draws scaled
// by `scale` shrinks fonts and columns together.
class ScaledMetrics : public PrintMetrics {
  public:
    ScaledMetrics(PrintMetrics& inner, double scale) : inner_(inner), scale_(scale) {}
    double averageCharWidth(const PrintFont& f) override { return inner_.averageCharWidth(f); }
    double textWidth(const PrintFont& f, const QString& t) override {
        return inner_.textWidth(f, t);
    }
    double lineHeight(const PrintFont& f) override { return inner_.lineHeight(f); }
    double pageWidth() override { return inner_.pageWidth() / scale_; }
    double pageHeight() override { return inner_.pageHeight() / scale_; }

  private:
    PrintMetrics& inner_;
    double scale_;
};

// A monospace grid (one column a character, one row a line) for tests: each
// page as its text lines, trailing blanks removed, every ended line counted.
class GridMetrics : public PrintMetrics {
  public:
    GridMetrics(int columns = 120, int rows = 60) : columns_(columns), rows_(rows) {}
    double averageCharWidth(const PrintFont&) override { return 1; }
    double textWidth(const PrintFont&, const QString& t) override { return double(t.size()); }
    double lineHeight(const PrintFont&) override { return 1; }
    double pageWidth() override { return columns_; }
    double pageHeight() override { return rows_; }

  private:
    int columns_, rows_;
};

std::vector<QStringList> renderGrid(const PrintDocument& doc, int columns = 120, int rows = 60);

}  // namespace tolvern
