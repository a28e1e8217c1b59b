// The program without the mouse: the menus by their access keys, the books'
// keys with the focus in a field, Tab through the fields in reading order, and
// the status bar following the active book.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>

#include "books/book_catalog.h"
#include "tests/app/active_frame.h"

namespace tolvern {
namespace {

// Sends key events to the menus, the books and their fields, and checks that the program answers
// as it would to a user without a mouse. The base fixture supplies the frame, the platform and
// book(); this class adds a Parts book with known records and a reader for the position label in
// the status bar. A test brings the book to a known state through its engine or the frame's
// dispatch(), sets the focus or the active window, sends the key, and reads the result from the
// engine, the registry or the focus. The focus must be set before the key, because that is where
// the key arrives.
class KeyboardTest : public test::ActiveFrameTest {
  protected:
    // Parts with three records and the empty one at the end.
    BookWindow* partsWithThreeRecords() {
        frame.dispatch("Parts");
        BookWindow* parts = book("Form1");
        // Each New stores the filled form and goes on to a fresh empty record, so after three
        // turns the book stands at record 4 of 4. The tests below count on that position.
        for (const char* d : {"Gate valve", "Ball valve", "Check valve"}) {
            parts->setFieldText("Description", QString::fromLatin1(d));
            parts->engine().dispatch("New");
        }
        return parts;
    }
    // Pending events run first so that a queued update of the label is seen. The label is picked
    // by its text, and the result is empty when none starts with "Record".
    std::string status() {
        QApplication::processEvents();
        for (QLabel* l : frame.statusBar()->findChildren<QLabel*>())
            if (l->text().startsWith(u"Record")) return l->text().toStdString();
        return {};
    }
};

TEST_F(KeyboardTest, MenusOpenByTheirAccessKeys) {
    const struct {
        Qt::Key menu;
        Qt::Key item;
        const char* form;
    } cases[] = {
        {Qt::Key_F, Qt::Key_P, "Form1"},      {Qt::Key_F, Qt::Key_A, "Form4"},
        {Qt::Key_F, Qt::Key_O, "Form20"},     {Qt::Key_F, Qt::Key_M, "Form3"},
        {Qt::Key_F, Qt::Key_W, "Form6"},      {Qt::Key_F, Qt::Key_C, "Form5"},
        {Qt::Key_T, Qt::Key_T, "Form9"},      {Qt::Key_T, Qt::Key_O, "Form8"},
        {Qt::Key_T, Qt::Key_C, "Calculator"}, {Qt::Key_W, Qt::Key_A, "Form15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        // A window opened in the turn before may have become the active one, and the menu's access
        // key is matched against the active window, so the frame is put in front each time.
        QApplication::setActiveWindow(&frame);
        QTest::keyClick(&frame, c.menu, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "a menu opens";
        // Inside an open menu the bare letter chooses the item; Alt is needed only to open the
        // menu.
        QTest::keyClick(menu, c.item);
        EXPECT_TRUE(frame.registry().window(QString::fromLatin1(c.form)))
            << "the item's window opens";
        // A menu left open would be taken for the newly opened one in the next turn.
        EXPECT_FALSE(QApplication::activePopupWidget());
    }
}

TEST_F(KeyboardTest, BookKeysWorkWithTheFocusInAField) {
    BookWindow* parts = partsWithThreeRecords();
    ASSERT_TRUE(parts);
    auto* field = qobject_cast<QLineEdit*>(parts->box("Description"));
    ASSERT_TRUE(field);
    const struct {
        const char* name;
        int fromRecord;
        QKeyCombination key;
        // Three stored records and the empty one make four, which is why Last leads to 4 and not
        // to 3.
        int toRecord;
    } moves[] = {
        {"Alt+Home: First", 3, Qt::ALT | Qt::Key_Home, 1},
        {"Alt+End: Last", 1, Qt::ALT | Qt::Key_End, 4},
        {"Alt+Page Up: Prev", 3, Qt::ALT | Qt::Key_PageUp, 2},
        {"Alt+Page Down: Next", 2, Qt::ALT | Qt::Key_PageDown, 3},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        parts->engine().dispatch("First");
        // First stands on record 1, so reaching record n takes n - 1 steps: for 3, the loop runs
        // with i = 1 and i = 2.
        for (int i = 1; i < m.fromRecord; ++i) parts->engine().dispatch("Next");
        ASSERT_EQ(parts->engine().currentRecord(), m.fromRecord);
        field->setFocus();
        // The key is sent to the field, not to the book: a line box uses plain Home and End for
        // its own cursor, and the Alt combinations must get past it to the book.
        QTest::keyClick(field, m.key.key(), m.key.keyboardModifiers());
        EXPECT_EQ(parts->engine().currentRecord(), m.toRecord);
    }

    field->setFocus();
    QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
    // The scripted platform records the prompt, so the test can check the search was asked for by
    // its wording.
    ASSERT_EQ(platform.inputPrompts.size(), 1u) << "Ctrl+F runs the book's search";
    EXPECT_EQ(platform.inputPrompts[0].prompt, "Enter Part Number");

    QTest::keyClick(field, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(platform.printed.size(), 1u) << "Ctrl+P prints the record";

    // Last shows the empty record at the end, which is then filled in. The count already includes
    // that record, so it grows by one when Ctrl+N puts a new empty one behind it.
    parts->engine().dispatch("Last");
    parts->setFieldText("Description", "Globe valve");
    const int count = parts->engine().recordCount();
    QTest::keyClick(field, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(parts->engine().recordCount(), count + 1) << "Ctrl+N adds the record";

    // The frame's own key for closing a child window (Ctrl+W here) closes the book.
    const QKeyCombination close = QKeySequence(QKeySequence::Close)[0];
    // The key comes from Qt's standard Close binding, since it differs between platforms. It goes
    // to whichever widget has the focus now, because adding a record may have moved it.
    QTest::keyClick(QApplication::focusWidget(), close.key(), close.keyboardModifiers());
    QApplication::processEvents();
    // processEvents() does not carry out deferred deletions, so they are sent explicitly; until
    // then a closed window can still exist and be found.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(book("Form1")) << "Ctrl+W closes the book";
}

TEST_F(KeyboardTest, TabGoesThroughTheFieldsInReadingOrder) {
    for (const BookEntry& entry : bookCatalog()) {
        const BookDefinition& def = entry.definition();
        SCOPED_TRACE(def.caption.toStdString());
        frame.registry().open(def.formName);
        BookWindow* b = qobject_cast<BookWindow*>(frame.registry().window(def.formName));
        ASSERT_TRUE(b);
        QApplication::processEvents();
        QWidget* page = b->findChild<QWidget*>(QStringLiteral("page"));
        ASSERT_TRUE(page);

        // Every box a user can type in, in the order Tab reaches them.
        QList<QWidget*> boxes;
        // Hidden, disabled and click-only boxes are left out, since Tab cannot stop at them.
        // Visibility is only right once the book is on screen, hence the events processed above.
        for (QWidget* w : page->findChildren<QWidget*>())
            if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) &&
                w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                boxes << w;
        ASSERT_FALSE(boxes.isEmpty());
        // The walk starts at the first field of the definition, which is therefore expected to be
        // first in reading order too.
        QWidget* first = b->box(def.fields.front().member);
        first->setFocus();
        QList<QWidget*> reached{QApplication::focusWidget()};
        // The walk is limited to twice the number of boxes: ten boxes allow twenty presses. That
        // leaves room for stops at buttons, and a Tab circle that misses a box ends in a failed
        // check instead of running forever.
        for (int i = 0; i < boxes.size() * 2 && reached.size() < boxes.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            // Stops that are not boxes are passed over, and a box met again after Tab wraps round
            // is not counted twice.
            if (boxes.contains(now) && !reached.contains(now)) reached << now;
        }
        EXPECT_EQ(reached.size(), boxes.size()) << "Tab reaches every box";

        // Reading order: a row from left to right, then the next row down; a
        // form in column blocks goes on at the top of the next block, to the
        // right of everything before.
        const auto at = [page](QWidget* w) {
            // Positions are mapped to the page because boxes can have different parents, whose own
            // coordinates would not compare.
            return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
        };
        int rightSoFar = at(reached[0]).right();
        for (qsizetype i = 1; i < reached.size(); ++i) {
            const QRect a = at(reached[i - 1]), c = at(reached[i]);
            // Tops may differ by up to half the height of the earlier box: at 24 high, a box 12
            // lower still counts as the same row, one 13 lower as the next.
            const bool sameRow = qAbs(c.top() - a.top()) <= a.height() / 2;
            // Say the first block reaches to x = 300 and ends at y = 400. A box at x = 320, y = 10
            // is higher than the one before, yet passes because 320 is beyond 300; at x = 200 it
            // would fail.
            const bool next =
                sameRow ? c.left() > a.left() : (c.top() > a.top() || c.left() > rightSoFar);
            EXPECT_TRUE(next) << reached[i - 1]->objectName().toStdString() << " then "
                              << reached[i]->objectName().toStdString();
            // Updated only after the check, so each box is compared with the right edge of those
            // before it and not with its own.
            rightSoFar = qMax(rightSoFar, c.right());
        }
    }
}

TEST_F(KeyboardTest, TheStatusBarShowsTheActiveBooksPosition) {
    BookWindow* parts = partsWithThreeRecords();
    EXPECT_EQ(status(), "Record 4 of 4");
    parts->engine().dispatch("First");
    EXPECT_EQ(status(), "Record 1 of 4");

    frame.dispatch("Book");
    ASSERT_TRUE(book("Form4"));
    EXPECT_EQ(status(), "Record 1 of 1") << "the Address Book's own position";

    // A look-up from the Search window moves Parts while it is not active.
    parts->engine().findByKey("Description", "CHECK VALVE");
    // The search finds "Check valve", the third record added, although the case differs. The label
    // follows the book that moved, even with the Address Book opened after it.
    EXPECT_EQ(status(), "Record 3 of 4");
}

}  // namespace
}  // namespace tolvern
