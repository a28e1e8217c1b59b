/*
 * Builds the reliability report from the repair records and puts it out as CSV or a print
 * document. Ranges of records are read by readRange, each with its own scan and its own numbering
 * of machines; buildReliabilityReport then joins the parts, adds up each machine's figures, sorts
 * the machines and renumbers the repairs to match. Repairs and machines refer to each other by
 * index, so neither list may be reordered alone. The functions after it only read the finished
 * report, and paretoBars counts on its order.
 */
#include "reports/reliability_report.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/text_rules.h"
#include "reports/record_scan.h"
#include "reports/repair_readings.h"
#include "store/cp1252.h"
#include "store/in_parts.h"

namespace tolvern {
namespace {

// The span read from a record reaches from the first to the last of these, so a member used in
// readRange has to be named here for its offset to fall inside.
constexpr std::string_view kRepairMembers[] = {"rec1", "rec2", "rec3", "rec4",  "rec5", "rec6",
                                               "rec7", "rec8", "rec9", "rec10", "rec11"};
// Records read at a time by each thread: large reads, little memory.
constexpr int kPiece = 512;

// Each byte's character, for reading members without making strings.
const std::array<char16_t, 256>& characters() {
    // A local static is initialised once even when several threads arrive together, and only read
    // after that.
    static const std::array<char16_t, 256> t = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            t[std::size_t(b)] = cp1252::decode(&c, 1).at(0).unicode();
        }
        return t;
    }();
    return t;
}

// A member's text as the book shows it, from a record's span, into `out`
// (room for the member's width).
QStringView shownView(const char* span, int spanStart, const MemberInfo& m, char16_t* out) {
    // Offsets count from the start of the record, the span from spanStart. The text ends at the
    // first zero byte or at the full width, then loses its outer spaces: "  Press 4 " followed by
    // a zero and old bytes gives "Press 4".
    const char* begin = span + (m.offset - spanStart);
    const void* zero = std::memchr(begin, 0, std::size_t(m.width));
    int to = zero ? int(static_cast<const char*>(zero) - begin) : m.width;
    int from = 0;
    while (from < to && begin[from] == ' ') ++from;
    while (to > from && begin[to - 1] == ' ') --to;
    const auto& chars = characters();
    for (int i = from; i < to; ++i) out[i - from] = chars[static_cast<unsigned char>(begin[i])];
    // The view points into `out` and is good only until that buffer is written again.
    return QStringView(out, to - from);
}

// Tests the whole span, bytes between the members included; only spaces and zeros count as blank.
bool blankSpan(const char* span, int length) {
    for (int i = 0; i < length; ++i)
        if (span[i] != ' ' && span[i] != '\0') return false;
    return true;
}

// One thread's share: its repairs, and its machines in the order first met.
struct ReadPart {
    std::vector<Repair> repairs;                        // `machine` indexes `machines`
    std::vector<std::pair<QString, QString>> machines;  // name, department
    std::vector<std::u16string> keys;                   // how machines are told apart
};

