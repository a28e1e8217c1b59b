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

// Seconds for the report's model to sort `parts` parts by the Bin column,
// one direction then the other, on its keys made once a row, against
// std::sort of the same keys (made beforehand) into the same order.
Pair measureReportKeySort(int parts, int runs);

// Seconds of a save in the Parts book (a quantity typed, Next) with the
// report shown beside it until the report shows the new figure, against
// the same save in a book with no report open. The folder's "part.dat"
// of `parts` parts, all below their minimum, is written here.
Pair measureReportSave(const QString& folder, int parts, int runs);

}  // namespace tolvern::bench
