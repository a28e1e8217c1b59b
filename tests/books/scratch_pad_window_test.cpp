// The Scratch Pad window offscreen: opened from the frame, its colours and
// its two boxes, and a note added through the real boxes and toolbar.
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "tests/books/book_window_fixture.h"

namespace tolvern {
namespace {

using ScratchPadWindowTest = test::BookWindowTest;

TEST_F(ScratchPadWindowTest, OpensFromTheToolbarOnDarkBlueWithGreyFrames) {
    BookWindow* book = open("Work", "Form5");
    ASSERT_TRUE(book);
    // Qt returns the title with its [*] placeholder, the spot where it shows the mark for unsaved
    // changes.
    EXPECT_EQ(book->windowTitle(), "Scratch Pad[*]");
    EXPECT_TRUE(folder.exists("idea.dat"));
    expectNamedBoxesWithBuddies(book);
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(book->box("rich1")));
    EXPECT_TRUE(qobject_cast<QLineEdit*>(book->box("rich2")));

    QWidget* page = book->findChild<QWidget*>("page");
    ASSERT_TRUE(page);
    // A palette colour alone may never be painted; autoFillBackground makes the widget fill its
    // area with it, so both are checked.
    EXPECT_TRUE(page->autoFillBackground());
    EXPECT_EQ(page->palette().color(QPalette::Window), QColor(0, 0, 0x80));
    for (QWidget* box : {book->box("rich1"), book->box("rich2")}) {
        auto* frame = qobject_cast<QFrame*>(box->parentWidget());
        ASSERT_TRUE(frame) << box->objectName().toStdString();
        EXPECT_TRUE(frame->autoFillBackground());
        EXPECT_EQ(frame->palette().color(QPalette::Window), QColor(0xc0, 0xc0, 0xc0));
    }
    QLabel* title = book->label("rich2");
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->parentWidget(), book->box("rich2")->parentWidget()) << "in the same frame";
    // Label and box are mapped to the book window, so their positions share one origin. The last
    // check compares their vertical middles and allows less than 4 pixels between them.
    const QPoint t = title->mapTo(book, QPoint(0, 0)),
                 b = book->box("rich2")->mapTo(book, QPoint(0, 0));
    EXPECT_LT(t.x(), b.x()) << "the box stands right of the label";
    EXPECT_LT(qAbs(t.y() + title->height() / 2 - b.y() - book->box("rich2")->height() / 2), 4);
}

TEST_F(ScratchPadWindowTest, NewThroughTheRealBoxes) {
    BookWindow* book = open("Work", "Form5");
    ASSERT_TRUE(book);
    QTest::keyClicks(book->box("rich2"), "Ideas");
    QTest::keyClicks(book->box("rich1"), "Grease the");
    // Return makes a line break in the box, which the record must hold as "\r\n". Typing the text
    // as one string would not show that the key itself works.
    QTest::keyClick(book->box("rich1"), Qt::Key_Return);
    QTest::keyClicks(book->box("rich1"), "conveyor");
    press(book, "New");

    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(folder.read("scratch.lst"), QByteArray("Ideas\r\n"));
    const BookRecord saved = record("idea.dat", 1);
    EXPECT_EQ(saved.text("rich2").trimmed(), "Ideas");
    EXPECT_EQ(saved.text("rich1").trimmed(), "Grease the\r\nconveyor");
    EXPECT_EQ(book->engine().recordCount(), 2);
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(book->box("rich1"))->toPlainText(), "");
    // Asks the book window, not the application, for its focus widget, so the check does not
    // depend on the window being active on the desktop.
    EXPECT_EQ(book->focusWidget(), book->box("rich1")) << "the focus goes to the note";

    // The same title in capitals is refused, and the list keeps its single entry. The message
    // shows the title as typed here, not as stored.
    QTest::keyClicks(book->box("rich2"), "IDEAS");
    press(book, "New");
    EXPECT_EQ(platform.messageTexts(),
              QStringList{"IDEAS  Already In Use! You must choose another Title.\r\n"});
    EXPECT_EQ(folder.read("scratch.lst"), QByteArray("Ideas\r\n"));
}

}  // namespace
}  // namespace tolvern
