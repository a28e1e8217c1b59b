#pragma once
// A chart of bars with a line over them on a second axis, as the reliability
// report draws it. The drawing is Qt Charts' and lives in a module of its own
// (reports/charts_module.cpp), loaded the first time a chart is shown: Qt
// Charts and the OpenGL libraries it brings cost every start-up several
// milliseconds. This header is all the two sides share, so it holds only
// Qt Core and Widgets types and inline code: the module uses nothing of the
// program's own.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace tolvern {

// What one chart shows: a bar per category and a point of the line on each.
struct BarLineChart {
    QString title;
    QStringList categories;
    QString barName;
    std::vector<double> bars;
    QString barAxis;  // the left axis' title
    QString lineName;
    std::vector<double> line;
    QString lineAxis;  // the right axis' title
    double lineTop = 0;
    // The right axis ends at lineTop exactly (a share's 100 %), not where
    // nice numbers would put it.
    bool lineTopFixed = false;
};

// A chart on screen. The widget belongs to the parent it was made with; the
// view lives as long as its widget.
class ChartView {
  public:
    virtual ~ChartView() = default;
    virtual QWidget* widget() = 0;
    // Shows `chart` in place of the one before, which is deleted;
    // `barClicked` is told the index of a bar the user clicks.
    virtual void showChart(const BarLineChart& chart, std::function<void(int)> barClicked) = 0;
    virtual QString title() const = 0;
    // The size the chart is drawn at on screen, in pixels.
    virtual QSize shownSize() const = 0;
    // The chart as an SVG drawing of `size` pixels.
    virtual QByteArray svg(QSize size) = 0;
    // The chart as a PNG picture at twice its size on screen.
    virtual QByteArray png() = 0;
};

// The module's one entry point, found by this name.
using MakeChartView = ChartView* (*)(QWidget* parent);
inline constexpr char kMakeChartViewSymbol[] = "tolvern_make_chart_view";

}  // namespace tolvern
