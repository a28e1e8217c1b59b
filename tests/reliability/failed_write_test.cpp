// A write that fails (disk full, read-only medium, permission denied, I/O
// error) is said in one message that names what was not done and why; the
// files stay as they were, the window keeps what was typed, and the next try
// works once the fault is gone.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenu>
#include <map>

#include "app/main_window.h"
#include "books/parts_book.h"
#include "store/data_file.h"
#include "tests/reports/part_fixture.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_failures.h"

namespace tolvern {
namespace {

using test::WriteFailureCase;

// Every file of a folder, hidden ones (journals, copies in the making) included.
std::map<QString, QByteArray> contents(const test::TempFolder& folder) {
    std::map<QString, QByteArray> out;
    for (const QFileInfo& info : folder.dir().entryInfoList(QDir::Files | QDir::Hidden))
        out[info.fileName()] = folder.read(info.fileName());
    return out;
}

class FailedWrite;

struct ActionCase {
    const char* name;
    const char* notDone;
    void (*prepare)(FailedWrite&);  // moves and types, before the fault
    const char* key;
    QString failing;    // the one step that fails ("rename part.tmp")
    const char* retry;  // the toolbar key that then saves what was typed
};

class FailedWrite : public ::testing::TestWithParam<std::tuple<ActionCase, WriteFailureCase>> {
  public:
    FailedWrite() : form(partsDefinition()) {
        book = std::make_unique<PartsBook>(form, platform, fs, folder.dir());
        book->load();
        for (const char* d : {"Valve", "Pump"}) {
            form["Partnum"] = QString::fromLatin1(d).toUpper();
            form["Description"] = QString::fromLatin1(d);
            book->dispatch("New");
        }
        stick.write("restore.dat", QByteArray(kRecordLen, 'r'));
        platform.messages.clear();
    }

    // Record 2 shown, its description typed over.
    void editPump() {
        book->dispatch("First");
        book->dispatch("Next");
        form["Description"] = "Pump, edited";
    }
    QString stored(int n) {
        DataFile f(PosixFileSystem::instance(), folder.path("part.dat"));
        BookRecord r;
        f.read(n, r);
        return r.text("Description").trimmed();
    }

