// The Search window offscreen, opened through the frame: its controls, the
// type-ahead on real key events, loading and removing entries, and "Go To:"
// into every book that has been built.
#include "search/search_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>
#include <iostream>

#include "app/main_window.h"
#include "books/book_catalog.h"
#include "books/book_window.h"
#include "search/entry_list_model.h"
#include "store/cp1252.h"
#include "store/data_file.h"
#include "store/list_file.h"
#include "tests/search/type_ahead_cases.h"
#include "tests/search/window_checks.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/sanitizer.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// Remembers whether the Search window was still open when a message showed.
class WatchingPlatform : public test::ScriptedPlatform {
  public:
    using ScriptedPlatform::messageBox;
    // Notes the Search window's state before handing the message on, so the entry tells how things
    // stood when the message came up. Entries match the order of the messages.
    Button messageBox(QObject* asker, const QString& text, int style,
                      const QString& title) override {
        searchOpenAtMessage.push_back(watched && watched->isVisible());
        return ScriptedPlatform::messageBox(asker, text, style, title);
    }
    // A QPointer turns null when its widget is destroyed, so a message shown after that records
    // false instead of reading a dead window.
    QPointer<QWidget> watched;
    std::vector<bool> searchOpenAtMessage;
};

// The frame works through a FaultyFileSystem, so a test can make one path fail for the program,
// while writeRecords goes straight to the real file system and is not touched by such failures.
class SearchWindowTest : public ::testing::Test {
  protected:
    SearchWindowTest() : frame(platform, fs, folder.dir()) {}
    ~SearchWindowTest() override {
        // Ends failures a test has set before the windows close, so that closing them does not run
        // into one.
        fs.reset();
        if (QWidget* w = frame.registry().window("frmListSearch")) w->close();
        frame.mdiArea()->closeAllSubWindows();
        flushDeletes();
    }

