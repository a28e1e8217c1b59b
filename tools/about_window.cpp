/*
 * Builds a small fixed-size window that names the program, and composes the screen-size message
 * that goes with it. The constructor only creates and lays out the widgets; load() needs the
 * platform, so it is a separate step that positions the window and then raises the message box
 * with this window as its parent. OK and Escape both end in close().
 */
#include "tools/about_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/window_placement.h"
#include "platform/qt/icons.h"
#include "tolvern_version.h"

namespace tolvern {
namespace {

// A number as the old string form writes it: a blank where a plus sign would be.
QString withSignBlank(int n) {
    // Zero counts as non-negative and gets the blank too. The blank also separates the numbers, as
    // the literal before the height is " x" with nothing after it: 1024 and 768 give " 1024 x
    // 768".
    return n < 0 ? QString::number(n) : u' ' + QString::number(n);
}

}  // namespace

QString screenResolutionMessage(QSize screen) {
    return QStringLiteral("This Program runs best in 640 x 480. Your Screen Resolution is.:") +
           QStringLiteral("\r\n\r\n") + withSignBlank(screen.width()) + QStringLiteral(" x") +
           withSignBlank(screen.height());
}

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form15"));
    setWindowTitle(QStringLiteral("About Tolvern"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    // The labels inherit this palette, so their text stays black on white under a dark desktop
    // theme.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(appIcon().pixmap(48, 48));
    icon->setAccessibleName(QStringLiteral("Tolvern icon"));

    auto* name = new QLabel(QStringLiteral("Tolvern "), this);
    name->setObjectName(QStringLiteral("Label1"));
    QFont big = name->font();
    big.setPointSize(12);
    big.setBold(true);
    name->setFont(big);
    // Measured after setFont(), because the metrics must be those of the 12-point bold font.
    name->setMinimumWidth(name->fontMetrics().horizontalAdvance(QStringLiteral("Tolvern")) * 2);
    auto* year = new QLabel(QStringLiteral("1998"), this);
    year->setObjectName(QStringLiteral("Label2"));
    auto* version =
        new QLabel(QStringLiteral("Version %1").arg(QString::fromLatin1(kVersion)), this);
    version->setObjectName(QStringLiteral("Version"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setMinimumWidth(80);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(year);
    text->addWidget(version);
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Outside a QDialog nothing routes Enter to a default button, so the button needs the focus;
    // being auto-default, it then takes Enter as well as Space.
    ok->setFocus();
}

void AboutWindow::load(Platform& platform) {
    centreIn(*this, QRect(QPoint(), platform.screenSize()));
    platform.messageBox(this, screenResolutionMessage(platform.screenSize()), style::kInformation,
                        QStringLiteral("For Your Info"));
}

// QWidget, unlike QDialog, does not close on Escape by itself.
void AboutWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace tolvern
