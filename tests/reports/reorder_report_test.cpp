// The reorder report over a small book: which parts it lists, how it groups
// them, that it leaves the file alone, and its print-out and CSV.
#include "reports/reorder_report.h"

#include <gtest/gtest.h>

#include "platform/print_layout.h"
#include "tests/reports/part_fixture.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

using test::Part;

// Record by record: what the reorder check would make of each.
const std::initializer_list<Part> kBook = {
    {"P-1", "Valve", "Grainger", "555-0100", "A1", "3", "5"},   // 1: below
    {"P-2", "Pump", " grainger ", "", "B2", "2.5", "5"},        // 2: 2.5 counts as 2
    {"P-3", "Hose", "Acme", "555-0200", "C3", "5", "5"},        // 3: at the minimum
    {"P-4", "Belt", "Acme", "555-0200", "C4", "", "5"},         // 4: no quantity
    {"P-5", "Fuse", "Acme", "", "C5", "ten", "5"},              // 5: quantity no number
    {"P-6", "Seal", "Acme", "", "C6", "3.5", "5"},              // 6: 3.5 counts as 4
    {"P-7", "Gasket", "", "", "D7", "0", "1"},                  // 7: no supplier
    {"P-8", "Bearing", "Zeta", "", "E8", "1", "abc"},           // 8: minimum no number
    {"P-9", "Chain", "Bolt Co", "", "F9", "-2", "40000"},       // 9: minimum out of range
    {"", "", "", "", "", "", ""},                               // 10: empty
    {"P-10", "Motor", "Acme", "555-0299", "C10", "-1", " 4 "},  // 11: below, negative
};

// The shortfall is written out and not worked out from the other two, so that shortfall() is
// checked against a figure of its own.
struct ExpectedLine {
    int record;
    const char* partnum;
    int quantity, minimum, shortfall;
};
// Groups and lines are compared by position, so their order is part of the test: suppliers by name
// with the nameless one last, lines by record number.
struct ExpectedGroup {
    const char* supplier;
    const char* telephone;
    std::vector<ExpectedLine> lines;
};

class ReorderReportTest : public ::testing::Test {
  protected:
    // Each call reads part.dat again. The C locale has the decimal point that kBook's 2.5 and 3.5
    // need.
    ReorderReport build(const QLocale& locale = QLocale::c()) {
        return buildReorderReport(PosixFileSystem::instance(), folder.path("part.dat"), locale);
    }
    test::TempFolder folder;
};

// A half goes to the even number: 2.5 becomes 2, which is 3 short of 5, and 3.5 becomes 4, which
// is 1 short. P-10 has -1 against 4 and is 5 short. P-3 has 5 of 5 and is left out, as are the
// records with a number that is blank, unreadable or out of range.
TEST_F(ReorderReportTest, ListsPartsBelowTheirMinimumBySupplier) {
    folder.write("part.dat", test::partsFile(kBook));
    const ReorderReport report = build();
    // Acme's first record with a telephone is P-3, but it is not listed, and P-6 is listed without
    // one. So the 555-0299 of P-10 is taken.
    const std::vector<ExpectedGroup> expected = {
        // The first telephone given among the listed parts stands for the supplier.
        {"Acme", "555-0299", {{6, "P-6", 4, 5, 1}, {11, "P-10", -1, 4, 5}}},
        // Spelled as it first appears; blanks and case do not split a supplier.
        {"Grainger", "555-0100", {{1, "P-1", 3, 5, 2}, {2, "P-2", 2, 5, 3}}},
        {"", "", {{7, "P-7", 0, 1, 1}}},
    };
    EXPECT_EQ(report.recordsScanned, 11);
    EXPECT_EQ(report.lineCount(), 5);
    // Fatal on a difference, because the loop below indexes both lists up to this size.
    ASSERT_EQ(report.groups.size(), expected.size());
    for (std::size_t g = 0; g < expected.size(); ++g) {
        const SupplierGroup& group = report.groups[g];
        EXPECT_EQ(group.supplier, expected[g].supplier);
        EXPECT_EQ(group.telephone, expected[g].telephone);
        ASSERT_EQ(group.lines.size(), expected[g].lines.size()) << expected[g].supplier;
        for (std::size_t i = 0; i < group.lines.size(); ++i) {
            const ReorderLine& l = group.lines[i];
            const ExpectedLine& e = expected[g].lines[i];
            EXPECT_EQ(l.record, e.record);
            EXPECT_EQ(l.partNumber, e.partnum);
            EXPECT_EQ(l.quantity, e.quantity) << e.partnum;
            EXPECT_EQ(l.minimum, e.minimum) << e.partnum;
            EXPECT_EQ(l.shortfall(), e.shortfall) << e.partnum;
        }
    }
    const ReorderLine& first = report.groups[1].lines[0];
    EXPECT_EQ(first.description, "Valve");
    EXPECT_EQ(first.bin, "A1");
    // The report itself keeps the supplier empty; only the caption puts words in its place.
    EXPECT_EQ(supplierCaption(report.groups[2]), "(No supplier)");
}

