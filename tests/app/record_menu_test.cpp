// The frame's menus for what only the toolbar offered: Tools > Search Lists
// and Print Lists, Utilities > Printer Setup, and the Record menu of the
// active book, whose items run the book's toolbar actions by their shortcuts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include "tests/app/active_frame.h"

namespace tolvern {
namespace {

// Triggers menu items of the frame and reads the effect from signal spies, the test platform's
// records and the book's engine. The active child decides whether the Record menu shows, so most
// tests dispatch "Parts" before they look an item up. The fixture finds menu and items by object
// name at each call and holds no state of its own. The later tests gather the shortcuts and access
// keys of the open windows into lists and compare them with the keys that text boxes and the menu
// bar use.
class RecordMenuTest : public test::ActiveFrameTest {
  protected:
    // Searches the whole tree below the frame and gives null if no menu has the name; the tests
    // use the result unchecked.
    QMenu* recordMenu() { return frame.findChild<QMenu*>("mnurecord"); }
    // A hidden menu keeps its action in the bar, so visibility is tested here. The titles come in
    // bar order, which lets one comparison check both which menus show and where they stand.
    QStringList menuBarTitles() {
        QStringList titles;
        for (QAction* a : frame.menuBar()->actions())
            if (a->isVisible()) titles << a->text();
        return titles;
    }
    // Goes through the actions the menu lists, since a menu can list actions that are not its
    // children and findChild would miss those. The match is by exact case: "mnuPreview" is found
    // here, while "mnupreview" is a different action. Null means no such item.
    QAction* item(const char* name) {
        for (QAction* a : recordMenu()->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }
};

TEST_F(RecordMenuTest, ToolbarWindowsHaveMenuItemsAtTheEndOfToolsAndUtilities) {
    // Each row names the menu, the item in it, the text it shows and the window that must be in
    // the registry after the trigger.
    const struct {
        const char* menu;
        const char* item;
        const char* caption;
        const char* form;
    } items[] = {
        {"mnutool", "mnusearch", "&Search Lists...", "frmListSearch"},
        {"mnutool", "mnuprint", "&Print Lists...", "Form11"},
    };
    for (const auto& i : items) {
        // Names the row in a failure, as the checks below are the same for both.
        SCOPED_TRACE(i.item);
        auto* menu = frame.findChild<QMenu*>(i.menu);
        ASSERT_TRUE(menu);
        QAction* action = menu->findChild<QAction*>(i.item);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), i.caption);
        action->trigger();
        EXPECT_TRUE(frame.registry().window(QString::fromLatin1(i.form)));
    }
    auto* utilities = frame.findChild<QMenu*>("mnuUtil");
    ASSERT_TRUE(utilities);
    // Taking the last action checks the place of the item along with its text.
    EXPECT_EQ(utilities->actions().last()->text(), "Printer Set&up...");
    utilities->actions().last()->trigger();
    // Exactly 1: an item wired twice would count 2 and fail.
    EXPECT_EQ(platform.printerSetups, 1) << "the toolbar's Setup action";
}

TEST_F(RecordMenuTest, ShowsOnlyWhileABookIsTheActiveChild) {
    // No child window has been opened yet, so the bar is without "Rec&ord".
    EXPECT_EQ(menuBarTitles(),
              (QStringList{"&File", "&Utilities", "&Tools", "&Reports", "&Window"}));
    frame.dispatch("Parts");
    EXPECT_EQ(menuBarTitles(),
              (QStringList{"&File", "&Utilities", "&Tools", "&Reports", "Rec&ord", "&Window"}));
    frame.dispatch("Tap");  // a child window that is no book
    EXPECT_FALSE(recordMenu()->menuAction()->isVisible());
    // The book was not closed in between; dispatching it again makes it the active child, and the
    // menu has to come back.
    frame.dispatch("Parts");
    EXPECT_TRUE(recordMenu()->menuAction()->isVisible());
    frame.mdiArea()->closeAllSubWindows();
    // Lets queued events run before the visibility is read, in case the menu follows the closing
    // only through them.
    QApplication::processEvents();
    EXPECT_FALSE(recordMenu()->menuAction()->isVisible());
}

TEST_F(RecordMenuTest, ItemsWithTheirShortcutsInToolbarOrder) {
    frame.dispatch("Parts");
    QStringList items;
    for (QAction* a : recordMenu()->actions()) {
        // A separator has neither text nor keys and would put an empty entry into the list.
        if (a->isSeparator()) continue;
        const QString keys = a->shortcut().toString();
        // Text and keys go into one string, so a single comparison covers wording, order and
        // shortcut. "&New" with Ctrl+N becomes "&New\tCtrl+N"; an item without a shortcut, such as
        // "&Delete...", has no tab. The default toString() form is the portable one and does not
        // change with the language.
        items << (keys.isEmpty() ? a->text() : a->text() + u'\t' + keys);
    }
    EXPECT_EQ(items, (QStringList{"&New\tCtrl+N", "&Delete...", "&First\tAlt+Home",
                                  "&Previous\tAlt+PgUp", "Ne&xt\tAlt+PgDown", "&Last\tAlt+End",
                                  "&Back Up...", "Res&tore...", "&Search\tCtrl+F", "Pr&int\tCtrl+P",
                                  "Print Pre&view", "&Close\tCtrl+W"}));
    // The toolbar's tips stay as they were.
    EXPECT_EQ(book("Form1")->toolbarAction("New")->toolTip(),
              "Add: Fill out form then click this button");
}

TEST_F(RecordMenuTest, EachItemRunsItsToolbarAction) {
    frame.dispatch("Parts");
    BookWindow* parts = book("Form1");
    ASSERT_TRUE(parts);
    // Pairs an item's object name with the toolbar key it must run. Exit has to stay last, because
    // it destroys the book whose actions the other rows need.
    const struct {
        const char* item;
        const char* key;
    } pairs[] = {{"mnuNew", "New"},     {"mnuDelete", "Delete"}, {"mnuFirst", "First"},
                 {"mnuPrev", "Prev"},   {"mnuNext", "Next"},     {"mnuLast", "Last"},
                 {"mnuBack", "Back"},   {"mnuStore", "Store"},   {"mnuSearch1", "Search1"},
                 {"mnuPrint", "Print"}, {"mnuExit", "Exit"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.item);
        QAction* menuItem = item(p.item);
        ASSERT_TRUE(menuItem);
        // Made anew in each round and before the trigger, so the count starts at 0 and 1 means
        // this item alone caused it.
        QSignalSpy toolbar(parts->toolbarAction(QString::fromLatin1(p.key)), &QAction::triggered);
        // A control: an item that also set off Print would show here. In the Print row both spies
        // watch the same action, so that row skips the check on this one.
        QSignalSpy others(parts->toolbarAction("Print"), &QAction::triggered);
        menuItem->trigger();
        // The string_view makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        if (p.key == std::string_view("Exit")) {
            QApplication::processEvents();
            // processEvents() leaves deferred deletes waiting when no outer event loop has
            // returned, so they are sent by hand. After this the book and its actions are gone,
            // hence the break before anything uses them again.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(book("Form1")) << "Close closes the book";
            break;
        }
        EXPECT_EQ(toolbar.size(), 1);
        if (p.key != std::string_view("Print")) {
            EXPECT_EQ(others.size(), 0);
        }
    }
    // What the engine did: New added a record, Delete asked its question,
    // Print printed, the search asked for its key.
    EXPECT_EQ(platform.messageTexts().count("Delete this Record?"), 1);
    EXPECT_EQ(platform.printed.size(), 1u);
    // An assertion, because the next line reads element 0.
    ASSERT_EQ(platform.inputPrompts.size(), 1u);
    EXPECT_EQ(platform.inputPrompts[0].prompt, "Enter Part Number");
}

