#pragma once
// The reorder report's own sort against Qt's sorting proxy over the same
// report, both in a shown tree view with every supplier expanded.

#include "bench/measure.h"

namespace tolvern::bench {

// Seconds to sort `parts` parts by the Bin column, one direction then the
// other in turn: the report's model (ours) against QSortFilterProxyModel.
Pair measureReportSort(int parts, int runs);

}  // namespace tolvern::bench
