// CSV import: reading what spreadsheets write, mapping columns to fields,
// the book's checks of New row by row, the records and list lines exactly as
// New writes them, and one step that a failure or a kill never leaves half done.
#include "reports/csv_import.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QStringEncoder>
#include <cstdio>
#include <functional>

#include "books/parts_book.h"
#include "reports/csv_export.h"
#include "store/batch_append.h"
#include "store/cp1252.h"
#include "tests/reliability/core_books.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fork_child.h"
#include "tests/support/map_form.h"
#include "tests/support/peak_memory.h"
#include "tests/support/sanitizer.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// The Parts book's own files: its data file and the lists New writes.
const QStringList kPartsFiles = {"part.dat", "parts.lst", "parts.mdl"};

// A string_view need not end in a zero byte, so its length is passed along.
QString nameOf(std::string_view s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Every file of a folder, hidden ones too, by name.
QMap<QString, QByteArray> filesOf(const test::TempFolder& folder, const QString& except = {}) {
    // A QMap is ordered by key, so two folders with the same files compare equal in whatever order
    // the directory lists them. The null name used by default matches no file.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder.dir().path(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (it.fileName() != except) files.insert(it.fileName(), folder.read(it.fileName()));
    }
    return files;
}

// A book run through its engine, as a window would run it.
struct Book {
    // Opens the book at once: load runs here, so a test can add records straight away, and the
    // folder may be empty.
    Book(const test::BookCase& c, const test::TempFolder& folder)
        : def(c.definition()), form(def), engine(c.make(form, platform, fs(), folder.dir())) {
        engine->load();
    }
    static FileSystem& fs() { return PosixFileSystem::instance(); }
    void add(const QHash<QString, QString>& values) {
        // Goes over all fields and not over the given values: a field without a value is set to
        // empty text, so nothing typed for the record before slips into this one.
        for (const FieldDef& f : def.fields)
            form.fields[nameOf(f.member)] = values.value(nameOf(f.member));
        engine->newRecord();
    }
    ListLinesOf lines() {
        // The function holds a pointer to this Book and asks its engine, so it may be used only
        // while the Book lives.
        return [this](const BookForm& f) { return engine->listLinesFor(f); };
    }
    // The order of these members matters: the engine is made with references to the form and the
    // platform, so they are constructed before it and destroyed after it.
    const BookDefinition& def;
    test::ScriptedPlatform platform;
    test::MapForm form;
    std::unique_ptr<BookEngine> engine;
};

ImportPlan planFile(FileSystem& fs, const BookDefinition& def, const QDir& folder,
                    const CsvTable& table) {
    // The mapping has an entry for each CSV column the book defines, holding the index of the
    // file's column or -1. The keys are read from disk on each call, so a plan made after an
    // import sees the rows that import added.
    const auto mapping = mapByHeader(csvColumns(def), table.header);
    return planImport(def, table, mapping, readBookKeys(fs, def, folder.filePath(def.dataFile)));
}

// Texts that try the quoting, the formula guard and the code page.
const QStringList kSamples = {
    "plain", "comma, inside", "quote \"x\"", "two\r\nlines", "lf\nonly",
    "=1+1",  "-40",           "-40 sealant", "'=x",          "\xC3\x96l 5\xE2\x82\xAC \xC3\xA9",
    "@home", "semi;colon",    "+3",          "tab\tin",      "''+y",
};

// A field counts as a key when one of the book's checks names it. Such fields need a text of their
// own in each sample record, or New would turn the record down.
bool isKey(const BookDefinition& def, std::string_view member) {
    return std::any_of(def.checks.begin(), def.checks.end(),
                       [&](const CheckDef& c) { return c.field == member; });
}

QHash<QString, QString> sampleRecord(const BookDefinition& def, int i) {
    QHash<QString, QString> values;
    int j = 0;
    for (const FieldDef& f : def.fields) {
        // The step of 7 shares no factor with the 15 samples, so successive records start at
        // different ones. Record 1 starts at index 7, "-40 sealant", and takes the next sample for
        // each further field.
        const QString sample = kSamples[(i * 7 + j) % kSamples.size()];
        QString v;
        // Keys get the record's number, as in "-40 sealant-1", and are not left empty. Other
        // fields stay empty where i + j leaves 4 when divided by 5, so that empty fields are
        // spread over the records too.
        if (isKey(def, f.member))
            v = sample + QStringLiteral("-%1").arg(i);
        else if ((i + j) % 5 != 4)
            v = sample;
        // Cut to the field's width, because a record has fixed room for each field and text beyond
        // it could not come back from the export.
        values.insert(nameOf(f.member), v.left(member(f.member).width));
        ++j;
    }
    return values;
}

class RoundTrip : public ::testing::TestWithParam<test::BookCase> {};

