/*
 * Gives a book's CSV columns: the definition's own list where it has one, else one for each field
 * in the definition's order.
 */
#include "reports/csv_columns.h"

namespace tolvern {

std::vector<CsvColumn> csvColumns(const BookDefinition& def) {
    if (!def.csvColumns.empty()) return def.csvColumns;
    std::vector<CsvColumn> columns;
    for (const FieldDef& f : def.fields) {
        QString label = f.label;
        // Cut before the trim, so "City :" gives "City".
        if (label.endsWith(u':')) label.chop(1);
        label = label.trimmed();
        columns.push_back(
            {f.member, label.isEmpty()
                           ? QString::fromLatin1(f.member.data(), qsizetype(f.member.size()))
                           : label});
    }
    return columns;
}

}  // namespace tolvern
