#pragma once
// The reorder report: every part whose quantity is below its minimum, by the
// same whole-number rule as the Parts book's reorder check, grouped by
// supplier. Built in one pass over "part.dat", which it only reads.

#include <QLocale>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "platform/print_document.h"
#include "reports/csv_export.h"
#include "store/file_system.h"

namespace tolvern {

struct ReorderLine {
    int record = 0;     // its number in "part.dat"
    QString supplier;   // `Dealer` as this part gives it
    QString telephone;  // `te` as this part gives it
    QString partNumber;
    QString description;
    QString bin;
    int quantity = 0;
    int minimum = 0;
    int shortfall() const { return minimum - quantity; }
    // The sort key of one text column (naturalSortKey), made by the
    // window's sort for the column it last sorted by.
    std::u16string sortKey;
    bool sameAs(const ReorderLine& o) const {
        return record == o.record && supplier == o.supplier && telephone == o.telephone &&
               partNumber == o.partNumber && description == o.description && bin == o.bin &&
               quantity == o.quantity && minimum == o.minimum;
    }
};

struct SupplierGroup {
    QString supplier;                // `Dealer` as shown; empty for parts without one
    QString telephone;               // the first `te` given among the group's parts
    std::vector<ReorderLine> lines;  // in record order
    // The supplier and telephone again from the lines, in whatever order they
    // stand: the spelling of the first record, the first telephone given.
    void takeHeadingFromLines();
};

// The order buildReorderReport gives the suppliers: by name, case ignored,
// parts without a supplier last.
bool supplierBefore(const SupplierGroup& a, const SupplierGroup& b);

// Which group a part belongs to: suppliers match with case ignored.
QString supplierKey(const QString& supplier);

struct ReorderReport {
    // Suppliers in alphabetical order (case ignored), parts without a
    // supplier last.
    std::vector<SupplierGroup> groups;
    int recordsScanned = 0;
    int lineCount() const;
};

// Scans the data file record by record. A missing file gives an empty
// report; a failing read throws FileError.
ReorderReport buildReorderReport(FileSystem& fs, const QString& dataPath, const QLocale& locale);
// What each record gives the report now: its line, or none when the part is
// not below its minimum or the record is past the end. Throws FileError.
// The same for several records, read in one opening of the file.
std::vector<std::optional<ReorderLine>> readReorderLines(FileSystem& fs, const QString& dataPath,
                                                         const std::vector<int>& records,
                                                         const QLocale& locale);

// The caption a group stands under: the supplier, or "(No supplier)".
QString supplierCaption(const SupplierGroup& group);

// The print-out: a title with the date, then one supplier after another,
// each with its telephone and a table of its parts.
PrintDocument reorderPrintOut(const ReorderReport& report, const QString& dateStamp);

// Writes the report as a CSV file (see csv_export.h): a header, then one row
// a part with its supplier and telephone first. Throws FileError.
CsvExportResult writeReorderCsv(FileSystem& fs, const ReorderReport& report, const QString& target);

}  // namespace tolvern