TEST_F(ReorderReportTest, ReadsNumbersInTheUsersLocale) {
    folder.write("part.dat", test::partsFile({{"P-1", "Valve", "", "", "", "2,5", "3"},
                                              {"P-2", "Pump", "", "", "", "1.000", "3"}}));
    // Here 2,5 is two and a half and counts as 2, one below the minimum. With a decimal point
    // 1.000 would be 1 and the pump would be listed too.
    const ReorderReport report = build(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(report.groups.size(), 1u);
    ASSERT_EQ(report.groups[0].lines.size(), 1u) << "1.000 is a thousand in German";
    EXPECT_EQ(report.groups[0].lines[0].quantity, 2);
}

TEST_F(ReorderReportTest, NeverChangesOrCreatesTheFile) {
    // Without a file the report is empty and no error, and two reads leave no file behind.
    EXPECT_TRUE(build().groups.empty());
    EXPECT_EQ(build().recordsScanned, 0);
    EXPECT_FALSE(folder.exists("part.dat")) << "a missing book is not created";

    // A cut-off last record counts when more than half of it is there, as in
    // the book; its Parts members lie in the part that is.
    QByteArray bytes = test::partsFile(kBook);
    bytes.append(test::partsFile({{"P-20", "Last", "Acme", "", "", "1", "9"}}).left(7000));
    folder.write("part.dat", bytes);
    const ReorderReport report = build();
    // P-20 has 1 of 9, so the cut record adds one to the scan and one line. As the last record,
    // with Acme as its supplier, it ends the first group.
    EXPECT_EQ(report.recordsScanned, 12);
    EXPECT_EQ(report.lineCount(), 6);
    EXPECT_EQ(report.groups[0].lines.back().partNumber, "P-20");
    // Reading does not fill the cut record up to its full length.
    EXPECT_EQ(folder.read("part.dat"), bytes);
}

TEST_F(ReorderReportTest, PrintsOneSupplierAfterAnother) {
    folder.write("part.dat", test::partsFile(kBook));
    const auto pages = renderGrid(reorderPrintOut(build(), " Dec 20 2026"), 120, 60);
    ASSERT_EQ(pages.size(), 1u);
    // Tabs to columns 1, 16, 56, 64, 73 and 81.
    const char* expected = R"(Reorder Report
Printed Dec 20 2026

Acme    Telephone: 555-0299
Part Number    Description                             Bin     Quantity Minimum Shortfall
P-6            Seal                                    C6      4        5       1
P-10           Motor                                   C10     -1       4       5

Grainger    Telephone: 555-0100
Part Number    Description                             Bin     Quantity Minimum Shortfall
P-1            Valve                                   A1      3        5       2
P-2            Pump                                    B2      2        5       3

(No supplier)
Part Number    Description                             Bin     Quantity Minimum Shortfall
P-7            Gasket                                  D7      0        1       1

5 parts below their minimum quantity.)";
    // Compared as one text, so a wrong tab stop or a missing empty line between suppliers fails
    // too.
    EXPECT_EQ(pages[0].join('\n').toStdString(), expected);
}

TEST_F(ReorderReportTest, PrintsThatNothingIsShort) {
    // Five of five is at the minimum and not below it, so the report has no group to print.
    folder.write("part.dat", test::partsFile({{"P-3", "Hose", "Acme", "", "", "5", "5"}}));
    const auto pages = renderGrid(reorderPrintOut(build(), " Dec 20 2026"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].last(), "No part is below its minimum quantity.");
}

TEST_F(ReorderReportTest, WritesItsCsv) {
    folder.write("part.dat",
                 test::partsFile({{"P-1", "Valve, 2\"", "Grainger", "555-0100", "A1", "3", "5"},
                                  {"P-7", "Gasket", "", "", "", "0", "1"}}));
    writeReorderCsv(PosixFileSystem::instance(), build(), folder.path("reorder.csv"));
    // A comma or a quotation mark in a text puts it in quotation marks, with the inner mark
    // doubled. The file starts with the UTF-8 byte order mark and its lines end in CR LF. Gasket's
    // row starts with two empty fields, not with the caption for a missing supplier.
    EXPECT_EQ(folder.read("reorder.csv"),
              QByteArray("\xEF\xBB\xBF"
                         "Supplier,Telephone,Part Number,Description,Bin,Quantity,Minimum,"
                         "Shortfall\r\n"
                         "Grainger,555-0100,P-1,\"Valve, 2\"\"\",A1,3,5,2\r\n"
                         ",,P-7,Gasket,,0,1,1\r\n"));
}

}  // namespace
}  // namespace tolvern
