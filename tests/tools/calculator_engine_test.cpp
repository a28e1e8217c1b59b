// The calculator key by key: each row is a sequence of keys and the display
// it ends on.
#include "tools/calculator_engine.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_platform.h"

// Drives the calculator engine without a window. The table tests build a new engine for each row,
// feed it the row's keys through press(), and compare the final display and the messages recorded
// by the scripted platform. The CalculatorState tests call the engine's key methods directly and
// read state(), which shows what the display can't: the stored operands, their count, the pending
// operator and the kind of the last key. Operands change type along the way (empty, typed text,
// number), so those tests check the type as well as the value.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tolvern {
namespace {

// The last two fields have defaults, so a row names them just when it expects a message or needs
// another locale. A row that sets the locale must also spell out the message count before it.
struct KeyCase {
    const char* name;
    const char* keys;  // separated by blanks: 0-9 . % C CE and the operators / + X - =
    const char* display;
    // Compared exactly: the default 0 means that any message at all fails the row.
    int divideByZero = 0;  // how many times the message shows
    const char* locale = "C";
};

// GoogleTest calls this to describe the parameter in its output; without it the struct would be
// dumped as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// Turns one token of a row into one engine call. Tokens are compared whole, so "C" and "CE" can't
// be confused. Whatever matches no branch goes to operatorKey() unchanged, so a mistyped token is
// not reported here.
void press(CalculatorEngine& calc, const QString& key) {
    if (key.size() == 1 && key[0].isDigit())
        calc.digit(key[0].digitValue());
    else if (key == u".")
        calc.decimalPoint();
    else if (key == u"%")
        calc.percent();
    else if (key == u"C")
        calc.cancel();
    else if (key == u"CE")
        calc.cancelEntry();
    else
        calc.operatorKey(key);
}

// Expected values follow the engine's order of work. In "5 0 + 1 0 % =" the percent key turns 10
// into 0.1 and the addition into a multiplication, so 50 * 0.1 gives 5. In "2 + 3 X 4 =" the sum
// runs first: 5 * 4 = 20. Typed entries keep a trailing separator ("78."), computed results don't
// ("15").
const KeyCase kCases[] = {
    {"AtLoad", "", "0."},
    {"DigitsGoInFrontOfThePoint", "7 8", "78."},
    {"Addition", "1 2 + 3 =", "15"},
    {"DigitAfterResultStartsNewEntry", "1 2 + 3 = 4", "4."},
    {"Subtraction", "9 - 4 =", "5"},
    {"Multiplication", "6 X 7 =", "42"},
    {"Division", "1 / 4 =", "0.25"},
    {"OperatorShowsRunningResult", "2 + 3 X", "5"},
    {"ChainRunsLeftToRight", "2 + 3 X 4 =", "20"},
    {"OperatorAfterResultGoesOn", "1 2 + 3 = + 1 =", "16"},
    {"EqualsThenNewNumberReplacesResult", "1 2 + 3 = 4 =", "4."},
    {"DivideByZeroKeepsFirstOperandAsTyped", "7 / 0 =", "7.", 1},
    {"DivideByZeroThenGoesOn", "7 / 0 = + 1 =", "8", 1},
    {"DivideByNegativeZero", "7 / - 0 =", "7.", 1},
    {"LeadingMinus", "- 5", "-5."},
    {"LeadingMinusTwiceIsOneMinus", "- - 5", "-5."},
    {"LeadingMinusThenPoint", "- . 5", "-0.5"},
    {"NegativeSecondNumber", "5 + - 2 =", "3"},
    {"MinusAfterEqualsSubtracts", "8 = - 3 =", "5"},
    {"PercentDividesByHundred", "1 0 %", "0.1"},
    {"PercentTurnsAdditionIntoMultiplication", "5 0 + 1 0 % =", "5"},
    {"PointInTheMiddleOfANumber", "1 2 . 5", "12.5"},
    {"PointFirst", ". 5", "0.5"},
    {"SecondPointChangesNothing", "1 . 5 . 2", "1.52"},
    {"LeadingZerosStayAsTyped", "0 0 7", "007."},
    {"CancelReturnsToBlank", "1 2 + 3 C", "0."},
    {"CancelDropsThePendingOperation", "1 2 + 3 C 5 =", "5."},
    {"CancelEntryClearsTheEntry", "1 2 + 3 CE", "0."},
    {"CancelEntryKeepsThePendingOperation", "1 2 + 3 CE 4 =", "16"},
    {"LoneMinusReadsAsZeroForPercent", "5 + - %", "0"},
    {"LoneMinusReadsAsZeroInAnOperation", "5 + - % =", "0"},
    {"LoneMinusAsFirstOperandIsZero", "5 + - = 3 =", "-3"},
    {"PercentOfNegativeZeroIsZero", "- %", "0"},
    {"ThirdOperandFromRepeatedPercentIsIgnored", "5 + 3 % % =", "0.0003"},
    {"ManyDigitsUseExponentForm", "9 9 9 9 9 9 9 9 X 9 9 9 9 9 9 9 9 =", "9.9999998e+15"},
    {"FifteenSignificantDigits", "2 / 3 =", "0.666666666666667"},
    {"TinyResultUsesExponentForm", "1 / 1 0 0 0 0 0 0 = / 1 0 0 0 0 0 0 =", "1e-12"},
    {"LocaleSeparatorAtLoad", "", "0,", 0, "de_DE"},
    {"LocaleSeparatorInEntry", "1 . 5", "1,5", 0, "de_DE"},
    {"LocaleSeparatorInResult", "1 . 5 + 1 =", "2,5", 0, "de_DE"},
    {"LocaleSeparatorInPercent", "5 %", "0,05", 0, "de_DE"},
};

class CalculatorKeys : public ::testing::TestWithParam<KeyCase> {};

// Each row gets its own platform and engine, so no state or message leaks from one row to the
// next.
TEST_P(CalculatorKeys, EndsOnDisplay) {
    const KeyCase& c = GetParam();
    test::ScriptedPlatform platform;
    CalculatorEngine calc(platform, QLocale(QString::fromLatin1(c.locale)));
    // SkipEmptyParts matters for rows with no keys: an empty string would otherwise yield one
    // empty token, which press() would hand to operatorKey().
    for (const QString& key : QString::fromLatin1(c.keys).split(u' ', Qt::SkipEmptyParts))
        press(calc, key);
    EXPECT_EQ(calc.display(), QString::fromUtf8(c.display));
    ASSERT_EQ(platform.messages.size(), static_cast<size_t>(c.divideByZero));
    // Rows that expect no message skip this loop; the count above has already checked them.
    for (const test::ShownMessage& m : platform.messages)
        EXPECT_EQ(m,
                  (test::ShownMessage{"Can't divide by zero", style::kExclamation, "Calculator"}));
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, CalculatorKeys, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalculatorState, LoadResetsEverything) {
    test::ScriptedPlatform platform;
    CalculatorEngine calc(platform, QLocale::c());
    const CalculatorEngine::State& s = calc.state();
    // After loading, the operands hold nothing at all, which differs from the numeric zero they
    // hold after cancel().
    EXPECT_TRUE(std::holds_alternative<std::monostate>(s.FirstOperand));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(s.SecondOperand));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(s.HeldDisplay));
    EXPECT_FALSE(s.PointTyped);
    EXPECT_EQ(s.OperandCount, 0);
    EXPECT_EQ(s.LastKey, CalculatorEngine::LastKeyKind::NONE);
    // No pending operator is a single blank, not an empty string.
    EXPECT_EQ(s.PendingOp, " ");
    EXPECT_EQ(calc.separator(), ".");
}