// Reads records begin + 1 to end; runs on a thread of its own.
ReadPart readRange(FileSystem& fs, const QString& path, const QLocale& locale, qint64 begin,
                   qint64 end) {
    RecordScan scan(fs, path, {std::begin(kRepairMembers), std::end(kRepairMembers)});
    const DateReader dates(locale);
    const MemberInfo &department = member("rec1"), &machine = member("rec2"),
                     &date = member("rec4"), &started = member("rec5"), &finished = member("rec6"),
                     &down = member("rec7"), &key = member("rec11");
    ReadPart out;
    std::unordered_map<std::u16string, int> machineOf;
    std::u16string wanted;  // reused, so that finding a machine allocates nothing
    // shownView fills these up to the member's width, so no member read through them may be wider
    // than 40. They are reused further down, once the view they held is done with.
    char16_t a[40], b[40], c[40];
    // `first` counts from 0 and records from 1: with begin 0 the first piece is records 1 to 512,
    // and the next starts at 513.
    for (qint64 first = begin; first < end; first += kPiece) {
        const int count = int(std::min<qint64>(kPiece, end - first));
        const QByteArray spans = scan.readSpans(int(first) + 1, count);
        for (int i = 0; i < count; ++i) {
            const char* span = spans.constData() + qsizetype(i) * scan.span();
            if (blankSpan(span, scan.span())) continue;
            Repair p;
            p.record = int(first) + 1 + i;
            const QStringView name = shownView(span, scan.spanStart(), machine, a);
            const QStringView dept = shownView(span, scan.spanStart(), department, b);
            wanted.clear();
            // The key is the upper-case name, a line feed and the upper-case department. Without
            // the line feed "AB" in "C" and "A" in "BC" would be one machine.
            for (const QChar ch : name) wanted += ch.toUpper().unicode();
            wanted += u'\n';
            for (const QChar ch : dept) wanted += ch.toUpper().unicode();
            auto it = machineOf.find(wanted);
            if (it == machineOf.end()) {
                // A new machine takes the next number, and the spelling of its first record is
                // what is kept; later spellings only find the number.
                it = machineOf.emplace(wanted, int(out.machines.size())).first;
                out.machines.emplace_back(name.toString(), dept.toString());
                out.keys.push_back(wanted);
            }
            p.machine = it->second;
            {
                const char* k = span + (key.offset - scan.spanStart());
                const void* zero = std::memchr(k, 0, std::size_t(key.width));
                int to = zero ? int(static_cast<const char*>(zero) - k) : key.width, from = 0;
                while (from < to && k[from] == ' ') ++from;
                while (to > from && k[to - 1] == ' ') --to;
                p.setKey(k + from, to - from);
            }
            const QStringView dateView = shownView(span, scan.spanStart(), date, b);
            if (auto d = dates.read(dateView))
                p.date = *d;
            else
                p.dateText = dateView.toString();
            const QStringView downView = shownView(span, scan.spanStart(), down, c);
            if (!downView.isEmpty()) {
                // A total that was entered but not understood is not replaced by the two times;
                // its text is kept and the repair counts as unreadable.
                p.hours = readDownHours(downView, locale);
                if (!p.hours) p.downText = downView.toString();
            } else {
                // Without a total, the times it started and finished.
                const QStringView from = shownView(span, scan.spanStart(), started, a);
                const QStringView to = shownView(span, scan.spanStart(), finished, c);
                // With both times blank too, hours and downText stay empty, which problem() words
                // as "no down time".
                if (!from.isEmpty() || !to.isEmpty()) {
                    p.hours = readTimeSpan(from, to);
                    if (!p.hours)
                        p.downText = from.toString() + QStringLiteral(" - ") + to.toString();
                }
            }
            out.repairs.push_back(std::move(p));
        }
    }
    return out;
}

}  // namespace

QString Repair::key() const {
    return cp1252::decode(keyBytes_.data(), keyLength_);
}

void Repair::setKey(const char* bytes, int length) {
    // Longer keys are cut to the 20 bytes of the array.
    keyLength_ = quint8(std::clamp(length, 0, int(keyBytes_.size())));
    std::memcpy(keyBytes_.data(), bytes, keyLength_);
}

// Names the date first, then the down time: a record with neither gives "no date, no down time".
// Empty for a repair that is not unreadable().
QString Repair::problem() const {
    QStringList what;
    if (!date.isValid())
        what << (dateText.isEmpty() ? QStringLiteral("no date")
                                    : QStringLiteral("date not understood"));
    if (!hours)
        what << (downText.isEmpty() ? QStringLiteral("no down time")
                                    : QStringLiteral("down time not understood"));
    return what.join(QStringLiteral(", "));
}

std::optional<double> MachineRow::meanHours() const {
    if (timedRepairs == 0) return std::nullopt;
    return downHours / timedRepairs;
}

