// The Help menu, the manual's pages and window, F1 for the window in front,
// the keyboard page against the real shortcuts, and the toolbar buttons'
// names and tips.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include "app/help_window.h"
#include "app/main_window.h"
#include "books/book_window.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// Drives the Help menu, the help window and the manual through a real main frame on a scripted
// platform and a temporary folder. Tests that need the window trigger a menu action or press F1,
// then read the outcome from the window registered as "frmHelp" and from the page its browser
// shows. Tests of the manual itself read its pages straight from the resources under ":/manual/"
// and hold them against the links, the image size and the shortcuts found in the running program.
// Each test gets its own folder, platform and frame.
class HelpTest : public ::testing::Test {
  protected:
    HelpTest() : frame(platform, PosixFileSystem::instance(), folder.dir()) {
        frame.resize(1024, 768);
        frame.show();
    }
    // A test that never opened the help window leaves nothing registered under its name, so the
    // pointer is checked before the close.
    ~HelpTest() override {
        frame.mdiArea()->closeAllSubWindows();
        if (QWidget* help = frame.registry().window("frmHelp")) help->close();
    }
    // Null both when no help window is registered and when the registered window is of another
    // type; tests assert it before using it.
    HelpWindow* help() { return dynamic_cast<HelpWindow*>(frame.registry().window("frmHelp")); }
    // Only the file name of the browser's source, such as "parts.html". With no help window it is
    // an empty string, so a comparison fails instead of crashing.
    QString shownPage() { return help() ? help()->browser()->source().fileName() : QString(); }
    QAction* action(const char* name) { return frame.findChild<QAction*>(name); }
    // activateWindow() only asks the window system, which may act later or not at all offscreen.
    // setActiveWindow() makes Qt treat the window as active at once, and shortcuts are matched
    // against the active window.
    void pressF1(QWidget* in) {
        in->activateWindow();
        QApplication::setActiveWindow(in);
        QTest::keyClick(in, Qt::Key_F1);
    }

    // The order of declaration matters: the frame is built from the folder and the platform, so
    // they must come before it and are destroyed after it.
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    MainWindow frame;
};

