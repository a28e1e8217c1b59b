// What a screen reader gets: book windows named with their modified mark,
// labels that carry their values in their names,
// same-caption boxes told apart, our own windows as frames, the child
// windows behind a maximized one not showing, the bolt a button, and the
// buttons that have nothing to act on yet disabled.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "tests/app/active_frame.h"
#include "tests/support/virtual_screen.h"

namespace tolvern {
namespace {

QString accessibleText(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(t) : QStringLiteral("<none>");
}
QString name(QObject* o) {
    return accessibleText(o, QAccessible::Name);
}
QString description(QObject* o) {
    return accessibleText(o, QAccessible::Description);
}

class AccessibilityTest : public test::ActiveFrameTest {
  protected:
    AccessibilityTest() : ActiveFrameTestOn(QSize(1024, 768)) {}
    // Dispatches the command first, then looks the window up by its form name. The result is null
    // when no such window is registered or it is not a BookWindow, so callers that use it assert
    // it first.
    BookWindow* open(const char* key, const char* form) {
        frame.dispatch(key);
        return qobject_cast<BookWindow*>(frame.registry().window(QString::fromLatin1(form)));
    }
};

TEST_F(AccessibilityTest, TheCalculatorDisplayIsNamedByTheNumberItShows) {
    frame.dispatch("Calc");
    QWidget* calc = frame.registry().window("Calculator");
    ASSERT_TRUE(calc);
    auto* readout = calc->findChild<QLabel*>("Readout");
    ASSERT_TRUE(readout);
    // The description says what the label is and is checked once; the name carries the value and
    // is checked again for each case below.
    EXPECT_EQ(description(readout), "Calculator display");
    const struct {
        const char* keys;
        const char* name;
    } cases[] = {
        {"", "0"}, {"7", "7"}, {"12+3=", "15"}, {"59.97", "59.97"}, {"5=3=", "3"}, {"2/4=", "0.5"},
    };
    // One calculator serves all cases, so each round clears it before typing, or the last result
    // would run into the next. In "5=3=" the 3 after the equals sign starts a new number, giving 3
    // and not 53.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        QTest::keyClick(calc, Qt::Key_Escape);  // C
        QTest::keyClicks(calc, QString::fromLatin1(c.keys));
        EXPECT_EQ(name(readout), c.name);
    }
}

TEST_F(AccessibilityTest, TheOrderMarkerIsNamedByItsState) {
    BookWindow* parts = open("Parts", "Form1");
    ASSERT_TRUE(parts);
    auto* marker = qobject_cast<QLabel*>(parts->box("Od"));
    // box returns a general widget; the cast makes sure the marker is a label, whose text is
    // compared with its accessible name below.
    ASSERT_TRUE(marker);
    EXPECT_EQ(description(marker), "Order marker");
    EXPECT_EQ(name(marker), "Not on the order list");

    // Three on hand, five the least: the rule marks the part.
    parts->setFieldText("qty", "3");
    parts->setFieldText("dat", "5");
    // The marker is looked at after this dispatch. Asserting the visible text before the name
    // shows that the rule has run, so a wrong name cannot be mistaken for a rule that did not mark
    // the part.
    parts->engine().dispatch("Prev");
    ASSERT_EQ(marker->text(), "****");
    EXPECT_EQ(name(marker), "On the order list");

    // The boundary case: five on hand with five the least is enough, so the mark goes away and the
    // name must follow it back.
    parts->setFieldText("qty", "5");
    parts->engine().dispatch("Prev");
    ASSERT_EQ(marker->text(), "");
    EXPECT_EQ(name(marker), "Not on the order list");
}

TEST_F(AccessibilityTest, ABookWindowIsNamedWithItsModifiedMark) {
    BookWindow* parts = open("Parts", "Form1");
    ASSERT_TRUE(parts);
    // Leaves a described record behind and returns to the first one, so the checks start from a
    // book without unsaved changes; namedSo("") below confirms that.
    parts->setFieldText("Description", "Gate valve");
    parts->engine().dispatch("New");
    parts->engine().dispatch("First");
    auto* sub = qobject_cast<QMdiSubWindow*>(parts->parentWidget());
    ASSERT_TRUE(sub);
    // The book, its child window and the frame it fills, as a screen reader names them.
    const auto names = [&] { return QStringList{name(parts), name(sub), name(&frame)}; };
    // Waits for all three names to agree, then compares them again so that a timeout fails with
    // both lists printed. For "*" it wants "Parts Inventory*" twice and "Tolvern  - [Parts
    // Inventory*]" for the frame.
    const auto namedSo = [&](const QString& mark) {
        const QStringList want{"Parts Inventory" + mark, "Parts Inventory" + mark,
                               "Tolvern  - [Parts Inventory" + mark + "]"};
        test::waitFor([&] { return names() == want; });
        EXPECT_EQ(names().join(u'|').toStdString(), want.join(u'|').toStdString());
    };
    namedSo("");

    auto* description = qobject_cast<QLineEdit*>(parts->box("Description"));
    // Each way leaves an edited record by a different action and must end with the mark gone.
    // Where a question is expected, its answer is queued before the action is triggered, because
    // the answer has to be ready when the question comes up.
    const struct {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"saved by Next", [&] { parts->toolbarAction("Next")->trigger(); }},
        {"given up",
         [&] {
             platform.buttons.push_back(Button::Discard);
             parts->toolbarAction("First")->trigger();
         }},
        {"saved at the question",
         [&] {
             platform.buttons.push_back(Button::Save);
             parts->toolbarAction("Last")->trigger();
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        // The ways end on different records, so each round goes back to the first one before it
        // edits.
        parts->engine().dispatch("First");
        description->setFocus();
        // End puts the cursor behind the existing text, so the typing adds to the description. The
        // mark must show before leave runs, or its absence afterwards would prove nothing.
        QTest::keyClick(description, Qt::Key_End);
        QTest::keyClicks(description, " DN50");
        namedSo("*");
        w.leave();
        namedSo("");
    }

    // A second book in front is named without the first one's mark.
    QTest::keyClicks(parts->box("Partnum"), "P-1");
    namedSo("*");
    BookWindow* address = open("Book", "Form4");
    ASSERT_TRUE(address);
    // The frame takes its name from the book in front, so the wait is for the new book's title to
    // arrive there. The first book stays modified throughout, which is why its own child window
    // must still carry the star.
    test::waitFor([&] { return name(&frame) == "Tolvern  - [Address Book]"; });
    EXPECT_EQ(name(&frame), "Tolvern  - [Address Book]");
    EXPECT_EQ(name(address), "Address Book");
    EXPECT_EQ(name(sub), "Parts Inventory*") << "the one behind keeps its own";
}

TEST_F(AccessibilityTest, BoxesWithTheSameCaptionHaveDistinctNames) {
    const struct {
        const char* key;
        const char* form;
        const char* member;
        const char* caption;
        const char* name;
    } cases[] = {
        {"Parts", "Form1", "te", "Telephone:", "Supplier telephone"},
        {"Parts", "Form1", "te2", "Telephone:", "Manufacturer telephone"},
        {"Book", "Form4", "Tet3", "Address:", "Address line 1"},
        {"Book", "Form4", "Tet4", "Address:", "Address line 2"},
    };
    // Each form appears in two cases and nothing closes it in between, so the second round
    // dispatches the command for a book that is already open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        BookWindow* book = open(c.key, c.form);
        ASSERT_TRUE(book);
        // Caption and name are checked together: the pair shares one visible caption, and only the
        // accessible name may tell the two boxes apart.
        EXPECT_EQ(book->label(c.member)->text(), c.caption) << "the caption stays";
        EXPECT_EQ(name(book->box(c.member)), c.name);
    }
}

TEST_F(AccessibilityTest, OwnWindowsAreFramesNotFillers) {
    for (const char* key : {"Search2", "Print", "Calc", "Ohm"}) frame.dispatch(key);
    // This form is opened through the registry directly, while the other four come from dispatched
    // commands; the loop below treats all five alike.
    frame.registry().open("Form15");
    for (const char* form : {"frmListSearch", "Form11", "Calculator", "Form8", "Form15"}) {
        SCOPED_TRACE(form);
        QWidget* w = frame.registry().window(QString::fromLatin1(form));
        ASSERT_TRUE(w);
        // Asks the top-level window that holds the form, which is the form itself when it has no
        // parent window. That window's role and title are what is compared, not those of a widget
        // inside it.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w->window());
        ASSERT_TRUE(iface);
        EXPECT_TRUE(iface->role() == QAccessible::Window || iface->role() == QAccessible::Dialog)
            << "role " << iface->role();
        EXPECT_EQ(iface->text(QAccessible::Name), w->window()->windowTitle());
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&frame)->role(), QAccessible::Window);
}

