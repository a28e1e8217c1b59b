#pragma once
// Places a PrintDocument on pages: tracks the print position, tabs, zones,
// line ends and page breaks, measuring with a Metrics of the surface.

#include <QStringList>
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
