// The Machine Records window offscreen through the frame: its names and
// labels, and a record added through the real widgets and the toolbar's
// "New", which writes block B.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "app/main_window.h"
#include "books/book_window.h"
#include "books/machine_records_book.h"
#include "tests/books/tab_chain.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tolvern {
namespace {

// Opens the window the way a user does, by the frame's "Record" command, and then fetches it from
// the frame's registry. The folder and platform are declared before the frame because it is built
// with them and must be destroyed before them.
class MachineRecordsWindowTest : public ::testing::Test {
  protected:
    MachineRecordsWindowTest() : frame(platform, PosixFileSystem::instance(), folder.dir()) {
        frame.resize(1024, 768);
        frame.show();
        frame.dispatch("Record");
        // Gives null if no such window is registered or it is of another type, which is why the
        // tests begin by asserting it.
        window = qobject_cast<BookWindow*>(frame.registry().window("Form3"));
    }
    // Closes the windows while the frame, the platform and the folder still exist.
    ~MachineRecordsWindowTest() override { frame.mdiArea()->closeAllSubWindows(); }

    // Sends real key events to the box with this object name, so the text is added at the cursor
    // and does not replace what is there. A failed ASSERT leaves this helper but not the calling
    // test.
    void type(const char* member, const QString& text) {
        QWidget* box = window->findChild<QWidget*>(member);
        ASSERT_TRUE(box) << member;
        QTest::keyClicks(box, text);
    }

    test::TempFolder folder;
    test::ScriptedPlatform platform;
    MainWindow frame;
    BookWindow* window = nullptr;
};

TEST_F(MachineRecordsWindowTest, BoxesAndLabelsBearTheirNames) {
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Machine Records");
    // Asserted because the loop below uses the group box without testing it again.
    ASSERT_TRUE(window->findChild<QGroupBox*>("Frame1"));
    const struct {
        const char* box;
        // Object names are matched with their case, so "label2" must keep its small l.
        const char* label;
        const char* caption;
        bool multiLine;
    } cases[] = {
        {"rec1", "Label1", "Department:", false},
        {"rec2", "label2", "Machine Name:", false},
        {"rec3", "Label3", "Repaired By:", false},
        {"rec4", "Label4", "Enter Date :", false},
        {"rec5", "Label5", "Time Started:", false},
        {"rec6", "Label6", "Time Finished:", false},
        {"rec7", "Label7", "Total Down Time:", false},
        {"rec8", "Label8", "Problem Analysis:", true},
        {"rec9", "Label9", "Solution:", true},
        {"rec10", "Label10", "Work Done:", true},
        {"rec11", "Label11", "Record#:", false},
    };
    for (const auto& c : cases) {
        QWidget* box = window->findChild<QWidget*>(c.box);
        auto* label = window->findChild<QLabel*>(c.label);
        ASSERT_TRUE(box && label) << c.box;
        EXPECT_EQ(label->text(), c.caption) << c.box;
        // The buddy ties a label to its box, so a shortcut in the label would lead to the right
        // one.
        EXPECT_EQ(label->buddy(), box) << c.box;
        // The cast gives null for a box of another class, so the single-line boxes are checked as
        // well as the three long ones.
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(box) != nullptr, c.multiLine) << c.box;
        EXPECT_TRUE(window->findChild<QGroupBox*>("Frame1")->isAncestorOf(box)) << c.box;
    }
    auto* picture = window->findChild<QToolButton*>("Image1");
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->toolTip().isEmpty());
}

TEST_F(MachineRecordsWindowTest, TabGoesInReadingOrder) {
    ASSERT_TRUE(window);
    // The order follows the layout and not the numbers: rec11 comes second, and the date button
    // Image1 stands directly behind the date box rec4.
    const QStringList expected = {"rec1", "rec11", "rec2", "rec4", "Image1", "rec3",
                                  "rec5", "rec6",  "rec7", "rec8", "rec9",   "rec10"};
    test::expectTabChain(window, expected);
}

// The same block as in the book's own test, but here the texts pass through the widgets, the date
// through the button and New through its action.
TEST_F(MachineRecordsWindowTest, NewThroughTheToolbarWritesBlockB) {
    ASSERT_TRUE(window);
    type("rec11", "A7");
    type("rec1", "Press Shop");
    type("rec2", "Lathe 4");
    type("rec3", "B. Ortiz");
    QTest::mouseClick(window->findChild<QToolButton*>("Image1"), Qt::LeftButton);
    type("rec5", "8:00");
    type("rec6", "9:30");
    type("rec7", "1.5 h");
    type("rec8", "Spindle noise");
    type("rec9", "New bearing");
    type("rec10", "Greased");
    // Breaks the line inside the Work Done box. The break must reach rec.lst as \r\n, and the 18
    // characters stay one piece, so no blank line follows them.
    QTest::keyClick(window->findChild<QWidget*>("rec10"), Qt::Key_Return);
    type("rec10", "Realigned");
    // Checked before New, which empties the boxes. No date is set in this test, so the stamp shows
    // the one the scripted platform starts with.
    EXPECT_EQ(window->findChild<QLineEdit*>("rec4")->text(), " Dec 20 2026");

    QAction* add = window->findChild<QAction*>("New");
    ASSERT_TRUE(add);
    add->trigger();

    const QByteArray rule(55, '_');
    EXPECT_EQ(folder.read("record.lst"), QByteArray("A7\r\n"));
    EXPECT_EQ(folder.read("rec.lst"),
              "Department:  Press Shop\r\n"
              "Machine Name:  Lathe 4\r\n"
              "Enter Date :   Dec 20 2026\r\n"
              "Repaired By:  B. Ortiz\r\n"
              "Time Started:  8:00\r\n"
              "Time Finished:  9:30\r\n"
              "Total Down Time:  1.5 h\r\n"
              "Work Done:" +
                  rule +
                  "\r\n"
                  "Greased\r\nRealigned\r\n" +
                  rule + "\r\n\r\n");
    EXPECT_TRUE(platform.messages.empty());
    // New has saved record 1 and moved on to the empty record 2, so the boxes must be blank again.
    EXPECT_EQ(window->engine().currentRecord(), 2);
    EXPECT_EQ(window->findChild<QLineEdit*>("rec11")->text(), "");
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("rec10")->toPlainText(), "");
}

}  // namespace
}  // namespace tolvern
