// Back and Store: copies of a book's data file out and back, with the
// "Disk not ready." retry and the not-found messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>

#include "books/parts_book.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// Starts each test with a Parts book whose part.dat holds three records, the first two being
// "Valve" and "Pump", and keeps those bytes in data for comparison. Tests queue the answers to
// file dialogs and messages on the platform before they dispatch a command, then read back what
// was shown, announced and written.
class BackupTest : public ::testing::Test {
  protected:
    BackupTest() : form(partsDefinition()), faulty(PosixFileSystem::instance()) {
        book = std::make_unique<PartsBook>(form, platform, faulty, folder.dir());
        book->load();
        for (const char* d : {"Valve", "Pump"}) {
            form["Description"] = d;
            book->dispatch("New");
        }
        // Read after the last New, so it is the state that an unsuccessful or cancelled command
        // has to leave behind.
        data = folder.read("part.dat");
    }

    test::TempFolder folder;
    test::TempFolder stick;  // another drive
    test::ScriptedPlatform platform;
    test::MapForm form;
    test::FaultyFileSystem faulty;
    // Declared after the form, the platform and the file system it is built with, so it is
    // destroyed before them.
    std::unique_ptr<PartsBook> book;
    QByteArray data;
};

TEST_F(BackupTest, RoundTripRestoresTheBookAsItWasBackedUp) {
    platform.fileChoices.push_back(stick.path("part.dat"));
    book->dispatch("Back");
    EXPECT_EQ(stick.read("part.dat"), data);
    EXPECT_EQ(platform.dialogs.at(0).title, "Backup To:");
    EXPECT_EQ(platform.dialogs.at(0).filter, "part.dat|part.dat");

    // Fills the last record and adds another, which takes the file from three records to four. The
    // assertion below makes sure there is a difference for the restore to undo.
    book->dispatch("Last");
    form["Description"] = "Hose";
    book->dispatch("New");
    ASSERT_NE(folder.read("part.dat"), data);

    platform.fileChoices.push_back(stick.path("part.dat"));
    book->dispatch("Store");
    EXPECT_EQ(folder.read("part.dat"), data);
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_EQ(book->recordCount(), 3);
    EXPECT_EQ(form["Description"], "Valve");
    EXPECT_EQ(platform.dialogs.at(1).title, "Restore From:");
    EXPECT_EQ(platform.dialogs.at(1).startName, stick.path("part.dat")) << "the last name chosen";
    // The first count is of the book about to be lost, the second of the file chosen. No button is
    // queued here, and the restore goes ahead on the platform's own answer.
    EXPECT_EQ(platform.messageTexts(), QStringList{"Replace the 4 records of Parts Inventory with "
                                                   "the 3 records of " +
                                                   stick.path("part.dat") + "?"});
    EXPECT_EQ(platform.messages.at(0).style, style::kQuestionYesNo);
    EXPECT_EQ(platform.announcements,
              (QStringList{"Backed up 3 records to " + stick.path("part.dat"),
                           "Restored 3 records from " + stick.path("part.dat")}));
}

TEST_F(BackupTest, BothDialogsStartInTheBackupFolderWithTheFilesName) {
    // An empty choice is a cancelled dialog. As no name has been chosen yet, the second dialog
    // starts in the Backup folder just like the first.
    platform.fileChoices = {std::nullopt, std::nullopt};
    book->dispatch("Back");
    book->dispatch("Store");
    ASSERT_EQ(platform.dialogs.size(), 2u);
    for (const auto& d : platform.dialogs) {
        EXPECT_EQ(d.startName, folder.path("Backup/part.dat")) << d.title.toStdString();
        EXPECT_EQ(d.filter, "part.dat|part.dat");
    }
    EXPECT_TRUE(platform.announcements.isEmpty()) << "nothing was copied";
}

