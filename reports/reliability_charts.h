#pragma once
// The reliability report's pictures, drawn with Qt Charts: the Pareto chart
// of down time by machine and one machine's repairs per month; and the
// files and print-outs made of them.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <vector>

#include "reports/reliability_report.h"

class QChart;
class QChartView;

namespace tolvern {

// Bars of down time, largest first, with the cumulative share as a line on
// a second axis of per cent. The bar set is the chart's first series' only one.
QChart* makeParetoChart(const ReliabilityReport& report, const std::vector<ParetoBar>& bars);
// Repairs per month as bars, the hours down as a line on a second axis.
QChart* makeMonthChart(const std::vector<MonthFigures>& months, const QString& machine);

// The chart as an SVG drawing of the given size in pixels.
QByteArray chartSvg(QChartView& view, QSize size);
// The chart as a file's bytes: SVG where the name ends in .svg, else PNG at
// twice the size on screen, sharp enough to print.
QByteArray chartFile(QChartView& view, const QString& path);

}  // namespace tolvern