    static void flushDeletes() {
        // No event loop is running that would return and carry out a deleteLater, so posted
        // deletes wait until they are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the window by the frame's command, hands it to the platform to watch and waits until
    // it is active. Key and focus checks depend on that last step, since focusWidget() is null
    // while no window is active.
    SearchWindow* openSearch() {
        frame.dispatch("Search2");
        auto* w = qobject_cast<SearchWindow*>(frame.registry().window("frmListSearch"));
        if (!w) return nullptr;
        platform.watched = w;
        w->activateWindow();
        // An EXPECT because the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w, 60000));
        return w;
    }
    // Runs posted deletes first, so a window that has been closed but not yet destroyed is not
    // taken for an open one.
    bool searchIsOpen() {
        flushDeletes();
        return frame.registry().window("frmListSearch") != nullptr;
    }
    template <class T>
    static T* child(QWidget* w, const char* name) {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    static QLineEdit* box(QWidget* w) { return child<QLineEdit>(w, "txtSearch"); }
    static QAbstractItemView* list(QWidget* w) { return child<QAbstractItemView>(w, "lstSearch"); }
    // The selected row in list order, or -1 for no selection. The list allows a single selection,
    // so the first index is the whole answer.
    static int selectedRow(QWidget* w) {
        const auto rows = list(w)->selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    static void choose(QWidget* w, const char* option) { child<QRadioButton>(w, option)->click(); }
    // Rows count in the sorted order the list shows, not the file's order. visualRect() gives
    // viewport coordinates, so the click goes to the viewport and not to the view around it.
    static void clickRow(QWidget* w, int row) {
        QAbstractItemView* l = list(w);
        const QRect r = l->visualRect(l->model()->index(row, 0));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Sends a real mouse press and release, unlike choose, which calls click().
    static void press(QWidget* w, const char* button) {
        QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
    }

    // Record numbers begin at 1, so keys[i] becomes record i + 1: {"Axle", "Bearing"} puts Bearing
    // in record 2. Just the one member is filled; the tests find records by it.
    void writeRecords(const QString& dataFile, std::string_view member, const QStringList& keys) {
        DataFile file(PosixFileSystem::instance(), folder.path(dataFile));
        for (int i = 0; i < keys.size(); ++i) {
            BookRecord r;
            r.store(member, keys[i]);
            file.write(i + 1, r);
        }
    }

    // The frame takes the platform, the file system and the folder's path, so it is declared last:
    // built after them and destroyed before them.
    test::TempFolder folder;
    WatchingPlatform platform;
    test::FaultyFileSystem fs;
    MainWindow frame;
};

TEST_F(SearchWindowTest, ControlsCaptionsAndWindowKind) {
    SearchWindow* w = openSearch();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), "frmListSearch");
    EXPECT_EQ(w->windowTitle(), "Search Vozederizuz Idororeru");
    test::expectFixedCentredWindow(w);

    ASSERT_TRUE(list(w));
    EXPECT_EQ(list(w)->selectionMode(), QAbstractItemView::SingleSelection);
    ASSERT_TRUE(box(w));
    EXPECT_EQ(box(w)->maxLength(), 65);
    EXPECT_EQ(QApplication::focusWidget(), box(w));

    const char* options[][2] = {
        {"Option1", "Part Description"}, {"Option4", "Machine Records"},
        {"Option2", "Address Book"},     {"Option3", "Parts To Order"},
        {"Option5", "Purchase Orders"},  {"Option6", "Scratch Pad"},
        {"Option7", "Work Orders"},
    };
    int lastY = -1;
    for (const auto& o : options) {
        auto* option = child<QRadioButton>(w, o[0]);
        ASSERT_TRUE(option) << o[0];
        EXPECT_EQ(option->text(), o[1]);
        EXPECT_FALSE(option->isChecked());
        EXPECT_GT(option->y(), lastY) << o[0] << " stands below the one before";
        lastY = option->y();
    }
    EXPECT_EQ(child<QPushButton>(w, "Command1")->text(), "Go To:");
    EXPECT_EQ(child<QPushButton>(w, "Command2")->text(), "&Remove Selected Item");
    EXPECT_EQ(child<QPushButton>(w, "cmdClose")->text(), "&Close");

    QStringList labels;
    for (QLabel* l : w->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("&Search:"));
    EXPECT_TRUE(labels.contains("Search By:"));
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == u"&Search:") {
            // The buddy is where the label's shortcut sends the focus, so Alt+S must lead to the
            // box.
            EXPECT_EQ(l->buddy(), box(w));
        }
    EXPECT_TRUE(list(w)->model()->rowCount() == 0 && box(w)->text().isEmpty());

    // Asking again brings the same window to the front.
    frame.dispatch("Search2");
    // The pointer is the same, so the second command made no new window.
    EXPECT_EQ(frame.registry().window("frmListSearch"), w);
}

// WithParamInterface adds just the parameter. TestWithParam would bring in ::testing::Test a
// second time beside the one SearchWindowTest already has.
class SearchTypeAhead : public SearchWindowTest,
                        public ::testing::WithParamInterface<test::TypeAheadCase> {};

TEST_P(SearchTypeAhead, KeyEventsEndInExpectedState) {
    const test::TypeAheadCase& c = GetParam();
    // Written out of order on purpose: the entries are compared with test::kFruit, so the list has
    // to have arranged them itself.
    folder.write("parts.lst", "Banana\r\nApricot\r\nApple\r\n");
    SearchWindow* w = openSearch();
    ASSERT_TRUE(w);
    if (!c.emptyList) choose(w, "Option1");
    ASSERT_EQ(w->listEntries(), c.emptyList ? QStringList{} : test::kFruit);
    ASSERT_EQ(QApplication::focusWidget(), box(w));

    // A name in angle brackets is a special key or a click; any other step types its first
    // character. For "<CLICK:2>" the prefix is 7 characters long and the size is 9, so mid(7, 1)
    // gives "2" and row 2 is clicked.
    for (const QString& step : test::splitSteps(c.steps)) {
        if (step == u"<BS>")
            QTest::keyClick(box(w), Qt::Key_Backspace);
        else if (step == u"<DEL>")
            QTest::keyClick(box(w), Qt::Key_Delete);
        else if (step == u"<ALL>")
            QTest::keyClick(box(w), Qt::Key_A, Qt::ControlModifier);
        else if (step == u"<FOCUS>")
            QTest::keyClick(list(w), Qt::Key_Tab);  // from the list to the box
        else if (step == u"<DOWN>")
            QTest::keyClick(list(w), Qt::Key_Down);
        else if (step.startsWith(u"<CLICK:"))
            clickRow(w, step.mid(7, step.size() - 8).toInt());
        else
            QTest::keyClick(box(w), step.at(0).toLatin1());
    }
    EXPECT_EQ(box(w)->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(box(w)->selectedText(), QString::fromLatin1(c.selected));
    EXPECT_EQ(selectedRow(w), c.entry);
    // The type-ahead state is one shared object that outlives a window, so a flag left set here
    // would carry over into the next window and the next test.
    EXPECT_FALSE(TypeAhead::shared().Completing);
}

INSTANTIATE_TEST_SUITE_P(Fruit, SearchTypeAhead, ::testing::ValuesIn(test::kTypeAheadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchWindowTest, CompletionStaysHighlightedWhenFocusLeaves) {
    folder.write("parts.lst", "Apple\r\nApricot\r\nBanana\r\n");
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    // Both Apple and Apricot begin with "a"; the first in list order completes the box, with the
    // part that was not typed selected.
    QTest::keyClick(box(w), 'a');
    ASSERT_EQ(box(w)->selectedText(), "pple");
    child<QPushButton>(w, "Command1")->setFocus(Qt::TabFocusReason);
    EXPECT_NE(QApplication::focusWidget(), box(w));
    EXPECT_EQ(box(w)->selectedText(), "pple");
}

TEST_F(SearchWindowTest, TypingStopsAtSixtyFiveCharacters) {
    SearchWindow* w = openSearch();
    // No option is chosen, so there is no entry to complete with. The last five of the seventy
    // keys must be refused.
    QTest::keyClicks(box(w), QString(70, u'k'));
    EXPECT_EQ(box(w)->text(), QString(65, u'k'));
}

// An entry picked from the list stands whole, however long; typing after it
// is limited again once the text is short enough.
TEST_F(SearchWindowTest, APickedEntryLongerThanTheTypingLimitStandsWhole) {
    // 50 letters and 25 more characters make 75, ten over the box's limit of 65.
    const QString longName = QString(50, u'a') + QStringLiteral(" hydraulic valve assembly");
    folder.write("parts.lst", (longName + QStringLiteral("\r\n")).toLatin1());
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    clickRow(w, 0);
    EXPECT_EQ(box(w)->text(), longName) << "not cut to 65";
    QTest::keyClick(box(w), Qt::Key_End);
    // The text already stands above the limit, so it takes no further character, yet it must not
    // be cut down to 65 either.
    QTest::keyClicks(box(w), "xyz");
    EXPECT_EQ(box(w)->text(), longName) << "no typing past the limit";
    box(w)->selectAll();
    // The first key replaces the selected 75 characters with one, and from there typing runs up to
    // the limit again. No entry begins with "k", so nothing is completed.
    QTest::keyClicks(box(w), QString(70, u'k'));
    EXPECT_EQ(box(w)->text(), QString(65, u'k'));
}

TEST_F(SearchWindowTest, TypeAheadStateOutlivesTheWindow) {
    folder.write("parts.lst", "Apple\r\nApricot\r\n");
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    // A click on an entry marks the list as the source of the text, which is the value to be found
    // again after the window is gone.
    clickRow(w, 1);
    ASSERT_EQ(TypeAhead::shared().KeySource, TypeAhead::Source::List);
    press(w, "cmdClose");
    EXPECT_FALSE(searchIsOpen());
    // Read after the window has been destroyed: the state belongs to TypeAhead::shared() and not
    // to the window.
    EXPECT_EQ(TypeAhead::shared().KeySource, TypeAhead::Source::List);

    // A new opening starts empty and typing sets the state afresh.
    w = openSearch();
    EXPECT_EQ(w->listEntries(), QStringList{});
    EXPECT_TRUE(box(w)->text().isEmpty());
    for (QRadioButton* o : w->findChildren<QRadioButton*>()) EXPECT_FALSE(o->isChecked());
    choose(w, "Option1");
    QTest::keyClick(box(w), 'a');
    EXPECT_EQ(TypeAhead::shared().KeySource, TypeAhead::Source::SearchBox);
    EXPECT_EQ(box(w)->text(), "Apple");
}

TEST_F(SearchWindowTest, BlankLinesSortFirstAndRemovalWritesThemBack) {
    folder.write("parts.lst", "banana\r\n\r\nApple\r\n  \r\napricot\r\n");
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    // The order ignores case: by character code "banana" and "apricot" would both follow "Apple"
    // anyway, but as entries they stand with blank lines ahead, the empty one before the one of
    // two spaces.
    EXPECT_EQ(w->listEntries(), (QStringList{"", "  ", "Apple", "apricot", "banana"}));
    EXPECT_EQ(QApplication::focusWidget(), box(w));

    clickRow(w, 4);
    ASSERT_EQ(box(w)->text(), "banana");
    // No answer is scripted here and the removal goes ahead; AnswerNoRemovesNothing scripts a No.
    press(w, "Command2");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0],
              (test::ShownMessage{"Are You Sure You Want To Remove?\r\n", 36,
                                  "Do Not Remove Unless Item Can't Be Found!"}));
    EXPECT_EQ(w->listEntries(), (QStringList{"", "  ", "Apple", "apricot"}));
    // The file is written in the list's order and not in its former one. The empty entry becomes a
    // bare CR LF and the two spaces are kept.
    EXPECT_EQ(folder.read("parts.lst"), "\r\n  \r\nApple\r\napricot\r\n");
    EXPECT_EQ(QApplication::focusWidget(), box(w));
}

// While an import into the Parts book that was cut short stands, its lists
// are neither shown nor rewritten; the book's opening ends that.
TEST_F(SearchWindowTest, AListIsNotShownWhileItsBooksImportStands) {
    const QByteArray list = "Valve\r\nPump\r\n";
    folder.write("parts.lst", list);
    folder.write("mann.lst", "Acme\r\n");
    // The file's presence beside part.dat is what holds the lists back; the text in it is just
    // filler.
    folder.write(".part.dat.undo", "left by an import that was killed");
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_TRUE(platform.messages[0].text.startsWith(
        "An import into Parts Inventory was cut short and is not taken back yet"))
        << platform.messages[0].text.toStdString();
    EXPECT_TRUE(w->listEntries().isEmpty());
    EXPECT_FALSE(child<QPushButton>(w, "Command2")->isEnabled()) << "nothing to remove";
    // The hold belongs to the Parts book alone: mann.lst is the list of another book and loads as
    // usual. This also moves the choice away from Option1, so that choosing it below is a change
    // again.
    choose(w, "Option2");
    EXPECT_EQ(w->listEntries(), QStringList{"Acme"}) << "another book's list shows";
    // Still in its first order, Valve before Pump, so nothing rewrote the list while the import
    // stood.
    EXPECT_EQ(folder.read("parts.lst"), list);

    frame.dispatch("Parts");  // its opening deals with the note
    EXPECT_FALSE(folder.exists(".part.dat.undo"));
    choose(w, "Option1");
    EXPECT_EQ(w->listEntries(), (QStringList{"Pump", "Valve"}));
}

TEST_F(SearchWindowTest, ArrowsHomeAndEndInTheListPutTheirEntryInTheBox) {
    folder.write("parts.lst", "Cam\r\nAxle\r\nBolt\r\nDrum\r\n");
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    // Sorted, the rows are Axle, Bolt, Cam, Drum. From Bolt in row 1, Down goes to 2, End to 3, Up
    // back to 2 and Home to 0; the box must follow at each step.
    clickRow(w, 1);
    const struct {
        Qt::Key key;
        int row;
        const char* text;
    } steps[] = {{Qt::Key_Down, 2, "Cam"},
                 {Qt::Key_End, 3, "Drum"},
                 {Qt::Key_Up, 2, "Cam"},
                 {Qt::Key_Home, 0, "Axle"}};
    for (const auto& s : steps) {
        QTest::keyClick(list(w), s.key);
        EXPECT_EQ(selectedRow(w), s.row) << s.text;
        EXPECT_EQ(box(w)->text(), s.text);
    }
}

TEST_F(SearchWindowTest, AnswerNoRemovesNothing) {
    const QByteArray file = "Bolt\r\nAxle\r\n";
    folder.write("parts.lst", file);
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    clickRow(w, 0);
    // Queues the answer for the question that the next press brings up.
    platform.buttons.push_back(Button::No);
    press(w, "Command2");
    EXPECT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(w->listEntries(), (QStringList{"Axle", "Bolt"}));
    // Bolt still comes before Axle. Even a rewrite that removed nothing would have put them in
    // list order, so equal bytes mean that no rewrite took place.
    EXPECT_EQ(folder.read("parts.lst"), file);
    EXPECT_EQ(QApplication::focusWidget(), box(w));
}

TEST_F(SearchWindowTest, AddressBookRemovalLeavesManLstAlone) {
    // man.lst holds names with their numbers, mann.lst just names. The option lists and rewrites
    // the second and must leave the first byte for byte as it was.
    const QByteArray man = "Zeta Pumps\r\n555-0101\r\nAcme\r\n\r\n";
    folder.write("man.lst", man);
    folder.write("mann.lst", "Zeta Pumps\r\nAcme\r\nMoto Parts\r\n");
    SearchWindow* w = openSearch();
    choose(w, "Option2");
    ASSERT_EQ(w->listEntries(), (QStringList{"Acme", "Moto Parts", "Zeta Pumps"}));
    clickRow(w, 1);
    press(w, "Command2");
    EXPECT_EQ(w->listEntries(), (QStringList{"Acme", "Zeta Pumps"}));
    EXPECT_EQ(selectedRow(w), -1);  // the next entry is not picked in its place
    // The removed entry's text stays in the box although no row is selected any more.
    EXPECT_EQ(box(w)->text(), "Moto Parts");
    EXPECT_EQ(folder.read("mann.lst"), "Acme\r\nZeta Pumps\r\n");
    EXPECT_EQ(folder.read("man.lst"), man);
}

TEST_F(SearchWindowTest, RemovalForEachOptionRewritesItsOwnFile) {
    // Where removes is false, pressing the button must bring no question and leave the file
    // untouched, in its first order.
    const struct {
        const char* option;
        const char* file;
        bool removes;
    } cases[] = {
        {"Option1", "parts.lst", true},   {"Option4", "record.lst", true},
        {"Option2", "mann.lst", true},    {"Option3", "order.txt", true},
        {"Option5", "po.lst", false},     {"Option6", "scratch.lst", false},
        {"Option7", "worder.lst", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        folder.write(c.file, "k2\r\nk1\r\n");
        // The platform lives through the whole loop, so messages from the option before would
        // spoil the count.
        platform.messages.clear();
        SearchWindow* w = openSearch();
        choose(w, c.option);
        // Sorting puts k1 in row 0 although it is second in the file, so a removal leaves k2.
        clickRow(w, 0);
        QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
        EXPECT_EQ(platform.messages.size(), c.removes ? 1u : 0u);
        EXPECT_EQ(folder.read(c.file),
                  c.removes ? QByteArray("k2\r\n") : QByteArray("k2\r\nk1\r\n"));
        press(w, "cmdClose");
        // Destroys the closed window, so the next option starts with one that has no choice and no
        // list.
        flushDeletes();
    }
}

TEST_F(SearchWindowTest, RemovalKeepsEntriesAddedSinceTheListWasLoaded) {
    folder.write("parts.lst", "Bolt\r\nAxle\r\n");
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    // A book appends a line while the window is open.
    folder.write("parts.lst", "Bolt\r\nAxle\r\nCam\r\n");
    clickRow(w, 0);
    ASSERT_EQ(box(w)->text(), "Axle");
    press(w, "Command2");
    // The removal starts from the file as it is now and not from the entries loaded earlier.
    // Writing back the loaded list would have lost Cam.
    EXPECT_EQ(folder.read("parts.lst"), "Bolt\r\nCam\r\n");
    EXPECT_EQ(w->listEntries(), (QStringList{"Bolt", "Cam"}));
}

TEST_F(SearchWindowTest, RemovalsInARowAndAFilePutBackMeanwhile) {
    const QByteArray file = "Cam\r\nAxle\r\nBolt\r\nDrum\r\n";
    folder.write("parts.lst", file);
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    clickRow(w, 0);
    press(w, "Command2");
    // One entry gone and the rest in sorted order; this is also the file that the list now knows
    // as its own.
    EXPECT_EQ(folder.read("parts.lst"), "Bolt\r\nCam\r\nDrum\r\n");
    // The file as it was when the list was loaded: its entries count again.
    folder.write("parts.lst", file);
    // The list has not yet seen the file put back, so row 0 is still Bolt, though the file has
    // Axle again.
    clickRow(w, 0);
    ASSERT_EQ(box(w)->text(), "Bolt");
    press(w, "Command2");
    // Bolt is taken out of the file as it was put back, so Axle, removed a moment ago, is an entry
    // again and returns to row 0.
    EXPECT_EQ(folder.read("parts.lst"), "Axle\r\nCam\r\nDrum\r\n");
    // The rows are now Axle, Cam, Drum, which puts Drum in row 2.
    clickRow(w, 2);
    ASSERT_EQ(box(w)->text(), "Drum");
    press(w, "Command2");
    EXPECT_EQ(folder.read("parts.lst"), "Axle\r\nCam\r\n");
    EXPECT_EQ(w->listEntries(), (QStringList{"Axle", "Cam"}));
    // A book appends to the file the list wrote: the new line stays.
    folder.write("parts.lst", "Axle\r\nCam\r\nBelt\r\n");
    clickRow(w, 1);
    ASSERT_EQ(box(w)->text(), "Cam");
    press(w, "Command2");
    // Belt was added at the end of the file and is written in its sorted place once Cam is gone.
    EXPECT_EQ(folder.read("parts.lst"), "Axle\r\nBelt\r\n");
    EXPECT_EQ(w->listEntries(), (QStringList{"Axle", "Belt"}));
}

// The window does not read a file again that it read or wrote itself; a
// file changed since, even to the same size, is read again.
TEST_F(SearchWindowTest, RemovalSeesAFileChangedToTheSameSize) {
    // The same change made in two ways: writing new content into the file, and putting another
    // file in its place.
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced);
        folder.write("parts.lst", "Bolt\r\nAxle\r\nCam\r\n");
        SearchWindow* w = openSearch();
        choose(w, "Option1");
        clickRow(w, 0);
        press(w, "Command2");  // writes the file itself
        ASSERT_EQ(folder.read("parts.lst"), "Bolt\r\nCam\r\n");
        // Later than the clock's step, so the change shows in the time too.
        QTest::qWait(30);
        if (replaced) {
            folder.write("other.lst", "Bolt\r\nCog\r\n");
            // QFile::rename() does not replace a file that exists, so where it refuses, the old
            // file is removed first and the rename tried again.
            ASSERT_TRUE(QFile::rename(folder.path("other.lst"), folder.path("parts.lst")) ||
                        (QFile::remove(folder.path("parts.lst")) &&
                         QFile::rename(folder.path("other.lst"), folder.path("parts.lst"))));
        } else {
            // "Bolt, Cog" takes as many bytes as the "Bolt, Cam" that the window wrote, 11 with
            // the line ends, so the size alone does not show the change.
            folder.write("parts.lst", "Bolt\r\nCog\r\n");
        }
        clickRow(w, 0);
        ASSERT_EQ(box(w)->text(), "Bolt");
        press(w, "Command2");
        // A removal from remembered content would have written Cam here; Cog shows that the file
        // was read again.
        EXPECT_EQ(folder.read("parts.lst"), "Cog\r\n");
        EXPECT_EQ(w->listEntries(), (QStringList{"Cog"}));
        press(w, "cmdClose");
        flushDeletes();
    }
}

