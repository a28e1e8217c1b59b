/*
 * Builds the tap and drill chart as one block of fixed-pitch text and shows it in a blue window
 * that closes from a painted bolt. The table rows pass through rowLine and tapDrillChartText into
 * the read-only box. The same column constants pad the text and size the labels above it, so the
 * two stay in line only while both use them. Mouse and keyboard both end in the bolt's clicked
 * signal, which the window answers by closing.
 */
#include "tools/tap_drill_chart.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tolvern {
namespace {

// Picks the heading a row is listed under, and whether its line starts with a blank.
enum class Section { Coarse, Fine };

// All three values are kept as display text; nothing is calculated from them, so a fraction, a
// number or a letter size can stand in the same field.
struct TapDrillRow {
    Section section;
    const char* thread;
    const char* drill;  // drill diameter in inches
    const char* tap;    // the tap drill
};

// The chart, in the order it is read.
const TapDrillRow kChart[] = {
    {Section::Coarse, "1-64", ".0595", "No. 53"},   {Section::Coarse, "2-56", ".0700", "No. 50"},
    {Section::Coarse, "3-48", ".0785", "No. 47"},   {Section::Coarse, "4-40", ".0890", "No. 43"},
    {Section::Coarse, "5-40", ".1015", "No. 38"},   {Section::Coarse, "6-32", ".1065", "No. 36"},
    {Section::Coarse, "8-32", ".1360", "No. 29"},   {Section::Coarse, "10-24", ".1495", "No. 25"},
    {Section::Coarse, "12-24", ".1770", "No. 16"},  {Section::Coarse, "1/4-20", ".2010", "No. 7"},
    {Section::Coarse, "5/16-18", ".2570", "'F'"},   {Section::Coarse, "3/8-16", ".3125", "5/16"},
    {Section::Coarse, "7/16-14", ".3680", "'U'"},   {Section::Coarse, "1/2-13", ".4219", "27/64"},
    {Section::Coarse, "9/16-12", ".4844", "31/64"}, {Section::Coarse, "5/8-11", ".5312", "17/32"},
    {Section::Coarse, "3/4-10", ".6562", "21/32"},  {Section::Coarse, "7/8-9", ".7656", "49/64"},
    {Section::Coarse, "1\"-8", ".8750", "7/8"},     {Section::Fine, "0-80", ".0469", "3/64"},
    {Section::Fine, "1-72", ".0595", "No. 53"},     {Section::Fine, "2-64", ".0700", "No. 50"},
    {Section::Fine, "3-56", ".0820", "No. 45"},     {Section::Fine, "4-48", ".0935", "No. 42"},
    {Section::Fine, "5-44", ".1040", "No. 37"},     {Section::Fine, "6-40", ".1130", "No. 33"},
    {Section::Fine, "8-36", ".1360", "No. 29"},     {Section::Fine, "10-32", ".1590", "No. 21"},
    {Section::Fine, "12-28", ".1820", "No. 14"},    {Section::Fine, "1/4-28", ".2130", "No. 3"},
    {Section::Fine, "5/16-24", ".2720", "'I'"},     {Section::Fine, "3/8-24", ".3320", "'Q'"},
    {Section::Fine, "7/16-20", ".3906", "25/64"},   {Section::Fine, "1/2-20", ".4531", "29/64"},
    {Section::Fine, "9/16-18", ".5156", "33/64"},   {Section::Fine, "5/8-18", ".5781", "37/64"},
    {Section::Fine, "3/4-16", ".6875", "11/16"},    {Section::Fine, "7/8-14", ".8125", "13/16"},
    {Section::Fine, "1\"-14", ".9375", "59/64"},
};

// Where the columns start, in characters from the line's start; the column
// labels above the box line up with them.
constexpr int kDrillColumn = 17;
// The longest tap entries, such as "No. 53", take six characters and end at 41, inside kLineWidth.
constexpr int kTapColumn = 35;
constexpr int kLineWidth = 43;

struct Heading {
    Section section;
    const char* text;
};
// The order here is the order of the sections in the text. A Section value with no entry here
// would leave its rows out of the chart.
const Heading kHeadings[] = {{Section::Coarse, "Coarse Thread"}, {Section::Fine, "Fine Thread"}};

// Added after the padding, so it does not count towards kLineWidth.
const QString kLineEnd = QStringLiteral(" \r\n");

// The left padding is half the spare width, rounded down: "Coarse Thread" has 13 characters, so
// (43 - 13) / 2 = 15 blanks go before it.
QString headingLine(const QString& heading) {
    // Centred over the columns.
    return QString((kLineWidth - heading.size()) / 2, u' ') + heading + kLineEnd;
}

QString rowLine(const TapDrillRow& row) {
    // The fine-thread lines begin with one blank; their columns stay in line.
    QString line = row.section == Section::Fine ? QStringLiteral(" ") : QString();
    line += QString::fromUtf8(row.thread);
    // Padding counts from the start of the line, so the leading blank of a fine row is absorbed:
    // "1-64" gets 13 blanks and " 0-80" gets 12, and both drill sizes start at 17. leftJustified
    // does not shorten, so a thread text longer than 17 would push the later columns right.
    line = line.leftJustified(kDrillColumn) + QString::fromUtf8(row.drill);
    line = line.leftJustified(kTapColumn) + QString::fromUtf8(row.tap);
    return line + kLineEnd;
}

const QColor kChartBlue(0, 0, 128);
const QColor kCyan(0, 255, 255);

// Changes only the text colour, size and weight; the rest of the palette and font stays as the
// label had it. The parent owns the label, and the caller still has to place it in a layout.
QLabel* cyanLabel(const QString& text, int pointSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, kCyan);
    label->setPalette(pal);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

QString tapDrillChartText() {
    QString text;
    for (const Heading& h : kHeadings) {
        text += headingLine(QString::fromUtf8(h.text));
        // Goes through the whole table once per heading, so rows keep their table order within a
        // section even if the two sections were mixed.
        for (const TapDrillRow& row : kChart)
            if (row.section == h.section) text += rowLine(row);
    }
    return text;
}

TapDrillChartWindow::TapDrillChartWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Tap And Drill Sizes"));
    // A child widget does not paint its own background by default; without this the blue set below
    // would not be filled in.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kChartBlue);
    setPalette(pal);

