#include "reports/reorder_report.h"

#include <QHash>
#include <algorithm>

#include "engine/text_rules.h"
#include "reports/csv_export.h"
#include "reports/record_scan.h"

namespace tolvern {
namespace {

// Where the columns of a supplier's table start, in average character widths
// of the table's font: a 50-character description fits its column, and the
// last column ends within the width of an A4 page (99 columns of 10-point
// Arial).
struct Column {
    const char* heading;
    int at;
};
// Within the 89 columns of 10-point Arial that A4 holds between half-inch margins.
constexpr Column kColumns[] = {
    {"Part Number", 1}, {"Description", 16}, {"Bin", 56},
    {"Quantity", 64},   {"Minimum", 73},     {"Shortfall", 81},
};

QStringList lineCells(const ReorderLine& l) {
    return {l.partNumber,
            l.description,
            l.bin,
            QString::number(l.quantity),
            QString::number(l.minimum),
            QString::number(l.shortfall())};
}

bool supplierBefore(const SupplierGroup& a, const SupplierGroup& b) {
    if (a.supplier.isEmpty() != b.supplier.isEmpty()) return b.supplier.isEmpty();
    const int c = QString::compare(a.supplier, b.supplier, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.supplier < b.supplier;
}

}  // namespace

int ReorderReport::lineCount() const {
    int n = 0;
    for (const SupplierGroup& g : groups) n += static_cast<int>(g.lines.size());
    return n;
}

ReorderReport buildReorderReport(FileSystem& fs, const QString& dataPath, const QLocale& locale) {
    const MemberInfo& partnum = member("Partnum");
    const MemberInfo& description = member("Description");
    const MemberInfo& dealer = member("Dealer");
    const MemberInfo& te = member("te");
    const MemberInfo& bin = member("txtbin");
    const MemberInfo& qty = member("qty");
    const MemberInfo& dat = member("dat");
    RecordScan scan(fs, dataPath,
                    {"Partnum", "Description", "Dealer", "te", "txtbin", "qty", "dat"});

    ReorderReport report;
    report.recordsScanned = scan.recordCount();
    QHash<QString, std::size_t> groupOf;  // by the supplier in upper case
    BookRecord record;
    for (int n = 1; n <= scan.recordCount(); ++n) {
        scan.read(n, record);
        // The reorder check's rule: both whole numbers, quantity below minimum.
        const auto quantity = toWholeNumber16(locale, trimSpaces(record.text(qty)));
        if (!quantity) continue;
        const auto minimum = toWholeNumber16(locale, trimSpaces(record.text(dat)));
        if (!minimum || *quantity >= *minimum) continue;

        const QString supplier = trimSpaces(record.text(dealer));
        const QString key = supplier.toUpper();
        auto it = groupOf.find(key);
        if (it == groupOf.end()) {
            it = groupOf.insert(key, report.groups.size());
            report.groups.push_back({supplier, {}, {}});
        }
        SupplierGroup& group = report.groups[*it];
        if (group.telephone.isEmpty()) group.telephone = trimSpaces(record.text(te));
        group.lines.push_back({n, trimSpaces(record.text(partnum)),
                               trimSpaces(record.text(description)), trimSpaces(record.text(bin)),
                               *quantity, *minimum});
    }
    std::stable_sort(report.groups.begin(), report.groups.end(), supplierBefore);
    return report;
}

QString supplierCaption(const SupplierGroup& group) {
    return group.supplier.isEmpty() ? QStringLiteral("(No supplier)") : group.supplier;
}

PrintDocument reorderPrintOut(const ReorderReport& report, const QString& dateStamp) {
    const PrintFont title{"Arial", 14, true, false};
    const PrintFont heading{"Arial", 12, true, false};
    // The headings are underlined rather than bold, so that they measure
    // their columns in the same widths as the rows below them.
    const PrintFont columns{"Arial", 10, false, true};
    const PrintFont body{"Arial", 10, false, false};
    const PrintFont closing{"Arial", 10, true, false};

    PrintDocument doc;
    doc.setTitle(QStringLiteral("Reorder Report - ") + dateStamp.trimmed());
    doc.font(title).line(QStringLiteral("Reorder Report"));
    doc.font(body).line(QStringLiteral("Printed") + dateStamp).lineEnd();
    if (report.groups.empty()) {
        doc.line(QStringLiteral("No part is below its minimum quantity."));
        return doc;
    }
    for (const SupplierGroup& group : report.groups) {
        doc.font(heading).text(supplierCaption(group));
        if (!group.telephone.isEmpty())
            doc.blanks(4).text(QStringLiteral("Telephone: ") + group.telephone);
        doc.lineEnd();
        doc.font(columns);
        for (const Column& c : kColumns) doc.tab(c.at).text(QString::fromLatin1(c.heading));
        doc.lineEnd().font(body);
        for (const ReorderLine& line : group.lines) {
            const QStringList cells = lineCells(line);
            for (qsizetype i = 0; i < cells.size(); ++i) doc.tab(kColumns[i].at).text(cells[i]);
            doc.lineEnd();
        }
        doc.lineEnd();
    }
    const int count = report.lineCount();
    doc.font(closing).line(
        count == 1 ? QStringLiteral("1 part below its minimum quantity.")
                   : QStringLiteral("%1 parts below their minimum quantity.").arg(count));
    return doc;
}

CsvExportResult writeReorderCsv(FileSystem& fs, const ReorderReport& report,
                                const QString& target) {
    CsvFile out(fs, target);
    CsvExportResult result;
    QStringList header = {QStringLiteral("Supplier"), QStringLiteral("Telephone")};
    for (const Column& c : kColumns) header << QString::fromLatin1(c.heading);
    out.row(header);
    for (const SupplierGroup& group : report.groups)
        for (const ReorderLine& line : group.lines) {
            out.row(QStringList{group.supplier, group.telephone} + lineCells(line));
            ++result.records;
        }
    out.commit();
    result.guarded = out.guardedFields();
    return result;
}

}  // namespace tolvern