TEST_F(SearchWindowTest, RemovalWithNothingSelectedRewritesInListOrder) {
    folder.write("order.txt", "P2\r\nP1\r\n");
    SearchWindow* w = openSearch();
    choose(w, "Option3");
    // With no row selected the removal still goes through to the rewrite: no entry is taken out,
    // and the file comes back in sorted order.
    press(w, "Command2");
    EXPECT_EQ(folder.read("order.txt"), "P1\r\nP2\r\n");
}

// The file stays whole where its rewrite fails: that is said, and the list
// shows the entry again.
TEST_F(SearchWindowTest, AFailingRewriteIsSaidAndTheEntryStays) {
    struct Case {
        const char* failing;
        FileErrorKind kind;
        const char* said;
        QStringList shown;
    };
    // The first case fails on the file the new content is written to beside the list, the second
    // on the list file itself. In the second the list ends up empty although the file is whole.
    for (const Case& c :
         {Case{".parts.lst.rewriting",
               FileErrorKind::DiskFull,
               "The entry was not removed from parts.lst: the disk is full.",
               {"Axle", "Bolt"}},
          Case{"parts.lst",
               FileErrorKind::NotReady,
               "The entry was not removed from parts.lst: the file could not be written.",
               {}}}) {
        SCOPED_TRACE(c.failing);
        fs.reset();
        platform.messages.clear();
        folder.write("parts.lst", "Bolt\r\nAxle\r\n");
        SearchWindow* w = openSearch();
        choose(w, "Option1");
        clickRow(w, 0);
        // Set after the list is loaded and the row picked, so it is the removal that meets the
        // failure.
        fs.failPath(c.failing, c.kind);
        press(w, "Command2");
        ASSERT_EQ(platform.messages.size(), 2u);  // the question, then what failed
        EXPECT_EQ(platform.messages[1].text, c.said);
        // The old bytes, in the old order: a rewrite that fails must not leave part of a new list
        // behind.
        EXPECT_EQ(folder.read("parts.lst"), "Bolt\r\nAxle\r\n");
        EXPECT_EQ(w->listEntries(), c.shown);
        EXPECT_TRUE(searchIsOpen());
        // The path must work again before the window closes and the next case writes and loads the
        // list.
        fs.reset();
        press(w, "cmdClose");
        flushDeletes();
    }
}

