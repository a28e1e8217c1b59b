// New killed between any two of its file steps. For every step of New, a
// child process runs New on a copy of the same book and is killed (SIGKILL)
// right before that step. The book opened again as the program opens it
// holds the whole New (the record, the empty record after it and every list
// line) or none of it, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <csignal>
#include <map>

#include "books/book_table.h"
#include "engine/book_engine.h"
#include "store/batch_append.h"
#include "store/list_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fork_child.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unsynced_file_system.h"

namespace tolvern {
namespace {

// Every file of the folder, the hidden notes and journals included.
using Files = std::map<QString, QByteArray>;

Files filesOf(const test::TempFolder& folder, bool hidden) {
    Files files;
    const auto filter = hidden ? QDir::Files | QDir::Hidden : QDir::Files;
    for (const QFileInfo& info : folder.dir().entryInfoList(filter))
        files[info.fileName()] = folder.read(info.fileName());
    return files;
}

void putBack(const test::TempFolder& folder, const Files& files) {
    for (const QFileInfo& info : folder.dir().entryInfoList(QDir::Files | QDir::Hidden))
        QFile::remove(info.filePath());
    for (const auto& [name, bytes] : files) folder.write(name, bytes);
}

void fill(test::MapForm& form, const BookDefinition& def, int n) {
    for (const FieldDef& f : def.fields)
        form.setFieldText(f.member, memberName(f.member) + u'-' + QString::number(n));
}

// Where New runs: on the empty record at the end (the record and the empty
// record are one run of bytes), or over record 2 with new keys typed in
// (two places in the data file).
struct Place {
    const char* name;
    bool overRecordTwo;
};
const Place kPlaces[] = {{"AtTheEnd", false}, {"OverRecordTwo", true}};

class KilledNew : public ::testing::TestWithParam<std::tuple<BookKind, Place>> {
  protected:
    KilledNew() : book(std::get<0>(GetParam())), place(std::get<1>(GetParam())) {}

    // The book loaded on fs and set for New; `arm` runs right before New.
    void runNew(FileSystem& fs, const std::function<void()>& arm) {
        const BookDefinition& def = book.definition();
        test::MapForm form(def);
        test::ScriptedPlatform platform;
        auto engine = book.make(form, platform, fs, folder.dir());
        engine->load();
        if (place.overRecordTwo) {
            engine->dispatch("First");
            engine->dispatch("Next");
        } else {
            while (engine->currentRecord() < engine->recordCount()) engine->dispatch("Next");
        }
        fill(form, def, 3);
        arm();
        engine->dispatch("New");
    }

    // The folder as the next run of the program finds it: what the book's
    // load takes back or completes, then the lists as the Search window
    // reads them.
    void reopen() {
        FileSystem& fs = PosixFileSystem::instance();
        test::MapForm form(book.definition());
        test::ScriptedPlatform platform;
        book.make(form, platform, fs, folder.dir())->load();
        for (const auto& [name, bytes] : filesOf(folder, false))
            if (name != book.definition().dataFile) loadListFile(fs, folder.path(name));
    }

    const BookKind& book;
    const Place& place;
    test::TempFolder folder;
};

TEST_P(KilledNew, LeavesAllOfTheNewOrNoneOfIt) {
    const BookDefinition& def = book.definition();
    {
        // Two records made by New, and the list lines they bring.
        test::MapForm form(def);
        test::ScriptedPlatform platform;
        auto engine = book.make(form, platform, PosixFileSystem::instance(), folder.dir());
        engine->load();
        for (int n = 1; n <= 2; ++n) {
            fill(form, def, n);
            engine->dispatch("New");
        }
    }
    const Files start = filesOf(folder, true);
    const Files before = filesOf(folder, false);

    // The New without a kill: how many file steps it takes, what it leaves.
    test::FaultyFileSystem probe(test::unsynced());
    int first = 0;
    runNew(probe, [&] { first = probe.calls(); });
    const int steps = probe.calls() - first;
    const Files done = filesOf(folder, false);
    ASSERT_GT(steps, 2);
    ASSERT_NE(done.at(def.dataFile), start.at(def.dataFile)) << "New wrote its record";

    int none = 0, all = 0;
    for (int k = 1; k <= steps + 1; ++k) {
        SCOPED_TRACE("killed right before step " + std::to_string(k) + " of " +
                     std::to_string(steps) + " (" +
                     (k <= steps ? probe.log()[first + k - 1].toStdString() : "none left") + ")");
        putBack(folder, start);
        const pid_t pid = test::forkWithPoolIdle();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            test::FaultyFileSystem fs(test::unsynced());
            int armedAt = -1;
            fs.beforeStep = [&] {
                if (armedAt >= 0 && fs.calls() - armedAt == k - 1) ::kill(::getpid(), SIGKILL);
            };
            runNew(fs, [&] { armedAt = fs.calls(); });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (k <= steps) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "the child ended by itself: status " << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }

        reopen();
        const Files after = filesOf(folder, false);
        const bool isNone = after == before;
        const bool isAll = after == done;
        EXPECT_TRUE(isNone || isAll) << "New is in the files only in part";
        none += isNone;
        all += isAll;
        EXPECT_FALSE(folder.exists(u'.' + def.dataFile + QStringLiteral(".undo")))
            << "opening takes the note away";
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(none, 0) << "a kill early in New leaves none of it";
    EXPECT_GT(all, 0) << "a kill once New is done leaves all of it";
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<BookKind, Place>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Books, KilledNew,
                         ::testing::Combine(::testing::ValuesIn(bookTable()),
                                            ::testing::ValuesIn(kPlaces)),
                         caseName);

}  // namespace
}  // namespace tolvern