// Fills a book through New, exports it, imports the CSV into an empty folder and compares the two
// folders. It runs for each book, so lists and data must match whatever fields and checks a book
// has.
TEST_P(RoundTrip, ExportThenImportGivesTheSameFilesByteForByte) {
    test::TempFolder original, imported;
    {
        // The block closes the first book before its data file is exported.
        Book book(GetParam(), original);
        for (int i = 0; i < 12; ++i) book.add(sampleRecord(book.def, i));
    }
    const BookDefinition& def = GetParam().definition();
    const QString csv = imported.path("book.csv");
    ASSERT_EQ(exportBookCsv(Book::fs(), def, original.path(def.dataFile), csv).records, 12);

    Book book(GetParam(), imported);
    const CsvTable table = readCsvFile(Book::fs(), csv);
    EXPECT_EQ(table.encoding, "UTF-8");
    const auto mapping = mapByHeader(csvColumns(def), table.header);
    EXPECT_TRUE(mapsEveryColumn(mapping, table.header)) << "an export maps itself";
    const ImportPlan plan = planFile(Book::fs(), def, imported.dir(), table);
    for (const ImportRow& r : plan.rows) EXPECT_TRUE(r.added()) << r.reason.toStdString();
    int calls = 0;
    book.engine->setChangeListener([&] { ++calls; });
    // The callback writes the files and returns the number of the first imported record. The
    // engine then moves to its new place and tells the listener once for the whole import, not
    // once for each of the 12 rows.
    book.engine->changeFiles([&] {
        return applyImport(Book::fs(), imported.dir(), def, plan, book.lines()).firstRecord;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(filesOf(imported, "book.csv"), filesOf(original));
    // Twelve imported records and the empty one that stays at the end.
    EXPECT_EQ(book.engine->recordCount(), 13);
    EXPECT_EQ(book.engine->currentRecord(), 13) << "on the empty record at the end";

    // The same file again: every row is already in the book, where the book
    // has a uniqueness check.
    const ImportPlan again = planFile(Book::fs(), def, imported.dir(), table);
    EXPECT_EQ(again.addedCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryBook, RoundTrip, ::testing::ValuesIn(test::kBooks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CsvRead, SemicolonsWindows1252AndQuotedLineBreaks) {
    // As a spreadsheet set to a German locale saves it: no BOM, code page 1252.
    const QByteArray bytes =
        "Part Number;Description;Notes\r\n"
        "P-1;Mutter \xE9\x63rou 5\x80;\"a;b\r\nc \"\"d\"\"\"\r\n"
        "P-2;Scheibe, flach;\n"
        "P-3;\"\";x\r";
    // The header has semicolons and no comma, which settles the separator, so the comma in
    // "Scheibe, flach" is text. The three rows end in CRLF, LF and a lone CR, and each of these
    // closes a row.
    const CsvTable t = parseCsv(decodeCsvBytes(bytes));
    QString encoding;
    decodeCsvBytes(bytes, &encoding);
    EXPECT_EQ(encoding, "Windows-1252");
    EXPECT_EQ(t.separator, u';');
    EXPECT_EQ(t.header, (QStringList{"Part Number", "Description", "Notes"}));
    ASSERT_EQ(t.rows.size(), 3u);
    // The c after the accented letter is written as \x63 because a plain c would be read as a
    // further digit of the hex escape before it.
    EXPECT_EQ(t.rows[0],
              (QStringList{"P-1", QString::fromUtf8("Mutter \xC3\xA9\x63rou 5\xE2\x82\xAC"),
                           "a;b\r\nc \"d\""}));
    EXPECT_EQ(t.rows[1], (QStringList{"P-2", "Scheibe, flach", ""}));
    EXPECT_EQ(t.rows[2], (QStringList{"P-3", "", "x"}));
    // Numbers count rows with the header as 1, not lines of text: P-1 holds a quoted line break
    // and covers two lines, yet the row after it is 3.
    EXPECT_EQ(t.rowNumbers, (std::vector<int>{2, 3, 4}));

    // UTF-8 with and without its mark; a comma header wins over a semicolon
    // inside quotes.
    for (const QByteArray& start : {QByteArray("\xEF\xBB\xBF"), QByteArray()}) {
        // Without the mark the bytes decide: they form valid UTF-8, so the verdict is the same as
        // with it. The header's only semicolon lies inside quotes and does not count towards the
        // separator.
        QString enc;
        const CsvTable u =
            parseCsv(decodeCsvBytes(start + "\"a;b\",c\r\n\xC3\xA9,\"\xE2\x9C\x93\"\r\n", &enc));
        EXPECT_EQ(enc, "UTF-8");
        EXPECT_EQ(u.separator, u',');
        EXPECT_EQ(u.header, (QStringList{"a;b", "c"}));
        ASSERT_EQ(u.rows.size(), 1u);
        EXPECT_EQ(u.rows[0],
                  (QStringList{QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE2\x9C\x93")}));
    }
}

// The bytes go from Windows-1252 to text and back to Windows-1252 in the record, so they must come
// out as they went in. The telephone number holds the separator and therefore stands in quotes.
TEST(CsvImportFile, ASemicolonWindows1252FileLandsInTheBooksCodePage) {
    test::TempFolder folder;
    Book book(test::kBooks[1], folder);  // the Address Book
    folder.write("firmen.csv",
                 "Company Name;City;Telephone\r\n"
                 "M\xFCller & S\xF6hne;K\xF6ln;\"+49 221; 0\"\r\n");
    const CsvTable table = readCsvFile(Book::fs(), folder.path("firmen.csv"));
    EXPECT_EQ(table.encoding, "Windows-1252");
    const ImportPlan plan = planFile(Book::fs(), book.def, folder.dir(), table);
    ASSERT_EQ(plan.addedCount(), 1);
    book.engine->changeFiles([&] {
        return applyImport(Book::fs(), folder.dir(), book.def, plan, book.lines()).firstRecord;
    });
    const QByteArray data = folder.read("note.dat");
    // The book was empty, so the imported record is the first and a field's offset in the record
    // is also its offset in the file.
    const int tet1 = member("Tet1").offset, tet5 = member("Tet5").offset,
              tet9 = member("Tet9").offset;
    // The name has 14 characters; the fifteenth byte is the blank that pads the field. The
    // telephone number below is checked the same way, with 10 characters and one blank.
    EXPECT_EQ(data.mid(tet1, 15), "M\xFCller & S\xF6hne ");
    EXPECT_EQ(data.mid(tet5, 4), "K\xF6ln");
    EXPECT_EQ(data.mid(tet9, 11), "+49 221; 0 ");
    EXPECT_EQ(folder.read("mann.lst"), "M\xFCller & S\xF6hne\r\n");
    // This list gets two lines for the record, the name and the telephone number, where mann.lst
    // gets the name alone.
    EXPECT_EQ(folder.read("man.lst"), "M\xFCller & S\xF6hne\r\n+49 221; 0\r\n");
}

TEST(CsvMapping, HeadersMatchIgnoringCaseBlanksAndAColon) {
    const auto columns = csvColumns(partsDefinition());
    const QStringList header = {"part number:", "DESCRIPTION", "Suppliertelephone", "dealer",
                                "Colour"};
    const auto mapping = mapByHeader(columns, header);
    QHash<QString, int> byMember;
    // The mapping follows the order of the columns, not of the header. Looking it up by member
    // keeps the checks below independent of that order.
    for (size_t i = 0; i < columns.size(); ++i) byMember[nameOf(columns[i].member)] = mapping[i];
    EXPECT_EQ(byMember["Partnum"], 0);
    EXPECT_EQ(byMember["Description"], 1);
    EXPECT_EQ(byMember["te"], 2);
    EXPECT_EQ(byMember["Dealer"], 3) << "a member's name matches too";
    EXPECT_EQ(byMember["qty"], -1);
    // "Colour" is taken by no field, and one such column is enough for the answer to be no.
    EXPECT_FALSE(mapsEveryColumn(mapping, header));
}

// The user is asked only about columns no field took, and told which.
TEST(CsvMapping, OnlyColumnsWithoutAFieldAreUnrecognised) {
    const auto columns = csvColumns(partsDefinition());
    const struct {
        QStringList header;
        QStringList unknown;
    } cases[] = {
        {{"Part Number", "Description"}, {}},  // fewer columns than fields
        {{"part number:", "Colour", "DESCRIPTION", "Size"}, {"Colour", "Size"}},
        {{"Description", "Description"}, {"Description"}},  // the second has no field left
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.join(u',').toStdString());
        // Only the file's columns are judged. Fields without a column, as in the first case, are
        // no reason to ask the user.
        EXPECT_EQ(unrecognisedColumns(mapByHeader(columns, c.header), c.header), c.unknown);
    }
}

TEST(CsvMapping, AMissingColumnImportsAsEmptyAfterTheUserPicksTheRest) {
    test::TempFolder folder;
    Book book(test::kBooks[0], folder);
    // "Descr" matches nothing: the user points Description at it, the rest
    // of the fields have no column and stay empty.
    const CsvTable table = parseCsv("Part Number,Descr,Supplier\r\nP-7,Gasket,Acme\r\n");
    // Part Number takes column 0 and Supplier column 2. Description gets -1, since "Descr" is
    // neither its label nor its member's name; a shortened name is not matched.
    auto mapping = mapByHeader(csvColumns(book.def), table.header);
    const auto columns = csvColumns(book.def);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].member == "Description") {
            EXPECT_EQ(mapping[i], -1);
            // Column 1 is "Descr", set here as the user's choice would set it. planImport takes
            // the mapping as given and does not look at the header's words again.
            mapping[i] = 1;
        }
    }
    const ImportPlan plan = planImport(book.def, table, mapping,
                                       readBookKeys(Book::fs(), book.def, folder.path("part.dat")));
    ASSERT_EQ(plan.addedCount(), 1);
    book.engine->changeFiles([&] {
        return applyImport(Book::fs(), folder.dir(), book.def, plan, book.lines()).firstRecord;
    });
    BookRecord first;
    // Records are numbered from 1, so this is the imported row; the empty record follows it.
    DataFile(Book::fs(), folder.path("part.dat")).read(1, first);
    EXPECT_EQ(first.text("Partnum").trimmed(), "P-7");
    EXPECT_EQ(first.text("Description").trimmed(), "Gasket");
    EXPECT_EQ(first.text("Dealer").trimmed(), "Acme");
    EXPECT_EQ(first.text("qty").trimmed(), "");
    // Each record adds its description to parts.lst and a block of labelled lines to parts.mdl.
    // The telephone has no column in the file, so its label stands there with nothing after it.
    EXPECT_EQ(folder.read("parts.lst"), "Gasket\r\n");
    EXPECT_EQ(folder.read("parts.mdl"),
              "Part Number: P-7\r\nDescription: Gasket\r\nSupplier: Acme\r\nTelephone: \r\n\r\n");
}

TEST(CsvImportChecks, EachRefusedRowSaysWhy) {
    test::TempFolder folder;
    Book book(test::kBooks[0], folder);
    // One record in the book beforehand, so that rows can clash with it and not just with each
    // other.
    book.add({{"Partnum", "P-1"}, {"Description", "Valve"}});
    const QString longText = QString(63, u'x');
    const QString csv = QStringLiteral(
                            "Part Number,Description,Notes\r\n"
                            "P-2,Pump,ok\r\n"           // 2: added
                            ",Hose,\r\n"                // 3: added (a part number is not required)
                            "P-3,,\r\n"                 // 4: no description
                            "p-1,Filter,\r\n"           // 5: part number in the book
                            "P-4,VALVE,\r\n"            // 6: description in the book
                            "P-2,Belt,\r\n"             // 7: part number on row 2
                            "P-5,pump ,\r\n"            // 8: typed keys are not trimmed: added
                            "P-6,%1,\r\n"               // 9: too long
                            "P-7,Seal,\u2713 done\r\n"  // 10: not in Windows-1252
                            "P-8,Nut,a,b\r\n"           // 11: a field too many
                            ",,\r\n"                    // blank: left out
                            "P-9,\"Bolt, M8\",\"=A1\"\r\n")  // 13: added
                            .arg(longText);
    // Rows are judged in file order, and an added row's keys count for the rows after it: row 7
    // clashes with row 2, which was added. The message gives that row number, which a clash with
    // the book itself does not have.
    const ImportPlan plan =
        planImport(book.def, parseCsv(csv),
                   mapByHeader(csvColumns(book.def), {"Part Number", "Description", "Notes"}),
                   readBookKeys(Book::fs(), book.def, folder.path("part.dat")));
    const std::vector<std::pair<int, QString>> expected = {
        {2, ""},
        {3, ""},
        {4, "Must enter a description!"},
        {5, "P-1  This Part Number already exists!"},
        {6, "VALVE  Already In Use! You must choose another Description."},
        {7, "P-2  This Part Number already exists! (as row 2 of this file)"},
        {8, ""},
        {9, "Description is 63 characters; at most 50 fit"},
        {10, QString::fromUtf8("Notes holds \"\xE2\x9C\x93\", which Windows-1252 cannot store")},
        {11, "The row has 4 fields; the header has 3."},
        {13, ""},
    };
    ASSERT_EQ(plan.rows.size(), expected.size());
    // An empty reason stands for an added row. The blank row 12 has no entry in the plan but keeps
    // its number, so the last row is 13.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plan.rows[i].rowNumber, expected[i].first);
        EXPECT_EQ(plan.rows[i].reason, expected[i].second) << "row " << expected[i].first;
    }
    // Rows 2, 3, 8 and 13 are added and the other seven refused, together the 11 rows of the plan.
    // The blank row counts in neither.
    EXPECT_EQ(plan.addedCount(), 4);
    EXPECT_EQ(plan.refusedCount(), 7);

    // The refused rows go to a file under the same header with a Reason column added, so the user
    // can correct them and import that file.
    writeRefusedRows(Book::fs(), {"Part Number", "Description", "Notes"}, plan,
                     folder.path("refused.csv"));
    const CsvTable refused = readCsvFile(Book::fs(), folder.path("refused.csv"));
    EXPECT_EQ(refused.header, (QStringList{"Part Number", "Description", "Notes", "Reason"}));
    ASSERT_EQ(refused.rows.size(), 7u);
    EXPECT_EQ(refused.rows[0], (QStringList{"P-3", "", "", "Must enter a description!"}));
    // This row has four fields of its own, so its reason comes fifth, at index 4, while a row of
    // three has it at index 3 under the Reason header.
    EXPECT_EQ(refused.rows[6].value(4), "The row has 4 fields; the header has 3.");
}

// A small book and a file of rows for it, and the files as the import leaves them.
class ImportSteps : public ::testing::Test {
  protected:
    void SetUp() override { prepare(true); }
    // Where the list files are missing, the import makes them.
    void prepare(bool withLists) {
        // Empties the folder first, because a test may call prepare again after SetUp has already
        // filled it.
        for (const QString& name : filesOf(folder).keys()) QFile::remove(folder.path(name));
        {
            Book book(test::kBooks[0], folder);
            book.add({{"Partnum", "P-1"}, {"Description", "Valve"}, {"Dealer", "Acme"}});
            book.add({{"Partnum", "P-2"}, {"Description", "Pump"}});
        }
        // A list that another program left without a line end: the import has to close that line
        // before adding its own, or "typed elsewhere" and "Hose" would run together.
        folder.write("parts.lst", folder.read("parts.lst") + "typed elsewhere");  // no line end
        if (!withLists)
            for (const char* name : {"parts.lst", "parts.mdl"}) QFile::remove(folder.path(name));
        // Taken after the lists were changed or removed, so "before" is exactly the state a failed
        // import has to bring back. A list that was missing must then be missing again.
        before = filesOf(folder);
        table = parseCsv(
            "Part "
            "Number,Description,Supplier\r\nP-3,Hose,Acme\r\nP-4,Belt,\r\nP-5,\"Seal\r\nkit\","
            "Zeta\r\n");
        // The expected result comes from an import without any failure, run in a copy of the
        // folder. The folder itself stays in its state of before.
        test::TempFolder done;
        for (auto it = before.begin(); it != before.end(); ++it) done.write(it.key(), it.value());
        Book book(test::kBooks[0], done);
        run(Book::fs(), done.dir());
        after = filesOf(done);
    }
    void run(FileSystem& fs, const QDir& dir) {
        test::ScriptedPlatform platform;
        test::MapForm form(partsDefinition());
        PartsBook lines(form, platform, fs, dir);
        // The plan is made through the same file system as the import, so the reads of the book's
        // keys are among the steps that can fail.
        const ImportPlan plan = planFile(fs, partsDefinition(), dir, table);
        // A failed ASSERT returns from this function only: the import is then not run, but the
        // test that called it goes on.
        ASSERT_EQ(plan.addedCount(), 3);
        // The PartsBook serves only to give the list lines for a record; the files themselves are
        // written by applyImport.
        applyImport(fs, dir, partsDefinition(), plan,
                    [&](const BookForm& f) { return lines.listLinesFor(f); });
    }
    test::TempFolder folder;
    CsvTable table;
    QMap<QString, QByteArray> before, after;
};

TEST_F(ImportSteps, TheFilesAsNewLeavesThem) {
    // The third row's description holds a line break, so it fills two lines of the list. The line
    // typed elsewhere got its missing end.
    EXPECT_EQ(after.value("parts.lst"),
              "Valve\r\nPump\r\ntyped elsewhere\r\nHose\r\nBelt\r\nSeal\r\nkit\r\n");
    EXPECT_EQ(after.value("part.dat").size(), 6 * kRecordLen) << "five records and the empty one";
    EXPECT_EQ(after.keys(), before.keys()) << "no note or journal left";
}

// Tries each step in turn as the one that fails, with the lists present and missing, and with a
// failure the import can still answer or a crash. Each round must end in exactly the state before
// or after.
TEST_F(ImportSteps, AFailureAtEachStepLeavesTheBookAsBefore) {
    for (const bool withLists : {true, false}) {
        prepare(withLists);
        for (const bool crash : {false, true}) {
            for (int n = 1;; ++n) {
                // Each round starts from the same files, since the one before may have left a
                // finished import or the moved pieces of a failed one.
                for (const QString& name : filesOf(folder).keys()) QFile::remove(folder.path(name));
                for (auto it = before.begin(); it != before.end(); ++it)
                    folder.write(it.key(), it.value());
                test::FaultyFileSystem fs;
                fs.failAt(n, FileErrorKind::DiskFull, crash);
                bool failed = false;
                try {
                    run(fs, folder.dir());
                } catch (const FileError&) {
                    failed = true;
                }
                // A crash: nothing after the failing step reached the disk; the
                // next open of the book takes the change back.
                // A leftover of a finished import is cleared then too.
                if (crash || !failed)
                    BatchAppend::recover(Book::fs(), undoNotePath(folder.path("part.dat")),
                                         kPartsFiles);
                // Without a failure n lies beyond the last step, so every step has been tried and
                // the files must be those of a whole import.
                if (!failed) {
                    EXPECT_EQ(filesOf(folder), after) << "crash " << crash << " step " << n;
                    EXPECT_GT(n, 10) << "the import has many steps";
                    break;
                }
                // After a plain failure nobody has called recover, so the import itself must have
                // put the files back. After a crash it is recover that did.
                EXPECT_EQ(filesOf(folder), before) << "crash " << crash << " step " << n;
                ASSERT_LT(n, 300);
            }
        }
    }
}

TEST_F(ImportSteps, ADamagedNoteIsMovedAsideAndTheFilesStay) {
    const QString note = undoNotePath(folder.path("part.dat"));
    // The note has its first line but nothing usable after it, so it cannot tell what to take
    // back. Acting on it could cut the book at a wrong length.
    folder.write(QFileInfo(note).fileName(), "TOLVERN-UNDO-1\ngarbage");
    BatchAppend::recover(Book::fs(), note, kPartsFiles);
    EXPECT_FALSE(QFile::exists(note));
    EXPECT_TRUE(QFile::exists(note + ".bad"));
    auto files = filesOf(folder);
    // The moved note is a file of the folder too and is taken out of the comparison; all others
    // must be unchanged.
    files.remove(QFileInfo(note).fileName() + ".bad");
    EXPECT_EQ(files, before);
}

// A real process is killed at twelve points in time, where the test above stops at counted steps.
// Whatever moment is hit, recover must leave one of two whole states and nothing between them.
TEST(ImportKill, AKilledImportLeavesTheBookAsBeforeOrFullyImported) {
    test::TempFolder start;
    {
        Book book(test::kBooks[0], start);
        book.add({{"Partnum", "P-0"}, {"Description", "First"}});
    }
    QString csv = "Part Number,Description,Notes\r\n";
    for (int i = 1; i <= 4000; ++i) csv += QStringLiteral("P-%1,Part %1,note %1\r\n").arg(i);
    const CsvTable table = parseCsv(csv);
    const auto before = filesOf(start);
    auto runIn = [&](const QDir& dir) {
        test::ScriptedPlatform platform;
        test::MapForm form(partsDefinition());
        PartsBook lines(form, platform, Book::fs(), dir);
        const ImportPlan plan = planFile(Book::fs(), partsDefinition(), dir, table);
        applyImport(Book::fs(), dir, partsDefinition(), plan,
                    [&](const BookForm& f) { return lines.listLinesFor(f); });
    };
    test::TempFolder whole;
    for (auto it = before.begin(); it != before.end(); ++it) whole.write(it.key(), it.value());
    QElapsedTimer timer;
    timer.start();
    runIn(whole.dir());
    // The elapsed time in microseconds, at least 1000, so that the delays made from it still
    // differ when the import is very quick.
    const qint64 took = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
    const auto after = filesOf(whole);
    // The first record, 4000 imported ones and the empty record at the end.
    ASSERT_EQ(after.value("part.dat").size(), 4002 * qint64(kRecordLen));

    int sawBefore = 0, sawAfter = 0;
    for (int k = 0; k < 12; ++k) {
        test::TempFolder dir;
        for (auto it = before.begin(); it != before.end(); ++it) dir.write(it.key(), it.value());
        const pid_t child = test::forkWithPoolIdle();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must not fall back into the test runner. It catches whatever is thrown and
            // leaves through _exit, which runs no destructors or exit handlers on its copies of
            // the parent's objects.
            try {
                runIn(dir.dir());
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        // From the very start to well past the end of a whole import (the
        // child, a copy of this process, runs slower than the timed run).
        const qint64 delay = took * k / 4;
        ::usleep(useconds_t(delay));
        if (k < 11) ::kill(child, SIGKILL);  // the last one runs to its end
        // The child is waited for before recover runs, so that no other process is still writing
        // to the files.
        int status = 0;
        ::waitpid(child, &status, 0);
        // The next open of the book.
        BatchAppend::recover(Book::fs(), undoNotePath(dir.path("part.dat")), kPartsFiles);
        const auto now = filesOf(dir);
        if (now == before) {
            ++sawBefore;
        } else {
            EXPECT_EQ(now, after) << "killed after " << delay << " us";
            ++sawAfter;
        }
    }
    // Both outcomes must turn up, or the delays would have missed the import. The kill at once
    // makes the first likely, and the child that runs to its end gives the second.
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
}

// New takes "K1" and then " K1" as two keys; an export keeps the leading
// blank, so the book comes back byte for byte.
TEST(CsvImportFile, LeadingBlanksComeBackAsStored) {
    test::TempFolder original, imported;
    {
        Book book(test::kBooks[0], original);
        book.add({{"Partnum", "K1"}, {"Description", "Plain"}});
        book.add({{"Partnum", " K1"}, {"Description", "  Two blanks before"}});
        // Two records and the empty one. Had New refused " K1" as a duplicate, the count would be
        // 2 and the rest of the test would prove nothing.
        ASSERT_EQ(book.engine->recordCount(), 3) << "New took both";
    }
    const BookDefinition& def = partsDefinition();
    const QString csv = imported.path("book.csv");
    ASSERT_EQ(exportBookCsv(Book::fs(), def, original.path(def.dataFile), csv).records, 2);
    // The blank directly after the line end belongs to the key. Were it trimmed here, both rows
    // would read K1 and the second would be refused on import.
    EXPECT_TRUE(imported.read("book.csv").contains("\r\n K1,"))
        << imported.read("book.csv").constData();

    Book book(test::kBooks[0], imported);
    const CsvTable table = readCsvFile(Book::fs(), csv);
    const ImportPlan plan = planFile(Book::fs(), def, imported.dir(), table);
    ASSERT_EQ(plan.addedCount(), 2) << plan.rows.back().reason.toStdString();
    book.engine->changeFiles([&] {
        return applyImport(Book::fs(), imported.dir(), def, plan, book.lines()).firstRecord;
    });
    EXPECT_EQ(filesOf(imported, "book.csv"), filesOf(original));
}

// A record's text ends at its first zero byte: a field with a NUL in it
// would keep text that never shows.
TEST(CsvImportFile, AFieldWithANulIsRefused) {
    test::TempFolder folder;
    Book book(test::kBooks[0], folder);
    // The NUL is added as a QChar because a zero inside the literal would end the text appended
    // from a plain C string.
    const CsvTable table = parseCsv(QStringLiteral("Part Number,Description\r\nP-1,Val") +
                                    QChar(0) + "ve\r\nP-2,Pump\r\n");
    const ImportPlan plan = planFile(Book::fs(), partsDefinition(), folder.dir(), table);
    ASSERT_EQ(plan.rows.size(), 2u);
    // Only the row with the NUL is refused; the row after it is read and added as usual.
    EXPECT_EQ(plan.rows[0].reason, "Description holds a NUL character, which a record cannot keep");
    EXPECT_TRUE(plan.rows[1].added());
}

// What the file says of its encoding is what it is read in; a file that
// says nothing is judged by its bytes, and the verdict is told.
TEST(CsvImportFile, EncodingsAreReadAsTheFileSaysOrAsItsBytesShow) {
    const QString text = QString::fromUtf8(
        "Part Number,Description\r\nP-1,Caf\xC3\xA9\r\nP-2,Pump\r\nP-3,Na\xC3\xAFve\r\n");
    auto encoded = [&](QStringConverter::Encoding e) {
        return QByteArray(QStringEncoder(e, QStringEncoder::Flag::WriteBom).encode(text));
    };
    QByteArray utf8Bad = "\xEF\xBB\xBF" + text.toUtf8();
    // Searched in the encoded bytes and not in the text, since the mark and the accented letter
    // take more bytes than characters.
    const qsizetype bad = utf8Bad.indexOf("Pump");
    // The byte FF occurs nowhere in valid UTF-8, so this replaces the u with something no decoder
    // can accept.
    utf8Bad[bad + 1] = '\xFF';  // "P\xFFmp"
    QByteArray lone = encoded(QStringConverter::Utf16LE);
    // In little-endian order these are U+DC00 and the letter A. The length is given because the
    // bytes contain zeros.
    lone.append("\x00\xDC\x41\x00", 4);  // a second half with no first
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* encoding;
        std::vector<QString> reasons;  // per row; empty for added
        const char* problem = "";
    };
    // The message counts bytes from 1: the bad byte has index bad + 1 and is therefore byte bad +
    // 2.
    const QString badReason = QStringLiteral("Not valid UTF-8 at byte %1").arg(bad + 2);
    const Case cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), "UTF-8", {"", "", ""}},
        {"one bad byte after a UTF-8 mark", utf8Bad, "UTF-8", {"", badReason, ""}},
        {"one bad byte, no mark",
         text.toUtf8().replace("Pump", "P\xFFmp"),
         "Windows-1252",
         {"", "", ""}},
        {"UTF-16LE", encoded(QStringConverter::Utf16LE), "UTF-16LE", {"", "", ""}},
        {"UTF-16BE", encoded(QStringConverter::Utf16BE), "UTF-16BE", {"", "", ""}},
        {"UTF-32LE", encoded(QStringConverter::Utf32LE), "UTF-32LE", {"", "", ""}},
        {"UTF-16LE that does not decode",
         lone,
         "UTF-16LE",
         {},
         "The file is marked as UTF-16LE but does not decode as UTF-16LE, so it is not imported."},
    };
    // After a UTF-8 mark a bad byte costs only its own row. Without the mark the same byte makes
    // the whole file Windows-1252, in which FF is a letter, so no row is refused. UTF-16 that does
    // not decode stops the whole file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        Book book(test::kBooks[0], folder);
        folder.write("in.csv", c.bytes);
        const CsvTable table = readCsvFile(Book::fs(), folder.path("in.csv"));
        EXPECT_EQ(table.encoding, c.encoding);
        EXPECT_EQ(table.problem, c.problem);
        // A table with a problem has nothing to plan, so its case ends here.
        if (!table.problem.isEmpty()) continue;
        // Left in the text, the mark would be part of the first name, and "Part Number" would find
        // no field.
        EXPECT_EQ(table.header, (QStringList{"Part Number", "Description"})) << "no mark in it";
        const ImportPlan plan = planFile(Book::fs(), partsDefinition(), folder.dir(), table);
        EXPECT_EQ(plan.encoding, c.encoding);
        ASSERT_EQ(plan.rows.size(), c.reasons.size());
        for (size_t r = 0; r < c.reasons.size(); ++r)
            EXPECT_EQ(plan.rows[r].reason, c.reasons[r]) << "row " << r;
        if (std::string(c.encoding) != "Windows-1252") {
            // The index 3 is that of Description among the book's columns, not among the two of
            // the file. In the case left out, the two bytes of the accented letter are read as two
            // characters.
            EXPECT_EQ(plan.value(plan.rows[0], 3), QString::fromUtf8("Caf\xC3\xA9"))
                << "not read as Windows-1252";
        }
    }
}

