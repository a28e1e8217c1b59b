/*
 * Turns figures already worked out by the reliability report into chart descriptions: bars, a
 * line, a caption per bar and axis titles. Nothing is drawn or read from disk here. Both functions
 * fill bars, line and categories in step, one entry each per loop, so that index i means the same
 * machine or month in the three lists.
 */
#include "reports/reliability_charts.h"

#include <algorithm>

namespace tolvern {
namespace {

// Long machine names would crowd the axis.
QString shortCaption(const QString& caption) {
    // 18 characters stay whole; 19 become the first 17 and an ellipsis, 18 again.
    return caption.size() <= 18 ? caption : caption.left(17) + QChar(0x2026);
}

}  // namespace

BarLineChart paretoChart(const ReliabilityReport& report, const std::vector<ParetoBar>& bars) {
    BarLineChart chart{.title = QStringLiteral("Down Time by Machine"),
                       .barName = QStringLiteral("Down time (hours)"),
                       .barAxis = QStringLiteral("Hours"),
                       .lineName = QStringLiteral("Cumulative share (%)"),
                       .lineAxis = QStringLiteral("Per cent"),
                       .lineTop = 100,
                       .lineTopFixed = true};
    // The machine's name under its bar, its department too where two share
    // a name (the axis takes each caption once).
    QStringList names;
    // Counted before shortening, and only over the machines that have bars: a namesake without a
    // bar does not bring the department in.
    for (const ParetoBar& b : bars) names << report.machines[std::size_t(b.machine)].machine;
    for (const ParetoBar& bar : bars) {
        chart.bars.push_back(bar.hours);
        chart.line.push_back(bar.cumulativeShare);
        const MachineRow& m = report.machines[std::size_t(bar.machine)];
        QString caption = names.count(m.machine) == 1 && !m.machine.isEmpty()
                              ? shortCaption(m.machine)
                              : machineCaption(m);
        while (chart.categories.contains(caption)) caption += u' ';
        // By now spaces have been added to a caption already taken, as when two long names shorten
        // to the same text.
        chart.categories << caption;
    }
    return chart;
}

BarLineChart monthChart(const std::vector<MonthFigures>& months, const QString& machine) {
    BarLineChart chart{.title = machine.isEmpty() ? QStringLiteral("Repairs by Month")
                                                  : QStringLiteral("Repairs by Month: ") + machine,
                       .barName = QStringLiteral("Repairs"),
                       .barAxis = QStringLiteral("Repairs"),
                       .lineName = QStringLiteral("Down time (hours)"),
                       .lineAxis = QStringLiteral("Hours")};
    for (const MonthFigures& m : months) {
        chart.bars.push_back(m.repairs);
        chart.line.push_back(m.hours);
        chart.lineTop = std::max(chart.lineTop, m.hours);
        chart.categories << m.month.toString(QStringLiteral("yyyy-MM"));
    }
    return chart;
}

}  // namespace tolvern
