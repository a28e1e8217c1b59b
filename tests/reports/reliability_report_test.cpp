// The machine reliability report: every form of date and down time people
// type, the figures per machine from a small hand-made book, the records
// that could not be read, the charts' figures, the CSV and the print-out.
#include "reports/reliability_report.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>

#include "platform/print_layout.h"
#include "reports/repair_readings.h"
#include "tests/reports/machine_fixture.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// The case tables below hold pointers to these locales, so they live at namespace scope.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kBritish(QLocale::English, QLocale::UnitedKingdom);

struct DateCase {
    const char* text;
    const QLocale* locale;
    int year, month, day;  // 0 for unreadable
};

// The locale decides the order of day and month: 3/5/2024 is March 5 for kUs but May 3 for
// kBritish. When that order gives no date the other is tried, so 25/3/2024 is March 25 even for
// kUs, while 13/13/2024 fails both ways. Two-digit years fall on both sides of the century: 24 is
// 2024 and 99 is 1999.
TEST(ReadRepairDate, TakesTheStampAndTheLocalesNumericForms) {
    const DateCase cases[] = {
        {" Mar 5 2024", &kUs, 2024, 3, 5},  // as the date picture writes it
        {"Mar 5 2024", &kUs, 2024, 3, 5},
        {"March 5, 2024", &kUs, 2024, 3, 5},
        {"5 March 2024", &kBritish, 2024, 3, 5},
        {"5th Mar 2024", &kUs, 2024, 3, 5},
        {"Tue Mar 5 2024", &kUs, 2024, 3, 5},
        {"sept 30 2023", &kUs, 2023, 9, 30},
        {" Mär 5 2024", &kGerman, 2024, 3, 5},  // the German stamp
        {"5. März 2024", &kGerman, 2024, 3, 5},
        {"Mar 5 2024", &kGerman, 2024, 3, 5},  // English names everywhere
        {"3/5/2024", &kUs, 2024, 3, 5},        // month first
        {"3/5/24", &kUs, 2024, 3, 5},
        {"3-5-99", &kUs, 1999, 3, 5},
        {"3/5/2024", &kBritish, 2024, 5, 3},  // day first
        {"5.3.2024", &kGerman, 2024, 3, 5},
        {"25/3/2024", &kUs, 2024, 3, 25},  // only the other order gives a date
        {"2024-03-05", &kUs, 2024, 3, 5},
        {"2024-03-05", &kGerman, 2024, 3, 5},
        {"", &kUs, 0, 0, 0},
        {"yesterday", &kUs, 0, 0, 0},
        {"Feb 30 2024", &kUs, 0, 0, 0},
        {"13/13/2024", &kUs, 0, 0, 0},
        {"3/5", &kUs, 0, 0, 0},
        {"Mar 2024", &kUs, 0, 0, 0},
        {"3/5/2024 or so", &kUs, 0, 0, 0},
    };
    for (const DateCase& c : cases) {
        const auto got = DateReader(*c.locale).read(QString::fromUtf8(c.text));
        // The year alone marks an unreadable case; month and day are not looked at then.
        if (c.year == 0) {
            // The message is evaluated only when the expectation fails, that is when a date is
            // present, so an empty result is not dereferenced.
            EXPECT_FALSE(got) << c.text << " read as " << got->toString().toStdString();
        } else {
            // ASSERT leaves the test at once, which keeps the next line from dereferencing an
            // empty result; the cases after it are then not run.
            ASSERT_TRUE(got) << c.text;
            EXPECT_EQ(*got, QDate(c.year, c.month, c.day)) << c.text;
        }
    }
}

struct HoursCase {
    const char* text;
    const QLocale* locale;
    double hours;  // -1 for unreadable
};