// The rows are held in one buffer: reading and checking a file takes at
// most four times its size and a fixed allowance, however its rows fall.
TEST(ImportMemory, ReadingAndCheckingAFileStaysWithinFourTimesItsSize) {
    // The sanitizer keeps memory of its own beside the program's, so a measured peak would say
    // nothing about the import.
    if (test::kUnderSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory hides the import's own";
    struct Case {
        const char* name;
        std::function<QByteArray()> make;
        int added;
    };
    const Case cases[] = {
        {"10 MB of blank lines",
         [] { return "Part Number,Description\r\n" + QByteArray(10 << 20, '\n'); }, 0},
        {"300,000 rows",
         [] {
             QByteArray csv = "Part Number,Description,Notes\r\n";
             for (int i = 1; i <= 300000; ++i)
                 csv += "P-" + QByteArray::number(i) + ",Part " + QByteArray::number(i) + ",note " +
                        QByteArray::number(i) + "\r\n";
             return csv;
         },
         300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        // The temporary Book is gone at the end of the statement and leaves a book with one
        // record, so that the plan has keys to read.
        Book(test::kBooks[0], folder).add({{"Partnum", "P-0"}, {"Description", "First"}});
        // The CSV is built and written before the measured call, so that making it is not part of
        // the work measured.
        const QByteArray bytes = c.make();
        folder.write("rows.csv", bytes);
        int added = -1;
        const auto peak = test::peakMemoryOf([&] {
            const CsvTable table = readCsvFile(Book::fs(), folder.path("rows.csv"));
            added = planFile(Book::fs(), partsDefinition(), folder.dir(), table).addedCount();
        });
        if (!peak) GTEST_SKIP() << "the kernel cannot reset the peak memory here";
        // Shows that the measured call did the whole job: blank lines give no rows, and all
        // 300,000 others are added.
        EXPECT_EQ(added, c.added);
        // For the 10 MiB of line ends this allows about 104 MiB: four times 10 and the fixed 64. A
        // string object kept for each blank line would go far beyond it.
        const qint64 allowed = 4 * qint64(bytes.size()) + (qint64(64) << 20);
        EXPECT_LE(*peak, allowed) << "peak " << (*peak >> 20) << " MiB for " << (bytes.size() >> 20)
                                  << " MiB of CSV";
        std::printf("%s: peak %lld MiB for %lld MiB of CSV\n", c.name,
                    static_cast<long long>(*peak >> 20),
                    static_cast<long long>(bytes.size() >> 20));
    }
}

TEST(ImportWindow, TypedTextStaysAndMovesToTheNewEmptyRecord) {
    test::TempFolder folder;
    Book book(test::kBooks[0], folder);
    book.add({{"Partnum", "P-1"}, {"Description", "Valve"}});
    // Typing into the empty record at the end, not yet added.
    book.form["Description"] = "Typed, not added";
    const CsvTable table = parseCsv("Part Number,Description\r\nP-2,Pump\r\n");
    const ImportPlan plan = planFile(Book::fs(), book.def, folder.dir(), table);
    book.engine->changeFiles([&] {
        return applyImport(Book::fs(), folder.dir(), book.def, plan, book.lines()).firstRecord;
    });
    // The typed text belonged to record 2, the empty one, which now holds the imported row. It
    // must have moved along to record 3 without being saved.
    EXPECT_EQ(book.form["Description"], "Typed, not added");
    EXPECT_EQ(book.engine->recordCount(), 3);
    EXPECT_EQ(book.engine->currentRecord(), 3);
    // New now adds the typed record after the imported one.
    book.form["Partnum"] = "P-3";
    book.engine->newRecord();
    BookRecord r;
    // The typed record comes third, after P-1 and the imported P-2.
    DataFile(Book::fs(), folder.path("part.dat")).read(3, r);
    EXPECT_EQ(r.text("Description").trimmed(), "Typed, not added");
    EXPECT_EQ(folder.read("parts.lst"), "Valve\r\nPump\r\nTyped, not added\r\n");

    // Standing on an earlier record, the window stays there.
    book.engine->first();
    book.form["Notes"] = "edited";
    const ImportPlan more = planFile(Book::fs(), book.def, folder.dir(),
                                     parseCsv("Part Number,Description\r\nP-4,Belt\r\n"));
    book.engine->changeFiles([&] {
        return applyImport(Book::fs(), folder.dir(), book.def, more, book.lines()).firstRecord;
    });
    // The first record did not move, so the window has no reason to leave it, and the unsaved edit
    // in Notes stays.
    EXPECT_EQ(book.engine->currentRecord(), 1);
    EXPECT_EQ(book.form["Notes"], "edited");
}

TEST(ImportWindow, AFailedImportReachesTheCallerAndTheBookStillWorks) {
    test::TempFolder folder;
    Book book(test::kBooks[0], folder);
    book.add({{"Partnum", "P-1"}, {"Description", "Valve"}});
    const auto before = filesOf(folder);
    const ImportPlan plan = planFile(Book::fs(), book.def, folder.dir(),
                                     parseCsv("Part Number,Description\r\nP-2,Pump\r\n"));
    test::FaultyFileSystem fs;
    // Only the import is given this file system; the engine keeps the real one. The failure hits a
    // list, so the data file and the other list must not keep the new row either.
    fs.failPath("parts.mdl", FileErrorKind::Permission);
    // The exception has to pass through changeFiles to the caller, and the engine must still have
    // the book open afterwards with its two records.
    EXPECT_THROW(book.engine->changeFiles([&] {
        return applyImport(fs, folder.dir(), book.def, plan, book.lines()).firstRecord;
    }),
                 FileError);
    EXPECT_EQ(filesOf(folder), before);
    EXPECT_TRUE(book.engine->isOpen());
    EXPECT_EQ(book.engine->recordCount(), 2);
}

// Stored keys as the look-up rule compares them: trimmed, upper case, up to
// a zero byte, Windows-1252 decoded; upper case that makes plain ASCII ("ß")
// is found by the ASCII key.
TEST(KeySetTest, FindsStoredKeysAsTheLookUpRuleComparesThem) {
    KeySet keys;
    const QByteArray stored[] = {"  p-100  ",
                                 "Stra\xDF"
                                 "e",
                                 "caf\xE9",
                                 QByteArray("AB\0CD", 5),
                                 "",
                                 "   "};
    // The size is passed because one key contains a zero byte, which would otherwise end it before
    // the set sees it.
    for (const QByteArray& s : stored) keys.add(s.constData(), s.size());
    for (int i = 0; i < 5000; ++i) {
        const QByteArray k = "K-" + QByteArray::number(i);
        keys.add(k.constData(), k.size());
    }
    // The keys are sealed once all are added, and only then looked up.
    keys.seal();
    // The typed keys are already in upper case. Stored "Stra\xDFe" turns into STRASSE and is found
    // by that alone, not by "STRAßE". "AB\0CD" counts as AB, and the two blank keys do not make an
    // empty text match.
    const struct {
        QString typed;
        bool found;
    } cases[] = {{"P-100", true}, {"P-10", false},  {"STRASSE", true}, {"CAFÉ", true},
                 {"CAFE", false}, {"AB", true},     {"ABCD", false},   {"", false},
                 {"K-0", true},   {"K-4999", true}, {"K-5000", false}, {"STRAßE", false}};
    for (const auto& c : cases) EXPECT_EQ(keys.contains(c.typed), c.found) << c.typed.toStdString();
    // A set without keys that was not sealed answers no, as for a book that holds nothing.
    EXPECT_FALSE(KeySet().contains("P-100"));
}

// More rows than one piece of records or one thread's run: every record and
// list line lands where that many News, one after the other, put them.
TEST(ImportLarge, ManyRowsGiveTheFilesThatManyNewsGive) {
    constexpr int kRows = 1100;
    test::TempFolder byNew, byImport;
    QString csv = "Part Number,Description,Quantity,Supplier,Notes\r\n";
    {
        Book book(test::kBooks[0], byNew);
        for (int i = 1; i <= kRows; ++i) {
            const QHash<QString, QString> row = {{"Partnum", QStringLiteral("P-%1").arg(i)},
                                                 {"Description", QStringLiteral("Part %1").arg(i)},
                                                 {"qty", QString::number(i % 97)},
                                                 {"Dealer", i % 3 ? "Acme" : ""},
                                                 {"Notes", QStringLiteral("note %1").arg(i * 7)}};
            book.add(row);
            // The fields are joined without quoting, which works because none of these values
            // holds a comma, a quote or a line break.
            csv += QStringList{row["Partnum"], row["Description"], row["qty"], row["Dealer"],
                               row["Notes"]}
                       .join(u',') +
                   "\r\n";
        }
    }
    Book book(test::kBooks[0], byImport);
    const ImportPlan plan = planFile(Book::fs(), book.def, byImport.dir(), parseCsv(csv));
    ASSERT_EQ(plan.addedCount(), kRows);
    // Called without changeFiles, since only the files are compared here and the engine's place in
    // the book plays no part.
    applyImport(Book::fs(), byImport.dir(), book.def, plan, book.lines());
    const auto expected = filesOf(byNew), got = filesOf(byImport);
    ASSERT_EQ(got.keys(), expected.keys());
    for (const QString& name : expected.keys()) {
        const QByteArray &e = expected[name], &g = got[name];
        // The sizes must agree first: mismatch reads as many bytes of the second file as the first
        // one has.
        ASSERT_EQ(g.size(), e.size()) << name.toStdString();
        const auto differ = std::mismatch(e.begin(), e.end(), g.begin());
        EXPECT_TRUE(differ.first == e.end())
            << name.toStdString() << " differs first at byte " << (differ.first - e.begin());
    }
}

// A Parts book of many records, sparse: only the two keys of each record
// are written ("K-n", "D-n"; record 15000 "café"), the last record empty.
void writeLargeParts(const QString& path, int records) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Setting the full size first leaves zeros wherever nothing is written later, so the last
    // record needs no write to be there.
    ASSERT_TRUE(f.resize(qint64(records) * kRecordLen));
    for (int n = 1; n < records; ++n) {
        const QByteArray number = n == 15000 ? QByteArray("caf\xE9") : "K-" + QByteArray::number(n);
        ASSERT_TRUE(f.seek(qint64(n - 1) * kRecordLen));
        // Padded to 50 bytes, the first key fills its field and the second begins right after it.
        // The zeros behind the second end its text.
        f.write(number.leftJustified(50, ' ') + "D-" + QByteArray::number(n));
    }
}

// A large book's keys are read by several threads a run of records each;
// every run's keys are found, the ones only a string holds too.
TEST(BookKeysTest, KeysOfEveryPartOfALargeBookAreFound) {
    constexpr int kRecords = 20000;
    test::TempFolder folder;
    const QString path = folder.path("part.dat");
    writeLargeParts(path, kRecords);
    // Waiting on get here brings the finished key sets, or the exception of a failed read, to this
    // thread.
    const BookKeys keys = readBookKeysAhead(Book::fs(), partsDefinition(), path).get();
    // One set for each check, in the order of the checks: the part numbers first, then the
    // descriptions.
    ASSERT_EQ(keys.size(), partsDefinition().checks.size());
    const KeySet& numbers = keys[0];
    const KeySet& descriptions = keys[1];
    // Takes the first and the last filled record, the neighbours of 15000 and pairs on both sides
    // of 2048, 4096 and 8192, where a key could be lost between two runs.
    for (const int n : {1, 2048, 2049, 4096, 4097, 8192, 8193, 14999, 15001, kRecords - 1})
        EXPECT_TRUE(numbers.contains(QStringLiteral("K-%1").arg(n))) << n;
    EXPECT_TRUE(numbers.contains(QStringLiteral("CAF\u00C9")));
    // Record 15000 holds the accented key instead of this one, and record 20000, asked for next,
    // is the empty one at the end.
    EXPECT_FALSE(numbers.contains("K-15000"));
    EXPECT_FALSE(numbers.contains(QStringLiteral("K-%1").arg(kRecords)));
    EXPECT_TRUE(descriptions.contains("D-12345"));
    // A part number must not turn up among the descriptions, as it would if the keys of the two
    // checks were mixed.
    EXPECT_FALSE(descriptions.contains("K-12345"));
}

// A read that fails while several threads read the keys reaches the caller
// as the failure it is, wherever among the reads it falls.
TEST(BookKeysTest, AFailingReadAmongTheThreadsReachesTheCaller) {
    test::TempFolder folder;
    const QString path = folder.path("part.dat");
    writeLargeParts(path, 20000);
    test::FaultyFileSystem fs;
    // A run without a failure, made only to count the file system calls. The steps to fail are
    // chosen from that count.
    readBookKeys(fs, partsDefinition(), path);
    const int steps = fs.calls();
    ASSERT_GT(steps, 8) << "the keys are read in many steps";
    for (const int at : {1, steps / 3, steps / 2, steps - 1, steps}) {
        SCOPED_TRACE(at);
        // The count must start again from zero, since failAt refers to calls from here on.
        fs.reset();
        fs.failAt(at, FileErrorKind::Io);
        EXPECT_THROW(readBookKeysAhead(fs, partsDefinition(), path).get(), FileError);
        // The failing call was really reached. There may be more calls after it, because the other
        // threads can be in the middle of their own reads.
        EXPECT_GE(fs.calls(), at);
    }
    fs.reset();
    // Key 19999 belongs to the last filled record, so the reading went through to the end of the
    // book.
    EXPECT_TRUE(readBookKeys(fs, partsDefinition(), path)[0].contains("K-19999"))
        << "the fault gone, the keys are read";
}

}  // namespace
}  // namespace tolvern