TEST_F(AccessibilityTest, ChildWindowsBehindAMaximizedOneAreNotShowing) {
    BookWindow* parts = open("Parts", "Form1");
    BookWindow* address = open("Book", "Form4");
    ASSERT_TRUE(parts && address);
    // Lets pending events run so that the activation and the maximized state have settled before
    // they are read.
    QApplication::processEvents();
    auto* front = qobject_cast<QMdiSubWindow*>(address->parentWidget());
    auto* behind = qobject_cast<QMdiSubWindow*>(parts->parentWidget());
    // The maximized state is a precondition: without it the window behind could be partly visible
    // and the offscreen check would mean nothing.
    ASSERT_TRUE(front && behind && front->isMaximized());
    // state() returns a copy of the flags at this moment. Both are taken while the front window is
    // maximized, and the check after showNormal has to ask again.
    const QAccessible::State frontState = QAccessible::queryAccessibleInterface(front)->state();
    const QAccessible::State behindState = QAccessible::queryAccessibleInterface(behind)->state();
    EXPECT_TRUE(frontState.active);
    EXPECT_FALSE(frontState.offscreen);
    EXPECT_FALSE(behindState.active);
    EXPECT_TRUE(behindState.offscreen) << "hidden behind the maximized one";
    EXPECT_EQ(name(front), "Address Book");

    // Side by side, both show.
    front->showNormal();
    behind->showNormal();
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(behind)->state().offscreen);
}

