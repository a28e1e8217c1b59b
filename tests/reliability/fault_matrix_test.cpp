// The fault matrix: every file step of every toolbar action of every book
// fails in turn, with each kind of error. For each: nothing escapes, the
// action ends as the book says (silently, with the backup and restore
// messages, or saying that a write failed), the files hold what they held
// before the failing step or the whole result (or, after a failed write was
// reported, what they held before the action), and the book's next actions
// work with the data file open.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <cstdio>
#include <map>

#include "books/address_book.h"
#include "books/machine_records_book.h"
#include "books/parts_book.h"
#include "books/purchase_orders_book.h"
#include "books/scratch_pad_book.h"
#include "books/work_orders_book.h"
#include "store/data_file.h"
#include "store/redo_journal.h"
#include "tests/reliability/core_books.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unsynced_file_system.h"

namespace tolvern {
namespace {

using test::BookCase;
using test::kBooks;

constexpr int kRecords = 3;  // records of each book before the action

QString textOf(std::string_view member, int n) {
    return memberName(member) + u'-' + QString::number(n);
}

// Every field of the shown record filled for record n: each key is unique.
void fill(test::MapForm& form, const BookDefinition& def, int n) {
    for (const FieldDef& f : def.fields) form.setFieldText(f.member, textOf(f.member, n));
}

// One book window over a program folder and a removable stick.
struct Scenario {
    Scenario(const BookCase& book, FileSystem& fs, const test::TempFolder& folder,
             const test::TempFolder& stick)
        : def(book.definition()), form(def), stick(stick) {
        engine = book.make(form, platform, fs, folder.dir());
    }
    void steps(int n, const char* key) {
        for (int i = 0; i < n; ++i) engine->dispatch(key);
    }
    const BookDefinition& def;
    test::MapForm form;
    test::ScriptedPlatform platform;
    const test::TempFolder& stick;
    std::unique_ptr<BookEngine> engine;
    QString typed;  // the first field's text right before the action
};

// An action: how the window is set before it (no fault armed yet), and the
// action itself. Print and Exit touch no file, so they are not here.
struct ActionCase {
    const char* name;
    bool loads;  // the action is the window's load itself
    void (*prepare)(Scenario&);
    void (*run)(Scenario&);
};

void atRecordTwoWithAnEdit(Scenario& s) {
    s.engine->dispatch("First");
    s.engine->dispatch("Next");
    s.form.setFieldText(s.def.fields.front().member, QStringLiteral("edited"));
}

const ActionCase kActions[] = {
    {"Load", true, [](Scenario&) {}, [](Scenario& s) { s.engine->load(); }},
    {"New", false,
     [](Scenario& s) {
         s.engine->dispatch("First");
         s.steps(kRecords, "Next");  // the empty record at the end
         fill(s.form, s.def, kRecords + 1);
     },
     [](Scenario& s) { s.engine->dispatch("New"); }},
    {"Delete", false,
     [](Scenario& s) {
         atRecordTwoWithAnEdit(s);
         s.platform.buttons.push_back(Button::Yes);
     },
     [](Scenario& s) { s.engine->dispatch("Delete"); }},
    {"First", false, atRecordTwoWithAnEdit, [](Scenario& s) { s.engine->dispatch("First"); }},
    {"Prev", false, atRecordTwoWithAnEdit, [](Scenario& s) { s.engine->dispatch("Prev"); }},
    {"Next", false, atRecordTwoWithAnEdit, [](Scenario& s) { s.engine->dispatch("Next"); }},
    {"Last", false, atRecordTwoWithAnEdit, [](Scenario& s) { s.engine->dispatch("Last"); }},
    {"Back", false,
     [](Scenario& s) {
         atRecordTwoWithAnEdit(s);
         s.platform.fileChoices.push_back(s.stick.path("backup.dat"));
     },
     [](Scenario& s) { s.engine->dispatch("Back"); }},
    {"Store", false,
     [](Scenario& s) {
         atRecordTwoWithAnEdit(s);
         s.platform.fileChoices.push_back(s.stick.path("restore.dat"));
     },
     [](Scenario& s) { s.engine->dispatch("Store"); }},
    {"Search", false,
     [](Scenario& s) {
         atRecordTwoWithAnEdit(s);
         s.platform.inputs.push_back(textOf(s.def.searchMember, kRecords));
     },
     [](Scenario& s) { s.engine->dispatch(s.def.searchKey); }},
    {"GoTo", false, atRecordTwoWithAnEdit,
     [](Scenario& s) { s.engine->findByKey(s.def.searchMember, textOf(s.def.searchMember, 1)); }},
};

// The files a user keeps: everything in the program folder and on the stick
// but the hidden journals and copies in the making and Delete's temporary file.
using Files = std::map<QString, QByteArray>;

Files filesOf(const test::TempFolder& folder, const test::TempFolder& stick) {
    Files files;
    for (const auto* place : {&folder, &stick}) {
        const QString prefix = place == &folder ? QString() : QStringLiteral("stick/");
        for (const QFileInfo& info : place->dir().entryInfoList(QDir::Files)) {
            if (info.fileName().endsWith(QLatin1String(".tmp"))) continue;
            files[prefix + info.fileName()] = place->read(info.fileName());
        }
    }
    return files;
}

QString describe(const Files& files) {
    QStringList out;
    for (const auto& [name, bytes] : files) out << name + u':' + QString::number(bytes.size());
    return out.join(u' ');
}

bool isPrefix(const std::vector<test::ShownMessage>& shown,
              const std::vector<test::ShownMessage>& all) {
    return shown.size() <= all.size() && std::equal(shown.begin(), shown.end(), all.begin());
}

const FileErrorKind kKinds[] = {FileErrorKind::NotReady,   FileErrorKind::NotFound,
                                FileErrorKind::Permission, FileErrorKind::ReadOnly,
                                FileErrorKind::DiskFull,   FileErrorKind::Io};

bool isWriteFailure(FileErrorKind k) {
    return k != FileErrorKind::NotReady && k != FileErrorKind::NotFound;
}

const char* kindName(FileErrorKind k) {
    switch (k) {
        case FileErrorKind::NotReady:
            return "NotReady";
        case FileErrorKind::NotFound:
            return "NotFound";
        case FileErrorKind::Permission:
            return "Permission";
        case FileErrorKind::ReadOnly:
            return "ReadOnly";
        case FileErrorKind::DiskFull:
            return "DiskFull";
        case FileErrorKind::Io:
            return "Io";
    }
    return "?";
}

class FaultMatrix : public ::testing::TestWithParam<std::tuple<BookCase, ActionCase>> {
  protected:
    FaultMatrix() : book(std::get<0>(GetParam())), action(std::get<1>(GetParam())) {
        // The book with its records and list files, and a stick with a copy
        // of two other records to restore from.
        Scenario s(book, PosixFileSystem::instance(), folder, stick);
        s.engine->load();
        for (int n = 1; n <= kRecords; ++n) {
            fill(s.form, s.def, n);
            s.engine->dispatch("New");
        }
        EXPECT_EQ(s.engine->recordCount(), kRecords + 1);
        stick.write("restore.dat", QByteArray(kRecordLen, 'r') + QByteArray(kRecordLen, 's'));
        stick.write("backup.dat", "an older backup");
        start = filesOf(folder, stick);
    }

