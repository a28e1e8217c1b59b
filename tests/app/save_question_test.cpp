// Typed edits are not thrown away without a word: closing a book, its Exit,
// First, Last, Back and Store ask "Save the changes to this record?" while
// the book carries the modified mark, and the frame's Exit and close ask once
// for each modified book. The files are checked after every answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "platform/qt/qt_platform.h"
#include "store/book_record.h"
#include "tests/app/active_frame.h"

namespace tolvern {
namespace {

// Types an edit into a book, runs an action that would lose it and compares the data files, the
// dialogs and the window with the answer given. The test platform takes its answers from queues
// and records every message, so the queues are filled before the action runs and the records read
// after it. The parameterized test takes that path for six actions with three answers each; the
// others cover several books at once and the real message box. The question's text is shared here,
// because every check compares it word for word.
const QString kQuestion = QStringLiteral("Save the changes to this record?");

// The action is the key of a toolbar action or "close", which no toolbar action has and run()
// treats apart.
struct Case {
    const char* action;
    Button answer;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    // The answer's value is the index, so the texts must keep the order of Button's values. The
    // first case becomes "close_Save"; test names may hold only letters, digits and underscores.
    const char* answers[] = {"Ok", "Cancel", "Yes", "No", "Save", "Discard"};
    return std::string(info.param.action) + "_" + answers[int(info.param.answer)];
}

// The Description member of record n of a data file's bytes.
QString description(const QByteArray& file, int n) {
    BookRecord r;
    // Records count from 1 and lie end to end: record 1 starts at 0, record 2 at kRecordLen.
    const qsizetype at = qsizetype(n - 1) * kRecordLen;
    // A file too short for the record gives a readable text in place of a read past its end, and
    // the comparison then fails with that text.
    if (file.size() < at + kRecordLen) return QStringLiteral("(no record %1)").arg(n);
    std::copy_n(file.constData() + at, kRecordLen, r.data());
    return r.text("Description").trimmed();
}

class SaveQuestion : public test::ActiveFrameTest {
  protected:
    // Parts with "Gate valve" and "Ball valve", the empty record after them,
    // record 2 shown, " DN50" typed at the end of its description.
    BookWindow* partsWithAnEdit() {
        // The book starts at record 1, so one "Next" shows "Ball valve".
        BookWindow* parts = partsWith({"Gate valve", "Ball valve"});
        parts->engine().dispatch("Next");
        typeInto(parts, "Description", " DN50");
        return parts;
    }
    // Sends key presses, as a user does, where setFieldText() would set the text from code. End
    // comes first, so the text is appended: "Ball valve" becomes "Ball valve DN50".
    void typeInto(BookWindow* b, const char* field, const char* text) {
        QWidget* box = b->box(field);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, QString::fromLatin1(text));
    }
    static void flushDeletes() {
        QApplication::processEvents();
        // processEvents() does not deliver these deletes here, and without them a closed book
        // could still be found.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The book may be destroyed when this returns, so a caller must look it up again before using
    // its pointer.
    void run(BookWindow* parts, const QString& action) {
        if (action == u"close")
            parts->parentWidget()->close();  // the child's close button, Ctrl+F4
        else
            parts->toolbarAction(action)->trigger();
        flushDeletes();
    }
};

class EachActionAndAnswer : public SaveQuestion, public ::testing::WithParamInterface<Case> {};

TEST_P(EachActionAndAnswer, AsksAndDoesWhatTheAnswerSays) {
    const Case c = GetParam();
    const QString action = QString::fromLatin1(c.action);
    BookWindow* parts = partsWithAnEdit();
    ASSERT_TRUE(parts->isWindowModified());
    // Read after the typing and before the action: the edit is still only in the form, which makes
    // this the state that Cancel must leave.
    const QByteArray before = folder.read("part.dat");
    folder.dir().mkpath("Backup");
    QByteArray old;  // what Store restores: one record of its own
    if (action == u"Store") {
        old = before.left(kRecordLen);
        // Nine bytes replace nine, so the record keeps its length.
        old.replace(50, 9, "Old valve");
        folder.write("Backup/old.dat", old);
        platform.fileChoices.push_back(folder.path("Backup/old.dat"));
    }
    if (action == u"Back") platform.fileChoices.push_back(folder.path("Backup/copy.dat"));
    // Only the first question is queued for; a restore's second question finds the queue empty.
    platform.buttons.push_back(c.answer);

    run(parts, action);

    // A restore that goes on asks its own question next (answered Yes).
    const bool restoreAsks = action == u"Store" && c.answer != Button::Cancel;
    // Two messages for Store with Save or Discard, one for everything else. It is an assertion
    // because the lines below index the list.
    ASSERT_EQ(platform.messages.size(), restoreAsks ? 2u : 1u)
        << platform.messageTexts().join(u'|').toStdString();
    if (restoreAsks) {
        EXPECT_TRUE(platform.messages[1].text.startsWith(u"Replace the 3 records"));
    }
    EXPECT_EQ(platform.messages[0].text, kQuestion);
    EXPECT_EQ(platform.messages[0].title, "Tolvern");
    EXPECT_EQ(platform.messages[0].style, style::kSaveDiscardCancel);
    const QByteArray after = folder.read("part.dat");

    if (c.answer == Button::Cancel) {
        EXPECT_EQ(after, before) << "nothing written";
        EXPECT_TRUE(platform.dialogs.empty()) << "no file dialog";
        EXPECT_FALSE(folder.exists("Backup/copy.dat"));
        // Compares pointers, so a book closed and opened again would not pass. The assertion also
        // stops the test before it uses a destroyed window.
        ASSERT_EQ(book("Form1"), parts) << "the book stays open";
        EXPECT_EQ(parts->engine().currentRecord(), 2);
        EXPECT_EQ(qobject_cast<QLineEdit*>(parts->box("Description"))->text(), "Ball valve DN50");
        EXPECT_TRUE(parts->isWindowModified());
        EXPECT_EQ(QApplication::focusWidget(), parts->box("Description")) << "the focus stays";
        return;
    }

    // Save keeps the typed ending, Discard what the file held before.
    const QString kept = c.answer == Button::Save ? "Ball valve DN50" : "Ball valve";
    if (action == u"Store") {
        // True for Save as well: the edit is written first, then the restore replaces the whole
        // file with the single old record.
        EXPECT_EQ(after, old) << "the restore replaced the book";
    } else {
        EXPECT_EQ(description(after, 2), kept);
        EXPECT_EQ(description(after, 1), "Gate valve");
        // Still two valves and the empty record, so saving changed record 2 in place and added
        // none.
        EXPECT_EQ(after.size(), 3 * kRecordLen);
    }
    if (action == u"Back") {
        // Equal to the file after the action, so with Save the edit must reach the file before the
        // copy is made: both hold "Ball valve DN50".
        EXPECT_EQ(folder.read("Backup/copy.dat"), after) << "the backup holds what was answered";
    }
    if (action == u"close" || action == u"Exit") {
        EXPECT_FALSE(book("Form1")) << "the book closed";
        return;
    }
    ASSERT_EQ(book("Form1"), parts);
    // Last goes to the empty record 3; First, Back and Store end on record 1.
    const int shown = action == u"Last" ? 3 : 1;
    EXPECT_EQ(parts->engine().currentRecord(), shown);
    EXPECT_FALSE(parts->isWindowModified()) << "the form shows the stored record";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EachActionAndAnswer,
    ::testing::Values(
        Case{"close", Button::Save}, Case{"close", Button::Discard}, Case{"close", Button::Cancel},
        Case{"Exit", Button::Save}, Case{"Exit", Button::Discard}, Case{"Exit", Button::Cancel},
        Case{"First", Button::Save}, Case{"First", Button::Discard}, Case{"First", Button::Cancel},
        Case{"Last", Button::Save}, Case{"Last", Button::Discard}, Case{"Last", Button::Cancel},
        Case{"Back", Button::Save}, Case{"Back", Button::Discard}, Case{"Back", Button::Cancel},
        Case{"Store", Button::Save}, Case{"Store", Button::Discard}, Case{"Store", Button::Cancel}),
    caseName);

TEST_F(SaveQuestion, NothingAsksWhenNothingWasTyped) {
    frame.dispatch("Parts");
    BookWindow* parts = book("Form1");
    parts->setFieldText("Description", "Gate valve");
    parts->engine().dispatch("New");
    // Exit stands last because it destroys the book the loop works on.
    for (const char* action : {"First", "Last", "Back", "Store", "First", "Exit"}) {
        SCOPED_TRACE(action);
        parts->toolbarAction(QString::fromLatin1(action))->trigger();
        flushDeletes();
    }
    EXPECT_FALSE(book("Form1")) << "Exit closed it";
    EXPECT_TRUE(platform.messages.empty()) << platform.messageTexts().join(u'|').toStdString();
}

TEST_F(SaveQuestion, DeleteAsksOnlyItsOwnQuestion) {
    BookWindow* parts = partsWithAnEdit();
    platform.buttons.push_back(Button::Yes);
    parts->toolbarAction("Delete")->trigger();
    EXPECT_EQ(platform.messageTexts(), QStringList{"Delete this Record?"});
    // Down from 3, so Yes deleted the record although it carried an unsaved edit.
    EXPECT_EQ(parts->engine().recordCount(), 2);
}

TEST_F(SaveQuestion, ExitAndClosingTheFrameAskOncePerModifiedBook) {
    BookWindow* parts = partsWithAnEdit();
    frame.dispatch("Book");
    BookWindow* address = book("Form4");
    typeInto(address, "Tet1", "Acme");
    frame.dispatch("Tap");  // a child that is no book asks nothing

    // Save for Parts, then Cancel for the Address Book: nothing ends, and
    // the Address Book keeps what was typed.
    platform.buttons = {Button::Save, Button::Cancel};
    frame.dispatch("Exit");
    flushDeletes();
    EXPECT_EQ(platform.messageTexts(), (QStringList{kQuestion, kQuestion}));
    // Parts was asked first and its Save stands, even though the Cancel that followed stopped the
    // exit.
    EXPECT_EQ(description(folder.read("part.dat"), 2), "Ball valve DN50");
    ASSERT_TRUE(book("Form1") && book("Form4"));
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(address->isWindowModified());
    EXPECT_EQ(qobject_cast<QLineEdit*>(address->box("Tet1"))->text(), "Acme");

    // The frame's close (Alt+F4): only the Address Book still has edits.
    platform.messages.clear();
    platform.buttons = {Button::Cancel};
    frame.close();
    flushDeletes();
    // One question now: the Save above cleared the mark of Parts, and the Address Book still has
    // its own.
    EXPECT_EQ(platform.messageTexts(), QStringList{kQuestion});
    EXPECT_TRUE(frame.isVisible()) << "Cancel keeps the frame open";
    ASSERT_TRUE(book("Form4"));

    // Discard: the frame closes, each window once, with no further question.
    platform.messages.clear();
    platform.buttons = {Button::Discard};
    const QByteArray note = folder.read("note.dat");
    frame.close();
    flushDeletes();
    // Closing the frame closes its children too; a second entry here would mean that the book
    // asked again for itself.
    EXPECT_EQ(platform.messageTexts(), QStringList{kQuestion});
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(book("Form1") || book("Form4"));
    EXPECT_EQ(folder.read("note.dat"), note) << "nothing of the Address Book saved";
    (void)parts;
}

// The real box: Save, Discard and Cancel, answered by their keys.
TEST(SaveQuestionBox, TheKeysAnswerIt) {
    QWidget parent;
    parent.show();
    QtPlatform platform;
    platform.setDialogParent(&parent);
    const struct {
        Qt::Key key;
        Button answer;
    } keys[] = {{Qt::Key_S, Button::Save},
                {Qt::Key_D, Button::Discard},
                {Qt::Key_Escape, Button::Cancel},
                {Qt::Key_Return, Button::Save}};
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        QStringList buttons;
        QString title;
        QTimer press;
        // messageBox() blocks until the box is answered, so the key has to come from a timer that
        // fires inside the box's own event loop.
        QObject::connect(&press, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer repeats: it may fire before the box is up, or again after the key. A
            // filled list marks the box as already answered.
            if (!box || !buttons.isEmpty()) return;
            title = box->windowTitle();
            // Read before the key press, which closes the box.
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            QTest::keyClick(box, k.key);
        });
        press.start(20);
        const Button answer = platform.messageBox(kQuestion, style::kSaveDiscardCancel, kAppTitle);
        press.stop();
        EXPECT_EQ(answer, k.answer);
        EXPECT_EQ(title, "Tolvern");
        // The order of the buttons depends on the desktop's style. Sorted, "&" comes before "C",
        // which puts "Cancel" last.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"&Discard", "&Save", "Cancel"}));
    }
}

}  // namespace
}  // namespace tolvern
