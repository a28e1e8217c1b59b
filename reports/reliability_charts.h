#pragma once
// What the reliability report's two pictures show: the Pareto chart of down
// time by machine and one machine's repairs per month. Drawn by a ChartView.

#include <vector>

#include "reports/chart_view.h"
#include "reports/reliability_report.h"

namespace tolvern {

// Bars of down time, largest first, with the cumulative share as a line on
// a second axis of per cent.
BarLineChart paretoChart(const ReliabilityReport& report, const std::vector<ParetoBar>& bars);
// Repairs per month as bars, the hours down as a line on a second axis.
BarLineChart monthChart(const std::vector<MonthFigures>& months, const QString& machine);

}  // namespace tolvern
