// The CSV export of a book: quoting, the header, the records byte for byte,
// and that a failure never leaves a cut-off file.
#include "reports/csv_export.h"

#include <gtest/gtest.h>

#include "books/address_book.h"
#include "books/machine_records_book.h"
#include "books/parts_book.h"
#include "books/purchase_orders_book.h"
#include "books/scratch_pad_book.h"
#include "books/work_orders_book.h"
#include "reports/csv_columns.h"
#include "reports/csv_reader.h"
#include "store/book_record.h"
#include "tests/reports/part_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// A field is put in quotes when it holds a comma, a double quote, a CR or an LF; blanks, tabs and
// semicolons alone leave it bare. Each quote inside is doubled, so the single character " comes
// out as four: two for itself and one at each end.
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
    // The text is streamed into the failure message because the loop has one assertion for all
    // cases and its line would not tell them apart.
    for (const auto& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

// The colon goes together with a blank before it ("Enter Date :" gives "Enter Date"). An empty
// label falls back on the member, so Tet3 still gets a name that an import can match.
TEST(CsvHeader, LabelsWithoutTheirColonOrTheMembersName) {
    const BookDefinition def{
        .fields = {{"Tet1", "Company Name:"},
                   {"Tet2", "Enter Date :"},
                   {"Tet3", ""},
                   {"Tet4", "Zip"}},
    };
    EXPECT_EQ(csvHeader(def), (QStringList{"Company Name", "Enter Date", "Tet3", "Zip"}));
}

// The literals spell out the column order, which is part of the file format: reordering a form's
// columns shows up here as a changed header.
TEST(CsvHeader, EveryBookInTheFormsReadingOrder) {
    const struct {
        const BookDefinition& (*definition)();
        const char* header;
    } cases[] = {
        {&partsDefinition,
         "Part Number,Contact,Quantity,Description,Bin#,Min Qty,Supplier,Supplier Telephone,"
         "Department,Manufacturer,Manufacturer Telephone,Machine #,Notes,Location On Machine,"
         "On Order"},
        {&addressDefinition,
         "Company Name,Contact,Address 1,Address 2,City,State,Country,Zip,Telephone,Fax,"
         "Email Address,Internet Address"},
        {&purchaseOrdersDefinition,
         "Date,Contact,P.O. #,Telephone,To,Date Req,Vendor,Ship Via,Ship To 1,Ship To 2,Ship To 3,"
         "Quantity 1,Item 1,Unit Cost 1,Total 1,Quantity 2,Item 2,Unit Cost 2,Total 2,"
         "Quantity 3,Item 3,Unit Cost 3,Total 3,Quantity 4,Item 4,Unit Cost 4,Total 4,"
         "Quantity 5,Item 5,Unit Cost 5,Total 5,Quantity 6,Item 6,Unit Cost 6,Total 6,"
         "Quantity 7,Item 7,Unit Cost 7,Total 7,Quantity 8,Item 8,Unit Cost 8,Total 8,"
         "Quantity 9,Item 9,Unit Cost 9,Total 9,Quantity 10,Item 10,Unit Cost 10,Total 10,"
         "Quantity 11,Item 11,Unit Cost 11,Total 11,Quantity 12,Item 12,Unit Cost 12,Total 12,"
         "Ordered By,Reason For Purchase"},
        {&machineRecordsDefinition,
         "Department,Record#,Machine Name,Enter Date,Repaired By,Time Started,Time Finished,"
         "Total Down Time,Problem Analysis,Solution,Work Done"},
        {&workOrdersDefinition,
         "Work Order #,Req By,Department,Date Req,Date Needed,Work Requested,"
         "Purpose Of Work Requested,Assigned To,Date Completed"},
        {&scratchPadDefinition, "Title,Note"},
    };
    for (const auto& c : cases) {
        const BookDefinition& def = c.definition();
        test::TempFolder folder;
        // Nothing was written at the data file's path, so each export reads a missing book, and
        // the file consists of the byte order mark, the header and one line end.
        exportBookCsv(PosixFileSystem::instance(), def, folder.path(def.dataFile),
                      folder.path("book.csv"));
        EXPECT_EQ(folder.read("book.csv"), "\xEF\xBB\xBF" + QByteArray(c.header) + "\r\n")
            << def.caption.toStdString();
        // Every field once: nothing the book holds is left out of its file.
        QStringList fields, columns;
        for (const FieldDef& f : def.fields)
            fields << QString::fromLatin1(f.member.data(), qsizetype(f.member.size()));
        for (const CsvColumn& col : csvColumns(def))
            columns << QString::fromLatin1(col.member.data(), qsizetype(col.member.size()));
        // The definition lists its fields in another order than the columns may have, so both
        // lists are sorted first. Comparing sorted lists catches a field that is missing as well
        // as one that is written twice.
        fields.sort();
        columns.sort();
        EXPECT_EQ(columns, fields) << def.caption.toStdString();
    }
}

// A leading =, @, tab or CR gets the apostrophe whatever follows. A leading + or - gets it only
// when the text is no number: "-40.5" and "-4,5" stay, "-" alone and "-40 sealant" do not. A
// leading blank keeps " =1" from counting as a formula.
TEST(CsvFormulaGuard, AnApostropheBeforeWhatASpreadsheetWouldRun) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"=1+1", "'=1+1"},
        {"+1", "+1"},
        {"-40", "-40"},
        {"-40.5", "-40.5"},
        {"-4,5", "\"-4,5\""},
        {"-40 sealant", "'-40 sealant"},
        {"+49 30 1234", "'+49 30 1234"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "'\tTab"},
        {"\rCR", "\"'\rCR\""},
        {"-", "'-"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"a=1", "a=1"},
        {" =1", " =1"},
        {"'quoted", "'quoted"},
        {"'=1", "''=1"},  // one more, so that reading back gives it as it was
        {"''-x", "'''-x"},
        {"", ""},
    };
    test::TempFolder folder;
    int guarded = 0;
    {
        // All cases go through one CsvFile, so the count of guarded fields runs over the whole
        // file. The guard comes before the quoting: "\rCR" first becomes "'\rCR" and is then
        // quoted for its CR.
        CsvFile out(PosixFileSystem::instance(), folder.path("g.csv"));
        for (const auto& c : cases) out.row({QString::fromUtf8(c.text)});
        out.commit();
        guarded = out.guardedFields();
    }
    QByteArray expected = "\xEF\xBB\xBF";
    for (const auto& c : cases) expected += QByteArray(c.written) + "\r\n";
    EXPECT_EQ(folder.read("g.csv"), expected);
    // The ten are the cases whose written form gained an apostrophe, among them "'=1" and "''-x",
    // which already began with one. Cases that were only quoted, such as "-4,5", do not count.
    EXPECT_EQ(guarded, 10);
    // Unguarding must also leave alone what was not guarded: "'quoted" keeps its apostrophe
    // because no formula character follows it.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(formulaUnguarded(formulaGuarded(text)), text) << c.text;
    }
    // Read back as a file: every text as it was (the empty row, as any row
    // of empty fields, is left out).
    const CsvTable table = readCsvFile(PosixFileSystem::instance(), folder.path("g.csv"));
    // Of the 18 texts the reader takes the first as the header and drops the last, empty one,
    // which leaves 16 rows. Case i is therefore found in row i - 1.
    ASSERT_EQ(table.rows.size() + 2, std::size(cases));
    for (size_t i = 1; i + 1 < std::size(cases); ++i)
        EXPECT_EQ(formulaUnguarded(table.rows[i - 1].value(0)), QString::fromUtf8(cases[i].text));
}

