// The Work Orders window offscreen: opened from the frame, its heading and
// named labels, and an order added through the real boxes and toolbar.
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "tests/books/book_window_fixture.h"

namespace tolvern {
namespace {

using WorkOrdersWindowTest = test::BookWindowTest;

// Opening the window is enough to create the data file; no record has to be added first.
TEST_F(WorkOrdersWindowTest, OpensFromTheToolbarWithItsLabels) {
    BookWindow* book = open("worder", "Form6");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->windowTitle(), "Work Orders[*]");
    EXPECT_TRUE(folder.exists("worder.dat"));
    expectNamedBoxesWithBuddies(book);
    EXPECT_EQ(tabOrder(book), (QStringList{"order1", "order2", "order3", "order4", "order5",
                                           "order6", "order7", "order8", "order9"}));

    const struct {
        const char* name;
        const char* caption;
        const char* buddy;
    } labels[] = {
        {"Label2", "Work Order #", "order1"},
        {"Label3", "Req By:", "order2"},
        {"Label5", "Department:", "order3"},
        {"Label4", "Date Req:", "order4"},
        {"Label6", "Date Needed:", "order5"},
        {"Label7", "Work Requested:", "order6"},
        {"Label8", "Purpose Of Work Requested:", "order7"},
        {"Label9", "Assigned To:", "order8"},
        {"Label10", "Date Completed:", "order9"},
    };
    // The buddy ties each caption to its box, so a label next to the wrong box fails here even if
    // its text is right.
    for (const auto& l : labels) {
        auto* label = book->findChild<QLabel*>(l.name);
        ASSERT_TRUE(label) << l.name;
        EXPECT_EQ(label->text(), l.caption) << l.name;
        EXPECT_EQ(label->buddy(), book->box(l.buddy)) << l.name;
    }
    // Label1 and Label2 carry the same caption, so the heading is found by object name, not by its
    // text.
    auto* heading = book->findChild<QLabel*>("Label1");
    auto* frame1 = book->findChild<QGroupBox*>("Frame1");
    ASSERT_TRUE(heading && frame1);
    EXPECT_EQ(heading->text(), "Work Order #");
    // Both points are mapped to the window, since positions relative to different parents could
    // not be compared. The heading's bottom edge may touch the frame's top but not pass it.
    EXPECT_LE(heading->mapTo(book, QPoint(0, heading->height())).y(),
              frame1->mapTo(book, QPoint(0, 0)).y())
        << "the heading stands above the frame";
    // These two members need a multi-line box, because Return has to start a new line in them.
    for (const char* m : {"order6", "order7"})
        EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(book->box(m))) << m;

    // Gives a box's top edge in window coordinates, so boxes can be compared whatever their
    // parents. Equal values mean the same row: 2 with 3, 4 with 5, 8 with 9.
    auto y = [&](const char* m) { return book->box(m)->mapTo(book, QPoint(0, 0)).y(); };
    EXPECT_EQ(y("order2"), y("order3"));
    EXPECT_EQ(y("order4"), y("order5"));
    EXPECT_EQ(y("order8"), y("order9"));
    EXPECT_LT(y("order1"), y("order2"));
    EXPECT_LT(y("order6"), y("order7"));
    EXPECT_LT(y("order7"), y("order8"));
}

TEST_F(WorkOrdersWindowTest, NewThroughTheRealBoxes) {
    BookWindow* book = open("worder", "Form6");
    ASSERT_TRUE(book);
    QTest::keyClicks(book->box("order1"), "WO-100");
    QTest::keyClicks(book->box("order2"), "Ann");
    QTest::keyClicks(book->box("order6"), "Fix the");
    // Return in the box becomes CR LF in the saved record, as the check on order6 below shows.
    QTest::keyClick(book->box("order6"), Qt::Key_Return);
    QTest::keyClicks(book->box("order6"), "guard");
    press(book, "New");

    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(folder.read("worder.lst"), QByteArray("WO-100\r\n"));
    // Records count from 1. The texts are trimmed before comparing because stored members can
    // carry padding.
    const BookRecord saved = record("worder.dat", 1);
    EXPECT_EQ(saved.text("order1").trimmed(), "WO-100");
    EXPECT_EQ(saved.text("order2").trimmed(), "Ann");
    EXPECT_EQ(saved.text("order6").trimmed(), "Fix the\r\nguard");
    // The new order plus the empty record after it.
    EXPECT_EQ(book->engine().recordCount(), 2);
    EXPECT_EQ(book->focusWidget(), book->box("order1"));

    press(book, "New");  // an empty number
    EXPECT_EQ(platform.messageTexts(), QStringList{"Must enter Work Order Number!\r\n"});
    // The refused New adds no line to the list, not even an empty one.
    EXPECT_EQ(folder.read("worder.lst"), QByteArray("WO-100\r\n"));
}

}  // namespace
}  // namespace tolvern