// Parts with units add up: "2 hours 15 min" is 2 + 15/60 = 2.25. A bare number after hours counts
// as minutes, so "2 h 15" gives the same, but "2 15" names no unit at all and is refused. In the
// clock form the minutes must stay below 60, hence "1:75" fails.
TEST(ReadDownHours, TakesNumbersUnitsAndClockForms) {
    const HoursCase cases[] = {
        {"2.5", &kUs, 2.5},
        {"2", &kUs, 2},
        {"2,5", &kGerman, 2.5},  // the locale's decimal comma
        {"2.5", &kGerman, 2.5},
        {"2,5", &kUs, -1},  // a comma is no decimal mark here
        {"2 h", &kUs, 2},
        {"2h", &kUs, 2},
        {"2 hours 15 min", &kUs, 2.25},
        {"2 hrs and 30 mins", &kUs, 2.5},
        {"2h15m", &kUs, 2.25},
        {"2 h 15", &kUs, 2.25},
        {"90 min", &kUs, 1.5},
        {"45 minutes", &kUs, 0.75},
        {"1:30", &kUs, 1.5},
        {"0:45:00", &kUs, 0.75},
        {"1 day", &kUs, 24},
        {"1 day 4 hours", &kUs, 28},
        {"1,5 Stunden", &kGerman, 1.5},
        {"", &kUs, -1},
        {"a while", &kUs, -1},
        {"-2", &kUs, -1},
        {"2 parsecs", &kUs, -1},
        {"1:75", &kUs, -1},
        {"2 15", &kUs, -1},
    };
    for (const HoursCase& c : cases) {
        const auto got = readDownHours(QString::fromUtf8(c.text), *c.locale);
        // No real down time is negative, so a value below zero can stand for unreadable; "-2"
        // itself must be refused.
        if (c.hours < 0) {
            EXPECT_FALSE(got) << c.text << " read as " << *got;
        } else {
            ASSERT_TRUE(got) << c.text;
            EXPECT_NEAR(*got, c.hours, 1e-9) << c.text;
        }
    }
}