TEST_F(RecordMenuTest, PrintPreviewIsTheReportsMenusPreview) {
    frame.dispatch("Parts");
    auto* preview = frame.findChild<QAction*>("mnupreview");
    ASSERT_TRUE(preview && item("mnuPreview"));
    // The spy sits on the Reports menu's action while the Record menu's item is triggered, so a
    // count of 1 proves that the one sets off the other.
    QSignalSpy spy(preview, &QAction::triggered);
    item("mnuPreview")->trigger();
    EXPECT_EQ(spy.size(), 1);
}

TEST_F(RecordMenuTest, ShortcutsReachTheBookFromAField) {
    BookWindow* parts = partsWith({"Gate valve", "Ball valve"});
    auto* field = qobject_cast<QLineEdit*>(parts->box("Description"));
    field->setFocus();
    // From position 0 the next word of "Gate valve" is "Gate " with its space, which leaves
    // "valve". A cursor at the end would have nothing to delete.
    field->setCursorPosition(0);

    // Ctrl+Delete is the box's: it deletes the next word, and no record.
    QTest::keyClick(field, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "valve");
    EXPECT_TRUE(platform.messages.empty()) << platform.messageTexts().join(u'|').toStdString();
    // The two valves and the empty record after them.
    EXPECT_EQ(parts->engine().recordCount(), 3);

    // Delete by the Record menu's access key: the question, its default Yes.
    frame.findChild<QAction*>("mnuDelete")->trigger();
    EXPECT_EQ(platform.messageTexts(), QStringList{"Delete this Record?"});
    EXPECT_EQ(platform.messages.back().style, style::kYesNo);
    EXPECT_EQ(parts->engine().recordCount(), 2) << "Yes deletes";

    QSignalSpy exit(parts->toolbarAction("Exit"), &QAction::triggered);
    // Sent to the widget that has the focus now, as the deletion has redrawn the form since the
    // field was focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(exit.size(), 1) << "Ctrl+W is the book's Exit";
}

