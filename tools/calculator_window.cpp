#include "tools/calculator_window.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace tolvern {
namespace {

// The operator keys in index order.
const QString* const kOperatorCaptions[5] = {&calc::kDivide, &calc::kAdd, &calc::kMultiply,
                                             &calc::kSubtract, &calc::kEquals};
// What a screen reader says for each: a caption such as "X" or "/" read as a
// letter says nothing.
const char* const kOperatorNames[5] = {"Divide", "Plus", "Multiply", "Minus", "Equals"};

}  // namespace

CalculatorWindow::CalculatorWindow(Platform& platform, QWidget* parent)
    : QWidget(parent), platform_(platform, this), engine_(platform_, platform.locale()) {
    setObjectName(QStringLiteral("Calculator"));
    setWindowTitle(QStringLiteral("Calculator"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The buttons take no focus: every key goes to the window's keyboard handler.
    setFocusPolicy(Qt::StrongFocus);

    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("Readout"));
    readout_->setAccessibleDescription(QStringLiteral("Calculator display"));
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    readout_->setAutoFillBackground(true);
    QPalette pal = readout_->palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    pal.setColor(QPalette::WindowText, Qt::black);
    readout_->setPalette(pal);
    QFont font = readout_->font();
    font.setPointSize(12);
    font.setBold(true);
    readout_->setFont(font);
    readout_->setMargin(4);
    readout_->setMinimumWidth(readout_->fontMetrics().horizontalAdvance(QString(15, u'8')));

    for (int d = 0; d < 10; ++d) {
        number_[d] = makeButton(QStringLiteral("Number(%1)").arg(d), QString::number(d));
        connect(number_[d], &QPushButton::clicked, this, [this, d] {
            engine_.digit(d);
            showDisplay(engine_.display());
        });
    }
    for (int i = 0; i < 5; ++i) {
        QPushButton* b = makeButton(QStringLiteral("Operator(%1)").arg(i), *kOperatorCaptions[i]);
        operator_[i] = b;
        b->setAccessibleName(QString::fromLatin1(kOperatorNames[i]));
        connect(b, &QPushButton::clicked, this, [this, b] { operatorClicked(b); });
    }
    decimal_ = makeButton(QStringLiteral("Decimal"), engine_.separator());
    decimal_->setAccessibleName(QStringLiteral("Decimal Point"));
    connect(decimal_, &QPushButton::clicked, this, [this] {
        engine_.decimalPoint();
        showDisplay(engine_.display());
    });
    percent_ = makeButton(QStringLiteral("Percent"), calc::kPercent);
    percent_->setAccessibleName(QStringLiteral("Percent"));
    connect(percent_, &QPushButton::clicked, this, [this] {
        engine_.percent();
        showDisplay(engine_.display());
    });
    cancel_ = makeButton(QStringLiteral("Cancel"), QStringLiteral("C"));
    cancel_->setToolTip(QStringLiteral("Clear all (Esc)"));
    cancel_->setAccessibleName(QStringLiteral("Clear"));
    connect(cancel_, &QPushButton::clicked, this, [this] {
        engine_.cancel();
        showDisplay(engine_.display());
    });
    cancelEntry_ = makeButton(QStringLiteral("CancelEntry"), QStringLiteral("CE"));
    cancelEntry_->setToolTip(QStringLiteral("Clear entry (Del)"));
    cancelEntry_->setAccessibleName(QStringLiteral("Clear Entry"));
    connect(cancelEntry_, &QPushButton::clicked, this, [this] {
        engine_.cancelEntry();
        showDisplay(engine_.display());
    });

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setSpacing(6);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->addWidget(readout_, 0, 0, 1, 5);
    grid->setRowMinimumHeight(1, 4);
    // Pocket-calculator order: 7 8 9 on top, 0 at the bottom.
    QPushButton* const rows[4][5] = {
        {number_[7], number_[8], number_[9], cancel_, cancelEntry_},
        {number_[4], number_[5], number_[6], operator_[2], operator_[0]},
        {number_[1], number_[2], number_[3], operator_[1], operator_[3]},
        {number_[0], decimal_, percent_, nullptr, nullptr},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            if (rows[r][c]) grid->addWidget(rows[r][c], r + 2, c);
    // "=" takes the last two places of the bottom row.
    operator_[4]->setFixedWidth(2 * operator_[4]->width() + grid->horizontalSpacing());
    grid->addWidget(operator_[4], 5, 3, 1, 2);

    showDisplay(engine_.display());
}

QPushButton* CalculatorWindow::makeButton(const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    // Square-ish keys that grow with the font, not with the caption.
    const QFontMetrics fm(b->font());
    b->setFixedSize(qMax(44, fm.horizontalAdvance(QStringLiteral("CE")) + 28), fm.height() + 20);
    return b;
}

void CalculatorWindow::operatorClicked(QPushButton* button) {
    engine_.operatorKey(button->text());
    showDisplay(engine_.display());
}

void CalculatorWindow::showDisplay(const QString& text) {
    readout_->setText(text);
    // A screen reader gets only the label's name: the number shown, without
    // the trailing separator of a number being typed ("7." reads "7").
    QString number = text;
    if (number.size() > 1 && number.endsWith(engine_.separator()))
        number.chop(engine_.separator().size());
    readout_->setAccessibleName(number);
}

QPushButton* CalculatorWindow::operatorButton(const QString& caption) const {
    for (QPushButton* b : operator_)
        if (b->text() == caption) return b;
    return nullptr;
}

void CalculatorWindow::keyPressEvent(QKeyEvent* event) {
    const QString t = event->text();
    QPushButton* target = nullptr;
    if (t.size() == 1 && t[0] >= u'0' && t[0] <= u'9') {
        target = number_[t[0].unicode() - u'0'];
    } else if (t == engine_.separator() ||
               ((event->modifiers() & Qt::KeypadModifier) &&
                (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma))) {
        target = decimal_;
    } else if (t == u"+" || t == u"-" || t == u"/") {
        target = operatorButton(t);
    } else if (t == u"*" || t == u"x" || t == u"X") {
        target = operatorButton(calc::kMultiply);
    } else if (t == u"=" || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        target = operatorButton(calc::kEquals);
    } else if (t == u"%") {
        target = percent_;
    } else if (event->key() == Qt::Key_Escape) {
        target = cancel_;
    } else if (event->key() == Qt::Key_Delete) {
        target = cancelEntry_;
    } else if (event->key() == Qt::Key_Backspace) {
        event->accept();
        return removeLastDigit();
    } else if (event->matches(QKeySequence::Copy)) {
        event->accept();
        QGuiApplication::clipboard()->setText(engine_.display());
        return;
    } else if (event->matches(QKeySequence::Paste)) {
        event->accept();
        // It takes the place of a number being typed.
        if (engine_.state().LastKey == CalculatorEngine::LastKeyKind::NUMS) engine_.cancelEntry();
        return paste(QGuiApplication::clipboard()->text());
    }
    if (!target) return QWidget::keyPressEvent(event);
    target->click();
    event->accept();
}

// The number being typed, without its last digit (or point): typed again
// after CE, so the pending operation stays. Only a number being typed has
// digits to take back; a result or an operator is left as it is.
void CalculatorWindow::removeLastDigit() {
    if (engine_.state().LastKey != CalculatorEngine::LastKeyKind::NUMS) return;
    QString typed = engine_.display();
    if (typed.startsWith(u'-')) return;  // typed numbers have no sign
    const QString point = engine_.separator();
    const bool pointTyped = engine_.state().PointTyped;
    if (!pointTyped && typed.endsWith(point)) typed.chop(point.size());  // the display's own point
    typed.chop(1);
    engine_.cancelEntry();
    paste(typed);
}

// A number from the clipboard, typed key by key: digits and the decimal
// separator (a point or the locale's); spaces and thousands separators are
// skipped; anything else ends it.
void CalculatorWindow::paste(const QString& text) {
    const QString number = text.trimmed();
    for (const QChar c : number) {
        if (c.isDigit() && c.unicode() < 128) {
            engine_.digit(c.unicode() - u'0');
        } else if (QString(c) == engine_.separator() || c == u'.') {
            engine_.decimalPoint();
        } else if (c.isSpace() || c == QLocale().groupSeparator().front()) {
            continue;
        } else {
            break;
        }
    }
    showDisplay(engine_.display());
}

}  // namespace tolvern
