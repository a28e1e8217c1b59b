#pragma once
// The pocket calculator, key by key. The window only forwards its key presses
// and shows display(); each step reads like the key it handles.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <variant>

#include "platform/platform.h"

namespace tolvern {

// Operator captions; the keys are told apart by these, never by position.
namespace calc {
inline const QString kDivide = QStringLiteral("/");
inline const QString kAdd = QStringLiteral("+");
inline const QString kMultiply = QStringLiteral("X");
inline const QString kSubtract = QStringLiteral("-");
inline const QString kEquals = QStringLiteral("=");
inline const QString kPercent = QStringLiteral("%");
}  // namespace calc

class CalculatorEngine {
  public:
    // Nothing yet, a display's text as it was typed, or a computed number.
    using Value = std::variant<std::monostate, QString, double>;

    // What the last key was: nothing yet, a digit or the point, an operator,
    // the percent key, the minus of a negative number, CE.
    enum class LastKeyKind { NONE, NUMS, OPS, Ops, NEG, CE };

    struct State {
        Value FirstOperand;   // first operand and running result
        Value SecondOperand;  // second operand
        bool PointTyped = false;
        std::int16_t OperandCount = 0;
        LastKeyKind LastKey = LastKeyKind::NONE;
        QString PendingOp;  // an operator caption, "%" or " "
        Value HeldDisplay;  // the display when an operator key was pressed
    };

    // The window's load: everything reset, display "0." in the locale's form.
    CalculatorEngine(Platform& platform, const QLocale& locale);

    // Digit key 0..9; any other value is ignored.
    void digit(int d);
    void decimalPoint();
    void percent();
    // One of the operator captions; any other caption only becomes the pending one.
    void operatorKey(const QString& caption);
    void cancelEntry();  // CE: clears the entry, keeps the pending operation
    void cancel();       // C: clears everything

    const QString& display() const { return display_; }
    // The caption of the decimal key: the locale's decimal separator.
    const QString& separator() const { return separator_; }
    const State& state() const { return state_; }

  private:
    void load();
    // A value as a number; text that holds no number (the lone "-") is 0.
    double number(const Value& v) const;
    QString text(const Value& v) const;
    void compute(const QString& caption);

    Platform& platform_;
    QLocale locale_;
    QString separator_;
    QString display_;
    State state_;
};

}  // namespace tolvern