// A finish earlier than the start belongs to the next day: 22:00 to 02:00 is 2 + 2 = 4 hours. Both
// ends must be valid times of day, so 25:00 to 26:00 is refused although the difference would be
// one hour.
TEST(ReadTimeSpan, FromStartToFinishAcrossMidnight) {
    const struct {
        const char *from, *to;
        // -1 when no span can be read.
        double hours;
    } cases[] = {
        {"8:00", "10:30", 2.5},       {"8 am", "2 pm", 6},    {"8:15 a.m.", "9:00", 0.75},
        {"11:30 PM", "1:00 AM", 1.5}, {"22:00", "02:00", 4},  {"0830", "1000", 1.5},
        {"12 noon", "1 pm", 1},       {"8", "9", 1},          {"8:00", "", -1},
        {"soon", "later", -1},        {"25:00", "26:00", -1}, {"13 pm", "2 pm", -1},
    };
    for (const auto& c : cases) {
        const auto got = readTimeSpan(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        if (c.hours < 0) {
            EXPECT_FALSE(got) << c.from << " - " << c.to;
        } else {
            ASSERT_TRUE(got) << c.from << " - " << c.to;
            EXPECT_NEAR(*got, c.hours, 1e-9) << c.from << " - " << c.to;
        }
    }
}

// Three machines, one spelled two ways, one repair each way unreadable.
const std::initializer_list<test::RepairRecord> kBook = {
    {"R1", "Stamping", "Press 4", " Jan 10 2024", "2.5"},               // 1
    {"R2", "Stamping", "press 4 ", "2/9/2024", "90 min"},               // 2: same machine
    {"R3", "Stamping", "Press 4", "Mar 10 2024", "", "8:00", "12:00"},  // 3: by the times
    {"R4", "Paint", "Oven", "2024-01-05", "1 day"},                     // 4
    {"R5", "Paint", "Oven", "last week", "3 h"},                        // 5: no date
    {"R6", "Paint", "Oven", "Jan 25 2024", "a long time"},              // 6: no down time
    {"", "", "", "", ""},                                               // 7: empty record
    {"R8", "Stamping", "Lathe", "Feb 1 2024", "1:15"},                  // 8
    {"R9", "", "", "Feb 2 2024", ""},                                   // 9: neither
};

// Runs the report over kBook. Each test gets its own fixture object and so its own folder, where
// no book exists until the test writes one.
class ReliabilityReportTest : public ::testing::Test {
  protected:
    // Writes the book before reading it back. The locale matters for the figures: with kUs the
    // 2/9/2024 of R2 is February 9, which puts the repairs of Press 4 30 days apart.
    ReliabilityReport build() {
        folder.write("record.dat", test::repairsFile(kBook));
        return buildReliabilityReport(PosixFileSystem::instance(), folder.path("record.dat"), kUs);
    }
    test::TempFolder folder;
};

// Oven has 24 + 3 = 27 hours from two readable down times, so its mean is 27 / 2 = 13.5 although
// it counts three repairs. Its two readable dates, January 5 and 25, give one gap of 20 days.
// Press 4 has 2.5 + 1.5 + 4 = 8 hours over three repairs.
TEST_F(ReliabilityReportTest, FiguresPerMachineMostDownTimeFirst) {
    const ReliabilityReport r = build();
    // The empty record 7 is scanned too but belongs to no machine: the repairs below add up to 3 +
    // 3 + 1 + 1 = 8.
    EXPECT_EQ(r.recordsScanned, 9);
    // Stops here on a wrong count, as the loop and the captions index up to machine 3.
    ASSERT_EQ(r.machines.size(), 4u);
    const struct {
        const char *machine, *department;
        int repairs;
        double hours, mttr, mtbf;  // -1 for none
        QDate last;
    } expected[] = {
        {"Oven", "Paint", 3, 27, 13.5, 20, QDate(2024, 1, 25)},
        {"Press 4", "Stamping", 3, 8, 8.0 / 3, 30, QDate(2024, 3, 10)},
        {"Lathe", "Stamping", 1, 1.25, 1.25, -1, QDate(2024, 2, 1)},
        {"", "", 1, 0, -1, -1, QDate(2024, 2, 2)},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        const MachineRow& m = r.machines[i];
        // Names the machine in the message of a failure inside this pass of the loop.
        SCOPED_TRACE(e.machine);
        EXPECT_EQ(m.machine, QString::fromUtf8(e.machine));
        EXPECT_EQ(m.department, QString::fromUtf8(e.department));
        EXPECT_EQ(m.repairCount(), e.repairs);
        EXPECT_NEAR(m.downHours, e.hours, 1e-9);
        // A mean without data must be absent rather than zero: the nameless machine has a repair
        // but no down time to average.
        if (e.mttr < 0) {
            EXPECT_FALSE(m.meanHours());
        } else {
            ASSERT_TRUE(m.meanHours());
            EXPECT_NEAR(*m.meanHours(), e.mttr, 1e-9);
        }
        // A gap needs two dated repairs, so Lathe, with a single one, has none.
        if (e.mtbf < 0) {
            EXPECT_FALSE(m.meanDaysBetween());
        } else {
            ASSERT_TRUE(m.meanDaysBetween());
            EXPECT_NEAR(*m.meanDaysBetween(), e.mtbf, 1e-9);
        }
        EXPECT_EQ(m.lastRepair, e.last);
    }
    EXPECT_EQ(machineCaption(r.machines[1]), QStringLiteral("Press 4 (Stamping)"));
    EXPECT_EQ(machineCaption(r.machines[3]), QStringLiteral("(No machine name)"));
}

// The unreadable list holds indexes into the repairs, in file order. An empty down time and one
// that makes no sense are told apart, as R9 and R6 show.
TEST_F(ReliabilityReportTest, CountsAndNamesTheRecordsThatCouldNotBeRead) {
    const ReliabilityReport r = build();
    std::vector<std::pair<QString, QString>> got;
    for (const int i : r.unreadable)
        got.emplace_back(r.repairs[std::size_t(i)].key(), r.repairs[std::size_t(i)].problem());
    const std::vector<std::pair<QString, QString>> expected = {
        {"R5", "date not understood"},
        {"R6", "down time not understood"},
        {"R9", "no down time"},
    };
    EXPECT_EQ(got, expected);
    // The record numbers of the file, for opening them.
    EXPECT_EQ(r.repairs[std::size_t(r.unreadable[2])].record, 9);
}

// The total is 36.25 hours, so the line climbs from 27 / 36.25, about 74.5 percent, over 35 /
// 36.25, about 96.6, to 100.
TEST_F(ReliabilityReportTest, ParetoBarsAddUpToTheWholeDownTime) {
    const ReliabilityReport r = build();
    const std::vector<ParetoBar> bars = paretoBars(r, 20);
    ASSERT_EQ(bars.size(), 3u);  // the machine without down time has no bar
    const double total = 27 + 8 + 1.25;
    // A bar refers to its machine by index into the report's machines.
    EXPECT_EQ(bars[0].machine, 0);
    EXPECT_NEAR(bars[0].cumulativeShare, 100 * 27 / total, 1e-9);
    EXPECT_NEAR(bars[1].cumulativeShare, 100 * 35 / total, 1e-9);
    EXPECT_NEAR(bars[2].cumulativeShare, 100, 1e-9);
    // The second argument caps the number of bars.
    EXPECT_EQ(paretoBars(r, 2).size(), 2u);
}

// The machine is given by its index in the report. A month is named by its first day, and March
// holds the 4 hours of R3, worked out from 8:00 to 12:00.
TEST_F(ReliabilityReportTest, MonthsFromTheFirstRepairToTheLast) {
    const ReliabilityReport r = build();
    const std::vector<MonthFigures> months = monthsOf(r, 1);  // Press 4
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].month, QDate(2024, 1, 1));
    EXPECT_EQ(months[1].month, QDate(2024, 2, 1));
    EXPECT_EQ(months[2].repairs, 1);
    EXPECT_NEAR(months[2].hours, 4, 1e-9);
    // Over a longer span only the months with repairs stand.
    const std::vector<MonthFigures> sparse = monthsOf(r, 1, 2);
    EXPECT_EQ(sparse.size(), 3u);
    // An index past the last machine gives an empty list.
    EXPECT_TRUE(monthsOf(r, 99).empty());
}