TEST_F(AccessibilityTest, TheBoltIsAButtonThatClosesTheChart) {
    const struct {
        const char* name;
        Qt::Key key;
    } keys[] = {{"Enter", Qt::Key_Return}, {"Space", Qt::Key_Space}};
    // The key closes the chart, so each round opens a new one and looks up its bolt again;
    // pointers from the round before must not be used.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        frame.dispatch("Tap");
        QWidget* chart = frame.registry().window("Form9");
        ASSERT_TRUE(chart);
        auto* bolt = chart->findChild<QAbstractButton*>("Image1");
        ASSERT_TRUE(bolt);
        // The bolt must be reachable with the Tab key, since a keyboard user has to get to it
        // before Enter or Space can work.
        EXPECT_NE(bolt->focusPolicy() & Qt::TabFocus, 0);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bolt);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(iface->text(QAccessible::Name), "Close");
        bolt->setFocus();
        QTest::keyClick(bolt, k.key);
        QApplication::processEvents();
        // processEvents does not deliver deferred deletions when called outside an event loop, so
        // they are sent here. Otherwise a closed chart that is still waiting to be deleted could
        // be found by the lookup.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frame.registry().window("Form9")) << "the key closes the chart";
    }
}

TEST_F(AccessibilityTest, GoToAndPrintWaitForAnOption) {
    frame.dispatch("Search2");
    frame.dispatch("Print");
    const struct {
        const char* form;
        const char* button;
    } cases[] = {{"frmListSearch", "Command1"}, {"Form11", "Command2"}};
    // Both windows are open before the loop, and each is checked before and after a choice: the
    // button starts disabled and the first option clicked enables it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        QWidget* w = frame.registry().window(QString::fromLatin1(c.form));
        ASSERT_TRUE(w);
        auto* button = w->findChild<QPushButton*>(c.button);
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isEnabled()) << "no option chosen";
        // first() needs a list that is not empty, so each of these windows must have at least one
        // option button.
        w->findChildren<QRadioButton*>().first()->click();
        EXPECT_TRUE(button->isEnabled());
    }
}