TEST_F(SearchWindowTest, MissingListGivesEmptyListAndKeepsFocus) {
    // One list of no bytes and one that does not exist: both must give an empty list without a
    // message.
    folder.write("po.lst", "");
    SearchWindow* w = openSearch();
    auto* option = child<QRadioButton>(w, "Option5");
    option->setFocus(Qt::TabFocusReason);
    option->click();
    EXPECT_EQ(w->listEntries(), QStringList{});
    // With nothing to search, the focus stays on the option; a list with entries moves it to the
    // box.
    EXPECT_EQ(QApplication::focusWidget(), option);
    child<QRadioButton>(w, "Option6")->click();  // scratch.lst is missing
    EXPECT_EQ(w->listEntries(), QStringList{});
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(SearchWindowTest, GoToWithoutOptionDoesNothing) {
    SearchWindow* w = openSearch();
    QTest::keyClicks(box(w), "bolt");
    press(w, "Command1");
    EXPECT_TRUE(searchIsOpen());
    // No active subwindow in the frame means that no book was opened.
    EXPECT_FALSE(frame.mdiArea()->activeSubWindow());
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(SearchWindowTest, EnterInTheBoxGoesToTheRecordEscapeCloses) {
    writeRecords("part.dat", "Description", {"Axle", "Bearing"});
    folder.write("parts.lst", "Axle\r\nBearing\r\n");
    SearchWindow* w = openSearch();
    choose(w, "Option1");
    QTest::keyClicks(box(w), "be");
    // "be" has been completed to Bearing, so Enter goes to that entry's record, the second, just
    // as the "Go To:" button would.
    QTest::keyClick(box(w), Qt::Key_Return);
    auto* book = qobject_cast<BookWindow*>(frame.registry().window("Form1"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->engine().currentRecord(), 2);
    EXPECT_FALSE(searchIsOpen());

    w = openSearch();
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(searchIsOpen());
}

// ---- "Go To:" into each book ------------------------------------------------

const BookDefinition* bookByForm(const QString& form) {
    // Gives null when no book in the catalog has the form; the tests below then skip that option
    // instead of failing.
    for (const BookEntry& b : bookCatalog())
        if (b.definition().formName == form) return &b.definition();
    return nullptr;
}

class SearchGoTo : public SearchWindowTest, public ::testing::WithParamInterface<int> {
  protected:
    // The test parameter is an index into searchOptions(), which names the option, its list file,
    // the book's form and the member that is searched.
    const SearchOption& option() const { return searchOptions()[GetParam()]; }
    // The book's data file holds three records; the key list names the second and
    // one that is gone.
    SearchWindow* prepare() {
        // Looked up before anything is written or opened, so an option without a book returns null
        // with nothing to undo.
        const BookDefinition* def = bookByForm(option().bookForm);
        if (!def) return nullptr;
        // First, Target and Third become records 1, 2 and 3. Sorted, the list shows First, Gone
        // and Target; Third is in the book but not in the list, and Gone is in the list but not in
        // the book.
        writeRecords(def->dataFile, option().member, {"First", "Target", "Third"});
        folder.write(option().listFile, "Target\r\nGone\r\nFirst\r\n");
        SearchWindow* w = openSearch();
        choose(w, option().name.toLatin1().constData());
        return w;
    }
    BookWindow* book() {
        return qobject_cast<BookWindow*>(frame.registry().window(option().bookForm));
    }
};

TEST_P(SearchGoTo, OpensTheBookAtTheRecord) {
    SearchWindow* w = prepare();
    if (!w) GTEST_SKIP() << option().bookForm.toStdString() << " is not built yet";
    // Typed in lower case; the completion takes over the entry's own spelling, "Target".
    QTest::keyClicks(box(w), "tar");
    ASSERT_EQ(box(w)->text(), "Target");
    press(w, "Command1");
    ASSERT_TRUE(book());
    EXPECT_EQ(book()->engine().currentRecord(), 2);
    EXPECT_EQ(book()->fieldText(option().member), "Target");
    EXPECT_TRUE(platform.messages.empty()) << platform.messageTexts().join('|').toStdString();
    EXPECT_FALSE(searchIsOpen());
}

TEST_P(SearchGoTo, TheKeyIsTheSearchTextNotTheSelection) {
    SearchWindow* w = prepare();
    if (!w) GTEST_SKIP() << option().bookForm.toStdString() << " is not built yet";
    clickRow(w, 0);  // First
    // The selected row stands for record 1 and the text for record 3, so the record reached tells
    // which was used. The lower case "third" also shows that the search in the book ignores case.
    box(w)->setText("third");
    press(w, "Command1");
    ASSERT_TRUE(book());
    EXPECT_EQ(book()->engine().currentRecord(), 3);
}

TEST_P(SearchGoTo, NotFoundShowsTheBooksMessageThenCloses) {
    SearchWindow* w = prepare();
    if (!w) GTEST_SKIP() << option().bookForm.toStdString() << " is not built yet";
    QTest::keyClicks(box(w), "go");
    ASSERT_EQ(box(w)->text(), "Gone");
    press(w, "Command1");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0], (test::ShownMessage{"GONE  NOT FOUND\r\n", 0, "Tolvern"}));
    // The message came up while the Search window was still visible; it closes afterwards.
    EXPECT_EQ(platform.searchOpenAtMessage, std::vector<bool>{true});
    ASSERT_TRUE(book());
    // A search without a match leaves the newly opened book at its first record.
    EXPECT_EQ(book()->engine().currentRecord(), 1);
    EXPECT_FALSE(searchIsOpen());
}

TEST_P(SearchGoTo, EmptyTextOnlyOpensTheBook) {
    SearchWindow* w = prepare();
    if (!w) GTEST_SKIP() << option().bookForm.toStdString() << " is not built yet";
    press(w, "Command1");
    ASSERT_TRUE(book());
    EXPECT_EQ(book()->engine().currentRecord(), 1);
    // An empty text is not searched for, so there is no "not found" message either.
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_FALSE(searchIsOpen());
}

// A book that reports a read failure to "Go To:" leaves the Search window open
// for another try; one that ends it silently returns as usual and the window closes.
TEST_P(SearchGoTo, AReadFailureInTheBookEndsWithoutMessage) {
    const BookDefinition* def = bookByForm(option().bookForm);
    if (!def) GTEST_SKIP() << option().bookForm.toStdString() << " is not built yet";
    // Cannot be null here: prepare gives up for the one reason that was just ruled out.
    SearchWindow* w = prepare();
    frame.registry().open(option().bookForm);  // loaded before its file fails
    // Opening the book may have taken the activation, so the Search window gets it back before its
    // button is pressed.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 60000));
    box(w)->setText("Target");
    fs.failPath(def->dataFile, FileErrorKind::Io);
    press(w, "Command1");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(book()->engine().currentRecord(), 1);
    // The expected outcome comes from the book's own definition, so books of both kinds pass
    // through the same test.
    EXPECT_EQ(searchIsOpen(), def->findReportsFailure);
}

// Range leaves out its end, so the parameters are 0 to 6, one for each of the seven options.
INSTANTIATE_TEST_SUITE_P(Books, SearchGoTo, ::testing::Range(0, 7), [](const auto& info) {
    const SearchOption& o = searchOptions()[info.param];
    // A test name may hold letters, digits and underscores, so spaces are taken out: "Option3"
    // with the label "Parts To Order" becomes "Option3_PartsToOrder".
    return (o.name + u'_' + QString(o.label).remove(u' ')).toStdString();
});

// ---- What a removal writes ------------------------------------------------------

// The list file a removal writes as the decoded list would give it: the
// lines decoded, sorted stably with compareEntries, one taken out, each
// written back in the code page with CR LF.
QByteArray rewrittenAsText(const QByteArray& file, qsizetype removedRow) {
    // removedRow counts in sorted order, as the rows on screen do, and must be less than the
    // number of lines. The sort has to be stable: entries that compare as equal keep their file
    // order, and otherwise a row could stand for a different one of them here than in the window.
    QStringList lines = splitListLines(file);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString& a, const QString& b) { return compareEntries(a, b) < 0; });
    lines.removeAt(removedRow);
    QByteArray out;
    for (const QString& l : lines) out += cp1252::encode(l) + "\r\n";
    return out;
}