TEST(CalculatorState, CancelEntryKeepsOperandsAndPendingOperator) {
    test::ScriptedPlatform platform;
    CalculatorEngine calc(platform, QLocale::c());
    calc.digit(1);
    calc.digit(2);
    calc.operatorKey("+");
    calc.digit(3);
    calc.decimalPoint();
    calc.cancelEntry();
    const CalculatorEngine::State& s = calc.state();
    // The first operand is still the text as typed, with its separator; std::get throws if it has
    // become a number.
    EXPECT_EQ(std::get<QString>(s.FirstOperand), "12.");
    EXPECT_EQ(s.PendingOp, "+");
    EXPECT_EQ(s.OperandCount, 1);
    EXPECT_EQ(s.LastKey, CalculatorEngine::LastKeyKind::CE);
    EXPECT_FALSE(s.PointTyped);
}

// Cancel goes back to the loaded state except for the operands, which hold the number 0.0 where a
// fresh engine holds nothing.
TEST(CalculatorState, CancelZeroesTheOperandsAndReloads) {
    test::ScriptedPlatform platform;
    CalculatorEngine calc(platform, QLocale::c());
    calc.digit(4);
    calc.operatorKey("X");
    calc.digit(2);
    calc.operatorKey("=");
    calc.cancel();
    const CalculatorEngine::State& s = calc.state();
    EXPECT_EQ(std::get<double>(s.FirstOperand), 0.0);
    EXPECT_EQ(std::get<double>(s.SecondOperand), 0.0);
    EXPECT_EQ(s.OperandCount, 0);
    EXPECT_EQ(s.LastKey, CalculatorEngine::LastKeyKind::NONE);
    EXPECT_EQ(s.PendingOp, " ");
    EXPECT_EQ(calc.display(), "0.");
}

// Types 50 + 10 %. The percent key counts as an operator key, takes the place of the pending "+"
// and brings the operand count to 2.
TEST(CalculatorState, PercentMakesTheNextOperatorMultiply) {
    test::ScriptedPlatform platform;
    CalculatorEngine calc(platform, QLocale::c());
    for (int d : {5, 0}) calc.digit(d);
    calc.operatorKey("+");
    for (int d : {1, 0}) calc.digit(d);
    calc.percent();
    const CalculatorEngine::State& s = calc.state();
    EXPECT_EQ(s.LastKey, CalculatorEngine::LastKeyKind::Ops);
    EXPECT_EQ(s.PendingOp, "%");
    EXPECT_EQ(s.OperandCount, 2);
    // Set although no decimalPoint() call was made.
    EXPECT_TRUE(s.PointTyped);
}

// With no number typed yet, a minus is the sign of the coming entry: it gets its own key kind and
// leaves the pending operator blank.
TEST(CalculatorState, LeadingMinusIsNotAnOperator) {
    test::ScriptedPlatform platform;
    CalculatorEngine calc(platform, QLocale::c());
    calc.operatorKey("-");
    EXPECT_EQ(calc.state().LastKey, CalculatorEngine::LastKeyKind::NEG);
    EXPECT_EQ(calc.state().PendingOp, " ");
    EXPECT_EQ(calc.display(), "-0.");
}

TEST(CalculatorState, ThousandsOfPercentKeysNeitherCrashNorWrap) {
    test::ScriptedPlatform platform;
    CalculatorEngine calc(platform, QLocale::c());
    calc.digit(5);
    for (int i = 0; i < 40000; ++i) calc.percent();
    // The count stops at 32767, the largest signed 16-bit value, though 40000 keys were pressed.
    EXPECT_EQ(calc.state().OperandCount, 32767);
    calc.operatorKey("=");
    // Dividing 5 by 100 again and again falls below the smallest double well before the loop ends,
    // so the value is exactly zero.
    EXPECT_EQ(calc.display(), "0");
}

}  // namespace
}  // namespace tolvern