// Does not call build(), so there is no book in the folder; reading must not create one either.
TEST_F(ReliabilityReportTest, AMissingBookIsAnEmptyReport) {
    const ReliabilityReport r =
        buildReliabilityReport(PosixFileSystem::instance(), folder.path("record.dat"), kUs);
    EXPECT_TRUE(r.machines.empty());
    EXPECT_FALSE(folder.exists("record.dat"));
}

TEST_F(ReliabilityReportTest, ManyRecordsReadOnSeveralThreadsKeepTheirOrder) {
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i) {
        // Key and machine are named variables because the RepairRecord keeps bare pointers into
        // them until the bytes are made.
        const QByteArray key = "K" + QByteArray::number(i);
        const QByteArray machine = "M" + QByteArray::number(i % 7);
        bytes +=
            test::repairsFile({{key.constData(), "D", machine.constData(), "Jan 1 2024", "1"}});
    }
    folder.write("record.dat", bytes);
    const ReliabilityReport r =
        buildReliabilityReport(PosixFileSystem::instance(), folder.path("record.dat"), kUs);
    ASSERT_EQ(r.repairs.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(r.repairs[std::size_t(i)].record, i + 1);
        // One lost record would shift all that follow, so the first mismatch ends the loop instead
        // of reporting thousands.
        if (r.repairs[std::size_t(i)].record != i + 1) break;
    }
    // One hour for each of the 5000 records.
    EXPECT_NEAR(r.downHours(), 5000, 1e-9);
}

TEST_F(ReliabilityReportTest, CsvHoldsTheTableAndTheUnreadableRow) {
    const ReliabilityReport r = build();
    const CsvExportResult result =
        writeReliabilityCsv(PosixFileSystem::instance(), r, folder.path("rel.csv"));
    // Four machines and the row for the unreadable; the header is not counted.
    EXPECT_EQ(result.records, 5);
    const QString text = QString::fromUtf8(folder.read("rel.csv"));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // The header and five rows make six. A line end after the last row would add an empty piece,
    // hence no exact count.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0],
              "Machine,Department,Repairs,Down Time (h),MTTR (h),MTBF (days),Last Repair");
    EXPECT_EQ(lines[1], "Oven,Paint,3,27.0,13.5,20.0,2024-01-25");
    // The count of unreadable repairs stands in the Repairs column and the other figures stay
    // blank.
    EXPECT_EQ(lines[5], "(Could not be read),,3,,,,");
}

TEST_F(ReliabilityReportTest, PrintOutHoldsThePicturesTheTableAndTheUnreadable) {
    const ReliabilityReport r = build();
    // The picture is only a stub: the text rendering shows its title in brackets, which is what
    // the test looks for.
    const PrintDocument doc =
        reliabilityPrintOut(r, kUs, " Mar 5 2024", {{"<svg/>", 0.1, "Down Time by Machine"}});
    QStringList all;
    // The pages are joined, so it does not matter on which one a line lands.
    for (const QStringList& page : renderGrid(doc, 120, 200)) all += page;
    const QString text = all.join(u'\n');
    EXPECT_TRUE(text.contains("[Down Time by Machine]")) << text.toStdString();
    // The runs of spaces are matched loosely so that column widths may change.
    EXPECT_TRUE(text.contains(QRegularExpression("Oven +Paint +3 +27.0 +13.5 +20.0 +2024-01-25")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QRegularExpression("Record# R6 +Oven \\(Paint\\) +down time not understood")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("3 records could not be read:"));
}

}  // namespace
}  // namespace tolvern