TEST_F(SearchWindowTest, RemovalWritesTheFileByteForByte) {
    // Every byte but the line ends, lone CRs and LFs, case twins, blank
    // lines and no line end after the last.
    QByteArray odd;
    // Gives 255 bytes, the zero byte and the line feed among them; CR is left out so that the run
    // holds no CR LF of its own.
    for (int b = 0; b < 256; ++b)
        if (b != '\r') odd += char(b);
    // odd.right(100) repeats the bytes 156 to 255 as part of another line. BETA ends the file
    // without a line end, and must still get one when it is written back.
    const QByteArray file = "beta\rAlpha\n \r\n" + odd + "\r\n\r\nALPHA\n \r\n\x80\x9f\xff\r" +
                            odd.right(100) + "\r\nalpha\n \r\n\r\nBETA";
    const int lines = int(splitListLines(file).size());
    // Takes each row in turn as the one to remove, with the file written anew and a new window, so
    // that one round does not build on another.
    for (int row = 0; row < lines; ++row) {
        SCOPED_TRACE(row);
        folder.write("parts.lst", file);
        SearchWindow* w = openSearch();
        choose(w, "Option1");
        clickRow(w, row);
        ASSERT_EQ(selectedRow(w), row);
        press(w, "Command2");
        const QByteArray once = folder.read("parts.lst");
        EXPECT_EQ(once, rewrittenAsText(file, row));
        // A second removal from the list as written: the same bytes as a
        // rewrite from the text.
        const int next = (row * 7) % (lines - 1);
        clickRow(w, next);
        press(w, "Command2");
        // The expected bytes come from the file as the first removal wrote it, not from the first
        // file, since that is what the window now lists.
        EXPECT_EQ(folder.read("parts.lst"), rewrittenAsText(once, next));
        press(w, "cmdClose");
        flushDeletes();
    }
}