TEST_F(BackupTest, RestoreAnsweredNoChangesNothingAndKeepsTheForm) {
    // Exactly one record long, which also brings out the singular "1 record" in the question and
    // the announcement.
    stick.write("other.dat", QByteArray(kRecordLen, 'o'));
    // Moves to record 2, because a cancelled dialog goes back to record 1. Still being on 2
    // afterwards, with the typed note in place, shows that No leaves the form alone.
    book->dispatch("First");
    book->dispatch("Next");
    form["Notes"] = "typed, not saved";
    platform.fileChoices.push_back(stick.path("other.dat"));
    platform.buttons.push_back(Button::No);
    book->dispatch("Store");
    EXPECT_EQ(platform.messageTexts(), QStringList{"Replace the 3 records of Parts Inventory with "
                                                   "the 1 record of " +
                                                   stick.path("other.dat") + "?"});
    EXPECT_EQ(folder.read("part.dat"), data);
    EXPECT_EQ(book->currentRecord(), 2);
    EXPECT_EQ(form["Notes"], "typed, not saved");
    EXPECT_TRUE(platform.announcements.isEmpty());
    EXPECT_TRUE(book->isOpen());

    // Yes replaces the book and says so.
    platform.fileChoices.push_back(stick.path("other.dat"));
    platform.buttons.push_back(Button::Yes);
    book->dispatch("Store");
    EXPECT_EQ(folder.read("part.dat"), QByteArray(kRecordLen, 'o'));
    EXPECT_EQ(book->recordCount(), 1);
    EXPECT_EQ(platform.announcements,
              QStringList{"Restored 1 record from " + stick.path("other.dat")});
}

