// The focus stays where the user left it in each book window, however the
// user switches between them: Ctrl+Tab both ways, the Window menu, the
// toolbar, the File menu, the Search window's "Go To:"; and the frame's
// title shows the modified mark of the child in front, never another's.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <vector>

#include "gui/modified_mark.h"
#include "tests/app/active_frame.h"
#include "tests/support/virtual_screen.h"

namespace tolvern {
namespace {

// Switches between two open books, Parts and the Address Book, by six routes and checks where the
// focus lands, what the frame's title says and whether the windows keep their places. SetUp leaves
// the Address Book in front, with the focus on Tet3 there and on Description in Parts, and the
// switching tests compare against those two boxes. The routes come from ways(), which wraps the
// helpers ctrlTab, windowMenu and goTo together with frame commands and menu actions. Pending
// events are processed after a switch, before the focus is read.
class ChildFocusTest : public test::ActiveFrameTest {
  protected:
    // Parts and the Address Book, each with one record found by the Search
    // window, the focus left inside each on a field that is not its first.
    void SetUp() override {
        frame.dispatch("Parts");
        parts = book("Form1");
        parts->setFieldText("Description", "Gate valve");
        parts->engine().dispatch("New");
        frame.dispatch("Book");
        address = book("Form4");
        address->setFieldText("Tet1", "Acme");
        address->engine().dispatch("New");
        ASSERT_TRUE(parts && address);
        // Each book is in front when its box takes the focus, as it would be for a user. The
        // Address Book comes last and so is the active one when a test begins.
        switchTo(parts);
        parts->box("Description")->setFocus();
        switchTo(address);
        address->box("Tet3")->setFocus();
        QApplication::processEvents();
    }
    void switchTo(BookWindow* b) {
        frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
        QApplication::processEvents();
    }
    BookWindow* active() {
        QMdiSubWindow* sub = frame.mdiArea()->activeSubWindow();
        return sub ? qobject_cast<BookWindow*>(sub->widget()) : nullptr;
    }
    void ctrlTab(Qt::KeyboardModifiers more) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | more);
        // QMdiArea activates the window highlighted by Ctrl+Tab when Ctrl is let go, so the key
        // press alone would not finish the switch. The focus widget is asked for anew, as the
        // press may have moved it.
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    }
    void windowMenu(BookWindow* to) {
        auto* menu = frame.findChild<QMenu*>("mnuwin");
        emit menu->aboutToShow();  // fills in the list of windows
        const QString caption = to->definition().caption;
        // An entry reads like "&1 Parts Inventory*": a number in front, so only the end is
        // compared, and a star where the book has unsaved edits.
        for (QAction* a : menu->actions())
            if (a->property("windowList").toBool() &&
                (a->text().endsWith(caption) || a->text().endsWith(caption + u'*')))
                return a->trigger();
        ADD_FAILURE() << "no Window menu item for " << to->definition().caption.toStdString();
    }
    // With no key: the record each book holds.
    void goTo(BookWindow* to, const QString& key = {}) {
        frame.dispatch("Search2");
        QWidget* search = frame.registry().window("frmListSearch");
        ASSERT_TRUE(search);
        search->findChild<QRadioButton*>(to == parts ? "Option1" : "Option2")->setChecked(true);
        search->findChild<QLineEdit*>("txtSearch")
            ->setText(!key.isEmpty() ? key
                      : to == parts  ? "Gate valve"
                                     : "Acme");
        search->findChild<QPushButton*>("Command1")->click();
        QApplication::processEvents();
        // QApplication::focusWidget() speaks for the active window, so the frame is made active
        // again after the Search window's click; otherwise the focus could be read from the wrong
        // window.
        QApplication::setActiveWindow(&frame);
        QApplication::processEvents();
    }

    // The frame's title as the user reads it, once it holds `title`.
    void expectTitle(const QString& title) {
        test::waitFor([&] { return titleWithMark(frame) == title; });
        EXPECT_EQ(titleWithMark(frame).toStdString(), title.toStdString());
    }

