// The frame offscreen: toolbar, menus, the popup, the window registry, and
// one record added through the real Parts window.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app/startup.h"
#include "books/book_window.h"
#include "store/data_file.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// Runs the main frame at a fixed size over a temporary folder and checks its toolbar, menus, popup
// and window registry, then follows one record from the keyboard into the files on disk. Most
// tests call dispatch() with a toolbar key and fetch the resulting window from the registry by its
// form name, which is a different string: "Parts" opens "Form1". The Startup test needs no frame;
// it runs startUp() twice on one folder, and the first result must be gone before the second run.
class FrameTest : public ::testing::Test {
  protected:
    FrameTest() : frame(platform, PosixFileSystem::instance(), folder.dir()) {
        // The popup test clicks at fixed points, the farthest at 600, 500, so the frame must be
        // large enough to hold them.
        frame.resize(1024, 768);
        frame.show();
    }
    // The body of the destructor runs before the members go, so the books close while the folder
    // and the platform still exist.
    ~FrameTest() override { frame.mdiArea()->closeAllSubWindows(); }

    QStringList toolbarKeys(QToolBar* bar) {
        QStringList keys;
        for (QAction* a : bar->actions())
            if (!a->isSeparator()) keys << a->data().toString();
        return keys;
    }

    // Folder and platform are declared before the frame because it is built from them; members are
    // destroyed in reverse, so the frame goes first.
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    MainWindow frame;
};

TEST_F(FrameTest, CaptionAndToolbarKeysWithTheirTips) {
    EXPECT_EQ(frame.objectName(), "MDIForm1");
    // The space at the end is part of the caption, and the comparison is exact.
    EXPECT_EQ(frame.windowTitle(), "Tolvern ");
    auto* bar = frame.findChild<QToolBar*>("Toolbar1");
    ASSERT_TRUE(bar);
    EXPECT_EQ(toolbarKeys(bar),
              (QStringList{"Parts", "Book", "PO", "Record", "worder", "Work", "Ohm", "Tap", "Calc",
                           "Format", "Search2", "Setup", "Print", "Exit"}));
    QStringList tips;
    // Separators are not skipped here, unlike in toolbarKeys(), so this list also fails if the bar
    // gains one: it would add a fifteenth entry.
    for (QAction* a : bar->actions()) tips << a->toolTip();
    EXPECT_EQ(tips,
              (QStringList{"Parts Inventory", "Manufacturer's Address Book", "Purchase Orders",
                           "Machine Records", "Work Orders", "Scratch Pad", "Ohm's Law Chart",
                           "Tap And Drill Chart", "Calculator", "Format A Disk",
                           "Search Vozederizuz Idororeru", "Printer Setup", "Print", "Exit"}));
    for (QAction* a : bar->actions())
        EXPECT_FALSE(a->icon().isNull()) << a->data().toString().toStdString();
}

TEST_F(FrameTest, MenusWithTheirAccessKeys) {
    const struct {
        const char* menu;
        const char* caption;
        QStringList items;
    } menus[] = {
        {"mnuFile",
         "&File",
         {"&Parts In Stock", "&Address Book", "&Machine Records", "&Work Orders",
          "Purchase &Orders", "S&cratch Pad", "E&xit"}},
        {"mnuUtil", "&Utilities", {"Format A &Disk", "Printer Set&up..."}},
        {"mnutool",
         "&Tools",
         {"&Ohm's Law Chart", "&Tap And Drill Chart", "&Calculator", "&Search Lists...",
          "&Print Lists...", "&Find in All Books..."}},
        {"mnuwin", "&Window", {"&Tile", "&Cascade", "&About"}},
    };
    for (const auto& m : menus) {
        auto* menu = frame.findChild<QMenu*>(m.menu);
        ASSERT_TRUE(menu) << m.menu;
        EXPECT_EQ(menu->title(), m.caption);
        QStringList items;
        // Entries carrying the "windowList" property are left out, so only the fixed items are
        // compared. Those items are compared with their & marks, which set the access keys.
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !a->property("windowList").toBool()) items << a->text();
        EXPECT_EQ(items, m.items) << m.menu;
    }
}

TEST_F(FrameTest, AWindowOpenedTwiceExistsOnce) {
    frame.dispatch("Parts");
    frame.dispatch("Parts");
    EXPECT_EQ(frame.mdiArea()->subWindowList().size(), 1);
    auto* book = qobject_cast<BookWindow*>(frame.registry().window("Form1"));
    ASSERT_TRUE(book);
    // windowTitle() returns the raw text: Qt replaces [*] with a mark only on display, and only
    // while the window is flagged as modified.
    EXPECT_EQ(book->windowTitle(), "Parts Inventory[*]") << "with the modified mark's place";
    EXPECT_TRUE(frame.mdiArea()->subWindowList().first()->isMaximized());
    // Opening the book is enough to create its data file; nothing has been entered or saved yet.
    EXPECT_TRUE(folder.exists("part.dat"));
}

