/*
 * Scans the parts data file for records whose quantity is below their minimum, and turns the
 * result into a printed report or a CSV file. One rule, lineOf, decides whether a record yields a
 * line, so the full scan and the re-reading of chosen records agree. The full scan collects lines
 * into supplier groups through a case-folded key and sorts the groups once at the end. Both
 * outputs then walk the finished groups in the order they stand and take their part cells from one
 * helper, so the columns match.
 */
#include "reports/reorder_report.h"

#include <QHash>
#include <algorithm>

#include "books/parts_book.h"
#include "engine/text_rules.h"
#include "reports/csv_export.h"
#include "reports/record_scan.h"

namespace tolvern {
namespace {

// The cells are matched to kReorderColumns by position, so their order and number must change
// together with that table. Supplier and telephone are left out because they belong to the group.
QStringList lineCells(const ReorderLine& l) {
    return {l.partNumber,
            l.description,
            l.bin,
            QString::number(l.quantity),
            QString::number(l.minimum),
            QString::number(l.shortfall())};
}

}  // namespace

bool supplierBefore(const SupplierGroup& a, const SupplierGroup& b) {
    // When just one of the two has no supplier, the named one goes first; an empty name would
    // otherwise sort to the top.
    if (a.supplier.isEmpty() != b.supplier.isEmpty()) return b.supplier.isEmpty();
    const int c = QString::compare(a.supplier, b.supplier, Qt::CaseInsensitive);
    // Names differing only in case fall back to an exact comparison, so the order doesn't depend
    // on which came first. Only identical names count as equal.
    return c != 0 ? c < 0 : a.supplier < b.supplier;
}

int ReorderReport::lineCount() const {
    int n = 0;
    for (const SupplierGroup& g : groups) n += static_cast<int>(g.lines.size());
    return n;
}

namespace {

// The members handed to the scan. Each one lineOf reads is listed here, so a new field in the
// report has to be added in both places.
const std::vector<std::string_view> kReorderMembers = {"Partnum", "Description", "Dealer", "te",
                                                       "txtbin",  "qty",         "dat"};

// The reorder check's rule: both whole numbers, quantity below minimum.
std::optional<ReorderLine> lineOf(const BookRecord& record, int n, const QLocale& locale) {
    static const MemberInfo& qty = member("qty");
    static const MemberInfo& dat = member("dat");
    // Text that gives no whole number drops the record from the report; it is not taken as zero.
    const auto quantity = toWholeNumber16(locale, trimSpaces(record.text(qty)));
    if (!quantity) return std::nullopt;
    const auto minimum = toWholeNumber16(locale, trimSpaces(record.text(dat)));
    // Equal is not below: quantity 5 with minimum 5 gives no line, while 3 with minimum 5 gives
    // one with a shortfall of 2.
    if (!minimum || *quantity >= *minimum) return std::nullopt;
    static const MemberInfo& partnum = member("Partnum");
    static const MemberInfo& description = member("Description");
    static const MemberInfo& dealer = member("Dealer");
    static const MemberInfo& te = member("te");
    static const MemberInfo& bin = member("txtbin");
    ReorderLine line;
    line.record = n;
    line.supplier = trimSpaces(record.text(dealer));
    line.telephone = trimSpaces(record.text(te));
    line.partNumber = trimSpaces(record.text(partnum));
    line.description = trimSpaces(record.text(description));
    line.bin = trimSpaces(record.text(bin));
    line.quantity = *quantity;
    line.minimum = *minimum;
    return line;
}

}  // namespace

QString supplierKey(const QString& supplier) {
    return supplier.toUpper();
}

void SupplierGroup::takeHeadingFromLines() {
    const ReorderLine* first = nullptr;
    const ReorderLine* withTelephone = nullptr;
    for (const ReorderLine& l : lines) {
        // Record numbers are compared because the lines may have been sorted another way. With
        // records 9, 4 and 7 in that order and a telephone only on 9 and 7, the supplier comes
        // from 4 and the telephone from 7.
        if (!first || l.record < first->record) first = &l;
        if (!l.telephone.isEmpty() && (!withTelephone || l.record < withTelephone->record))
            withTelephone = &l;
    }
    // A group without lines keeps its supplier but loses its telephone.
    if (first) supplier = first->supplier;
    telephone = withTelephone ? withTelephone->telephone : QString();
}

ReorderReport buildReorderReport(FileSystem& fs, const QString& dataPath, const QLocale& locale) {
    RecordScan scan(fs, dataPath, kReorderMembers);
    ReorderReport report;
    report.recordsScanned = scan.recordCount();
    // Holds positions in report.groups, not pointers, since push_back may move the groups. The
    // positions hold only until the sort below.
    QHash<QString, std::size_t> groupOf;  // by supplierKey
    BookRecord record;
    for (int n = 1; n <= scan.recordCount(); ++n) {
        scan.read(n, record);
        std::optional<ReorderLine> line = lineOf(record, n, locale);
        if (!line) continue;
        const QString key = supplierKey(line->supplier);
        auto it = groupOf.find(key);
        if (it == groupOf.end()) {
            it = groupOf.insert(key, report.groups.size());
            report.groups.push_back({line->supplier, {}, {}});
        }
        SupplierGroup& group = report.groups[*it];
        // Records come in ascending order, so the first telephone that isn't empty stays, as in
        // takeHeadingFromLines.
        if (group.telephone.isEmpty()) group.telephone = line->telephone;
        // The line is moved from here, so its key, supplier and telephone have to be used before
        // this point.
        group.lines.push_back(std::move(*line));
    }
    std::stable_sort(report.groups.begin(), report.groups.end(), supplierBefore);
    return report;
}

std::vector<std::optional<ReorderLine>> readReorderLines(FileSystem& fs, const QString& dataPath,
                                                         const std::vector<int>& records,
                                                         const QLocale& locale) {
    RecordScan scan(fs, dataPath, kReorderMembers);
    std::vector<std::optional<ReorderLine>> lines;
    lines.reserve(records.size());
    BookRecord buffer;
    for (const int n : records) {
        // An empty entry keeps the result in step with the request: entry i always answers
        // records[i]. With 50 records in the file, asking for 2 and 99 gives two entries, the
        // second empty.
        if (n < 1 || n > scan.recordCount()) {
            lines.emplace_back();
            continue;
        }
        scan.read(n, buffer);
        lines.push_back(lineOf(buffer, n, locale));
    }
    return lines;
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
    // No blank is added after the word, so the separating space has to come with dateStamp; the
    // title trims it off.
    doc.font(body).line(QStringLiteral("Printed") + dateStamp).lineEnd();
    // An empty report ends here, without the closing count.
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
        doc.reach(kReorderColumns[std::size(kReorderColumns) - 1].at,
                  QString::fromLatin1(kReorderColumns[std::size(kReorderColumns) - 1].heading));
        for (const ReorderColumn& c : kReorderColumns)
            doc.tab(c.at).text(QString::fromLatin1(c.heading));
        doc.lineEnd().font(body);
        for (const ReorderLine& line : group.lines) {
            const QStringList cells = lineCells(line);
            for (qsizetype i = 0; i < cells.size(); ++i)
                doc.tab(kReorderColumns[i].at).text(cells[i]);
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
    for (const ReorderColumn& c : kReorderColumns) header << QString::fromLatin1(c.heading);
    out.row(header);
    for (const SupplierGroup& group : report.groups)
        for (const ReorderLine& line : group.lines) {
            // Supplier and telephone come from the group, so all its rows carry one spelling even
            // where the parts differ. A missing supplier stays an empty field, without the caption
            // used in print.
            out.row(QStringList{group.supplier, group.telephone} + lineCells(line));
            ++result.records;
        }
    // Comes after the last row; a FileError thrown earlier leaves the function before the commit.
    out.commit();
    result.guarded = out.guardedFields();
    return result;
}

}  // namespace tolvern
