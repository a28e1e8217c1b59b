#pragma once
// The machine reliability report: from the Machine Records book, per machine
// the repairs, the down time (total and mean: MTTR), the mean time between
// repairs (MTBF, from the dates entered) and the last repair. Built in one
// pass over "record.dat", which it only reads; records whose date or down
// time cannot be read are counted apart and listed with the reason.

#include <QDate>
#include <QLocale>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "platform/print_document.h"
#include "reports/csv_export.h"
#include "store/file_system.h"

namespace tolvern {

struct Repair {
    int record = 0;  // its number in "record.dat"
    // `rec11`, the record number the user gave, as shown. Kept as bytes: a
    // string for each of a hundred thousand repairs costs more than reading them.
    QString key() const;
    void setKey(const char* bytes, int length);
    // The texts as typed, kept only where they could not be read.
    QString dateText;
    QString downText;  // `rec7`, or "start - finish" where that was used
    QDate date;        // invalid where the text could not be read
    std::optional<double> hours;
    int machine = 0;  // index into ReliabilityReport::machines
    bool unreadable() const { return !date.isValid() || !hours; }

  private:
    std::array<char, 20> keyBytes_{};
    quint8 keyLength_ = 0;

  public:
    // "no date", "date not understood", "no down time", "down time not understood"
    QString problem() const;
};

struct MachineRow {
    QString machine;  // `rec2` as first written; empty where none was given
    QString department;
    std::vector<int> repairs;  // indexes into ReliabilityReport::repairs, in record order
    double downHours = 0;      // of the repairs whose down time was read
    int timedRepairs = 0;      // repairs whose down time was read
    int datedRepairs = 0;
    QDate firstRepair, lastRepair;
    int repairCount() const { return int(repairs.size()); }
    // Mean down time of a repair (MTTR), in hours.
    std::optional<double> meanHours() const;
    // Mean time between repairs (MTBF), in days: first to last date over the gaps.
    std::optional<double> meanDaysBetween() const;
};

struct ReliabilityReport {
    // Most down time first; ties by name.
    std::vector<MachineRow> machines;
    std::vector<Repair> repairs;  // in record order
    std::vector<int> unreadable;  // repairs whose date or down time could not be read
    int recordsScanned = 0;
    double downHours() const;
};

// A machine's row caption: "Press 4 (Stamping)", "(No machine name)".
QString machineCaption(const MachineRow& row);

// Reads the book. Records with every member of the book empty (the empty
// record at the end) are no repairs. Machines are the same when name and
// department are, case and outer blanks aside. A missing file gives an empty
// report; a failing read throws FileError.
ReliabilityReport buildReliabilityReport(FileSystem& fs, const QString& dataPath,
                                         const QLocale& locale);

// The Pareto chart's bars: the machines with the most down time (at most
// `most`, those with none left out), each with the share of all down time
// that it and the bars before it hold, in per cent.
struct ParetoBar {
    int machine = 0;
    double hours = 0;
    double cumulativeShare = 0;
};
std::vector<ParetoBar> paretoBars(const ReliabilityReport& report, int most);

// A machine's repairs and down time per calendar month, from its first dated
// repair's month to its last; months between without repairs stand with none
// when the span is at most `longest` months, else are left out.
struct MonthFigures {
    QDate month;  // its first day
    int repairs = 0;
    double hours = 0;
};
std::vector<MonthFigures> monthsOf(const ReliabilityReport& report, int machine, int longest = 60);

// Figures as the window and the exports show them: "2.5", "-" for none.
QString hoursText(const QLocale& locale, std::optional<double> hours);

// The table as CSV: a header, a row per machine, then a row for the
// unreadable records; figures with a decimal point. Throws FileError.
CsvExportResult writeReliabilityCsv(FileSystem& fs, const ReliabilityReport& report,
                                    const QString& target);

// The print-out: a title with the date, the pictures given (SVG, each with
// its aspect and caption), then the table and the unreadable records.
struct ReportPicture {
    QByteArray svg;
    double aspect = 0.5;
    QString caption;
};
PrintDocument reliabilityPrintOut(const ReliabilityReport& report, const QLocale& locale,
                                  const QString& dateStamp,
                                  const std::vector<ReportPicture>& pictures);

}  // namespace tolvern
