// A message box belongs to the window that asked: it stands over that window,
// and once answered the next keys go back to the control that had them.
// With the real Qt dialogs, answered by key as a user does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "books/book_window.h"
#include "platform/qt/qt_platform.h"
#include "tests/app/active_frame.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_screen.h"
#include "tools/calculator_window.h"

namespace tolvern {
namespace {

// Answers every message box with Enter, remembering what it said and whose it was.
class BoxAnswerer {
  public:
    BoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            texts << box->text();
            owners << box->parentWidget();
            QTest::keyClick(box, Qt::Key_Return);
        });
        timer_.start(20);
    }
    QStringList texts;
    QList<QWidget*> owners;

  private:
    QTimer timer_;
};

class DialogOwnerTest : public test::ActiveFrameTestOn<QtPlatform> {
  protected:
    DialogOwnerTest() : ActiveFrameTestOn(QSize(1024, 768)) { platform.setDialogParent(&frame); }
    // A book left with an edit asks whether to save it as it closes: Enter answers that too.
    ~DialogOwnerTest() override { frame.mdiArea()->closeAllSubWindows(); }
    // Keys as the keyboard sends them: to the control that has the focus, or
    // to the active window where none has.
    static void type(const QString& keys) {
        for (const QChar c : keys) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                          : QApplication::activeWindow();
            ASSERT_TRUE(target) << "no window is active";
            QTest::keyClick(target, c.toLatin1());
        }
    }

    BoxAnswerer answer;
};

TEST_F(DialogOwnerTest, TheCalculatorsBoxIsItsOwnAndItsKeysComeBackToIt) {
    auto* parts = qobject_cast<BookWindow*>(frame.registry().open("Form1"));
    ASSERT_TRUE(parts);
    QWidget* partNumber = parts->box("Partnum");
    auto* calc = qobject_cast<CalculatorWindow*>(frame.registry().open("Calculator"));
    ASSERT_TRUE(calc);
    calc->activateWindow();
    ASSERT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == calc; }, 60000));

    type("7/0=");  // "=" shows the box; Enter answers it
    ASSERT_EQ(answer.texts, QStringList{"Can't divide by zero"});
    EXPECT_EQ(answer.owners, QList<QWidget*>{calc}) << "the box stands over the calculator";
    EXPECT_TRUE(test::waitFor([&] { return QApplication::activeWindow() == calc; }, 60000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                         : "none");

    type("123");
    EXPECT_EQ(calc->findChild<QLabel*>("Readout")->text(), "123.");
    EXPECT_EQ(qobject_cast<QLineEdit*>(partNumber)->text(), "") << "the book is untouched";
    EXPECT_FALSE(parts->isWindowModified());
}

TEST_F(DialogOwnerTest, ABooksBoxGivesTheFocusBackToTheFieldThatHadIt) {
    auto* parts = qobject_cast<BookWindow*>(frame.registry().open("Form1"));
    ASSERT_TRUE(parts);
    QWidget* description = parts->box("Description");
    description->setFocus();
    EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == description; }, 60000));

    parts->toolbarAction("Prev")->trigger();  // on record 1: the list's beginning
    ASSERT_EQ(answer.texts, QStringList{"The Beginning Of The List"});
    EXPECT_EQ(answer.owners, QList<QWidget*>{parts});
    EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == description; }, 60000));
    type("Gasket");
    EXPECT_EQ(parts->fieldText("Description"), "Gasket");
}

TEST_F(DialogOwnerTest, AnAnnouncementIsOnTheStatusBarAndInItsAccessibleName) {
    // (The alert raised with it reaches no handler here: the offscreen
    // platform has no accessibility bridge. The bar's name is what a screen
    // reader reads of it.)
    auto* parts = qobject_cast<BookWindow*>(frame.registry().open("Form1"));
    ASSERT_TRUE(parts);
    const QString said = "Backed up 3 records to /media/stick/part.dat";
    platform.announce(parts, said);
    EXPECT_EQ(frame.statusBar()->currentMessage(), said);
    EXPECT_EQ(frame.statusBar()->accessibleName(), said);
    frame.statusBar()->showMessage("Print-out sent to the printer Office.");
    EXPECT_EQ(frame.statusBar()->accessibleName(), "Print-out sent to the printer Office.")
        << "the name follows the message";
}

// Through the scripted platform: whose window asks, for each kind of window.
TEST(DialogAsker, EachWindowAsksForItself) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    MainWindow frame(platform, PosixFileSystem::instance(), folder.dir());
    frame.show();
    auto* parts = qobject_cast<BookWindow*>(frame.registry().open("Form1"));
    ASSERT_TRUE(parts);
    parts->toolbarAction("Prev")->trigger();
    parts->toolbarAction("Search1")->trigger();
    ASSERT_EQ(platform.askers.size(), 2u);
    EXPECT_EQ(platform.askers[0], parts) << "the list-end message";
    EXPECT_EQ(platform.askers[1], parts) << "the search's input box";

    auto* calc = qobject_cast<CalculatorWindow*>(frame.registry().open("Calculator"));
    ASSERT_TRUE(calc);
    for (const char* button : {"Number(7)", "Operator(0)", "Number(0)", "Operator(4)"})
        calc->findChild<QAbstractButton*>(button)->click();
    ASSERT_EQ(platform.messageTexts().last(), "Can't divide by zero");
    EXPECT_EQ(platform.askers.back(), calc);
    frame.mdiArea()->closeAllSubWindows();
    calc->close();
}

}  // namespace
}  // namespace tolvern