std::optional<double> MachineRow::meanDaysBetween() const {
    if (datedRepairs < 2) return std::nullopt;
    // Three repairs dated 1, 11 and 31 January span 30 days over two gaps: 15 days.
    return double(firstRepair.daysTo(lastRepair)) / (datedRepairs - 1);
}

double ReliabilityReport::downHours() const {
    double sum = 0;
    for (const MachineRow& m : machines) sum += m.downHours;
    return sum;
}

QString machineCaption(const MachineRow& row) {
    const QString name = row.machine.isEmpty() ? QStringLiteral("(No machine name)") : row.machine;
    return row.department.isEmpty() ? name : name + QStringLiteral(" (") + row.department + u')';
}

ReliabilityReport buildReliabilityReport(FileSystem& fs, const QString& dataPath,
                                         const QLocale& locale) {
    ReliabilityReport report;
    {
        RecordScan probe(fs, dataPath, {std::begin(kRepairMembers), std::end(kRepairMembers)});
        report.recordsScanned = probe.recordCount();
    }
    // The loops below join the parts as they come, so the repairs are in record order only if the
    // parts are returned by rising range.
    auto parts = partsInOrder(report.recordsScanned, 4 * kPiece, [&](qint64 b, qint64 e) {
        return readRange(fs, dataPath, locale, b, e);
    });

    // The threads' machines into one list, the repairs in record order.
    std::unordered_map<std::u16string, int> machineOf;
    std::size_t total = 0;
    for (const ReadPart& part : parts) total += part.repairs.size();
    report.repairs.reserve(total);
    for (ReadPart& part : parts) {
        // Maps the part's machine numbers to the report's: if its machine 0 was met earlier as the
        // report's number 3, place[0] is 3. emplace leaves a known key alone and returns the
        // number it has.
        std::vector<int> place(part.machines.size());
        for (std::size_t m = 0; m < part.machines.size(); ++m) {
            auto [it, added] = machineOf.emplace(part.keys[m], int(report.machines.size()));
            if (added) report.machines.push_back({part.machines[m].first, part.machines[m].second});
            place[m] = it->second;
        }
        for (Repair& r : part.repairs) {
            r.machine = place[std::size_t(r.machine)];
            report.repairs.push_back(std::move(r));
        }
    }
    for (std::size_t i = 0; i < report.repairs.size(); ++i) {
        const Repair& r = report.repairs[i];
        MachineRow& m = report.machines[std::size_t(r.machine)];
        // Indexes into report.repairs, which must keep its order from here on.
        m.repairs.push_back(int(i));
        // Time and date are counted apart, so a repair with hours but no date adds to the down
        // time and to MTTR, yet not to MTBF.
        if (r.hours) {
            m.downHours += *r.hours;
            ++m.timedRepairs;
        }
        if (r.date.isValid()) {
            ++m.datedRepairs;
            // Records need not be in date order, hence a search for both ends.
            if (!m.firstRepair.isValid() || r.date < m.firstRepair) m.firstRepair = r.date;
            if (!m.lastRepair.isValid() || r.date > m.lastRepair) m.lastRepair = r.date;
        }
        if (r.unreadable()) report.unreadable.push_back(int(i));
    }

    // Most down time first; the repairs follow their machines to the new places.
    std::vector<int> order(report.machines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    // Sorts indexes, not rows, as the old place of each row is needed to renumber the repairs.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const MachineRow &x = report.machines[std::size_t(a)], &y = report.machines[std::size_t(b)];
        if (x.downHours != y.downHours) return x.downHours > y.downHours;
        return naturalCompare(machineCaption(x), machineCaption(y)) < 0;
    });
    std::vector<int> placeOf(order.size());
    std::vector<MachineRow> sorted;
    sorted.reserve(order.size());
    for (std::size_t n = 0; n < order.size(); ++n) {
        // placeOf is the inverse of order: {2, 0, 1} gives {1, 2, 0}, so old machine 2 is now in
        // place 0.
        placeOf[std::size_t(order[n])] = int(n);
        sorted.push_back(std::move(report.machines[std::size_t(order[n])]));
    }
    report.machines = std::move(sorted);
    for (Repair& r : report.repairs) r.machine = placeOf[std::size_t(r.machine)];
    return report;
}