    // The folder and the stick as they were after the set-up.
    void restart() {
        for (const auto& [name, bytes] : start) {
            // Removed first: rewriting a file in place over a truncation makes
            // the file system flush it at once.
            const bool onStick = name.startsWith(u"stick/");
            const test::TempFolder& place = onStick ? stick : folder;
            const QString file = onStick ? name.mid(6) : name;
            QFile::remove(place.path(file));
            place.write(file, bytes);
        }
        for (const auto* place : {&folder, &stick})
            for (const QFileInfo& info : place->dir().entryInfoList(QDir::Files | QDir::Hidden))
                if (!start.count((place == &stick ? QStringLiteral("stick/") : QString()) +
                                 info.fileName()))
                    QFile::remove(info.filePath());
    }

    // Runs the action on fs, with the book loaded (unless the action is the
    // load) and set; the fault is armed by `arm` right before the action.
    std::unique_ptr<Scenario> runAction(test::FaultyFileSystem& fs,
                                        const std::function<void()>& arm) {
        auto s = std::make_unique<Scenario>(book, fs, folder, stick);
        if (!action.loads) s->engine->load();
        action.prepare(*s);
        s->typed = s->form.fieldText(s->def.fields.front().member);
        s->platform.messages.clear();
        arm();
        try {
            action.run(*s);
        } catch (const FileError&) {
            // Only a look-up whose book reports failures to its caller throws.
            EXPECT_TRUE(std::string(action.name) == "GoTo" && s->def.findReportsFailure);
        }
        return s;
    }