TEST_F(BackupTest, BackupOverwritesWithoutAsking) {
    stick.write("copy.dat", "old");
    platform.fileChoices.push_back(stick.path("copy.dat"));
    book->dispatch("Back");
    EXPECT_EQ(stick.read("copy.dat"), data);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(BackupTest, CancelCopiesNothingAndShowsRecordOne) {
    // Leaves record 1 first, so that finding it shown again is an effect of the cancel.
    book->dispatch("Last");
    platform.fileChoices.push_back(std::nullopt);
    book->dispatch("Store");
    EXPECT_EQ(folder.read("part.dat"), data);
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_EQ(form["Description"], "Valve");
}

TEST_F(BackupTest, DiskNotReadyThenOkCompletes) {
    // Counts from the calls made so far, so the very next file operation fails. If Back came to
    // touch the file system before it copies, the failure would hit that call instead.
    faulty.failAt(faulty.calls() + 1, FileErrorKind::NotReady);  // the copy, once
    platform.fileChoices.push_back(stick.path("part.dat"));
    platform.buttons.push_back(Button::Ok);
    book->dispatch("Back");
    EXPECT_EQ(platform.messages,
              (std::vector<test::ShownMessage>{{"Disk not ready.", 1, "Tolvern"}}));
    EXPECT_EQ(stick.read("part.dat"), data);
    EXPECT_TRUE(book->isOpen());
}

TEST_F(BackupTest, DiskNotReadyThenCancelEndsButTheBookStillWorks) {
    // Unlike failAt this stays in force, so the retry after Ok fails again. That gives two
    // messages for two attempts, and Cancel ends the second.
    faulty.failPath("missing-stick", FileErrorKind::NotReady);
    platform.fileChoices.push_back(stick.path("missing-stick/part.dat"));
    platform.buttons = {Button::Ok, Button::Cancel};
    book->dispatch("Back");
    EXPECT_EQ(platform.messageTexts(), (QStringList{"Disk not ready.", "Disk not ready."}));
    EXPECT_TRUE(book->isOpen()) << "every way out reopens the data file";
    EXPECT_EQ(form["Description"], "Valve");
}

TEST_F(BackupTest, RestoreFromAMissingNameShowsTheBooksMessage) {
    platform.fileChoices.push_back(stick.path("nothing.dat"));
    book->dispatch("Store");
    // A missing source gets the book's own message, not the "Disk not ready." retry, and the data
    // file is untouched.
    EXPECT_EQ(platform.messages,
              (std::vector<test::ShownMessage>{
                  {"File Not Found. Please Find A Location That Has a Part List.", 1, "Tolvern"}}));
    EXPECT_EQ(folder.read("part.dat"), data);
    EXPECT_TRUE(book->isOpen());
}

TEST_F(BackupTest, BackupIntoAMissingFolderEndsSilently) {
    platform.fileChoices.push_back(stick.path("no/such/folder/part.dat"));
    book->dispatch("Back");
    // A backup differs here from a restore, which does show a message when its file is missing.
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(book->isOpen());
}

TEST_F(BackupTest, AnOddLengthFileIsCopiedUnchangedAndCountedByRounding) {
    // The extra byte puts the length just over one and a half records, so the count of 2 does not
    // hang on how an exact half is rounded.
    const QByteArray odd = data.left(kRecordLen) + QByteArray(kRecordLen / 2 + 1, 'x');
    stick.write("odd.dat", odd);
    platform.fileChoices.push_back(stick.path("odd.dat"));
    book->dispatch("Store");
    EXPECT_EQ(folder.read("part.dat"), odd);
    EXPECT_EQ(book->recordCount(), 2);  // 1.5 records and a byte
}

TEST_F(BackupTest, PickingTheBooksOwnFileCopiesNothingAndSaysSo) {
    const struct {
        const char* key;
        QString said;
    } cases[] = {
        {"Back", "The backup was not made: that file is the book's own data file."},
        {"Store", "The restore was not made: that file is the book's own data file."},
    };
    // The data file by its own name and by others: a link, a second hard
    // link, a name through "." of its folder.
    const QByteArray own = QFile::encodeName(folder.path("part.dat"));
    ASSERT_EQ(::symlink(own.constData(), QFile::encodeName(stick.path("link.dat")).constData()), 0);
    // A hard link cannot cross file systems, so both temporary folders have to lie on the same
    // one.
    ASSERT_EQ(::link(own.constData(), QFile::encodeName(stick.path("hard.dat")).constData()), 0);
    // None of the last three equals the data file's path as text, so the command has to recognise
    // the file itself. With two commands this makes eight rounds.
    const QString names[] = {folder.path("part.dat"), stick.path("link.dat"),
                             stick.path("hard.dat"), folder.path(".") + "/./part.dat"};
    for (const auto& c : cases) {
        for (const QString& name : names) {
            SCOPED_TRACE(std::string(c.key) + " " + name.toStdString());
            book->dispatch("First");
            // Each round starts from record 2, otherwise ending on record 1 would prove nothing.
            book->dispatch("Next");
            // The messages are cleared because each round expects exactly one. The announcements
            // are left to gather, as none may appear in any round.
            platform.messages.clear();
            platform.fileChoices.push_back(name);
            book->dispatch(c.key);
            EXPECT_EQ(folder.read("part.dat"), data);
            EXPECT_EQ(platform.messages,
                      (std::vector<test::ShownMessage>{{c.said, 48, "Tolvern"}}));
            EXPECT_TRUE(platform.announcements.isEmpty());
            EXPECT_EQ(book->currentRecord(), 1) << "the book shows its record 1, as after a cancel";
            EXPECT_TRUE(book->isOpen());
        }
    }
}

TEST_F(BackupTest, AFailedRestoreLeavesTheOldFileWhole) {
    // A sound file of three whole records, so the failure comes from the file system and not from
    // what is being restored.
    stick.write("good.dat", QByteArray(kRecordLen * 3, 'g'));
    platform.fileChoices.push_back(stick.path("good.dat"));
    // Fails the rename of the copied file over the data file.
    faulty.failPath(".part.dat.restoring", FileErrorKind::Io);
    book->dispatch("Store");
    // The new bytes go to a file of their own beside part.dat and take its name only at the end,
    // so a failure before that leaves the old records complete. The half-done file must not stay
    // behind either.
    EXPECT_EQ(folder.read("part.dat"), data);
    EXPECT_FALSE(folder.exists(".part.dat.restoring"));
}

}  // namespace
}  // namespace tolvern