    test::TempFolder folder;
    test::TempFolder stick;
    test::ScriptedPlatform platform;
    test::MapForm form;
    test::FaultyFileSystem fs;
    std::unique_ptr<PartsBook> book;
};

void typeNewPart(FailedWrite& t) {
    t.book->dispatch("Last");
    t.form["Partnum"] = "HOSE";
    t.form["Description"] = "Hose";
}

const ActionCase kActions[] = {
    // The first list line cannot be written.
    {"NewList", "The record was not saved", typeNewPart, "New", "write parts.lst", "New"},
    // The record cannot be written: New's lines go with it.
    {"NewRecord", "The record was not saved", typeNewPart, "New", "write part.dat", "New"},
    {"SaveByPrev", "The record was not saved", [](FailedWrite& t) { t.editPump(); }, "Prev",
     "write .part.dat.journal", "Prev"},
    {"SaveByNext", "The record was not saved", [](FailedWrite& t) { t.editPump(); }, "Next",
     "write .part.dat.journal", "Next"},
    // The copy of the kept records fails half-way, after the temporary file is made.
    {"DeleteCopy", "The record was not deleted",
     [](FailedWrite& t) {
         t.editPump();
         t.platform.buttons.push_back(Button::Yes);
     },
     "Delete", "copy range part.tmp", "Next"},
    // The data file is closed when the rename fails: it opens again under the form.
    {"DeleteRename", "The record was not deleted",
     [](FailedWrite& t) {
         t.editPump();
         t.platform.buttons.push_back(Button::Yes);
     },
     "Delete", "rename part.tmp", "Next"},
    {"Back", "The backup was not made",
     [](FailedWrite& t) {
         t.editPump();
         t.platform.fileChoices.push_back(t.stick.path("backup.dat"));
     },
     "Back", "copy part.dat", "Next"},
    {"Store", "The backup was not restored",
     [](FailedWrite& t) {
         t.editPump();
         t.platform.fileChoices.push_back(t.stick.path("restore.dat"));
     },
     "Store", "copy restore.dat", "Next"},
};

TEST_P(FailedWrite, SaysWhatWasNotDoneAndKeepsTheFilesAndTheTyping) {
    const auto& [action, failure] = GetParam();
    action.prepare(*this);
    const auto typed = form.fields;
    const auto files = contents(folder);
    const auto onStick = contents(stick);
    const int current = book->currentRecord(), count = book->recordCount();
    platform.messages.clear();

    fs.failOp(action.failing, failure.kind);
    book->dispatch(action.key);

    std::vector<test::ShownMessage> expected;
    if (std::string(action.key) == "Delete")
        expected.push_back({"Delete this Record?", style::kYesNo, "Tolvern"});
    if (std::string(action.key) == "Store") {
        const auto records = [](int n) {
            return QString::number(n) + (n == 1 ? " record" : " records");
        };
        const int theirs = recordCountFromLength(stick.read("restore.dat").size());
        expected.push_back({"Replace the " + records(count) + " of Parts Inventory with the " +
                                records(theirs) + " of " + stick.path("restore.dat") + "?",
                            style::kQuestionYesNo, "Tolvern"});
    }
    expected.push_back(test::failureMessage(action.notDone, failure.why));
    EXPECT_EQ(platform.messages, expected);
    EXPECT_TRUE(fs.log().contains(action.failing)) << "the fault was met";
    EXPECT_EQ(contents(folder), files) << "no file changed, no list line, no part.tmp";
    EXPECT_EQ(contents(stick), onStick);
    EXPECT_EQ(form.fields, typed) << "the window keeps what was typed";
    EXPECT_EQ(book->currentRecord(), current);
    EXPECT_EQ(book->recordCount(), count);

    // The fault gone, the same typing is saved, once.
    fs.reset();
    platform.messages.clear();
    book->dispatch(action.retry);
    EXPECT_TRUE(platform.messages.empty()) << platform.messageTexts().join(" | ").toStdString();
    if (std::string(action.retry) == "New") {
        EXPECT_EQ(stored(3), "Hose");
        EXPECT_EQ(folder.read("parts.lst"), QByteArray("Valve\r\nPump\r\nHose\r\n"));
    } else {
        EXPECT_EQ(stored(2), "Pump, edited");
    }
}

std::string caseName(
    const ::testing::TestParamInfo<std::tuple<ActionCase, WriteFailureCase>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Actions, FailedWrite,
                         ::testing::Combine(::testing::ValuesIn(kActions),
                                            ::testing::ValuesIn(test::kWriteFailures)),
                         caseName);

// Where the record is written but the empty record after it is not, New
// takes the record and its lines back: the book gains all of it or nothing.
TEST_F(FailedWrite, AnEmptyRecordThatCannotBeWrittenTakesTheRecordBack) {
    typeNewPart(*this);
    const auto files = contents(folder);
    // The second write of the data file is the empty record at the end; it
    // alone fails, so that taking the record back can work.
    const QString write = QStringLiteral("write part.dat");
    const qsizetype earlier = fs.log().count(write);
    fs.beforeStep = [&] {
        fs.failOp(fs.log().count(write) == earlier + 1 ? write : QString(),
                  FileErrorKind::DiskFull);
    };
    book->dispatch("New");
    fs.beforeStep = nullptr;
    EXPECT_EQ(platform.messages, std::vector<test::ShownMessage>{test::failureMessage(
                                     "The record was not saved", "the disk is full")});
    EXPECT_GE(fs.log().count(write), earlier + 2) << "the fault was met";
    EXPECT_EQ(contents(folder), files) << "no record, no empty record, no list line";
    EXPECT_EQ(form["Description"], "Hose");
    EXPECT_EQ(book->recordCount(), 3);
    fs.reset();
    platform.messages.clear();
    book->dispatch("New");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(stored(3), "Hose");
    EXPECT_EQ(folder.read("parts.lst"), QByteArray("Valve\r\nPump\r\nHose\r\n"));
    EXPECT_EQ(book->currentRecord(), 4);
    EXPECT_EQ(form["Description"], "") << "an empty record to add the next part on";
}

// The CSV export through the frame's Reports menu.
class FailedExport : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(FailedExport, SaysWhyAndLeavesTheEarlierFile) {
    test::TempFolder folder;
    folder.write("part.dat", test::partsFile({{"P-1", "Valve", "", "", "A1", "3", "5"}}));
    folder.write("stock.csv", "earlier export");
    test::ScriptedPlatform platform;
    test::FaultyFileSystem fs;
    MainWindow frame(platform, fs, folder.dir());
    frame.dispatch("Parts");
    platform.messages.clear();

    fs.failOp(QStringLiteral("append stock.csv.partial"), GetParam().kind);
    platform.fileChoices.push_back(folder.path("stock.csv"));
    platform.buttons.push_back(Button::Yes);  // replace the earlier export
    auto* menu = frame.findChild<QMenu*>("mnureports");
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    menu->findChild<QAction*>("mnuexport")->trigger();

    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[1],
              test::failureMessage("The export to stock.csv was not made", GetParam().why));
    EXPECT_EQ(folder.read("stock.csv"), QByteArray("earlier export"));
    EXPECT_FALSE(folder.exists("stock.csv.partial"));
    frame.mdiArea()->closeAllSubWindows();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedExport, ::testing::ValuesIn(test::kWriteFailures),
                         [](const ::testing::TestParamInfo<WriteFailureCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace tolvern