class BookCsvTest : public ::testing::Test {
  protected:
    // Writes five records, of which three hold text: the second of the first batch and the one at
    // the end are empty. That is why the export below reports three.
    void writeBook() {
        QByteArray bytes = test::partsFile({
            {"P-1", "Valve, brass", "Grainger", "555-0100", "A1", "3", "5",
             "Keep two \"spare\"\r\nOrder in May"},
            {"", "", "", "", "", "", ""},  // empty between records: left out
            {" P-2 ", "Pump", "Acme", "", "", "", "", "Line one\r\nLine two\r\n"},
        });
        BookRecord marked =
            test::partRecord({"P-3", "Filter \xC3\x96l 5\xE2\x82\xAC", "", "", "", "", ""});
        // These two fields are not among those partRecord fills. They come out in the ninth
        // column, Department, and the last, On Order, which proves that a value follows its member
        // and not its place in the definition.
        marked.store("Od", "****");
        marked.store("manum", "Maintenance");
        bytes.append(marked.data(), BookRecord::size());
        BookRecord last;  // the empty record at the end, as New leaves it
        // Blanking goes field by field over the definition, so the record is empty in every field
        // that the export reads.
        for (const FieldDef& f : partsDefinition().fields) last.blank(f.member);
        bytes.append(last.data(), BookRecord::size());
        folder.write("part.dat", bytes);
    }
    test::TempFolder folder;
};