    auto* title = cyanLabel(QStringLiteral("Tap and Drill Size Chart"), 18, this);
    title->setObjectName(QStringLiteral("Label1"));
    title->setAlignment(Qt::AlignCenter);

    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("Text1"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Always shown, because the fixed width set further down reserves room for it.
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    text->setFont(mono);
    text->setPlainText(tapDrillChartText());
    title->setBuddy(text);
    text->setAccessibleName(title->text());

    // The column labels stand over the columns of the fixed-pitch text.
    const qreal charWidth = QFontMetricsF(mono).horizontalAdvance(u' ');
    // Distance from the box's outer edge to its first character: the frame plus the document's
    // margin. The label row gets it as left margin so that both start at the same place.
    const int inset = text->frameWidth() + qRound(text->document()->documentMargin());
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->setContentsMargins(inset, 0, 0, 0);
    // Column ranges in characters, each starting where the one before ends. At a charWidth of 10
    // the labels are 170, 180 and 80 pixels wide.
    const struct {
        const char* caption;
        int from, to;
    } kColumns[] = {{"THREAD SIZE", 0, kDrillColumn},
                    {"DRILL DIAMETER", kDrillColumn, kTapColumn},
                    {"TAP DRILL SIZE", kTapColumn, kLineWidth}};
    for (const auto& c : kColumns) {
        QLabel* label = cyanLabel(QString::fromLatin1(c.caption), 10, this);
        // Each over its column; the last may reach past it rather than be cut
        // (large fonts, a scaled screen).
        const int column = qRound((c.to - c.from) * charWidth);
        if (c.to == kLineWidth)
            label->setMinimumWidth(std::max(column, label->sizeHint().width()));
        else
            label->setFixedWidth(column);
        columns->addWidget(label);
    }
    // Takes up the spare width, so the labels are not spread away from their columns.
    columns->addStretch();
    // Two characters more than kLineWidth, plus the inset on both sides and the scroll bar, so
    // that a full line fits without scrolling sideways.
    text->setFixedWidth(qRound((kLineWidth + 2) * charWidth) + 2 * inset +
                        text->verticalScrollBar()->sizeHint().width());

    auto* chart = new QVBoxLayout;
    chart->setSpacing(4);
    chart->addLayout(columns);
    chart->addWidget(text, 1);
    auto* centred = new QHBoxLayout;
    // Equal stretches on both sides keep the fixed-width box in the middle when the window is
    // wider.
    centred->addStretch();
    centred->addLayout(chart);
    centred->addStretch();

    auto* bolt = new BoltPicture(this);
    bolt->setObjectName(QStringLiteral("Image1"));
    auto* hint = cyanLabel(QStringLiteral("Click Bolt To Close"), 10, this);
    hint->setObjectName(QStringLiteral("Label5"));
    auto* footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(bolt);
    footer->addWidget(hint);
    footer->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addLayout(centred, 1);
    layout->addLayout(footer);

    // The parent is looked up at the click, not here, since the window can be built without one
    // and put into a sub-window later.
    connect(bolt, &QAbstractButton::clicked, this, [this] {
        // Inside the frame the sub-window goes, and this window with it.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
}

BoltPicture::BoltPicture(QWidget* parent) : QAbstractButton(parent) {
    // Takes the focus by Tab and by click; keyPressEvent and the dotted frame in paintEvent depend
    // on it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click Bolt To Close"));
    setAccessibleName(QStringLiteral("Close"));
    setAccessibleDescription(QStringLiteral("Click Bolt To Close"));
}

void BoltPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bolt is drawn on a 56 by 56 grid, scaled to the shorter side and centred. At 112 by 80
    // the scale is 80 / 56, and the drawing moves 16 pixels right and none down. The move comes
    // before the scaling, so it is in widget pixels.
    const qreal s = qMin(width(), height()) / 56.0;
    p.translate((width() - 56 * s) / 2, (height() - 56 * s) / 2);
    p.scale(s, s);
    const QColor steel(0xb8, 0xbe, 0xc6), dark(0x4a, 0x50, 0x58), light(0xe8, 0xec, 0xf0);
    // The hexagon head, seen from the side: three faces.
    p.setPen(QPen(dark, 1.2));
    // Runs over the whole grid height, while the head covers only 12 to 44, so the head shows the
    // middle part of the blend.
    QLinearGradient face(0, 0, 0, 56);
    face.setColorAt(0, light);
    face.setColorAt(1, steel);
    p.setBrush(face);
    p.drawRect(QRectF(4, 12, 16, 32));
    // The lines at 22 and 34 split the head into faces 10, 12 and 10 units high.
    p.drawLine(QPointF(4, 22), QPointF(20, 22));
    p.drawLine(QPointF(4, 34), QPointF(20, 34));
    // The shank with its thread.
    p.setBrush(steel);
    p.drawRect(QRectF(20, 21, 30, 14));
    p.setPen(QPen(dark, 1.0));
    // Eight slanted strokes, starting at 24, 27.5 and so on up to 48.5.
    for (qreal x = 24; x < 50; x += 3.5) p.drawLine(QPointF(x, 21), QPointF(x + 2.5, 35));
    if (hasFocus()) {
        p.setPen(QPen(QColor(0, 255, 255), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1, 1, 54, 54));
    }
}

void BoltPicture::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Sends the same clicked signal as the mouse, so Enter closes the chart by the same
            // path.
            click();
            break;
        default:
            QAbstractButton::keyPressEvent(event);  // Space presses and releases the button
    }
}

}  // namespace tolvern
