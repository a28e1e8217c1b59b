#pragma once
// The reorder report's own sort against Qt's sorting proxy over the same
// report, both in a shown tree view with every supplier expanded.

#include <QString>

#include "bench/measure.h"

namespace tolvern::bench {

// Seconds to sort `parts` parts by the Bin column, one direction then the
// other in turn: the report's model (ours) against QSortFilterProxyModel.
Pair measureReportSort(int parts, int runs);

// Seconds for the report window, shown, to read a book of `parts` parts
// (all below their minimum, from the folder's "part.dat", which this writes)
// and show them, against the scan of the book alone.
Pair measureReportRefresh(const QString& folder, int parts, int runs);

}  // namespace tolvern::bench