// Every key a QLineEdit or a QPlainTextEdit edits or moves the cursor with.
QList<QKeySequence> editingKeys() {
    // The same key can enter the list several times; it is only searched with contains(), so
    // repeats do no harm.
    QList<QKeySequence> keys;
    using K = QKeySequence;
    // keyBindings() answers for the platform the test runs on and may give several sequences for a
    // key or none, so this part of the list differs between desktops.
    for (K::StandardKey k : {K::Delete,
                             K::Cut,
                             K::Copy,
                             K::Paste,
                             K::Undo,
                             K::Redo,
                             K::SelectAll,
                             K::Deselect,
                             K::Backspace,
                             K::MoveToNextChar,
                             K::MoveToPreviousChar,
                             K::MoveToNextWord,
                             K::MoveToPreviousWord,
                             K::MoveToNextLine,
                             K::MoveToPreviousLine,
                             K::MoveToNextPage,
                             K::MoveToPreviousPage,
                             K::MoveToStartOfLine,
                             K::MoveToEndOfLine,
                             K::MoveToStartOfBlock,
                             K::MoveToEndOfBlock,
                             K::MoveToStartOfDocument,
                             K::MoveToEndOfDocument,
                             K::SelectNextChar,
                             K::SelectPreviousChar,
                             K::SelectNextWord,
                             K::SelectPreviousWord,
                             K::SelectNextLine,
                             K::SelectPreviousLine,
                             K::SelectNextPage,
                             K::SelectPreviousPage,
                             K::SelectStartOfLine,
                             K::SelectEndOfLine,
                             K::SelectStartOfBlock,
                             K::SelectEndOfBlock,
                             K::SelectStartOfDocument,
                             K::SelectEndOfDocument,
                             K::DeleteStartOfWord,
                             K::DeleteEndOfWord,
                             K::DeleteEndOfLine,
                             K::DeleteCompleteLine,
                             K::InsertParagraphSeparator,
                             K::InsertLineSeparator})
        keys << K::keyBindings(k);
    // And the same keys as Linux desktops know them, whatever the theme says.
    const QKeyCombination plain[] = {
        Qt::CTRL | Qt::Key_Delete,
        Qt::CTRL | Qt::Key_Backspace,
        QKeyCombination(Qt::Key_Home),
        QKeyCombination(Qt::Key_End),
        Qt::CTRL | Qt::Key_Home,
        Qt::CTRL | Qt::Key_End,
        QKeyCombination(Qt::Key_PageUp),
        QKeyCombination(Qt::Key_PageDown),
        Qt::CTRL | Qt::Key_Left,
        Qt::CTRL | Qt::Key_Right,
        Qt::CTRL | Qt::Key_Up,
        Qt::CTRL | Qt::Key_Down,
        Qt::CTRL | Qt::Key_Z,
        Qt::CTRL | Qt::Key_Y,
        Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
        Qt::CTRL | Qt::Key_A,
        Qt::CTRL | Qt::Key_C,
        Qt::CTRL | Qt::Key_V,
        Qt::CTRL | Qt::Key_X,
        Qt::CTRL | Qt::Key_Insert,
        Qt::SHIFT | Qt::Key_Insert,
        Qt::SHIFT | Qt::Key_Delete,
        QKeyCombination(Qt::Key_Delete),
        QKeyCombination(Qt::Key_Backspace),
        QKeyCombination(Qt::Key_Tab),
        Qt::SHIFT | Qt::Key_Tab,
    };
    // A combination that already has Shift is added once, any other twice: Ctrl+Left also brings
    // Ctrl+Shift+Left, while Shift+Insert stays as it is.
    for (QKeyCombination k : plain) {
        keys << QKeySequence(k);
        // The same with Shift: the keys that select as they move.
        if (!(k.keyboardModifiers() & Qt::ShiftModifier))
            keys << QKeySequence(
                QKeyCombination(k.keyboardModifiers() | Qt::ShiftModifier, k.key()));
    }
    return keys;
}

