// Nothing cut or dropped without a word: one-line boxes hold no more than
// their members, multi-line boxes refuse the excess and count near the
// limit, unsaved edits show in the title; and Tile stacks the books.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "books/book_catalog.h"
#include "books/parts_book.h"
#include "store/book_record.h"
#include "tests/app/active_frame.h"

namespace tolvern {
namespace {

// Opens book windows in a frame of 1024 by 768 over a temporary folder and checks what their
// boxes, titles and files do. A test puts text in through the widgets or writes part.dat first,
// moves between records with the engine's commands or the toolbar, then reads back the boxes, the
// counter label, the modified flag, the folder's files and the messages the scripted platform
// kept. A prepared file must be written before open(), because opening loads it. An answer to a
// question must be queued in platform.buttons before the command that asks it.
class BookFormTest : public test::ActiveFrameTest {
  protected:
    BookFormTest() : ActiveFrameTestOn(QSize(1024, 768)) {}
    BookWindow* open(const QString& form) {
        return qobject_cast<BookWindow*>(frame.registry().open(form));
    }
};

TEST_F(BookFormTest, EveryOneLineBoxHoldsAtMostItsMembersWidth) {
    int boxes = 0;
    for (const BookEntry& entry : bookCatalog()) {
        const BookDefinition& def = entry.definition();
        BookWindow* book = open(def.formName);
        ASSERT_TRUE(book);
        for (const FieldDef& f : def.fields) {
            auto* edit = qobject_cast<QLineEdit*>(book->box(f.member));
            if (!edit) continue;
            ++boxes;
            EXPECT_EQ(edit->maxLength(), member(f.member).width)
                << def.caption.toStdString() << " " << f.member;
        }
    }
    // Without a floor on the count the test would pass with nothing compared, for example if the
    // cast above failed for the whole catalog.
    EXPECT_GT(boxes, 50);
}

TEST_F(BookFormTest, AKeyLongerThanItsMemberNeverReachesTheListFile) {
    BookWindow* parts = open("Form1");
    auto* description = qobject_cast<QLineEdit*>(parts->box("Description"));
    // Sixty characters against a width of 50: the expected text is 30 a's and 20 b's, so dropping
    // characters from the front instead of the end would show.
    const QString typed = QString(30, u'a') + QString(30, u'b');
    QTest::keyClicks(description, typed);
    EXPECT_EQ(description->text(), typed.left(50)) << "typing stops at the member's width";
    parts->engine().dispatch("New");
    EXPECT_EQ(folder.read("parts.lst"), typed.left(50).toLatin1() + "\r\n");
}

TEST_F(BookFormTest, MultiLineBoxesRefuseTypingAndPastingPastTheirWidth) {
    BookWindow* parts = open("Form1");
    auto* notes = qobject_cast<QPlainTextEdit*>(parts->box("Notes"));  // 1,000
    auto* counter = parts->findChild<QLabel*>("NotesCount");
    ASSERT_TRUE(notes && counter);

    notes->setFocus();
    // 880 of 1,000 is 88 %, so the counter stays hidden; the 30 keys typed next pass 900, where it
    // appears, and end at 910.
    notes->insertPlainText(QString(880, u'x'));
    EXPECT_FALSE(counter->isVisibleTo(parts)) << "no counter below 90 %";
    QTest::keyClicks(notes, QString(30, u'y'));
    EXPECT_TRUE(counter->isVisibleTo(parts));
    EXPECT_EQ(counter->text(), "910 / 1,000");
    EXPECT_EQ(counter->accessibleName(), counter->text());

    // A paste past the limit keeps what fits; a line break counts two (CR LF).
    QApplication::clipboard()->setText(QString(50, u'z') + u'\n' + QString(100, u'w'));
    // Room is left for 90: the z's take 50, the line break 2 and the w's the last 38 of their 100.
    notes->paste();
    const QString pasted = notes->toPlainText().mid(910);
    EXPECT_EQ(pasted, QString(50, u'z') + u'\n' + QString(38, u'w'));
    EXPECT_EQ(parts->fieldText("Notes").size(), 1000);
    EXPECT_EQ(counter->text(), "1,000 / 1,000");
    QTest::keyClick(notes, Qt::Key_Q);
    EXPECT_EQ(parts->fieldText("Notes").size(), 1000) << "typing at the limit is refused";

    // Saved whole: nothing is cut at save.
    parts->setFieldText("Description", "Gate valve");
    const QString before = parts->fieldText("Notes");
    // New saves and moves on to an empty record, First shows the saved one again; so the text
    // compared comes back from the record and not from the box as typed.
    parts->engine().dispatch("New");
    parts->engine().dispatch("First");
    EXPECT_EQ(parts->fieldText("Notes"), before);
    EXPECT_TRUE(counter->isVisibleTo(parts));
    parts->engine().dispatch("Last");
    EXPECT_FALSE(counter->isVisibleTo(parts)) << "the empty record at the end";
}

TEST_F(BookFormTest, AStoredTextIsShownWholeEvenWhereItsLineBreaksCountLonger) {
    // 999 characters with a lone line feed: stored as 999 bytes, but typed
    // as CR LF it would count 1,000 and one more. What the file holds shows whole.
    BookRecord r;
    r.store("Description", "Seal kit");
    // 500 + 1 + 498 + 1 makes 1,000 characters with two line feeds, as many as the Notes box
    // allows. Counted as CR LF they would be 1,002, so a limit applied while loading would cut the
    // text.
    r.store("Notes", QString(500, u'a') + u'\n' + QString(498, u'b') + u'\n');
    QFile data(folder.path("part.dat"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(r.data(), BookRecord::size());
    data.close();
    BookWindow* parts = open("Form1");
    auto* notes = qobject_cast<QPlainTextEdit*>(parts->box("Notes"));
    EXPECT_EQ(notes->toPlainText().size(), 1000);
    QTest::keyClick(notes, Qt::Key_Q);
    EXPECT_EQ(notes->toPlainText().size(), 1000) << "but nothing more is typed";
}

TEST_F(BookFormTest, TheScratchPadCountsItsThreeThousand) {
    BookWindow* pad = open("Form5");
    auto* note = qobject_cast<QPlainTextEdit*>(pad->box("rich1"));
    auto* counter = pad->findChild<QLabel*>("rich1Count");
    ASSERT_TRUE(note && counter);
    // 2,950 is past 90 % of 3,000, which is 2,700. The text is set by code and not by keys, so the
    // counter has to follow the content itself.
    note->setPlainText(QString(2950, u'n'));
    EXPECT_EQ(counter->text(), "2,950 / 3,000");
    EXPECT_TRUE(counter->isVisibleTo(pad));
}

TEST_F(BookFormTest, TypingMarksTheTitleModifiedAndNextClearsIt) {
    BookWindow* parts = open("Form1");
    auto* sub = qobject_cast<QMdiSubWindow*>(parts->parentWidget());
    ASSERT_TRUE(sub);
    parts->setFieldText("Description", "Gate valve");
    parts->engine().dispatch("New");
    parts->engine().dispatch("First");
    EXPECT_FALSE(parts->isWindowModified()) << "a record just shown";
    QTest::keyClicks(parts->box("Description"), " DN50");
    EXPECT_TRUE(parts->isWindowModified());
    EXPECT_TRUE(sub->isWindowModified()) << "the child window's title carries the mark";
    parts->engine().dispatch("Next");  // saves, and shows the empty record at the end
    EXPECT_FALSE(parts->isWindowModified());
    EXPECT_EQ(parts->engine().currentRecord(), 2);
    QTest::keyClicks(parts->box("Notes"), "seal");
    EXPECT_TRUE(parts->isWindowModified()) << "a multi-line box too";
    platform.buttons.push_back(Button::Discard);
    parts->engine().dispatch("First");  // asks first; Discard gives the edit up
    // The list holds one message, which also proves that the earlier Next saved without asking.
    EXPECT_EQ(platform.messageTexts(), QStringList{"Save the changes to this record?"});
    EXPECT_FALSE(parts->isWindowModified());
}

TEST_F(BookFormTest, TheDateButtonsStampIsAnUnsavedChange) {
    BookWindow* machines = open("Form3");
    ASSERT_FALSE(machines->isWindowModified());
    // The button is found by its place, as a tool button under the same parent as the rec4 box.
    auto* date = qobject_cast<QAbstractButton*>(
        machines->box("rec4")->parentWidget()->findChild<QToolButton*>());
    ASSERT_TRUE(date);
    date->click();
    EXPECT_FALSE(machines->fieldText("rec4").isEmpty());
    EXPECT_TRUE(machines->isWindowModified());
}

// A stored part as an earlier program wrote it, with its quantities and
// order marker, and the empty record after it.
QByteArray partWithMarker(const char* qty, const char* least, const char* marker) {
    BookRecord part, empty;
    // Both records first get the stored form of an empty text in each Parts member. A plain
    // BookRecord could differ from a saved one in those bytes, and the test compares whole files.
    for (const FieldDef& f : partsDefinition().fields) {
        part.store(f.member, {});
        empty.store(f.member, {});
    }
    part.store("Partnum", QStringLiteral("SK-7"));
    part.store("Description", QStringLiteral("Seal kit"));
    part.store("qty", QString::fromLatin1(qty));
    part.store("dat", QString::fromLatin1(least));
    part.store("Od", QString::fromLatin1(marker));
    return QByteArray(part.data(), BookRecord::size()) +
           QByteArray(empty.data(), BookRecord::size());
}

TEST_F(BookFormTest, TheReorderMarkIsAnUnsavedChangeOnlyWhereItChangedTheRecord) {
    // The rule compares qty with dat: 3 of 5 is below and sets the marker, 5 of 5 is not and
    // clears it, and an empty qty leaves the marker as stored. Rows whose marker already fits
    // change nothing and must not ask; their Ok is never queued.
    const struct {
        const char* qty;
        const char* least;
        const char* stored;  // the marker on file
        const char* shown;   // the marker once the rule ran
        bool changed;        // the rule changed the record: leaving it asks
        Button answer;       // to the question, where there is one
    } cases[] = {
        {"3", "5", "", "****", true, Button::Save},
        {"3", "5", "", "****", true, Button::Discard},
        {"3", "5", "****", "****", false, Button::Ok},
        {"5", "5", "****", "", true, Button::Save},
        {"5", "5", "", "", false, Button::Ok},
        {"", "5", "", "", false, Button::Ok},
        {"", "5", "****", "****", false, Button::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qty) + " of " + c.least + ", stored '" + c.stored + "'");
        const QByteArray file = partWithMarker(c.qty, c.least, c.stored);
        folder.write("part.dat", file);
        // The folder and the platform serve the whole loop, so the order file and the messages of
        // the case before have to go, or they would be taken for this one's.
        QFile::remove(folder.path("order.txt"));
        platform.messages.clear();
        BookWindow* parts = open("Form1");  // its load shows record 1 and runs the rule
        ASSERT_TRUE(parts);
        auto* sub = qobject_cast<QMdiSubWindow*>(parts->parentWidget());
        EXPECT_EQ(parts->fieldText("Od"), c.shown);
        EXPECT_EQ(parts->isWindowModified(), c.changed);
        EXPECT_EQ(sub->isWindowModified(), c.changed) << "the child's title carries the mark";
        // The order file is expected only when the marker goes from blank to set, as in the first
        // two rows. A part already marked, as in the third, writes none.
        EXPECT_EQ(folder.exists("order.txt"), c.stored[0] == 0 && c.shown[0] != 0);

        const qsizetype told = platform.messages.size();
        if (c.changed) platform.buttons.push_back(c.answer);
        parts->toolbarAction("Last")->trigger();  // leaves the record without saving it
        const QStringList asked = platform.messageTexts().mid(told);
        EXPECT_EQ(asked,
                  c.changed ? QStringList{"Save the changes to this record?"} : QStringList{});
        EXPECT_EQ(parts->engine().currentRecord(), 2);

        const QByteArray after = folder.read("part.dat");
        if (c.changed && c.answer == Button::Save) {
            BookRecord saved;
            std::copy_n(after.constData(), kRecordLen, saved.data());
            EXPECT_EQ(saved.text("Od").trimmed(), c.shown) << "the marker was saved";
            EXPECT_EQ(saved.text("Description").trimmed(), "Seal kit");
            // The second record lies past kRecordLen and must come through the save untouched.
            // Comparing with == inside EXPECT_TRUE keeps two binary records out of the failure
            // text.
            EXPECT_TRUE(after.mid(kRecordLen) == file.mid(kRecordLen));
        } else {
            EXPECT_TRUE(after == file) << "every byte kept";
        }
        sub->close();
        QApplication::processEvents();
        // A closed window is deleted later, and processEvents() alone leaves such deletions
        // waiting. Were the old window still registered, the next open() could bring it back
        // instead of loading the next case's file.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(frame.registry().window("Form1"));
    }
}

TEST_F(BookFormTest, TileStacksTheChildrenFullWidthOneAboveTheOther) {
    open("Form1");
    open("Form4");
    frame.findChild<QAction*>("mnutile")->trigger();
    QApplication::processEvents();
    const QList<QMdiSubWindow*> subs = frame.mdiArea()->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    const QRect room = frame.mdiArea()->viewport()->rect();
    QList<QRect> rects;
    for (QMdiSubWindow* sub : subs) {
        EXPECT_FALSE(sub->isMaximized());
        rects << sub->geometry();
        EXPECT_EQ(sub->geometry().left(), room.left());
        EXPECT_EQ(sub->geometry().width(), room.width()) << "as wide as the frame";
    }
    // subWindowList() goes by creation order by default, not by place on screen, so the rectangles
    // are sorted from the top down before neighbours are compared.
    std::sort(rects.begin(), rects.end(), [](QRect a, QRect b) { return a.top() < b.top(); });
    EXPECT_EQ(rects[0].top(), room.top());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the next window
    // starts one below it with no gap and no overlap.
    EXPECT_EQ(rects[1].top(), rects[0].bottom() + 1) << "one above the other";
    EXPECT_EQ(rects[1].bottom(), room.bottom());

    // Each form keeps its boxes readable and scrolls.
    for (QMdiSubWindow* sub : subs) {
        auto* book = qobject_cast<BookWindow*>(sub->widget());
        QWidget* box = book->box(book->definition().fields.front().member);
        EXPECT_GE(box->width(), box->fontMetrics().averageCharWidth() * 12);
    }
}

// A Parts record of the block's own members, as an earlier program wrote it:
// every member padded with spaces, the other books' blocks zero bytes.
QByteArray partsRecordWith(const QString& description, const QString& notes,
                           const QString& location) {
    BookRecord r;
    for (const FieldDef& f : partsDefinition().fields) r.store(f.member, {});
    r.store("Description", description);
    r.store("Notes", notes);
    r.store("locate", location);
    return QByteArray(r.data(), BookRecord::size());
}

TEST_F(BookFormTest, RecordsPagedThroughWithoutAnEditKeepEveryByte) {
    QString full;  // 1,000 characters, a lone LF ending each 40
    for (int i = 0; i < 25; ++i) full += QString(39, QChar(u'a' + i)) + u'\n';
    ASSERT_EQ(full.size(), 1000);
    // The three records mix lone LF, CR LF, LF CR and lone CR. A text box would hand these back as
    // one kind of break, so a save from the boxes would change bytes.
    const QByteArray book = partsRecordWith("Lone LF", "first line\nsecond line", "a\r\nb\n\rc") +
                            partsRecordWith("Full note", full, "left\rright") +
                            partsRecordWith("Lone CR", "top\rbottom\r", "\n");
    folder.write("part.dat", book);
    BookWindow* parts = open("Form1");
    auto* notes = qobject_cast<QPlainTextEdit*>(parts->box("Notes"));
    ASSERT_TRUE(notes);
    const auto press = [&](const char* key) {
        parts->toolbarAction(QString::fromLatin1(key))->trigger();
        EXPECT_FALSE(parts->isWindowModified()) << key;
    };
    // From record 1 the keys lead to 2, 3, 2, 1, 3, 1, 2, 3, then Next at the end, which stays on
    // 3 and gives the one message, then 1 and 2. The file is compared after each step, so a
    // failure names the key that wrote.
    for (const char* key : {"Next", "Next", "Prev", "Prev", "Last", "First", "Next", "Next", "Next",
                            "First", "Next"}) {
        press(key);
        EXPECT_TRUE(folder.read("part.dat") == book)
            << "after " << key << ", record " << parts->engine().currentRecord();
    }
    EXPECT_EQ(parts->engine().currentRecord(), 2);
    // Unedited, the note counts its 25 line feeds as one each; as CR LF it would read 1,025.
    EXPECT_EQ(parts->findChild<QLabel*>("NotesCount")->text(), "1,000 / 1,000")
        << "the full note counts the 1,000 characters it holds";
    EXPECT_EQ(platform.messageTexts(), QStringList{"The End Of The List\r\n"});
}

TEST_F(BookFormTest, AnEditedNoteStoresCrLfAndIsNeverCut) {
    QString full;
    for (int i = 0; i < 25; ++i) full += QString(39, u'x') + u'\n';
    const QByteArray book =
        partsRecordWith("Full note", full, {}) + partsRecordWith("Second", {}, {});
    folder.write("part.dat", book);
    BookWindow* parts = open("Form1");
    auto* notes = qobject_cast<QPlainTextEdit*>(parts->box("Notes"));
    auto* counter = parts->findChild<QLabel*>("NotesCount");
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);

    // One character taken away: the lone line breaks become CR LF, and the
    // record cannot hold the note whole. Saving says so and cuts nothing.
    QTest::keyClick(notes, Qt::Key_Backspace);
    EXPECT_TRUE(parts->isWindowModified());
    // Backspace took the last line feed: 975 x's and 24 breaks are left, and with the breaks at
    // two each that is 975 + 48 = 1,023.
    EXPECT_EQ(counter->text(), "1,023 / 1,000");
    parts->toolbarAction("Next")->trigger();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              "The record was not saved: Notes holds 1023 characters, a line break counting "
              "two, and the record keeps 1000. Shorten it and save again.");
    EXPECT_EQ(parts->engine().currentRecord(), 1);
    EXPECT_TRUE(folder.read("part.dat") == book);
    EXPECT_EQ(notes->toPlainText().size(), 999) << "what was typed stays";

    // Shortened, it is saved with CR LF between its lines.
    notes->selectAll();
    QTest::keyClicks(notes, "top");
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "bottom");
    parts->toolbarAction("Next")->trigger();
    EXPECT_EQ(parts->engine().currentRecord(), 2);
    EXPECT_TRUE(folder.read("part.dat") ==
                partsRecordWith("Full note", "top\r\nbottom", {}) + book.mid(kRecordLen));
}

}  // namespace
}  // namespace tolvern