TEST_F(AccessibilityTest, CalculatorKeysAreNamedByWhatTheyDo) {
    frame.dispatch("Calc");
    QWidget* calc = frame.registry().window("Calculator");
    ASSERT_TRUE(calc);
    const struct {
        const char* caption;
        const char* name;
    } keys[] = {{"X", "Multiply"}, {"/", "Divide"},       {"-", "Minus"},
                {"+", "Plus"},     {"=", "Equals"},       {"%", "Percent"},
                {"C", "Clear"},    {"CE", "Clear Entry"}, {"7", "7"}};
    // Keys are found by their visible caption, so a match also proves that the caption was not
    // replaced by the spoken name. "X" must be named "Multiply", while a digit such as "7" keeps
    // its caption as its name.
    for (const auto& k : keys) {
        QAbstractButton* key = nullptr;
        for (auto* b : calc->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String(k.caption)) key = b;
        // A caption that no button carries leaves key null; the assertion stops there and prints
        // the caption.
        ASSERT_TRUE(key) << k.caption;
        EXPECT_EQ(name(key), k.name) << "the caption stays " << k.caption;
    }
}

TEST_F(AccessibilityTest, OptionButtonsStandInANamedGroup) {
    const struct {
        const char* key;
        const char* form;
        const char* option;
        const char* group;
    } windows[] = {{"Search2", "frmListSearch", "Option1", "Search By"},
                   {"Print", "Form11", "Option1", "List to print"}};
    for (const auto& w : windows) {
        frame.dispatch(w.key);
        QWidget* window = frame.registry().window(w.form);
        ASSERT_TRUE(window) << w.form;
        auto* option = window->findChild<QRadioButton*>(w.option);
        ASSERT_TRUE(option);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(option);
        // The group is found as the option's parent in the accessibility tree, which is what a
        // screen reader follows. Both pointers are asserted, as the parent is used in the next two
        // checks.
        ASSERT_TRUE(iface && iface->parent());
        EXPECT_EQ(iface->parent()->role(), QAccessible::Grouping) << w.form;
        EXPECT_EQ(iface->parent()->text(QAccessible::Name), w.group) << w.form;
        // Closed before the next round so that only one of the two windows is open at a time.
        window->close();
    }
}

TEST_F(AccessibilityTest, TheTwoExitAndPrintButtonsHaveDistinctNames) {
    open("Parts", "Form1");
    QWidget* book = frame.registry().window("Form1");
    // Finds a tool button inside one window's own toolbar by object name. A missing toolbar gives
    // null just like a missing button, and the loop reports both with the key.
    const auto button = [](QWidget* in, const char* key) -> QObject* {
        auto* bar = in->findChild<QWidget*>("Toolbar1");
        return bar ? bar->findChild<QAbstractButton*>(key) : nullptr;
    };
    // Both windows use the keys "Exit" and "Print", so each row names the window as well. The
    // description adds the shortcut where there is one; the frame's Print has none, so its name
    // and description are equal.
    const struct {
        QWidget* window;
        const char* key;
        const char* name;
        const char* description;
    } buttons[] = {
        {&frame, "Exit", "Exit Tolvern", "Exit Tolvern (Ctrl+Q)"},
        {book, "Exit", "Close Parts Inventory", "Exit: Close Parts Inventory (Ctrl+W)"},
        {&frame, "Print", "Print Lists", "Print Lists"},
        {book, "Print", "Print This Record", "Print This Record (Ctrl+P)"},
    };
    for (const auto& b : buttons) {
        QObject* tool = button(b.window, b.key);
        ASSERT_TRUE(tool) << b.key;
        EXPECT_EQ(name(tool), b.name);
        EXPECT_EQ(description(tool), b.description);
    }
}

}  // namespace
}  // namespace tolvern