// ---- Many entries -------------------------------------------------------------

TEST_F(SearchWindowTest, HundredThousandEntriesLoadAtOnce) {
    // A fixed seed gives the same entries on each run, so a failure can be repeated.
    QRandomGenerator rng(42);
    QByteArray file;
    for (int i = 0; i < 100000; ++i) {
        QByteArray entry;
        // bounded(30) gives 0 to 29, so entries are 8 to 37 letters long, in mixed case.
        const int len = 8 + rng.bounded(30);
        for (int k = 0; k < len; ++k) entry += char((rng.bounded(2) ? 'a' : 'A') + rng.bounded(26));
        file += entry + "\r\n";
    }
    folder.write("parts.lst", file);
    SearchWindow* w = openSearch();

    QElapsedTimer timer;
    timer.start();
    choose(w, "Option1");
    // Lets the layout and paint events that the new list has posted run inside the measured time.
    QCoreApplication::processEvents();
    const qint64 loadMs = timer.elapsed();
    const QStringList entries = w->listEntries();
    ASSERT_EQ(entries.size(), 100000);
    // Comparing neighbours is enough to prove the whole order. An ASSERT ends the test at the
    // first wrong pair instead of reporting thousands.
    for (qsizetype i = 1; i < entries.size(); ++i)
        ASSERT_LE(compareEntries(entries[i - 1], entries[i]), 0) << i;

    timer.restart();
    QTest::keyClicks(box(w), "mq");
    const qint64 typeMs = timer.elapsed();
    const int row = selectedRow(w);
    // The entries are random, so there may be none that begins with "mq"; then no row is selected
    // and there is nothing to check.
    if (row >= 0) {
        EXPECT_TRUE(entries[row].startsWith("mq", Qt::CaseInsensitive));
    }

    std::cout << "[ timing ] load and sort 100000 entries: " << loadMs
              << " ms; two typed letters: " << typeMs << " ms\n";
    // Generous bounds: a list sorted per inserted entry takes minutes.
    EXPECT_LT(loadMs, test::timeLimitMs(5000));
    EXPECT_LT(typeMs, test::timeLimitMs(1000));
}

