// A copy that only looks at a folder another copy edits, as its user meets
// it: the offer when the folder is held, the frame that says it is read-only,
// the commands that would write turned off with a tip saying why, and a long
// session that leaves every file of the folder as it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <map>

#include "app/main_window.h"
#include "app/read_only_start.h"
#include "books/book_window.h"
#include "books/parts_book.h"
#include "store/read_only_folder.h"
#include "tests/support/folder_checksums.h"
#include "tests/support/folder_watch.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/three_parts.h"

namespace tolvern {
namespace {

// Checks a read-only copy from the opening offer, through the frame and its books, down to the
// bytes on the disk. ReaderFrame takes the folder's lock in the test process itself, writes sample
// parts, then opens a MainWindow over a ReadOnlyFolder that wraps this file system. The frame
// tests open books by dispatching commands and then work their widgets and engines, while
// ScriptedPlatform supplies answers and records messages. The offer shows a real modal box that
// blocks its caller, so a timer started beforehand answers it.
FileSystem& disk() {
    return PosixFileSystem::instance();
}

// Presses a button of the next modal message box once it shows.
void answerNextBox(const QString& button, QString* text = nullptr) {
    // Must be called before the code that opens the box, since that code does not return until the
    // box closes. The timer fires every 20 ms until a box is up, reads its text, then presses.
    // Apart from Escape and Return, the button is given by its object name; a name that matches
    // nothing presses nothing and leaves the box open.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (text) *text = box->text();
        if (button == u"Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (button == u"Return")
            QTest::keyClick(box, Qt::Key_Return);
        else if (auto* b = box->findChild<QAbstractButton*>(button))
            b->click();
        // Deferred, because the timer is still running this very lambda.
        timer->deleteLater();
    });
    timer->start(20);
}

TEST(ReadOnlyOffer, OpenReadOnlyOrQuit) {
    LockHolder holder{4242, QStringLiteral("storeroom-pc"), true};
    const struct {
        const char* press;
        // The last two rows pin the keyboard: Escape counts as Quit, Return as Open Read-Only.
        bool readOnly;
    } rows[] = {{"openReadOnly", true}, {"quit", false}, {"Escape", false}, {"Return", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.press);
        QString shown;
        answerNextBox(QString::fromLatin1(r.press), &shown);
        EXPECT_EQ(offerReadOnly(holder, "/srv/books/.tolvern.lock"), r.readOnly);
        EXPECT_TRUE(
            shown.startsWith("Tolvern is already open on this folder (process 4242 on "
                             "the computer \"storeroom-pc\")."))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains("/srv/books/.tolvern.lock")) << "how to free a stale lock";
        EXPECT_TRUE(shown.contains("Or open it read-only")) << shown.toStdString();
    }
    // The buttons as the user sees them.
    QStringList captions;
    // A timer of its own, as it must read every caption before it closes the box. Holding captions
    // by reference works because offerReadOnly returns only after the box is gone.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &captions] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* b : box->buttons()) captions << b->text();
        box->findChild<QAbstractButton*>("quit")->click();
        timer->deleteLater();
    });
    timer->start(20);
    offerReadOnly(holder, "/srv/books/.tolvern.lock");
    // The order of buttons in a box depends on the platform's style. Sorted, "&Quit" comes first
    // because an ampersand sorts before letters.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"&Quit", "Open &Read-Only"}));
}

TEST(ReadOnlyOffer, TheEditorAsTheLockNamesIt) {
    test::TempFolder folder;
    EXPECT_FALSE(folderEditor(folder.dir())) << "no lock file";
    // Having no editor does not make the copy writable; only the wording changes.
    EXPECT_EQ(readOnlyStatus(std::nullopt), "Read-only: no copy edits this folder now");
    {
        // The block's end releases the lock and removes its file, which clears the way for the
        // hand-written ones below.
        QLockFile lock(folder.path(".tolvern.lock"));
        ASSERT_TRUE(lock.tryLock(0));
        const auto editor = folderEditor(folder.dir());
        ASSERT_TRUE(editor);
        // A lock held by the asking process itself still counts as an editor. ReaderFrame relies
        // on this.
        EXPECT_EQ(editor->pid, QCoreApplication::applicationPid());
        EXPECT_EQ(readOnlyStatus(editor), QStringLiteral("Read-only: edited by %1 on %2")
                                              .arg(QCoreApplication::applicationPid())
                                              .arg(QSysInfo::machineHostName()));
    }
    // Left by a copy on this computer whose process is gone: nobody edits.
    folder.write(".tolvern.lock",
                 QByteArray("999999999\nTolvern\n") + QSysInfo::machineHostName().toUtf8() + "\n");
    // The lines of the lock file are process number, program name and host. The host matches this
    // machine, so the number can be checked against the processes running here.
    EXPECT_FALSE(folderEditor(folder.dir()));
    // Written on another computer: it edits, as far as this one can tell.
    folder.write(".tolvern.lock", "77\nTolvern\nstoreroom-pc\n");
    const auto other = folderEditor(folder.dir());
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->otherHost);
    EXPECT_EQ(readOnlyStatus(other), "Read-only: edited by 77 on storeroom-pc");
}