// A shortcut that can take a key from a text box: a shortcut bound to a
// single widget that is not a text box cannot.
bool reachesTextBoxes(Qt::ShortcutContext context, QObject* owner) {
    // Window, application and widget-with-children contexts all count as reaching a box, without
    // looking at which widgets lie below the owner. This can only make the test stricter.
    if (context != Qt::WidgetShortcut) return true;
    // An owner of null casts to null and so counts as no text box.
    return qobject_cast<QLineEdit*>(owner) || qobject_cast<QPlainTextEdit*>(owner);
}

TEST_F(RecordMenuTest, NoShortcutIsAKeyOfTheTextBoxes) {
    // Every window the frame opens, so that each one's shortcuts are there.
    for (const char* form : {"Form1", "Form4", "Form20", "Form3", "Form6", "Form5", "Form9",
                             "frmReorder", "frmListSearch", "Form11", "Calculator", "Form8"})
        ASSERT_TRUE(frame.registry().open(QString::fromLatin1(form))) << form;
    // Comes after the loop, since each window opened there can become the active child, and the
    // Record menu belongs to the active book.
    frame.dispatch("Parts");  // the Record menu filled
    const QList<QKeySequence> editing = editingKeys();
    // Remembers what was really checked. Without it a search that found no shortcuts at all would
    // pass.
    QStringList walked;
    // Actions without a shortcut give an empty sequence, which is neither compared nor noted as
    // walked.
    const auto check = [&](const QKeySequence& key, const QString& what) {
        if (key.isEmpty()) return;
        walked << what;
        EXPECT_FALSE(editing.contains(key))
            << what.toStdString() << " uses " << key.toString().toStdString()
            << ", a key of the text boxes";
    };
    QList<QAction*> actions = frame.findChildren<QAction*>();
    // An action the menu lists may have a parent outside the frame's tree, where findChildren does
    // not reach it. The contains() test keeps the others from being checked twice.
    for (QAction* a : recordMenu()->actions())
        if (!actions.contains(a)) actions << a;
    for (QAction* a : actions) {
        QObject* owner = a->parent();
        if (!reachesTextBoxes(a->shortcutContext(), owner)) continue;
        // Takes all shortcuts of the action; shortcut() would give just the first and hide an
        // alternative key.
        for (const QKeySequence& k : a->shortcuts()) check(k, a->objectName() + u' ' + a->text());
    }
    // QShortcut objects are no actions, so they need a search of their own.
    for (QShortcut* s : frame.findChildren<QShortcut*>()) {
        if (!reachesTextBoxes(s->context(), s->parent())) continue;
        for (const QKeySequence& k : s->keys())
            check(k, s->parent()->objectName() + QStringLiteral(" shortcut"));
    }
    // The entries are object name, space and text, as joined above. Delete is not among them
    // because it has no shortcut to walk.
    for (const char* name : {"mnuNew &New", "mnuFirst &First", "mnuNext Ne&xt", "mnuExit &Close"})
        EXPECT_TRUE(walked.contains(QLatin1String(name))) << name << " was walked";
    // The Record menu's own keys, as the menu shows them.
    for (const char* name : {"mnuFirst", "mnuPrev", "mnuNext", "mnuLast"}) {
        QAction* a = item(name);
        ASSERT_TRUE(a) << name;
        // "Alt+PgDown" starts with "Alt+"; a bare "PgDown" would give "PgDo" and fail.
        EXPECT_EQ(a->shortcut().toString().left(4), "Alt+") << name;
    }
    EXPECT_TRUE(item("mnuDelete")->shortcut().isEmpty()) << "Delete has no key of its own";
}

