// What Delete, Backup and Restore leave only when they are killed (their
// temporary and staging files) goes when the book next opens; anything
// else by those names that is no file stays.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "books/parts_book.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

TEST(BookLeftovers, TheStagingFilesOfAKilledCopyGoWhenTheBookOpens) {
    test::TempFolder folder;
    ASSERT_TRUE(folder.dir().mkdir("Backup"));
    const QStringList leftovers = {"part.tmp", ".part.dat.restoring", ".part.bak.backing-up",
                                   "Backup/.part.bak.backing-up",
                                   "Backup/.part-monday.dat.backing-up"};
    for (const QString& name : leftovers) folder.write(name, "half a copy");
    // Not ours to remove: another book's staging file, a folder by our name.
    folder.write(".note.dat.restoring", "the address book's");
    ASSERT_TRUE(folder.dir().mkpath("Backup/.part.old.backing-up"));

    test::MapForm form(partsDefinition());
    test::ScriptedPlatform platform;
    PartsBook book(form, platform, PosixFileSystem::instance(), folder.dir());
    book.load();
    ASSERT_TRUE(book.isOpen());
    for (const QString& name : leftovers) EXPECT_FALSE(folder.exists(name)) << name.toStdString();
    EXPECT_TRUE(folder.exists(".note.dat.restoring"));
    EXPECT_TRUE(QFileInfo(folder.path("Backup/.part.old.backing-up")).isDir());
    EXPECT_TRUE(platform.messages.empty());
}

}  // namespace
}  // namespace tolvern
