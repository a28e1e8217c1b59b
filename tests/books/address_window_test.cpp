// The Address Book window offscreen: opened from the frame, its two columns,
// and a company added through the real boxes and toolbar.
#include <QLineEdit>

#include "tests/books/book_window_fixture.h"

namespace tolvern {
namespace {

using AddressWindowTest = test::BookWindowTest;

QPoint topLeft(QWidget* w, QWidget* in) {
    return w->mapTo(in, QPoint(0, 0));
}

TEST_F(AddressWindowTest, OpensFromTheToolbarWithItsColumns) {
    BookWindow* book = open("Book", "Form4");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->windowTitle(), "Address Book[*]");
    EXPECT_TRUE(frame.mdiArea()->subWindowList().first()->isMaximized());
    EXPECT_TRUE(folder.exists("note.dat"));
    expectNamedBoxesWithBuddies(book);
    EXPECT_EQ(tabOrder(book), (QStringList{"Tet1", "Tet2", "Tet3", "Tet4", "Tet5", "Tet6", "Tet7",
                                           "Tet8", "Tet9", "Tet10", "Tet11", "Tet12"}));

    auto pos = [&](const char* m) { return topLeft(book->box(m), book); };
    // City beside State, Country beside Zip, under the address lines.
    EXPECT_EQ(pos("Tet5").y(), pos("Tet6").y());
    EXPECT_LT(pos("Tet5").x(), pos("Tet6").x());
    EXPECT_EQ(pos("Tet7").y(), pos("Tet8").y());
    EXPECT_GT(pos("Tet7").y(), pos("Tet5").y());
    EXPECT_GT(pos("Tet5").y(), pos("Tet4").y());
    // The right column beside the left one, the picture between them.
    auto* picture = book->findChild<QLabel*>("Picture1");
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->pixmap().isNull());
    const int leftEdge = book->box("Tet1")->mapTo(book, QPoint(book->box("Tet1")->width(), 0)).x();
    EXPECT_LT(leftEdge, topLeft(picture, book).x());
    EXPECT_LT(topLeft(picture, book).x() + picture->width(), pos("Tet9").x());
    EXPECT_EQ(pos("Tet9").y(), pos("Tet1").y());
    for (const char* m : {"Tet10", "Tet11", "Tet12"}) EXPECT_EQ(pos(m).x(), pos("Tet9").x()) << m;
}

TEST_F(AddressWindowTest, NewThroughTheRealBoxes) {
    BookWindow* book = open("Book", "Form4");
    ASSERT_TRUE(book);
    QTest::keyClicks(book->box("Tet1"), "Acme Bearings");
    QTest::keyClicks(book->box("Tet5"), "Akron");
    QTest::keyClicks(book->box("Tet9"), "555-0100");
    press(book, "New");

    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(folder.read("man.lst"), QByteArray("Acme Bearings\r\n555-0100\r\n"));
    EXPECT_EQ(folder.read("mann.lst"), QByteArray("Acme Bearings\r\n"));
    const BookRecord saved = record("note.dat", 1);
    EXPECT_EQ(saved.text("Tet1").trimmed(), "Acme Bearings");
    EXPECT_EQ(saved.text("Tet5").trimmed(), "Akron");
    EXPECT_EQ(saved.text("Tet9").trimmed(), "555-0100");
    EXPECT_EQ(book->engine().recordCount(), 2);
    EXPECT_EQ(qobject_cast<QLineEdit*>(book->box("Tet1"))->text(), "");
    EXPECT_EQ(book->focusWidget(), book->box("Tet1"));

    // The same name again is refused and nothing more is written.
    QTest::keyClicks(book->box("Tet1"), "acme bearings");
    press(book, "New");
    EXPECT_EQ(platform.messageTexts(), QStringList{"This manufacturer is already listed.\r\n"});
    EXPECT_EQ(folder.read("mann.lst"), QByteArray("Acme Bearings\r\n"));
}

}  // namespace
}  // namespace tolvern
