// The calculator window: its controls by name, its buttons and its keyboard
// driving the engine, offscreen.
#include "tools/calculator_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tests/support/scripted_platform.h"

// Tests the calculator window from the outside: buttons are found by object name or caption,
// driven by simulated mouse and key events, and the result is read from the "Readout" label. The
// fixture shows one window on a scripted platform, which supplies the locale and records messages.
// Several tests run many sequences in that one window, so entries, results and pending operations
// carry over until C or Escape clears them.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tolvern {
namespace {

class CalculatorWindowTest : public ::testing::Test {
  protected:
    CalculatorWindowTest() : window(platform) { window.show(); }

    // Uses EXPECT because the ASSERT macros return without a value and so can't stand in a
    // function that returns one. A missing button is reported by its name.
    QPushButton* button(const QString& name) {
        auto* b = window.findChild<QPushButton*>(name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    }
    QString readout() { return window.findChild<QLabel*>("Readout")->text(); }

    // Presses the buttons with these captions, as the user sees them.
    void click(const QString& captions) {
        for (const QString& caption : captions.split(u' ', Qt::SkipEmptyParts)) {
            QPushButton* target = nullptr;
            // Looks through the captions and not the object names, so a wrong caption fails here
            // even if the name is right. If two buttons shared a caption, the last one found would
            // be clicked.
            for (QPushButton* b : window.findChildren<QPushButton*>())
                if (b->text() == caption) target = b;
            // A failed ASSERT leaves click() but not the test that called it.
            ASSERT_NE(target, nullptr) << caption.toStdString();
            QTest::mouseClick(target, Qt::LeftButton);
        }
    }

    // Declared before the window because the window is constructed with it; it is also destroyed
    // after the window.
    test::ScriptedPlatform platform;
    CalculatorWindow window;
};

TEST_F(CalculatorWindowTest, ControlsBearTheirNamesAndCaptions) {
    EXPECT_EQ(window.objectName(), "Calculator");
    EXPECT_EQ(window.windowTitle(), "Calculator");
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes are how Qt expresses a window that can't be resized.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
    EXPECT_EQ(readout(), "0.");
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ(button(QStringLiteral("Number(%1)").arg(d))->text(), QString::number(d));
    // The position in this array is the number in the object name, so Operator(2) is the "X"
    // button.
    const char* const operators[] = {"/", "+", "X", "-", "="};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(button(QStringLiteral("Operator(%1)").arg(i))->text(), operators[i]);
    EXPECT_EQ(button("Decimal")->text(), ".");
    EXPECT_EQ(button("Percent")->text(), "%");
    EXPECT_EQ(button("Cancel")->text(), "C");
    EXPECT_EQ(button("CancelEntry")->text(), "CE");
}

// Needs a window of its own: the locale is set before construction, and the fixture's window
// already exists by then.
TEST_F(CalculatorWindowTest, DecimalKeyShowsTheLocaleSeparator) {
    test::ScriptedPlatform german;
    german.userLocale = QLocale(QLocale::German, QLocale::Germany);
    CalculatorWindow w(german);
    EXPECT_EQ(w.findChild<QPushButton*>("Decimal")->text(), ",");
    EXPECT_EQ(w.findChild<QLabel*>("Readout")->text(), "0,");
}

struct ClickCase {
    const char* name;
    const char* captions;
    const char* readout;
};

const ClickCase kClicks[] = {
    {"Addition", "1 2 + 3 =", "15"},         {"NegativeSecondNumber", "5 + - 2 =", "3"},
    {"Percent", "5 0 + 1 0 % =", "5"},       {"MultiplyByCaption", "6 X 7 =", "42"},
    {"CancelEntry", "1 2 + 3 CE 4 =", "16"}, {"Cancel", "1 2 + 3 C", "0."},
};

// Each row starts with a click on C, since the rows share one window and a leftover operation
// would change the next result.
TEST_F(CalculatorWindowTest, ButtonsDriveTheEngine) {
    for (const ClickCase& c : kClicks) {
        SCOPED_TRACE(c.name);
        click("C");
        click(QString::fromLatin1(c.captions));
        EXPECT_EQ(readout(), QString::fromLatin1(c.readout));
    }
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(CalculatorWindowTest, DivideByZeroShowsTheMessage) {
    click("7 / 0 =");
    EXPECT_EQ(readout(), "7.");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0],
              (test::ShownMessage{"Can't divide by zero", style::kExclamation, "Calculator"}));
}

// One long session in which a digit after a result starts a new number. "*" stands for the X
// button, and "=", Return and the keypad's Enter each finish an operation.
TEST_F(CalculatorWindowTest, KeyboardTypesLikeTheButtons) {
    QTest::keyClicks(&window, "12+3=");
    EXPECT_EQ(readout(), "15");
    QTest::keyClicks(&window, "6*7");
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(readout(), "42");
    QTest::keyClicks(&window, "50+10%");
    QTest::keyClick(&window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(readout(), "5");
    QTest::keyClicks(&window, "1.5-");
    // The second minus is a sign, so this computes 1.5 - (-2) = 3.5.
    QTest::keyClicks(&window, "-2=");
    EXPECT_EQ(readout(), "3.5");
    QTest::keyClicks(&window, "9/3");
    // Delete acts as CE: it clears the 3 but keeps "9 /", so "4=" below gives 9 / 4 = 2.25. Escape
    // acts as C and drops everything.
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(readout(), "0.");
    QTest::keyClicks(&window, "4=");
    EXPECT_EQ(readout(), "2.25");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(readout(), "0.");
    QTest::keyClicks(&window, "7/0=");
    EXPECT_EQ(readout(), "7.");
    EXPECT_EQ(platform.messageTexts(), QStringList{"Can't divide by zero"});
}

TEST_F(CalculatorWindowTest, OtherKeysChangeNothing) {
    QTest::keyClicks(&window, "12");
    // Letters, the blank, the comma and the semicolon are not calculator keys here; the entry
    // stays 12.
    QTest::keyClicks(&window, "ab ,;");
    EXPECT_EQ(readout(), "12.");
}

// Backspace takes back the last digit or point of the number being typed and
// keeps the pending operation; a result or an operator stays.
TEST_F(CalculatorWindowTest, BackspaceRemovesTheLastTypedDigit) {
    // In "1.5" with two Backspaces the 5 goes, then the point, so a following 2 makes "12.". In
    // "9/3" the entry is emptied but the division stays, and "4=" gives 2.25. "12+3=" and "6*" end
    // on a result and an operator, which Backspace leaves alone.
    const struct {
        const char* before;  // typed, then Backspace `times` times
        int times;
        const char* after;  // typed after that
        const char* shown;
    } cases[] = {
        {"12", 1, "", "1."},      {"1.5", 1, "", "1."},   {"1.5", 2, "2", "12."},
        {"9/3", 1, "4=", "2.25"}, {"12+3=", 1, "", "15"}, {"7", 1, "", "0."},
        {"6*", 1, "", "6."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Clears what the previous case left, as the window is shared.
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::keyClicks(&window, c.before);
        for (int i = 0; i < c.times; ++i) QTest::keyClick(&window, Qt::Key_Backspace);
        QTest::keyClicks(&window, c.after);
        EXPECT_EQ(readout(), c.shown);
    }
}

TEST_F(CalculatorWindowTest, CopyTheDisplayAndPasteANumber) {
    QTest::keyClicks(&window, "12+3=");
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "15");
    // Surrounding blanks and the grouping comma must be dropped when pasting, so this text arrives
    // as 1234.5.
    QGuiApplication::clipboard()->setText(" 1,234.5 ");
    // Pasting after an operator checks that the number becomes the second operand: 2 + 1234.5 =
    // 1236.5.
    QTest::keyClicks(&window, "2+");
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(readout(), "1234.5");
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(readout(), "1236.5");
    QGuiApplication::clipboard()->setText("abc");
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(readout(), "0.") << "no number, nothing typed";
}

}  // namespace
}  // namespace tolvern