TEST_F(SearchWindowTest, AFortyMegabyteLineIsListedCutAndCompletesWhole) {
    // "Long " and 41,943,040 times "x". Sorted after Axle and Bolt it stands in row 2.
    const QByteArray longLine = "Long " + QByteArray(40 << 20, 'x');
    folder.write("parts.lst", "Bolt\r\n" + longLine + "\r\nAxle\r\n");
    SearchWindow* w = openSearch();
    QElapsedTimer timer;
    timer.start();
    choose(w, "Option1");
    w->grab();  // lays out and paints the rows, the long one among them
    const qint64 loadMs = timer.elapsed();
    QAbstractItemView* l = list(w);
    ASSERT_EQ(l->model()->rowCount(), 3);
    const QString shown = l->model()->index(2, 0).data().toString();
    EXPECT_TRUE(shown.startsWith("Long xxx"));
    EXPECT_LE(shown.size(), 2001);

    // The type-ahead compares and completes with the whole entry: the box
    // takes as much of it as the list shows.
    timer.restart();
    QTest::keyClicks(box(w), "lo");
    w->grab();
    const qint64 typeMs = timer.elapsed();
    EXPECT_EQ(selectedRow(w), 2);
    // The box holds the first kShownCharacters of the entry, "Long" in the entry's spelling and
    // not the typed "lo".
    EXPECT_EQ(box(w)->text(), QString::fromLatin1(longLine.left(EntryListModel::kShownCharacters)));
    // The typed letters replace the selected completion. The entry still matches up to "Long x",
    // and the "y" is where it stops matching.
    QTest::keyClicks(box(w), "ng xy");
    EXPECT_EQ(selectedRow(w), -1);  // nothing begins with "Long xy"

    // Removing it rewrites the file without it, the others whole.
    clickRow(w, 2);
    press(w, "Command2");
    // The rewrite leaves out the whole long line although the list and the box showed just its
    // beginning.
    EXPECT_EQ(folder.read("parts.lst"), "Axle\r\nBolt\r\n");
    std::cout << "[ timing ] a 40 MB line: listed in " << loadMs << " ms, two letters in " << typeMs
              << " ms\n";
    EXPECT_LT(loadMs, test::timeLimitMs(5000));
    EXPECT_LT(typeMs, test::timeLimitMs(5000));
}

}  // namespace
}  // namespace tolvern