    const BookCase& book;
    const ActionCase& action;
    test::TempFolder folder;
    test::TempFolder stick;
    Files start;
};

TEST_P(FaultMatrix, EveryFailingStepEndsTheActionAndLosesNothing) {
    // The run without a fault: its steps, the files before each step, the
    // messages, and the files at the end.
    std::vector<Files> before;
    test::FaultyFileSystem probe(test::unsynced());
    int first = 0;
    auto s = runAction(probe, [&] {
        first = probe.calls();
        probe.beforeStep = [&] { before.push_back(filesOf(folder, stick)); };
    });
    probe.beforeStep = nullptr;
    const auto probeMessages = s->platform.messages;
    s.reset();
    const QStringList steps = probe.log().mid(first);
    const Files done = filesOf(folder, stick);
    ASSERT_EQ(before.size(), size_t(steps.size()));
    const BookDefinition& def = book.definition();
    const bool copies = std::string(action.name) == "Back" || std::string(action.name) == "Store";
    const QString source =
        std::string(action.name) == "Back" ? def.dataFile : QStringLiteral("restore.dat");

    std::printf("%s %s: %lld file steps x %zu errors\n", book.name, action.name,
                static_cast<long long>(steps.size()), std::size(kKinds));
    for (int k = 1; k <= steps.size(); ++k) {
        const QString step = steps[k - 1];
        for (const FileErrorKind kind : kKinds) {
            SCOPED_TRACE(QString("%1 %2, step %3 (%4), %5")
                             .arg(book.name, action.name)
                             .arg(k)
                             .arg(step, kindName(kind))
                             .toStdString());
            restart();
            test::FaultyFileSystem faulty(test::unsynced());
            int armedAt = 0;
            auto run = runAction(faulty, [&] {
                armedAt = faulty.calls();
                faulty.failAt(armedAt + k, kind);
            });
            ASSERT_EQ(faulty.log().mid(armedAt, k), steps.mid(0, k)) << "the same steps as before";

            // The action ends as the book says; a failed write says so once.
            std::vector<test::ShownMessage> shown, failedWrite;
            for (const auto& m : run->platform.messages) {
                if (m.text.startsWith(u"Replace the ")) continue;  // the restore's question
                (m.style == style::kCritical ? failedWrite : shown).push_back(m);
            }
            ASSERT_LE(failedWrite.size(), 1u);
            QStringList shownTexts;
            for (const auto& m : shown) shownTexts << m.text;
            const bool reported = !failedWrite.empty();
            const bool savedButNoEmptyRecord =
                reported && failedWrite[0].text.startsWith(u"The record was saved, but");
            if (reported) {
                EXPECT_TRUE(isWriteFailure(kind));
                EXPECT_EQ(failedWrite[0].title, "Tolvern");
                EXPECT_EQ(run->form.fieldText(def.fields.front().member), run->typed)
                    << "the form keeps what was typed";
            }
            const bool copyStep = step.startsWith(u"copy ") || step.startsWith(u"rename ");
            const bool writeStep = copyStep || step.startsWith(u"write ") ||
                                   step.startsWith(u"append ") || step.startsWith(u"sync ");
            if (!copies) {
                EXPECT_TRUE(isPrefix(shown, probeMessages)) << "no message of its own";
            } else if (kind == FileErrorKind::NotReady && copyStep) {
                ASSERT_EQ(shownTexts, QStringList{"Disk not ready."});
                EXPECT_EQ(filesOf(folder, stick), done) << "OK tried the step again";
            } else if (kind == FileErrorKind::NotFound &&
                       (step == QStringLiteral("copy ") + source ||
                        step == QStringLiteral("length restore.dat"))) {
                const QString notFound = std::string(action.name) == "Back"
                                             ? QStringLiteral("File Not Found.")
                                             : def.restoreNotFoundMessage;
                EXPECT_EQ(shownTexts, QStringList{notFound});
            } else {
                for (const auto& m : shown)
                    EXPECT_TRUE(m.text == u"Disk not ready." && kind == FileErrorKind::NotReady)
                        << m.text.toStdString();
            }
            if (copies && copyStep && isWriteFailure(kind)) {
                EXPECT_TRUE(reported) << "a copy that failed says so";
            }

            // The files hold what they held before the failing step, or the
            // whole result; a failed write of the data file is taken back.
            const Files after = filesOf(folder, stick);
            const Files& beforeStep = before[size_t(k - 1)];
            // New takes back its list lines when its record is not saved.
            const bool takenBack = std::string(action.name) == "New" && after == before.front();
            if (reported && !savedButNoEmptyRecord) {
                EXPECT_EQ(after, before.front()) << "a failed write changes no file";
            } else if (isWriteFailure(kind) && writeStep && !reported && after != done &&
                       !(def.ignoreListFailures && step.contains(u".lst"))) {
                // (The repair log goes on past a list it cannot write.)
                ADD_FAILURE() << "a write was left undone without a word";
            }
            EXPECT_FALSE(folder.exists(def.tempFile)) << "no temporary file stays";
            if (std::string(action.name) == "New") {
                // New is one change: each file holds what it held before New
                // or what New leaves, and a list that gained New's lines comes
                // with the record they name. Only a book that goes on past a
                // list it cannot write may keep the record without the lines.
                const Files& was = before.front();
                for (const auto& [name, bytes] : after) {
                    const auto old = was.find(name), end = done.find(name);
                    EXPECT_TRUE((old != was.end() && old->second == bytes) ||
                                (end != done.end() && end->second == bytes))
                        << name.toStdString() << " holds part of New";
                    const bool newLines = name != def.dataFile && end != done.end() &&
                                          end->second == bytes &&
                                          (old == was.end() || old->second != bytes);
                    if (newLines) {
                        EXPECT_EQ(after.at(def.dataFile), done.at(def.dataFile))
                            << name.toStdString() << " names a record the book does not hold";
                    }
                }
                if (!def.ignoreListFailures) {
                    EXPECT_TRUE(after == was || after == done)
                        << "after: " << describe(after).toStdString()
                        << "\ndone: " << describe(done).toStdString();
                }
            } else if (reported) {
                // Checked above.
            } else if (def.ignoreListFailures && !takenBack) {
                // The book goes on past a failing list file: each file on its own.
                for (const auto& [name, bytes] : after) {
                    const auto was = beforeStep.find(name), end = done.find(name);
                    EXPECT_TRUE((was != beforeStep.end() && was->second == bytes) ||
                                (end != done.end() && end->second == bytes))
                        << name.toStdString();
                }
            } else {
                EXPECT_TRUE(after == beforeStep || after == done || takenBack)
                    << "after: " << describe(after).toStdString()
                    << "\nbefore the step: " << describe(beforeStep).toStdString()
                    << "\ndone: " << describe(done).toStdString();
            }
            if (step == QStringLiteral("write ") + def.dataFile && !reported) {
                EXPECT_TRUE(after == beforeStep || takenBack);
            }

            // The next actions work: the data file is open, shows record 1,
            // and takes a saved edit.
            faulty.failAt(0, kind);
            run->engine->dispatch("First");
            EXPECT_TRUE(run->engine->isOpen());
            const MemberName field = def.fields.front().member;
            DataFile check(PosixFileSystem::instance(), folder.path(def.dataFile));
            BookRecord r;
            check.read(1, r);
            EXPECT_EQ(run->form.fieldText(field), r.text(field).trimmed());
            run->form.setFieldText(field, QStringLiteral("after"));
            run->engine->dispatch("Next");
            check.read(1, r);
            EXPECT_EQ(r.text(field).trimmed(), "after");
            run.reset();
            EXPECT_FALSE(folder.exists(u'.' + def.dataFile + QStringLiteral(".journal")));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<BookCase, ActionCase>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Books, FaultMatrix,
                         ::testing::Combine(::testing::ValuesIn(kBooks),
                                            ::testing::ValuesIn(kActions)),
                         caseName);

}  // namespace
}  // namespace tolvern
