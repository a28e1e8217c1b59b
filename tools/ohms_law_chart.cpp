/*
 * Paints a wheel of twelve formula sectors around a four-part centre, and hosts it in a fixed-size
 * window. The kQuarters table feeds both the painting and the description for screen readers, so a
 * change to it reaches both. Positions on the wheel are angles counter-clockwise from three
 * o'clock, which polar() turns into points in chart units. The painter's transform then fits those
 * units to the widget, so the drawing code never deals with the real size.
 */
#include "tools/ohms_law_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>

namespace tolvern {
namespace {

// The strings hold UTF-8 signs such as × and √, so they must be read with fromUtf8(). A quarter's
// index also fixes its place: quarter q covers the angles from q * 90 to q * 90 + 90.
struct Quarter {
    const char* letter;
    const char* unit;
    const char* formulas[3];  // counter-clockwise from the quarter's first edge
};

// Counter-clockwise from the top right: each quarter of the centre and the
// three sectors beside it share one quantity.
const Quarter kQuarters[4] = {
    {"E", "VOLTS", {"R×I", "P/I", "√(P×R)"}},
    {"P", "WATT", {"E×I", "E²/R", "R×I²"}},
    {"I", "AMPS", {"E/R", "P/E", "√(P/R)"}},
    {"R", "OHMS", {"E/I", "E²/P", "P/I²"}},
};

const QColor kRed(0xc0, 0, 0);
const QColor kYellow(0xff, 0xff, 0);
const QColor kBlue(0, 0, 0xc0);
const QColor kBrown(0x80, 0x40, 0);
const QColor kPaper(0xff, 0xff, 0xff);

constexpr qreal kPi = 3.14159265358979323846;

// With the centre at y 129, a radius of 90 at 90 degrees gives y 39, straight above it.
QPointF polar(QPointF centre, qreal radius, qreal degrees) {
    const qreal a = degrees * kPi / 180.0;
    // Screen y grows downwards; angles grow counter-clockwise.
    return centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
}

// Uses the painter's current font for the height of the box, so callers set the font first. The
// box reaches 60 units to either side of the point.
void drawCentred(QPainter& p, QPointF at, const QString& text) {
    const QFontMetricsF fm(p.font());
    const QRectF box(at.x() - 60, at.y() - fm.height() / 2, 120, fm.height());
    p.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

OhmsLawPicture::OhmsLawPicture(QWidget* parent) : QWidget(parent) {
    // Painted text is invisible to a screen reader, so the table is also spelled out in words; the
    // first entry reads "E (VOLTS) = R×I, P/I or √(P×R)".
    setAccessibleName(QStringLiteral("Ohm's law wheel"));
    QStringList lines;
    for (const Quarter& q : kQuarters)
        lines << QStringLiteral("%1 (%2) = %3, %4 or %5")
                     .arg(QString::fromUtf8(q.letter), QString::fromUtf8(q.unit),
                          QString::fromUtf8(q.formulas[0]), QString::fromUtf8(q.formulas[1]),
                          QString::fromUtf8(q.formulas[2]));
    setAccessibleDescription(lines.join(QStringLiteral("; ")));
}

void OhmsLawPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), kPaper);
    // Drawn in the chart's own units, scaled to the picture.
    const qreal s =
        qMin(width() / qreal(kChartSize.width()), height() / qreal(kChartSize.height()));
    // The smaller ratio keeps the whole chart visible, and the space left over is split evenly.
    // The offset is in widget pixels, so it must be applied before the scale.
    p.translate((width() - kChartSize.width() * s) / 2, (height() - kChartSize.height() * s) / 2);
    p.scale(s, s);

    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // Pixel sizes count in chart units under this transform, so the text grows with the wheel.
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(kBlue);
    drawCentred(p, QPointF(98.5, 13), QStringLiteral("OHM'S LAW"));

    const QPointF c(98.5, 129);
    const qreal rim = 94, outer = 90, inner = 40;

    // The brown rim and the yellow ring of formulas.
    p.setPen(Qt::NoPen);
    // Painting order matters: the yellow disc covers the brown one except for a rim 4 units wide,
    // and the white centre drawn later covers the yellow up to radius 40.
    p.setBrush(kBrown);
    p.drawEllipse(c, rim, rim);
    p.setBrush(kYellow);
    p.drawEllipse(c, outer, outer);

    // The dividers: thin between the formulas, thick between the quarters.
    for (int i = 0; i < 12; ++i) {
        const qreal a = i * 30.0;
        // Every third line falls on a multiple of 90 degrees and is thick: i = 3 is at 90, while i
        // = 4 at 120 is thin.
        p.setPen(QPen(kBlue, i % 3 == 0 ? 2.4 : 1.2));
        p.drawLine(polar(c, inner, a), polar(c, outer, a));
    }

    // The centre: four quarters, each a letter over its unit.
    p.setPen(QPen(kBlue, 2.4));
    p.setBrush(kPaper);
    p.drawEllipse(c, inner, inner);
    p.drawLine(c - QPointF(inner, 0), c + QPointF(inner, 0));
    p.drawLine(c - QPointF(0, inner), c + QPointF(0, inner));

    QFont letter = font;
    letter.setPixelSize(17);
    QFont unit = font;
    unit.setPixelSize(7);
    QFont formula = font;
    formula.setPixelSize(10);
    for (int q = 0; q < 4; ++q) {
        const qreal mid = q * 90.0 + 45.0;
        const QPointF at = polar(c, inner * 0.5, mid);
        p.setPen(kRed);
        p.setFont(letter);
        // Subtracting from y moves the letter up, and the unit below is moved down to make room.
        drawCentred(p, at - QPointF(0, 4), QString::fromUtf8(kQuarters[q].letter));
        p.setFont(unit);
        drawCentred(p, at + QPointF(0, 9), QString::fromUtf8(kQuarters[q].unit));
        p.setFont(formula);
        for (int f = 0; f < 3; ++f) {
            // The 15 degrees centre a formula in its 30-degree sector: q = 2 and f = 1 give 225,
            // where P/E stands between the lines at 210 and 240.
            const qreal a = q * 90.0 + f * 30.0 + 15.0;
            // The radius is 67, slightly outside the middle of the ring at 65.
            drawCentred(p, polar(c, (inner + outer) / 2 + 2, a),
                        QString::fromUtf8(kQuarters[q].formulas[f]));
        }
    }
}

OhmsLawChartWindow::OhmsLawChartWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Ohm's Law Chart"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    auto* picture = new OhmsLawPicture(this);
    picture->setObjectName(QStringLiteral("Picture1"));
    // Half as large again as the chart's pixels, so the formulas stay readable.
    picture->setFixedSize(OhmsLawPicture::kChartSize * 3 / 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    // With no margins and a fixed-size picture, this locks the window to exactly the picture's
    // size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
}

}  // namespace tolvern