    struct Way {
        const char* name;
        std::function<void(BookWindow*)> to;
    };
    // Each way to bring a book to the front; Go To looks for `goToKey`.
    std::vector<Way> ways(const QString& goToKey = {}) {
        // With two books open, both Ctrl+Tab directions reach the other one, so those two entries
        // ignore the target. The key is captured by value because the functions outlive this call,
        // while parts and address are read through this, so a reopened book is found.
        return {
            {"Ctrl+Tab", [this](BookWindow*) { ctrlTab({}); }},
            {"Ctrl+Shift+Tab", [this](BookWindow*) { ctrlTab(Qt::ShiftModifier); }},
            {"Window menu", [this](BookWindow* b) { windowMenu(b); }},
            {"toolbar", [this](BookWindow* b) { frame.dispatch(b == parts ? "Parts" : "Book"); }},
            {"File menu",
             [this](BookWindow* b) {
                 frame.findChild<QAction*>(b == parts ? "mnureport" : "mnuBook")->trigger();
             }},
            {"Go To", [this, goToKey](BookWindow* b) { goTo(b, goToKey); }},
        };
    }

    BookWindow* parts = nullptr;
    BookWindow* address = nullptr;
};

TEST_F(ChildFocusTest, SixSwitchesEachWayLeaveTheFocusWhereItWas) {
    for (const auto& way : ways()) {
        for (BookWindow* start : {parts, address}) {
            SCOPED_TRACE(std::string(way.name) + " from " +
                         start->definition().caption.toStdString());
            switchTo(start);
            for (int i = 0; i < 6; ++i) {
                // The target is worked out from the window in front, so the switches alternate.
                // Six routes, two starting books and six switches make 72, enough to show a focus
                // that drifts only after several rounds.
                BookWindow* to = active() == parts ? address : parts;
                way.to(to);
                QApplication::processEvents();
                ASSERT_EQ(active(), to) << "switch " << i + 1;
                QWidget* focus = QApplication::focusWidget();
                EXPECT_EQ(focus, to->box(to == parts ? "Description" : "Tet3"))
                    << "switch " << i + 1 << ": "
                    << (focus ? focus->objectName().toStdString() : "none");
            }
        }
    }
    // What is typed now goes where the user left the focus.
    switchTo(address);
    // Leaving Parts and coming back first means the keys follow a real switch. End puts the cursor
    // after the text, so what is typed is added even if the line was selected.
    switchTo(parts);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), " DN50");
    EXPECT_EQ(qobject_cast<QLineEdit*>(parts->box("Description"))->text(), "Gate valve DN50");
}

TEST_F(ChildFocusTest, TheFrameTitleShowsTheMarkOfTheChildInFrontAfterEverySwitch) {
    // Parts holds an unsaved edit, the Address Book none; both maximized.
    switchTo(parts);
    QTest::keyClick(parts->box("Description"), Qt::Key_End);
    QTest::keyClicks(parts->box("Description"), " DN50");
    ASSERT_TRUE(parts->isWindowModified());
    ASSERT_FALSE(address->isWindowModified());
    // A book opened anew over the modified one shows no mark of its own.
    address->parentWidget()->close();
    QApplication::processEvents();
    // Deletes the closed Address Book now, since processEvents() leaves deferred deletions
    // waiting. From here address must not be used until Book is opened again and the pointer is
    // looked up anew.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame.dispatch("Work");
    expectTitle(QStringLiteral("Tolvern  - [Scratch Pad]"));
    frame.dispatch("Parts");
    expectTitle(QStringLiteral("Tolvern  - [Parts Inventory*]"));
    // With the Scratch Pad gone and Book reopened, two books remain and Ctrl+Tab alternates
    // between them again.
    book("Form5")->parentWidget()->close();
    frame.dispatch("Book");
    address = book("Form4");
    const QString withEdit = QStringLiteral("Tolvern  - [Parts Inventory*]");
    const QString without = QStringLiteral("Tolvern  - [Address Book]");
    const auto windowList = [&] {
        auto* menu = frame.findChild<QMenu*>("mnuwin");
        emit menu->aboutToShow();
        QStringList entries;
        for (QAction* a : menu->actions())
            if (a->property("windowList").toBool() && !a->isSeparator()) entries << a->text();
        return entries;
    };
    // A Go To key no record holds: the book comes to the front and saves nothing.
    for (const auto& way : ways(QStringLiteral("No such key"))) {
        for (BookWindow* start : {parts, address}) {
            SCOPED_TRACE(std::string(way.name) + " from " +
                         start->definition().caption.toStdString());
            switchTo(start);
            for (int i = 0; i < 4; ++i) {
                BookWindow* to = active() == parts ? address : parts;
                way.to(to);
                ASSERT_EQ(active(), to) << "switch " << i + 1;
                // The frame's title takes in the child's only while the child is maximized, so a
                // switch that restored the window is caught here, before the title is compared.
                ASSERT_TRUE(frame.mdiArea()->activeSubWindow()->isMaximized());
                const QString expected = to == parts ? withEdit : without;
                expectTitle(expected);
                EXPECT_EQ(QAccessible::queryAccessibleInterface(&frame)->text(QAccessible::Name),
                          expected)
                    << "a screen reader hears the same title";
                EXPECT_EQ(windowList(), (QStringList{"&1 Parts Inventory*", "&2 Address Book"}));
            }
        }
    }
    EXPECT_TRUE(parts->isWindowModified()) << "no switch saved or dropped the edit";

    // Saved or given up, the mark leaves the title; not maximized, the
    // frame's own title stands.
    switchTo(parts);
    // Save ends the DN50 edit made at the top; typing P-9 makes a new one, which Discard gives up,
    // and P-9 typed once more leaves Parts modified for the check after the loop.
    for (Button answer : {Button::Save, Button::Discard}) {
        platform.buttons.push_back(answer);
        parts->toolbarAction("First")->trigger();
        expectTitle(QStringLiteral("Tolvern  - [Parts Inventory]"));
        QTest::keyClicks(parts->box("Partnum"), "P-9");
        expectTitle(withEdit);
    }
    frame.mdiArea()->activeSubWindow()->showNormal();
    expectTitle(QStringLiteral("Tolvern "));
}