std::vector<ParetoBar> paretoBars(const ReliabilityReport& report, int most) {
    // The total takes in the machines past `most` as well. With 50, 30 and 20 hours and most = 2
    // the shares are 50 and 80, and the line ends below 100.
    const double total = report.downHours();
    std::vector<ParetoBar> bars;
    double sum = 0;
    for (std::size_t i = 0; i < report.machines.size() && int(bars.size()) < most; ++i) {
        const double h = report.machines[i].downHours;
        if (h <= 0) break;  // sorted: none after it have any either
        sum += h;
        bars.push_back({int(i), h, total > 0 ? 100.0 * sum / total : 0});
    }
    return bars;
}

std::vector<MonthFigures> monthsOf(const ReliabilityReport& report, int machine, int longest) {
    std::vector<MonthFigures> months;
    // Negative numbers, which the window uses for rows that are no machine, also end here with no
    // months.
    if (machine < 0 || machine >= int(report.machines.size())) return months;
    const MachineRow& m = report.machines[std::size_t(machine)];
    if (!m.firstRepair.isValid()) return months;
    const QDate first(m.firstRepair.year(), m.firstRepair.month(), 1);
    const QDate last(m.lastRepair.year(), m.lastRepair.month(), 1);
    // Both end months count: November 2023 to February 2024 is 12 + 2 - 11 + 1 = 4, and indexOf
    // puts February at 3.
    const int span = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
    auto indexOf = [&](const QDate& d) {
        return (d.year() - first.year()) * 12 + d.month() - first.month();
    };
    std::vector<MonthFigures> all(std::size_t(std::min(span, longest)));
    QHash<int, MonthFigures> sparse;
    for (const int i : m.repairs) {
        const Repair& r = report.repairs[std::size_t(i)];
        if (!r.date.isValid()) continue;
        const int at = indexOf(r.date);
        // `all` has a place for the month only when the span fits; a longer one goes to the hash,
        // so a year typed far off adds one entry and not a long run of empty months.
        MonthFigures& f = span <= longest ? all[std::size_t(at)] : sparse[at];
        f.month = QDate(r.date.year(), r.date.month(), 1);
        ++f.repairs;
        if (r.hours) f.hours += *r.hours;
    }
    if (span <= longest) {
        for (int i = 0; i < span; ++i) all[std::size_t(i)].month = first.addMonths(i);
        return all;
    }
    // A QHash has no order of its own; sorted month numbers put the months in time order.
    QList<int> keys = sparse.keys();
    std::sort(keys.begin(), keys.end());
    for (const int k : keys) months.push_back(sparse.value(k));
    return months;
}

QString hoursText(const QLocale& locale, std::optional<double> hours) {
    if (!hours) return QStringLiteral("-");
    return locale.toString(*hours, 'f', 1);
}

namespace {

// Same order as the cells of rowCells and the tab stops in reliabilityPrintOut: the three lists
// change together.
const char* const kHeadings[] = {"Machine",  "Department",  "Repairs",    "Down Time (h)",
                                 "MTTR (h)", "MTBF (days)", "Last Repair"};

// `none` stands for a figure there is none of.
QStringList rowCells(const MachineRow& m, const QLocale& locale, const QString& none) {
    // The total is a number even without timed repairs and shows as 0.0; only the means can be
    // `none` here.
    auto figure = [&](std::optional<double> x) { return x ? hoursText(locale, x) : none; };
    return {m.machine.isEmpty() ? QStringLiteral("(No machine name)") : m.machine,
            m.department,
            QString::number(m.repairCount()),
            figure(m.downHours),
            figure(m.meanHours()),
            figure(m.meanDaysBetween()),
            m.lastRepair.isValid() ? m.lastRepair.toString(Qt::ISODate) : none};
}

QString unreadableCaption(int n) {
    return n == 1 ? QStringLiteral("1 record could not be read")
                  : QStringLiteral("%1 records could not be read").arg(n);
}

}  // namespace