TEST_F(FrameTest, UnknownKeysDoNothing) {
    // Keys are case-sensitive: "Parts" opens a book elsewhere in these tests, "parts" does not. An
    // empty key is ignored as well.
    for (const char* key : {"parts", "Nothing", ""}) frame.dispatch(key);
    EXPECT_TRUE(frame.mdiArea()->subWindowList().isEmpty());
}

TEST_F(FrameTest, PopupOnlyOnTheEmptyBackground) {
    frame.dispatch("Parts");
    QMdiSubWindow* sub = frame.mdiArea()->subWindowList().first();
    // A book opens maximized and would cover the whole background. It is first restored, then
    // placed over 300 x 200 at the corner, so that 100, 100 lies on it and 600, 500 beside it.
    sub->showNormal();
    sub->setGeometry(0, 0, 300, 200);
    auto* file = frame.findChild<QMenu*>("mnuFile");
    QWidget* viewport = frame.mdiArea()->viewport();

    // Both clicks are sent to the viewport itself, even the one over the book, so the position
    // alone has to decide whether the menu appears.
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_FALSE(file->isVisible()) << "on a child window";

    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(600, 500));
    EXPECT_TRUE(file->isVisible()) << "on the empty frame";
    // An open popup would outlast the check and catch later input, so it is hidden by hand.
    file->hide();
}

TEST_F(FrameTest, NewThroughTheRealPartsWindow) {
    frame.dispatch("Parts");
    auto* book = qobject_cast<BookWindow*>(frame.registry().window("Form1"));
    ASSERT_TRUE(book);
    auto* number = book->findChild<QLineEdit*>("Partnum");
    auto* description = book->findChild<QLineEdit*>("Description");
    ASSERT_TRUE(number && description);
    QTest::keyClicks(number, "P-100");
    QTest::keyClicks(description, "Gate valve");
    book->findChild<QAction*>("New")->trigger();

    // The list file holds just the description, one record to a line, ending in CR LF.
    EXPECT_EQ(folder.read("parts.lst"), QByteArray("Gate valve\r\n"));
    // Fields left empty still get their line, with nothing after the colon and space, and a blank
    // line closes the record.
    EXPECT_EQ(folder.read("parts.mdl"),
              QByteArray("Part Number: P-100\r\nDescription: Gate valve\r\nSupplier: \r\n"
                         "Telephone: \r\n\r\n"));
    // The file is opened afresh, so the checks see what reached the disk and not what the window
    // holds in memory.
    DataFile data(PosixFileSystem::instance(), folder.path("part.dat"));
    // One stored record and the empty one at the end make two.
    EXPECT_EQ(data.recordCount(), 2);
    BookRecord r;
    data.read(1, r);
    // Trimmed so that the comparison does not depend on blanks filling up the field.
    EXPECT_EQ(r.text("Partnum").trimmed(), "P-100");
    EXPECT_EQ(number->text(), "") << "the empty record at the end is shown";
    // The book's own focusWidget() is asked, not the application's, so the answer does not depend
    // on the window being active offscreen.
    EXPECT_EQ(book->focusWidget(), number) << "the focus goes to the first field";
}

TEST_F(FrameTest, EveryBoxHasItsLabelAsBuddy) {
    frame.dispatch("Parts");
    auto* book = qobject_cast<BookWindow*>(frame.registry().window("Form1"));
    for (const FieldDef& f : book->definition().fields) {
        // Fields defined without a label have nothing to point at their box.
        if (f.label.isEmpty()) continue;
        QLabel* label = book->label(f.member);
        ASSERT_TRUE(label) << f.member;
        // The buddy is what an access key in the label's text moves the focus to.
        EXPECT_EQ(label->buddy(), book->box(f.member)) << f.member;
    }
}

TEST(Startup, MakesBackupOnceAndGoesOnWhenItExists) {
    test::TempFolder folder;
    // startUp() changes the current folder of the whole process. It is put back at the end, or
    // later tests would run inside a temporary folder that is gone.
    const QString before = QDir::currentPath();
    QDir firstFolder;
    {
        // The lock lives as long as this result, so the inner block ends it before the second run;
        // the folder is copied out first for the comparison.
        const StartupResult first = startUp(PosixFileSystem::instance(), folder.dir().path());
        EXPECT_TRUE(QFileInfo(folder.path("Backup")).isDir());
        // The temporary folder may be reached through a symbolic link while currentPath() gives
        // the resolved path, so the expected side is resolved too.
        EXPECT_EQ(QDir::currentPath(), QFileInfo(folder.dir().path()).canonicalFilePath());
        firstFolder = first.folder;
    }  // the first run ends: its lock goes
    const StartupResult second = startUp(PosixFileSystem::instance(), folder.dir().path());
    // No holder means that the second run found the folder free.
    EXPECT_FALSE(second.lock.holder);
    EXPECT_EQ(second.folder, firstFolder);
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace tolvern