TEST_F(HelpTest, TheHelpMenuStandsLastWithItsItems) {
    const QList<QAction*> menus = frame.menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.last()->text(), "&Help");
    QStringList items;
    for (QAction* a : menus.last()->menu()->actions())
        if (!a->isSeparator()) items << a->text();
    // The lists are compared whole, so a changed order fails as well as a missing or added item;
    // separators were left out above.
    EXPECT_EQ(items, (QStringList{"Tolvern &Help", "&Keyboard Shortcuts", "&About Tolvern"}));
    EXPECT_EQ(action("mnuhelpmanual")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(action("mnuExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(action("mnuabout")) << "Window > About stays";

    action("mnuhelpabout")->trigger();
    EXPECT_TRUE(frame.registry().window("Form15")) << "About from the Help menu";
    action("mnukeys")->trigger();
    ASSERT_TRUE(help());
    EXPECT_GE(help()->width(), 600) << "room for a page beside the contents";
    EXPECT_GE(help()->height(), 400);
    EXPECT_EQ(shownPage(), "keyboard.html");
    EXPECT_EQ(help()->windowTitle(), "The keyboard - Tolvern Help");
}

TEST_F(HelpTest, EveryPageOfTheManualIsShippedAndEveryLinkLeadsToOne) {
    QFile index(":/manual/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(index.readAll());
    // The closing quote must follow the name directly: href="parts.html" gives parts.html, while a
    // target with a # in it does not match and is passed over.
    static const QRegularExpression link(R"re(href="([^"#]+)")re");
    // The contents page is put in by hand so that it goes through the same checks as the pages it
    // links to.
    QStringList pages{"index.html"};
    for (auto it = link.globalMatch(contents); it.hasNext();) pages << it.next().captured(1);
    EXPECT_GE(pages.size(), 13) << "getting started, six books, search and print, backup, "
                                   "import and export, tools, the folder, the keyboard";
    for (const QString& page : pages) {
        QFile f(":/manual/" + page);
        // A page that does not open ends the test here, since there is no text to look at; dead
        // links below are only noted, so one run lists them all.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString html = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(html.contains("<title>")) << page.toStdString();
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Targets are looked up directly under ":/manual/", so the pages must lie in one flat
            // folder, and a link to anything outside the resources fails here.
            EXPECT_TRUE(QFile::exists(":/manual/" + target))
                << page.toStdString() << " links to " << target.toStdString();
        }
    }
}

TEST_F(HelpTest, TheFirstPageShowsTheScreenshotOfTheMetadata) {
    QFile page(":/manual/getting-started.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("<img src=\"main-window.png\""));
    // An image that is absent or cannot be decoded gives a null QImage of size 0 x 0, so the size
    // check also proves that it loads.
    const QImage shot(":/manual/main-window.png");
    EXPECT_EQ(shot.size(), QSize(1280, 800)) << "the size the AppStream metadata declares";
}

TEST_F(HelpTest, F1OpensThePageOfTheWindowInFront) {
    const struct {
        const char* key;  // the toolbar key that opens it
        const char* form;
        const char* page;
    } windows[] = {
        {"Parts", "Form1", "parts.html"},
        {"PO", "Form20", "purchase-orders.html"},
        {"Calc", "Calculator", "tools.html"},
        {"Search2", "frmListSearch", "search-and-print.html"},
    };
    // The order of the table counts: the history checks after the loop expect tools.html and
    // search-and-print.html to be the last two pages shown.
    for (const auto& w : windows) {
        frame.dispatch(w.key);
        QWidget* window = frame.registry().window(w.form);
        ASSERT_TRUE(window) << w.form;
        // A window of its own gets the key itself. A book is a child inside the frame, so the key
        // goes to the frame, which has to find the page for the active book.
        pressF1(window->isWindow() ? window : &frame);
        EXPECT_EQ(shownPage(), w.page) << w.form;
        const QListWidgetItem* listed =
            help()->findChild<QListWidget*>("lstContents")->currentItem();
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->data(Qt::UserRole).toString(), w.page) << "marked in the contents";
        // Windows of their own are closed before the next turn so that they do not stay in front;
        // books stay open inside the frame.
        if (!window->isWindow()) continue;
        window->close();
    }
    // Back and forward through the pages seen.
    QTextBrowser* browser = help()->browser();
    auto* back = help()->findChild<QPushButton*>("cmdBack");
    auto* forward = help()->findChild<QPushButton*>("cmdForward");
    ASSERT_TRUE(back && forward);
    EXPECT_TRUE(back->isEnabled());
    // The pages seen are parts, purchase-orders, tools, search-and-print. One step back from the
    // last gives tools.html, and one forward returns to search-and-print.html.
    back->click();
    EXPECT_EQ(shownPage(), "tools.html");
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(shownPage(), "search-and-print.html");
    help()->findChild<QPushButton*>("cmdContents")->click();
    EXPECT_EQ(browser->source().fileName(), "index.html");
}

TEST_F(HelpTest, TheKeyboardPageListsEveryShortcut) {
    QFile page(":/manual/keyboard.html");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The browser is never shown; it only turns the HTML into plain text. Tags vanish and entities
    // are resolved, so a key marked up in pieces still reads as "Ctrl+N".
    QTextBrowser reader;
    reader.setHtml(QString::fromUtf8(page.readAll()));
    const QString text = reader.toPlainText();
    frame.dispatch("Parts");
    auto* book = qobject_cast<BookWindow*>(frame.registry().window("Form1"));
    ASSERT_TRUE(book);
    // Collected after Parts is open, so that actions made along with the book are included. An
    // action found both here and in recordActions() is merely checked twice.
    QList<QAction*> actions = frame.findChildren<QAction*>();
    actions += book->recordActions();
    for (QAction* a : actions) {
        // shortcuts() gives the alternative keys as well as the main one, and each must be on the
        // page. An action without keys gives an empty list and passes.
        for (const QKeySequence& keys : a->shortcuts()) {
            const QString shown = keys.toString(QKeySequence::NativeText);
            EXPECT_TRUE(text.contains(shown))
                << a->objectName().toStdString() << " " << shown.toStdString();
        }
    }
}

TEST_F(HelpTest, ThePairsOfExitAndPrintButtonsAreToldApart) {
    frame.dispatch("Parts");
    QWidget* book = frame.registry().window("Form1");
    ASSERT_TRUE(book);
    // The frame and the book each have a toolbar named Toolbar1 with keys such as Exit in both, so
    // the search starts at the window given, and findChild prefers the nearest match. Null if
    // either the bar or the button is not there.
    const auto button = [](QWidget* in, const char* key) {
        auto* bar = in->findChild<QToolBar*>("Toolbar1");
        return bar ? bar->findChild<QToolButton*>(key) : nullptr;
    };
    // The accessible name leaves out the shortcut, which only the tip carries in brackets. Print
    // on the frame has no shortcut in its tip, so there both texts are equal.
    const struct {
        QWidget* window;
        const char* key;
        const char* name;
        const char* tip;
    } buttons[] = {
        {&frame, "Exit", "Exit Tolvern", "Exit Tolvern (Ctrl+Q)"},
        {&frame, "Print", "Print Lists", "Print Lists"},
        {book, "Exit", "Close Parts Inventory", "Exit: Close Parts Inventory (Ctrl+W)"},
        {book, "Print", "Print This Record", "Print This Record (Ctrl+P)"},
        {book, "New", "Add: Fill out form then click this button",
         "Add: Fill out form then click this button (Ctrl+N)"},
    };
    for (const auto& b : buttons) {
        QToolButton* tool = button(b.window, b.key);
        ASSERT_TRUE(tool) << b.key;
        EXPECT_EQ(tool->accessibleName(), b.name);
        EXPECT_EQ(tool->toolTip(), b.tip);
    }
}

}  // namespace
}  // namespace tolvern