TEST_F(ChildFocusTest, AWindowOpenedFreshFocusesItsFirstField) {
    frame.dispatch("Work");
    BookWindow* pad = book("Form5");
    ASSERT_TRUE(pad);
    // Focus changes may still hang on pending events, so these run before it is read.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), pad->box(pad->definition().fields.front().member));
}

TEST_F(ChildFocusTest, AClickInAnotherWindowFocusesWhatWasClicked) {
    // Tiling makes both books visible, so the click can land in the one behind. The focus was left
    // on Description there, so ending on Partnum proves that bringing back the old focus does not
    // overrule the click.
    frame.findChild<QAction*>("mnutile")->trigger();
    QApplication::processEvents();
    QWidget* clicked = parts->box("Partnum");
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(active(), parts);
    EXPECT_EQ(QApplication::focusWidget(), clicked);
}

TEST_F(ChildFocusTest, OpeningAnOpenBookKeepsTheArrangement) {
    frame.findChild<QAction*>("mnutile")->trigger();
    QApplication::processEvents();
    const auto arrangement = [&] {
        QList<std::pair<QRect, Qt::WindowStates>> out;
        // The active flag moves with the window in front, so it is masked out; position, size and
        // the maximized or minimized state have to match.
        for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList())
            out.append({sub->geometry(), sub->windowState() & ~Qt::WindowActive});
        return out;
    };
    const auto tiled = arrangement();
    ASSERT_EQ(tiled.size(), 2);
    EXPECT_NE(tiled[0].first, tiled[1].first);
    // Starting with the Address Book in front, the rows alternate between the books, so each one
    // has to bring forward a window that was behind.
    const struct {
        const char* name;
        std::function<void()> open;
        BookWindow* book;
    } ways[] = {
        {"toolbar", [&] { frame.dispatch("Parts"); }, parts},
        {"File menu", [&] { frame.findChild<QAction*>("mnuBook")->trigger(); }, address},
        {"Go To", [&] { goTo(parts); }, parts},
        {"Go To", [&] { goTo(address); }, address},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        QApplication::processEvents();
        EXPECT_EQ(active(), way.book) << "in front and active";
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, way.book->box(way.book == parts ? "Description" : "Tet3"))
            << "the focus where it was left: " << (focus ? focus->objectName().toStdString() : "");
        EXPECT_EQ(arrangement(), tiled) << "no window changed its size or state";
    }
}

}  // namespace
}  // namespace tolvern
