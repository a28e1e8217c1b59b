/*
 * Turns key presses into a display string and a running result. Digits and the point edit the
 * string, with LastKey deciding whether a digit extends the number or starts a new one. Operator
 * keys turn the string into operands; once OperandCount reaches two, the pending operation is
 * computed and its result becomes the first operand. Chains therefore run left to right without
 * precedence: 2 + 3 X 4 = gives 20.
 */
#include "tools/calculator_engine.h"

#include <limits>

#include "engine/text_rules.h"

namespace tolvern {
namespace {

void countOperand(std::int16_t& count) {
    // Repeated percent keys keep counting; the count stays within 16 bits.
    if (count < std::numeric_limits<std::int16_t>::max()) ++count;
}

}  // namespace

// load() builds the display from separator_, so the separator has to be initialised before the
// body runs.
CalculatorEngine::CalculatorEngine(Platform& platform, const QLocale& locale)
    : platform_(platform), locale_(locale), separator_(locale.decimalPoint()) {
    load();
}

void CalculatorEngine::load() {
    state_.PointTyped = false;
    state_.OperandCount = 0;
    state_.LastKey = LastKeyKind::NONE;
    state_.PendingOp = QStringLiteral(" ");
    display_ = u'0' + separator_;
}

// An empty value falls through to 0, just like text that does not parse.
double CalculatorEngine::number(const Value& v) const {
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const QString* s = std::get_if<QString>(&v))
        return parseLocaleNumber(locale_, *s).value_or(0.0);
    return 0.0;
}

QString CalculatorEngine::text(const Value& v) const {
    if (const QString* s = std::get_if<QString>(&v)) return *s;
    return generalNumber(locale_, number(v));
}

void CalculatorEngine::digit(int d) {
    if (d < 0 || d > 9) return;
    // A new number starts from the bare separator, so the first digit lands in front of it: 7
    // shows "7.".
    if (state_.LastKey != LastKeyKind::NUMS) {
        display_ = separator_;
        state_.PointTyped = false;
    }
    const QString digitText = QString::number(d);
    if (state_.PointTyped) {
        display_ += digitText;
    } else {
        // Whole digits go in front of the separator: 7, then 8, shows "78.".
        display_ = display_.left(display_.indexOf(separator_)) + digitText + separator_;
    }
    // LastKey still holds the previous key here, so the sign is added once, with the first digit;
    // later digits find NUMS and keep it: "-5.", then "-52.".
    if (state_.LastKey == LastKeyKind::NEG) display_.prepend(u'-');
    state_.LastKey = LastKeyKind::NUMS;
}

void CalculatorEngine::decimalPoint() {
    if (state_.LastKey == LastKeyKind::NEG)
        display_ = QStringLiteral("-0") + separator_;
    else if (state_.LastKey != LastKeyKind::NUMS)
        display_ = u'0' + separator_;
    // In the middle of a number only the flag changes: the next digits follow the point.
    state_.PointTyped = true;
    state_.LastKey = LastKeyKind::NUMS;
}

void CalculatorEngine::percent() {
    display_ = generalNumber(locale_, number(display_) / 100);
    state_.LastKey = LastKeyKind::Ops;
    // Percent replaces whichever operator was pending: 200 X 10 % = multiplies 200 by 0.1 and
    // gives 20.
    state_.PendingOp = calc::kPercent;
    countOperand(state_.OperandCount);
    state_.PointTyped = true;
}

void CalculatorEngine::operatorKey(const QString& caption) {
    state_.HeldDisplay = display_;
    // Only a freshly typed number counts as an operand, so a second operator in a row just
    // replaces the first: 5 + X 3 = gives 15.
    if (state_.LastKey == LastKeyKind::NUMS) countOperand(state_.OperandCount);
    switch (state_.OperandCount) {
        case 0:
            // A leading minus for the first number.
            if (caption == calc::kSubtract && state_.LastKey != LastKeyKind::NEG) {
                display_.prepend(u'-');
                state_.LastKey = LastKeyKind::NEG;
            }
            break;
        case 1:
            state_.FirstOperand = display_;
            // A minus right after another operator starts a negative second number.
            if (caption == calc::kSubtract && state_.LastKey != LastKeyKind::NUMS &&
                state_.PendingOp != calc::kEquals) {
                // The display was saved as the first operand above, so it can be overwritten.
                // After "=" a minus subtracts instead: 5 + 3 = - 2 = gives 6.
                display_ = QStringLiteral("-");
                state_.LastKey = LastKeyKind::NEG;
            }
            break;
        case 2:
            state_.SecondOperand = state_.HeldDisplay;
            // Runs the earlier operator; the one just pressed becomes pending below.
            compute(state_.PendingOp);
            display_ = text(state_.FirstOperand);
            state_.OperandCount = 1;
            break;
        default:
            break;
    }
    // While a minus sign waits for its digits the pending operator must survive: in 6 X - 2 = the
    // X stays pending and the result is -12.
    if (state_.LastKey != LastKeyKind::NEG) {
        state_.LastKey = LastKeyKind::OPS;
        state_.PendingOp = caption;
    }
}

void CalculatorEngine::compute(const QString& op) {
    const double first = number(state_.FirstOperand);
    const double second = number(state_.SecondOperand);
    if (op == calc::kAdd) {
        state_.FirstOperand = first + second;
    } else if (op == calc::kSubtract) {
        state_.FirstOperand = first - second;
    } else if (op == calc::kMultiply) {
        state_.FirstOperand = first * second;
    } else if (op == calc::kDivide) {
        // On a zero divisor the first operand is left as it was, so 8 / 0 = shows the 8 again
        // after the message.
        if (second == 0)
            platform_.messageBox(QStringLiteral("Can't divide by zero"), style::kExclamation,
                                 QStringLiteral("Calculator"));
        else
            state_.FirstOperand = first / second;
    } else if (op == calc::kEquals) {
        // As a number: the display then shows it in the general numeric form.
        state_.FirstOperand = second;
    } else if (op == calc::kPercent) {
        // The percent key has already divided the second number by 100.
        state_.FirstOperand = first * second;
    }
}

void CalculatorEngine::cancelEntry() {
    display_ = u'0' + separator_;
    state_.PointTyped = false;
    // CE makes the next digit start a new number, while the count and pending operator stay: 9 + 4
    // CE 5 = gives 14.
    state_.LastKey = LastKeyKind::CE;
}

void CalculatorEngine::cancel() {
    display_ = u'0' + separator_;
    state_.FirstOperand = 0.0;
    state_.SecondOperand = 0.0;
    load();
}

}  // namespace tolvern
