#pragma once
// The reorder report: every part whose quantity is below its minimum, by the
// same whole-number rule as the Parts book's reorder check, grouped by
// supplier. Built in one pass over "part.dat", which it only reads.

#include <QLocale>
#include <QString>
#include <vector>

#include "platform/print_document.h"
#include "store/file_system.h"

namespace tolvern {

struct ReorderLine {
    int record = 0;  // its number in "part.dat"
    QString partNumber;
    QString description;
    QString bin;
    int quantity = 0;
    int minimum = 0;
    int shortfall() const { return minimum - quantity; }
};

struct SupplierGroup {
    QString supplier;                // `Dealer` as shown; empty for parts without one
    QString telephone;               // the first `te` given among the group's parts
    std::vector<ReorderLine> lines;  // in record order
};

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

// The caption a group stands under: the supplier, or "(No supplier)".
QString supplierCaption(const SupplierGroup& group);

// The print-out: a title with the date, then one supplier after another,
// each with its telephone and a table of its parts.
PrintDocument reorderPrintOut(const ReorderReport& report, const QString& dateStamp);

// Writes the report as a CSV file (see csv_export.h): a header, then one row
// a part with its supplier and telephone first. Throws FileError.
void writeReorderCsv(FileSystem& fs, const ReorderReport& report, const QString& target);

}  // namespace tolvern