TEST_F(BookCsvTest, WritesTheRecordsByteForByte) {
    writeBook();
    const QByteArray before = folder.read("part.dat");
    const auto result = exportBookCsv(PosixFileSystem::instance(), partsDefinition(),
                                      folder.path("part.dat"), folder.path("parts.csv"));
    EXPECT_EQ(result.records, 3);
    // No stored text here begins like a formula, and the asterisks of "****" are not guarded.
    EXPECT_EQ(result.guarded, 0);
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Part Number,Contact,Quantity,Description,Bin#,Min Qty,Supplier,Supplier Telephone,"
        "Department,Manufacturer,Manufacturer Telephone,Machine #,Notes,Location On Machine,"
        "On Order\r\n"
        "P-1,,3,\"Valve, brass\",A1,5,Grainger,555-0100,,,,,\"Keep two \"\"spare\"\"\r\nOrder in "
        "May\",,\r\n"
        // The leading blank is the stored text's; the trailing one pads it.
        " P-2,,,Pump,,,Acme,,,,,,\"Line one\r\nLine two\r\n\",,\r\n"
        "P-3,,,Filter \xC3\x96l 5\xE2\x82\xAC,,,,,Maintenance,,,,,,****\r\n";
    EXPECT_EQ(folder.read("parts.csv"), expected);
    EXPECT_EQ(folder.read("part.dat"), before) << "the book is only read";
    EXPECT_FALSE(folder.exists("parts.csv.partial"));
}

// The missing file comes first and the zero-length one second, since the second pass creates
// part.dat in the folder both passes share. The single CRLF counted is the one after the header.
TEST_F(BookCsvTest, AnEmptyOrMissingBookGivesTheHeaderOnly) {
    for (const bool exists : {false, true}) {
        if (exists) folder.write("part.dat", {});
        EXPECT_EQ(exportBookCsv(PosixFileSystem::instance(), partsDefinition(),
                                folder.path("part.dat"), folder.path("parts.csv"))
                      .records,
                  0);
        EXPECT_EQ(folder.read("parts.csv").count("\r\n"), 1);
        EXPECT_EQ(folder.exists("part.dat"), exists) << "a missing book is not created";
    }
}

// Lets the first file system call fail, then the second and so on, until an export gets through
// without meeting the failure. Each failed run must leave the earlier parts.csv untouched and
// remove its own .partial file.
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
        // The first run without a failure has n beyond the last call, so all steps were tried.
        // Only then may the new file have replaced the earlier one.
        if (!failed) {
            EXPECT_TRUE(folder.read("parts.csv").startsWith("\xEF\xBB\xBFPart Number"));
            EXPECT_GT(n, 3) << "the export has several steps";
            break;
        }
        EXPECT_EQ(folder.read("parts.csv"), QByteArray("earlier export\r\n")) << "step " << n;
        // Ends the loop should the export go on failing for a reason that has nothing to do with
        // n.
        ASSERT_LT(n, 100);
    }
}

}  // namespace
}  // namespace tolvern
