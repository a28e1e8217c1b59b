// The CSV export of a book: quoting, the header, the records byte for byte,
// and that a failure never leaves a cut-off file.
#include "reports/csv_export.h"

#include <gtest/gtest.h>

#include "books/parts_book.h"
#include "store/book_record.h"
#include "tests/reports/part_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {" spaced ", " spaced "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"lf\n", "\"lf\n\""},
        {"semi;colon\ttab", "semi;colon\ttab"},
    };
    for (const auto& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

TEST(CsvHeader, LabelsWithoutTheirColonOrTheMembersName) {
    const BookDefinition def{
        .fields = {{"Tet1", "Company Name:"},
                   {"Tet2", "Enter Date :"},
                   {"Tet3", ""},
                   {"Tet4", "Zip"}},
    };
    EXPECT_EQ(csvHeader(def), (QStringList{"Company Name", "Enter Date", "Tet3", "Zip"}));
}

class BookCsvTest : public ::testing::Test {
  protected:
    void writeBook() {
        QByteArray bytes = test::partsFile({
            {"P-1", "Valve, brass", "Grainger", "555-0100", "A1", "3", "5",
             "Keep two \"spare\"\r\nOrder in May"},
            {"", "", "", "", "", "", ""},  // empty between records: left out
            {" P-2 ", "Pump", "Acme", "", "", "", "", "Line one\r\nLine two\r\n"},
        });
        BookRecord marked =
            test::partRecord({"P-3", "Filter \xC3\x96l 5\xE2\x82\xAC", "", "", "", "", ""});
        marked.store("Od", "****");
        marked.store("manum", "Maintenance");
        bytes.append(marked.data(), BookRecord::size());
        BookRecord last;  // the empty record at the end, as New leaves it
        for (const FieldDef& f : partsDefinition().fields) last.blank(f.member);
        bytes.append(last.data(), BookRecord::size());
        folder.write("part.dat", bytes);
    }
    test::TempFolder folder;
};

TEST_F(BookCsvTest, WritesTheRecordsByteForByte) {
    writeBook();
    const QByteArray before = folder.read("part.dat");
    const int rows = exportBookCsv(PosixFileSystem::instance(), partsDefinition(),
                                   folder.path("part.dat"), folder.path("parts.csv"));
    EXPECT_EQ(rows, 3);
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Part Number,Description,Supplier,Manufacturer,Notes,Contact,Bin#,Telephone,Telephone,"
        "Quantity,Min Qty,Department,Machine #,Location On Machine,Od\r\n"
        "P-1,\"Valve, brass\",Grainger,,\"Keep two \"\"spare\"\"\r\nOrder in May\",,A1,555-0100,,"
        "3,5,,,,\r\n"
        "P-2,Pump,Acme,,\"Line one\r\nLine two\r\n\",,,,,,,,,,\r\n"
        "P-3,Filter \xC3\x96l 5\xE2\x82\xAC,,,,,,,,,,Maintenance,,,****\r\n";
    EXPECT_EQ(folder.read("parts.csv"), expected);
    EXPECT_EQ(folder.read("part.dat"), before) << "the book is only read";
    EXPECT_FALSE(folder.exists("parts.csv.partial"));
}

TEST_F(BookCsvTest, AnEmptyOrMissingBookGivesTheHeaderOnly) {
    for (const bool exists : {false, true}) {
        if (exists) folder.write("part.dat", {});
        EXPECT_EQ(exportBookCsv(PosixFileSystem::instance(), partsDefinition(),
                                folder.path("part.dat"), folder.path("parts.csv")),
                  0);
        EXPECT_EQ(folder.read("parts.csv").count("\r\n"), 1);
        EXPECT_EQ(folder.exists("part.dat"), exists) << "a missing book is not created";
    }
}

TEST_F(BookCsvTest, AFailureAtAnyStepKeepsTheEarlierFile) {
    writeBook();
    folder.write("parts.csv", "earlier export\r\n");
    for (int n = 1;; ++n) {
        test::FaultyFileSystem fs;
        fs.failAt(n, FileErrorKind::DiskFull);
        bool failed = false;
        try {
            exportBookCsv(fs, partsDefinition(), folder.path("part.dat"), folder.path("parts.csv"));
        } catch (const FileError&) {
            failed = true;
        }
        EXPECT_FALSE(folder.exists("parts.csv.partial")) << "step " << n;
        if (!failed) {
            EXPECT_TRUE(folder.read("parts.csv").startsWith("\xEF\xBB\xBFPart Number"));
            EXPECT_GT(n, 3) << "the export has several steps";
            break;
        }
        EXPECT_EQ(folder.read("parts.csv"), QByteArray("earlier export\r\n")) << "step " << n;
        ASSERT_LT(n, 100);
    }
}

}  // namespace
}  // namespace tolvern