class ReaderFrame : public ::testing::Test {
  protected:
    // Creating the lock object does not take the lock. That happens in the body, before
    // folderEditor is asked, so the status line names this process.
    ReaderFrame() : lock(folder.path(".tolvern.lock")), reader(disk(), folder.dir()) {
        lock.tryLock(0);  // this test is the copy that edits
        test::writeThreeParts(folder.dir());
        frame = std::make_unique<MainWindow>(platform, reader, folder.dir());
        showReadOnlyFrame(*frame, folderEditor(folder.dir()));
        frame->resize(1024, 768);
        frame->show();
    }
    ~ReaderFrame() override {
        // The books close while the frame, the platform and the folder they use are all still
        // alive.
        frame->mdiArea()->closeAllSubWindows();
        QApplication::closeAllWindows();
    }

    // The command that opens a book and the name its window is registered under differ, as with
    // "Parts" and "Form1". Null if no such window is registered or it is not a BookWindow, so
    // callers check before use.
    BookWindow* open(const char* key, const char* form) {
        frame->dispatch(QString::fromLatin1(key));
        return qobject_cast<BookWindow*>(frame->registry().window(QString::fromLatin1(form)));
    }
    QLabel* status() const { return frame->findChild<QLabel*>("readOnlyStatus"); }

    // The folder comes first because the lock and the reader are built from its path. The frame
    // comes last, so it is destroyed before the platform and reader it was given.
    test::TempFolder folder, elsewhere;
    QLockFile lock;
    ReadOnlyFolder reader;
    test::ScriptedPlatform platform;
    std::unique_ptr<MainWindow> frame;
};

TEST_F(ReaderFrame, SaysItIsReadOnlyAndWhoEdits) {
    EXPECT_EQ(frame->windowTitle(), "Tolvern (read-only)");
    ASSERT_TRUE(status());
    const QString says = QStringLiteral("Read-only: edited by %1 on %2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QSysInfo::machineHostName());
    EXPECT_EQ(status()->text(), says);
    EXPECT_TRUE(status()->isVisible());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(status());
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), says) << "a screen reader hears it";

    // A maximized book adds its name to the frame's title; the mark stays last.
    ASSERT_TRUE(open("Parts", "Form1"));
    // Waits, since the title need not have changed by the time the book is open.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frame->windowTitle().contains("Parts Inventory"); }, 60000));
    EXPECT_TRUE(frame->windowTitle().endsWith(" (read-only)"))
        << frame->windowTitle().toStdString();
    // Guards against the mark being added again each time the title is rebuilt.
    EXPECT_EQ(frame->windowTitle().count("(read-only)"), 1);
    frame->mdiArea()->subWindowList().first()->showNormal();
    EXPECT_EQ(frame->windowTitle(), "Tolvern (read-only)");
}

TEST_F(ReaderFrame, WritingCommandsAreOffWithTheirReason) {
    BookWindow* book = open("Parts", "Form1");
    ASSERT_TRUE(book);
    for (const char* key : {"New", "Delete", "Store"}) {
        SCOPED_TRACE(key);
        // Each command can be reached from the toolbar and from a menu, so both actions must be
        // off.
        QAction* a = book->toolbarAction(QString::fromLatin1(key));
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->isEnabled());
        EXPECT_TRUE(a->toolTip().contains("read-only copy")) << a->toolTip().toStdString();
        auto* menuItem = book->findChild<QAction*>(QStringLiteral("mnu") + key);
        ASSERT_TRUE(menuItem);
        EXPECT_FALSE(menuItem->isEnabled());
    }
    // These leave the folder's files alone. Back does write, but to a file chosen in a dialog,
    // which may lie elsewhere.
    for (const char* key : {"First", "Prev", "Next", "Last", "Back", "Search1", "Print", "Exit"})
        EXPECT_TRUE(book->toolbarAction(QString::fromLatin1(key))->isEnabled()) << key;
    // The reason is added after the usual tip and shortcut and does not replace them.
    EXPECT_EQ(book->toolbarAction("New")->toolTip(),
              partsDefinition().tips.value(0) +
                  " (Ctrl+N) (Not in a read-only copy: another copy edits this folder)");
    for (QLineEdit* e : book->findChildren<QLineEdit*>()) EXPECT_TRUE(e->isReadOnly());
    for (QPlainTextEdit* e : book->findChildren<QPlainTextEdit*>()) EXPECT_TRUE(e->isReadOnly());

    // Typing goes nowhere; the record stays as stored.
    auto* number = book->findChild<QLineEdit*>("Partnum");
    number->setFocus();
    QTest::keyClicks(number, "XYZ");
    EXPECT_EQ(number->text(), "VALVE");
    EXPECT_FALSE(book->isWindowModified());

    auto* import = frame->menuBar()->findChild<QAction*>("mnuimport");
    ASSERT_TRUE(import);
    EXPECT_FALSE(import->isEnabled());
    EXPECT_TRUE(import->toolTip().contains("read-only copy"));
    EXPECT_TRUE(frame->menuBar()->findChild<QAction*>("mnuexport")->isEnabled());

    frame->dispatch("Search2");
    QWidget* search = frame->registry().window("frmListSearch");
    ASSERT_TRUE(search);
    search->findChild<QRadioButton*>("Option1")->click();
    auto* remove = search->findChild<QPushButton*>("Command2");
    ASSERT_TRUE(remove);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(remove->toolTip(),
              "Remove Selected Item (Not in a read-only copy: another copy edits this folder)");
    EXPECT_TRUE(search->findChild<QPushButton*>("Command1")->isEnabled()) << "Go To";
}

