// The Purchase Orders window offscreen through the frame: its names, labels
// and reading order, a row totalled by its own "Total" button, the date
// picture, and an order added through the toolbar.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/main_window.h"
#include "books/book_window.h"
#include "books/purchase_orders_book.h"
#include "tests/books/tab_chain.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tolvern {
namespace {

// Opens the window as a user would, by a command to the frame, over a real folder. The cast gives
// null when no such window opened, so each test asserts window before using it. The folder and
// platform are declared before the frame that is built on them.
class PurchaseOrdersWindowTest : public ::testing::Test {
  protected:
    PurchaseOrdersWindowTest() : frame(platform, PosixFileSystem::instance(), folder.dir()) {
        frame.resize(1024, 768);
        frame.show();
        frame.dispatch("PO");
        window = qobject_cast<BookWindow*>(frame.registry().window("Form20"));
    }
    // Closes the book windows while the frame, the platform and the folder still exist, since
    // members go only after this body has run.
    ~PurchaseOrdersWindowTest() override { frame.mdiArea()->closeAllSubWindows(); }

    // Finds single-line boxes only: for Text61, a multi-line box, the result would be null.
    QLineEdit* line(std::string_view member) const {
        return window->findChild<QLineEdit*>(memberName(member));
    }
    // Sends real key events, so the box reacts as it does to a user. Old text is selected and
    // deleted first; otherwise the new text would be added to it.
    void type(std::string_view member, const QString& text) {
        QLineEdit* box = line(member);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    test::TempFolder folder;
    test::ScriptedPlatform platform;
    MainWindow frame;
    BookWindow* window = nullptr;
};

TEST_F(PurchaseOrdersWindowTest, OpensByToolbarAndMenuOnce) {
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Purchase Orders");
    QAction* menu = frame.findChild<QAction*>("mnupOrder");
    ASSERT_TRUE(menu);
    // The window is already open from the fixture, so the menu must bring back the same one and
    // not add a second sub-window.
    menu->trigger();
    EXPECT_EQ(frame.registry().window("Form20"), window);
    EXPECT_EQ(frame.mdiArea()->subWindowList().size(), 1);
}

TEST_F(PurchaseOrdersWindowTest, BoxesButtonsAndLabelsBearTheirNames) {
    ASSERT_TRUE(window);
    const auto& fields = purchaseOrdersDefinition().fields;
    ASSERT_EQ(fields.size(), 61u);
    for (const FieldDef& f : fields) {
        QWidget* box = window->findChild<QWidget*>(memberName(f.member));
        ASSERT_TRUE(box) << f.member;
        const bool multi = qobject_cast<QPlainTextEdit*>(box) != nullptr;
        EXPECT_EQ(multi, f.member == "Text61") << f.member;
        // A box without a label of its own, such as those in the rows, needs an accessible name
        // for screen readers. For the others the label must name the box as its buddy, which also
        // lets the label's shortcut reach it.
        if (f.label.isEmpty()) {
            EXPECT_FALSE(box->accessibleName().isEmpty()) << f.member;
        } else {
            ASSERT_TRUE(window->label(f.member)) << f.member;
            EXPECT_EQ(window->label(f.member)->buddy(), box) << f.member;
            EXPECT_EQ(window->label(f.member)->text(), f.label) << f.member;
        }
    }
    for (const char* m : {"Text60", "Text62", "Text63", "Text64"})
        EXPECT_FALSE(window->findChild<QWidget*>(m)) << m << " has no box";

    QStringList buttons;
    // Thirteen names are tried and twelve buttons expected, because Command16 is left out of the
    // sequence. Code that derives a row from a button's number would go wrong from that gap on.
    for (int n = 7; n <= 19; ++n)
        if (auto* b = window->findChild<QPushButton*>(QStringLiteral("Command%1").arg(n))) {
            EXPECT_EQ(b->text(), "Total");
            buttons << b->objectName();
        }
    EXPECT_EQ(buttons.size(), 12);
    EXPECT_FALSE(buttons.contains("Command16"));

    // The samples include rows whose member numbers do not follow from the row number, such as
    // Text48 in row 10.
    EXPECT_EQ(line("Text12")->accessibleName(), "Quantity, row 1");
    EXPECT_EQ(line("Text44")->accessibleName(), "Item Number And Description, row 9");
    EXPECT_EQ(line("Text55")->accessibleName(), "Unit Cost, row 12");
    EXPECT_EQ(line("Text48")->accessibleName(), "Total, row 10");
    for (const char* heading : {"Quantity", "Item Number And Description", "Unit Cost", "Total"}) {
        bool found = false;
        // The headings belong to no single box, so they are searched by their text among all the
        // window's labels.
        for (QLabel* l : window->findChildren<QLabel*>()) found = found || l->text() == heading;
        EXPECT_TRUE(found) << heading;
    }

    auto* picture = window->findChild<QToolButton*>("Image1");
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->toolTip().isEmpty());
    EXPECT_FALSE(picture->icon().isNull());
}

TEST_F(PurchaseOrdersWindowTest, TabGoesInReadingOrder) {
    ASSERT_TRUE(window);
    // The header boxes go from left to right and then down, with the date picture directly after
    // the date it fills.
    QStringList expected = {"Text1", "Image1", "Text6", "Text2",  "Text5",  "Text3",
                            "Text7", "Text4",  "Text8", "Text65", "Text58", "Text59"};
    // Each row gives five stops, with the button between the unit cost and the total it fills.
    // Twelve rows make 60, and with 12 names before and 2 after them the chain has 74.
    for (const PurchaseOrderRow& r : purchaseOrderRows())
        expected += {memberName(r.quantity), memberName(r.item), memberName(r.unitCost),
                     memberName(r.button), memberName(r.total)};
    expected += {"Text57", "Text61"};

    test::expectTabChain(window, expected);
}

TEST_F(PurchaseOrdersWindowTest, ARowsTotalButtonTotalsThatRowOnly) {
    ASSERT_TRUE(window);
    type("Text12", "3");
    type("Text28", "2.5");
    // Row 2 is filled before row 1's button is pressed, so a button that totalled every row would
    // show itself by writing 39.98 too early.
    type("Text13", "2");
    type("Text29", "19.99");
    QTest::mouseClick(window->findChild<QPushButton*>("Command7"), Qt::LeftButton);
    EXPECT_EQ(line("Text10")->text(), "7.5");
    EXPECT_EQ(line("Text11")->text(), "") << "row 2 waits for its own button";

    QTest::mouseClick(window->findChild<QPushButton*>("Command8"), Qt::LeftButton);
    EXPECT_EQ(line("Text11")->text(), "39.98");

    // Row 10 sits out of the members' order: Text9 times Text47 into Text48.
    type("Text9", "10");
    type("Text47", "0.1");
    QTest::mouseClick(window->findChild<QPushButton*>("Command17"), Qt::LeftButton);
    EXPECT_EQ(line("Text48")->text(), "1");

    // Letters leave the total as it was and say nothing.
    type("Text12", "three");
    QTest::mouseClick(window->findChild<QPushButton*>("Command7"), Qt::LeftButton);
    EXPECT_EQ(line("Text10")->text(), "7.5");
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(PurchaseOrdersWindowTest, ThePictureStampsTodayAndNewListsTheNumber) {
    ASSERT_TRUE(window);
    QTest::mouseClick(window->findChild<QToolButton*>("Image1"), Qt::LeftButton);
    // The test sets no date, so this is the day the scripted platform starts with. The leading
    // blank belongs to the stamp.
    EXPECT_EQ(line("Text1")->text(), " Dec 20 2026");

    type("Text2", "PO-1");
    type("Text12", "3");
    // New saves the order as record 1 and moves to an empty record 2. The number and the row's
    // quantity are both checked for blanks, so clearing the header alone would not pass.
    window->findChild<QAction*>("New")->trigger();
    EXPECT_EQ(folder.read("po.lst"), QByteArray("PO-1\r\n"));
    EXPECT_EQ(window->engine().currentRecord(), 2);
    EXPECT_EQ(line("Text2")->text(), "");
    EXPECT_EQ(line("Text12")->text(), "");
}

}  // namespace
}  // namespace tolvern