TEST_F(RecordMenuTest, PageKeysInTheNotesMoveTheCursorNotTheRecord) {
    BookWindow* parts = partsWith({"Gate valve", "Ball valve"});
    auto* notes = qobject_cast<QPlainTextEdit*>(parts->box("Notes"));
    ASSERT_TRUE(notes);
    // Key shortcuts are resolved from the focused widget, so the notes must hold the focus before
    // the presses.
    notes->setFocus();
    for (Qt::Key k : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home})
        for (Qt::KeyboardModifiers m :
             {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ControlModifier}}) {
            // Four keys, each bare and with Ctrl, make eight presses. The record is checked after
            // each one, since a step down and a step back up would cancel out.
            QTest::keyClick(notes, k, m);
            EXPECT_EQ(parts->engine().currentRecord(), 1)
                << QKeySequence(k | m).toString().toStdString();
        }
    EXPECT_TRUE(platform.messages.empty());
    QTest::keyClick(notes, Qt::Key_PageDown, Qt::AltModifier);
    // The three records leave room for a step from 1 to 2, so the eight presses above did not stay
    // on record 1 for want of a next one.
    EXPECT_EQ(parts->engine().currentRecord(), 2) << "Alt+Page Down is Next, from the notes too";
}

// The access keys a window's own buttons and labels take.
QList<QKeySequence> accessKeys(QWidget* w) {
    QList<QKeySequence> keys;
    // mnemonic() turns "Ne&xt" into Alt+X and gives an empty sequence for a text without a marked
    // letter, which is left out.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (!QKeySequence::mnemonic(b->text()).isEmpty()) keys << QKeySequence::mnemonic(b->text());
    // A label takes an access key only on behalf of its buddy; without one the "&" is plain text.
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->buddy() && !QKeySequence::mnemonic(l->text()).isEmpty())
            keys << QKeySequence::mnemonic(l->text());
    // Repeats are kept on purpose, as the caller counts them to find a letter used twice.
    return keys;
}

TEST_F(RecordMenuTest, NoAccessKeyClashesInsideAWindow) {
    frame.dispatch("Parts");  // the Record menu shows too
    QList<QKeySequence> menuKeys;
    // Hidden menus are included. Each key is looked up before it is added, so the second menu with
    // the same letter is the one reported.
    for (QAction* a : frame.menuBar()->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        EXPECT_FALSE(menuKeys.contains(key)) << a->text().toStdString();
        menuKeys << key;
    }
    // Child windows share the frame's menu bar: none of its letters.
    for (const char* form : {"Form1", "Form4", "Form20", "Form3", "Form6", "Form5", "Form9",
                             "frmReorder", "frmReliability"}) {
        SCOPED_TRACE(form);
        QWidget* w = frame.registry().open(QString::fromLatin1(form));
        ASSERT_TRUE(w);
        // With "&File" in the bar, for example, a button marked "&F" in such a window would claim
        // Alt+F as well.
        for (const QKeySequence& k : accessKeys(w))
            EXPECT_FALSE(menuKeys.contains(k)) << k.toString().toStdString();
    }
    // Windows of their own: no letter twice.
    for (const char* form : {"frmListSearch", "Form11", "Calculator", "Form8", "frmFindAll"}) {
        SCOPED_TRACE(form);
        QWidget* w = frame.registry().open(QString::fromLatin1(form));
        ASSERT_TRUE(w);
        // Two buttons on Alt+S would put it in the list twice, and count() would give 2.
        const QList<QKeySequence> keys = accessKeys(w);
        for (const QKeySequence& k : keys)
            EXPECT_EQ(keys.count(k), 1) << k.toString().toStdString();
    }
    // Each menu's own items, the Record menu's among them.
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>()) {
        SCOPED_TRACE(menu->objectName().toStdString());
        QList<QKeySequence> keys;
        // Entries marked with the windowList property are passed over; an unset property reads as
        // false, so ordinary items stay. Items without a marked letter are not filtered: each adds
        // an empty sequence, and two of them in one menu count 2 and fail.
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !a->property("windowList").toBool())
                keys << QKeySequence::mnemonic(a->text());
        for (const QKeySequence& k : keys)
            EXPECT_EQ(keys.count(k), 1) << k.toString().toStdString();
    }
}

}  // namespace
}  // namespace tolvern
