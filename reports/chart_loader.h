#pragma once
// The charts module travels inside the program (a copy of the program alone
// in a folder still draws its charts) and is loaded the first time a chart
// is shown, so that Qt Charts costs nothing until then.

#include <QString>
#include <span>

#include "reports/chart_view.h"

namespace tolvern {

// A new chart view in `parent`, the module loaded first if it is not yet.
// Null where the module cannot be loaded; `why` then says why.
ChartView* makeChartView(QWidget* parent, QString* why = nullptr);

// Loads a module from its bytes and finds its entry point; on failure the
// entry point is null and `problem` says why. Nothing is left open either way
// but the loaded module.
struct ChartModule {
    MakeChartView make = nullptr;
    QString problem;
};
ChartModule loadChartModule(std::span<const unsigned char> bytes);

}  // namespace tolvern