TEST_F(ReaderFrame, ALongSessionLeavesTheFolderAsItWas) {
    // Two measures, both begun after the fixture's own writes and before the first book opens. The
    // checksums compare the state before and after; the watch also catches a change that was
    // undone in between.
    const auto before = test::folderChecksums(folder.dir());
    test::FolderWatch watch(folder.dir().path());
    ASSERT_TRUE(watch.ok());

    // Every book, stepped through; the keys that write pressed anyway.
    const char* books[][2] = {{"Parts", "Form1"},  {"Book", "Form4"},   {"PO", "Form20"},
                              {"Record", "Form3"}, {"worder", "Form6"}, {"Work", "Form5"}};
    for (const auto& b : books) {
        SCOPED_TRACE(b[0]);
        BookWindow* book = open(b[0], b[1]);
        ASSERT_TRUE(book);
        // Sent straight to the engine, past the disabled toolbar actions, so a refusal has to come
        // from below the buttons.
        for (const char* key : {"Next", "Next", "Prev", "Last", "First", "New", "Store"})
            book->engine().dispatch(QString::fromLatin1(key));
        // Any question Delete asks is answered Yes, so the record is not spared merely because the
        // answer was No.
        platform.buttons = {Button::Yes};
        book->engine().dispatch("Delete");
        book->toolbarAction("Print")->trigger();
    }
    BookWindow* parts = open("Parts", "Form1");
    EXPECT_EQ(parts->engine().recordCount(), 4);
    // Answers the search prompt. PUMP is in record 2, where the engine must then stand.
    platform.inputs = {"PUMP"};
    parts->toolbarAction("Search1")->trigger();
    EXPECT_EQ(parts->engine().currentRecord(), 2);
    // A backup and an export elsewhere.
    platform.fileChoices = {elsewhere.path("parts.bak")};
    parts->toolbarAction("Back")->trigger();
    // The last file dialog asked for; its suggested name lies in the home folder, not beside the
    // data.
    EXPECT_EQ(platform.dialogs.back().startName, QDir::home().filePath("part.dat"))
        << "offered outside the folder";
    EXPECT_EQ(elsewhere.read("parts.bak"), folder.read("part.dat"));
    // The area activates subwindows, and the book is the widget inside one, hence its parent.
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(parts->parentWidget()));
    platform.fileChoices = {elsewhere.path("parts.csv")};
    frame->menuBar()->findChild<QAction*>("mnuexport")->trigger();
    EXPECT_TRUE(elsewhere.exists("parts.csv"));
    frame->menuBar()->findChild<QAction*>("mnureorder")->trigger();
    frame->menuBar()->findChild<QAction*>("mnupreview")->trigger();
    // The lists: searched, the remove refused, printed.
    frame->dispatch("Search2");
    QWidget* search = frame->registry().window("frmListSearch");
    for (const char* o : {"Option1", "Option4", "Option2", "Option3", "Option5"})
        search->findChild<QRadioButton*>(o)->click();
    search->findChild<QPushButton*>("Command2")->click();
    frame->dispatch("Print");
    QWidget* print = frame->registry().window("Form11");
    for (const char* o : {"Option1", "Option2", "Option3", "Option4"}) {
        print->findChild<QRadioButton*>(o)->click();
        print->findChild<QPushButton*>("Command2")->click();
    }
    // Closing is part of the session: whatever a book might write on its way out must happen
    // before the folder is compared.
    frame->mdiArea()->closeAllSubWindows();
    QApplication::processEvents();

    QStringList failures;
    // Only critical messages count as failures, so notices of other styles may appear during the
    // session.
    for (const test::ShownMessage& m : platform.messages)
        if (m.style == style::kCritical) failures << m.text;
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_EQ(test::folderChecksums(folder.dir()), before);
    EXPECT_EQ(watch.changes().join('\n').toStdString(), "")
        << "not even a file made and removed again";
}

}  // namespace
}  // namespace tolvern