CsvExportResult writeReliabilityCsv(FileSystem& fs, const ReliabilityReport& report,
                                    const QString& target) {
    CsvFile out(fs, target);
    CsvExportResult result;
    QStringList header;
    for (const char* h : kHeadings) header << QString::fromLatin1(h);
    out.row(header);
    // Figures in the C locale's form, as the other exports write them.
    const QLocale c = QLocale::c();
    for (const MachineRow& m : report.machines) {
        out.row(rowCells(m, c, QString()));
        ++result.records;
    }
    if (!report.unreadable.empty()) {
        out.row({QStringLiteral("(Could not be read)"), QString(),
                 QString::number(report.unreadable.size()), QString(), QString(), QString(),
                 QString()});
        ++result.records;
    }
    // Reached only when each row was accepted: an exception above leaves the file uncommitted.
    out.commit();
    result.guarded = out.guardedFields();
    return result;
}

PrintDocument reliabilityPrintOut(const ReliabilityReport& report, const QLocale& locale,
                                  const QString& dateStamp,
                                  const std::vector<ReportPicture>& pictures) {
    const PrintFont title{"Arial", 14, true, false};
    const PrintFont columns{"Arial", 9, false, true};
    const PrintFont body{"Arial", 9, false, false};
    const PrintFont closing{"Arial", 10, true, false};
    // Columns in average widths of 9-point Arial, within A4 between the margins.
    constexpr int kAt[] = {1, 31, 50, 58, 69, 78, 89};

    PrintDocument doc;
    doc.setTitle(QStringLiteral("Machine Reliability - ") + dateStamp.trimmed());
    doc.font(title).line(QStringLiteral("Machine Reliability"));
    // No space is added, so one before the date has to come from the stamp; the document title
    // trims it off.
    doc.font(body).line(QStringLiteral("Printed") + dateStamp).lineEnd();
    for (const ReportPicture& p : pictures) doc.picture(p.svg, p.aspect, p.caption).lineEnd();
    if (report.machines.empty()) {
        doc.line(QStringLiteral("The Machine Records book holds no repairs."));
        return doc;
    }
    doc.font(columns);
    for (std::size_t i = 0; i < std::size(kAt); ++i)
        doc.tab(kAt[i]).text(QString::fromLatin1(kHeadings[i]));
    doc.lineEnd().font(body);
    for (const MachineRow& m : report.machines) {
        const QStringList cells = rowCells(m, locale, QStringLiteral("-"));
        for (qsizetype i = 0; i < cells.size(); ++i) doc.tab(kAt[i]).text(cells[i]);
        doc.lineEnd();
    }
    doc.lineEnd();
    if (!report.unreadable.empty()) {
        doc.font(closing).line(unreadableCaption(int(report.unreadable.size())) + u':');
        doc.font(body);
        // These repairs are in their machines' rows above too; the list says which records they
        // are and why.
        for (const int i : report.unreadable) {
            const Repair& r = report.repairs[std::size_t(i)];
            doc.tab(1).text(QStringLiteral("Record# ") + r.key());
            doc.tab(20).text(machineCaption(report.machines[std::size_t(r.machine)]));
            doc.tab(58).text(r.problem()).lineEnd();
        }
        doc.lineEnd();
    }
    // The repairs include the unreadable ones, the hours only those that could be read.
    doc.font(closing).line(QStringLiteral("%1 repairs of %2 machines, %3 hours down.")
                               .arg(report.repairs.size())
                               .arg(report.machines.size())
                               .arg(hoursText(locale, report.downHours())));
    return doc;
}

}  // namespace tolvern
