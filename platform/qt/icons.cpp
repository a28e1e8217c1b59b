/*
 * Maps a toolbar key to a function that paints its picture in a 32 x 32 box, and wraps that
 * function in an icon engine which scales it to the size Qt asks for. A single icon is painted
 * when it is requested. A batch from toolbarIcons shares one DrawnAhead: a pool task fills its
 * images, and pixmap() waits for that task before it takes one. Requests the batch does not cover
 * go through the same drawInto, so both routes give the same picture.
 */
#include "platform/qt/icons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <memory>
#include <vector>

#include "platform/work_pool.h"

namespace tolvern {
namespace {

using Drawing = std::function<void(QPainter&)>;

// Draws a picture made for a 32 x 32 box into a rectangle.
void drawInto(QPainter* p, const Drawing& draw, const QRect& rect, QIcon::Mode mode) {
    // Drawings change pen, brush and even the transform and put nothing back, so the save and
    // restore here protect the caller's painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->translate(rect.topLeft());
    // The translation comes first, so it is in the target's own units: in a 48 x 48 rectangle at
    // (10, 10) the point (16, 16) lands on (34, 34). Width and height scale separately, so a
    // rectangle that is not square stretches the picture.
    p->scale(rect.width() / 32.0, rect.height() / 32.0);
    // Opacity works on each stroke and fill, so overlapping shapes show through one another in a
    // disabled icon. Other modes look like Normal.
    if (mode == QIcon::Disabled) p->setOpacity(0.4);
    draw(*p);
    p->restore();
}

// Pictures drawn at one size on another thread while the frame is built, so
// that its first paint only copies them.
struct DrawnAhead {
    QSize size;
    // One slot per key, sized before the task starts. The task writes the slots, and a reader must
    // wait on `done` first.
    std::vector<QImage> images;
    // Declared last, so it is destroyed before the size and images that the task reaches through a
    // plain pointer.
    PoolTask<void> done;
};

// Paints a drawing made for a 32 x 32 box at whatever size is asked.
class DrawnIconEngine : public QIconEngine {
  public:
    // Without `ahead` the index means nothing and each pixmap is painted on request.
    explicit DrawnIconEngine(Drawing draw, std::shared_ptr<DrawnAhead> ahead = {},
                             std::size_t index = 0)
        : draw_(std::move(draw)), ahead_(std::move(ahead)), index_(index) {}
    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        drawInto(p, draw_, rect, mode);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Only the normal look at exactly the prepared size was drawn ahead. A disabled icon, or
        // 48 x 48 where 24 x 24 was prepared, is painted below.
        if (ahead_ && mode == QIcon::Normal && size == ahead_->size) {
            // Waits for the whole batch, not just this picture. Later requests pass through here
            // again.
            ahead_->done.wait();
            return QPixmap::fromImage(ahead_->images[index_]);
        }
        QPixmap pm(size);
        // A new pixmap's contents are undefined, and the drawings leave parts of the box
        // uncovered.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // The copy shares the batch and its index, so nothing is drawn again.
    QIconEngine* clone() const override { return new DrawnIconEngine(draw_, ahead_, index_); }

  private:
    Drawing draw_;
    std::shared_ptr<DrawnAhead> ahead_;
    std::size_t index_;
};

const QColor kInk(0x24, 0x3b, 0x53);
const QColor kBlue(0x2f, 0x6f, 0xb5);
const QColor kGreen(0x2e, 0x8b, 0x57);
const QColor kRed(0xc0, 0x39, 0x2b);
const QColor kAmber(0xe0, 0x9a, 0x1f);
const QColor kPaper(0xfb, 0xfb, 0xf7);

// Widths are in box units and grow with the icon. The round cap adds half the width beyond each
// end, 1.1 units at the default, so lines need that much room from the edge.
QPen pen(const QColor& c, double w = 2.2) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The outline cuts the top right corner from (20, 3) to (26, 9), and the last two lines draw the
// fold there.
void page(QPainter& p, const QColor& edge = kInk) {
    p.setPen(pen(edge, 1.6));
    p.setBrush(kPaper);
    QPainterPath path;
    path.moveTo(7, 3);
    path.lineTo(20, 3);
    path.lineTo(26, 9);
    path.lineTo(26, 29);
    path.lineTo(7, 29);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

// `to` is included when the steps of 4 reach it: the defaults give 13, 17, 21 and 25.
void lines(QPainter& p, int from = 13, int to = 25) {
    p.setPen(pen(kInk.lighter(170), 1.4));
    for (int y = from; y <= to; y += 4) p.drawLine(QPointF(10, y), QPointF(23, y));
}

// The disc is centred on (23.5, 23.5) with radius 7.5. `mark` draws in the coordinates of the
// whole icon, not of the disc, and starts with a white pen and no brush. Call this after the page,
// whose corner it covers.
void badge(QPainter& p, const QColor& c, const std::function<void(QPainter&)>& mark) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(16, 16, 15, 15));
    p.setPen(pen(Qt::white, 2.2));
    p.setBrush(Qt::NoBrush);
    mark(p);
}

void arrow(QPainter& p, bool left, bool toEnd) {
    p.setPen(pen(kBlue, 3));
    p.setBrush(Qt::NoBrush);
    const double s = left ? -1 : 1;
    // Mirrors about the middle of the box: the tip, x(5), is at 21 for a right arrow and at 11 for
    // a left one, and the end bar, x(9), at 25 or 7.
    auto x = [&](double v) { return 16 + s * v; };
    QPainterPath chevron;
    chevron.moveTo(x(-4), 8);
    chevron.lineTo(x(5), 16);
    chevron.lineTo(x(-4), 24);
    p.drawPath(chevron);
    if (toEnd) p.drawLine(QPointF(x(9), 7), QPointF(x(9), 25));
}

void magnifier(QPainter& p) {
    p.setPen(pen(kInk, 2.6));
    p.setBrush(QColor(0xd6, 0xe8, 0xf7));
    p.drawEllipse(QRectF(5, 5, 15, 15));
    p.setPen(pen(kInk, 4));
    p.drawLine(QPointF(18.5, 18.5), QPointF(27, 27));
}

// Painted from back to front: the body hides the lower edge of the upper sheet, and the lower
// sheet then lies over the body.
void printer(QPainter& p) {
    p.setPen(pen(kInk, 1.6));
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(QColor(0x9a, 0xa8, 0xb5));
    p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 19, 14, 9));
    lines(p, 22, 26);
}

void door(QPainter& p) {
    p.setPen(pen(kInk, 1.8));
    p.setBrush(QColor(0xc9, 0x8b, 0x4f));
    p.drawRect(QRectF(6, 4, 14, 24));
    p.setPen(pen(kRed, 2.8));
    p.drawLine(QPointF(15, 16), QPointF(28, 16));
    p.drawLine(QPointF(24, 12), QPointF(28, 16));
    p.drawLine(QPointF(24, 20), QPointF(28, 16));
}

// The lower paper area, 8 to 24 across and 17 to 28 down, is where "Back" and "Store" put their
// arrows.
void disk(QPainter& p, const QColor& c) {
    p.setPen(pen(kInk, 1.6));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.drawRect(QRectF(18, 5, 3, 6));
    p.setBrush(kPaper);
    p.drawRect(QRectF(8, 17, 16, 11));
}

// An open-end wrench from its handle's end to its head.
void wrench(QPainter& p, QPointF handle, QPointF head) {
    const QLineF axis(handle, head);
    QTransform t;
    t.translate(head.x(), head.y());
    // QLineF counts angles counter-clockwise and rotate() turns clockwise on screen, hence the
    // minus. From (12, 26) to (24, 12) the angle is about 49 degrees and the length about 18.4.
    t.rotate(-axis.angle());  // the axis along +x, the head at the origin
    QPainterPath shape;
    shape.addRoundedRect(QRectF(-axis.length(), -2.1, axis.length(), 4.2), 2.1, 2.1);
    shape.addEllipse(QPointF(0, 0), 5.2, 5.2);
    QPainterPath jaw;
    // Reaches to 6.5, past the head's radius of 5.2, so that the cut opens the far end.
    jaw.addRect(QRectF(0.5, -2.3, 6, 4.6));
    p.setPen(pen(kInk, 1.4));
    p.setBrush(QColor(0x9a, 0xa8, 0xb5));
    // Handle and head are merged before the cut, so the pen draws no line across their joint.
    p.drawPath(t.map(shape.simplified().subtracted(jaw)));
}

// A cog of `radius` around `centre`, with a hole.
void cog(QPainter& p, QPointF centre, double radius, const QColor& colour) {
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.rotate(i * 45);
        // A tooth runs from the full radius in to half of it, which is inside the disc of 0.72
        // radius added below, so no gap opens between them.
        teeth.addPolygon(
            t.map(QPolygonF(QRectF(-radius * 0.22, -radius, radius * 0.44, radius * 0.5))));
    }
    teeth.addEllipse(centre, radius * 0.72, radius * 0.72);
    QPainterPath hole;
    hole.addEllipse(centre, radius * 0.3, radius * 0.3);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The hole is cut out, not painted, so the background shows through it.
    p.drawPath(teeth.simplified().subtracted(hole));
}

// Keys match exactly, case included, and an unknown or empty key gets a bare page, so the result
// can always be called. The functions capture nothing and may run later on another thread.
Drawing drawingFor(const QString& key) {
    if (key == u"New")
        return [](QPainter& p) {
            page(p);
            lines(p);
            badge(p, kGreen, [](QPainter& q) {
                q.drawLine(QPointF(23.5, 19.5), QPointF(23.5, 27.5));
                q.drawLine(QPointF(19.5, 23.5), QPointF(27.5, 23.5));
            });
        };
    if (key == u"Delete")
        return [](QPainter& p) {
            page(p);
            lines(p);
            badge(p, kRed, [](QPainter& q) {
                q.drawLine(QPointF(20.5, 20.5), QPointF(26.5, 26.5));
                q.drawLine(QPointF(26.5, 20.5), QPointF(20.5, 26.5));
            });
        };
    if (key == u"First") return [](QPainter& p) { arrow(p, true, true); };
    if (key == u"Prev") return [](QPainter& p) { arrow(p, true, false); };
    if (key == u"Next") return [](QPainter& p) { arrow(p, false, false); };
    if (key == u"Last") return [](QPainter& p) { arrow(p, false, true); };
    if (key == u"Back")
        return [](QPainter& p) {
            disk(p, kBlue);
            p.setPen(pen(kGreen, 2.6));
            p.drawLine(QPointF(16, 27), QPointF(16, 19));
            p.drawLine(QPointF(12.5, 22), QPointF(16, 18.5));
            p.drawLine(QPointF(19.5, 22), QPointF(16, 18.5));
        };
    if (key == u"Store")
        return [](QPainter& p) {
            disk(p, kAmber);
            p.setPen(pen(kBlue, 2.6));
            p.drawLine(QPointF(16, 18.5), QPointF(16, 26.5));
            p.drawLine(QPointF(12.5, 23), QPointF(16, 26.5));
            p.drawLine(QPointF(19.5, 23), QPointF(16, 26.5));
        };
    if (key == u"Search2")
        return [](QPainter& p) {
            // The lists of every book, searched.
            p.setPen(pen(kInk, 1.6));
            p.setBrush(kPaper);
            p.drawRect(QRectF(3, 3, 18, 22));
            p.setPen(pen(kInk.lighter(170), 1.4));
            for (int y = 8; y <= 20; y += 4) p.drawLine(QPointF(6, y), QPointF(18, y));
            p.setPen(pen(kInk, 2.4));
            p.setBrush(QColor(0xd6, 0xe8, 0xf7));
            p.drawEllipse(QRectF(12, 12, 12, 12));
            p.setPen(pen(kInk, 3.6));
            p.drawLine(QPointF(22.5, 22.5), QPointF(28.5, 28.5));
        };
    // Takes "Search" and all other keys that begin with it. "Search2" has to be tested earlier, or
    // it would end here.
    if (key.startsWith(u"Search")) return magnifier;
    if (key == u"Print") return printer;
    if (key == u"Exit") return door;
    if (key == u"Parts")
        return [](QPainter& p) {
            // A gear.
            p.setPen(pen(kInk, 1.6));
            p.setBrush(QColor(0x9a, 0xa8, 0xb5));
            QPainterPath gear;
            for (int i = 0; i < 8; ++i) {
                QTransform t;
                t.translate(16, 16);
                t.rotate(i * 45);
                gear.addPolygon(t.map(QPolygonF(QRectF(-3, -14, 6, 6))));
            }
            gear.addEllipse(QPointF(16, 16), 10, 10);
            // Merged before it is stroked, so the outline follows the teeth and does not cross the
            // disc. The hole is then painted on in paper colour, unlike the one in cog().
            p.drawPath(gear.simplified());
            p.setBrush(kPaper);
            p.drawEllipse(QPointF(16, 16), 4, 4);
        };
    if (key == u"Book")
        return [](QPainter& p) {
            p.setPen(pen(kInk, 1.6));
            p.setBrush(kGreen);
            p.drawRoundedRect(QRectF(6, 3, 20, 26), 2, 2);
            p.setBrush(kPaper);
            p.drawRect(QRectF(10, 7, 12, 7));
            p.setPen(pen(Qt::white, 1.6));
            for (int y = 8; y <= 24; y += 4) p.drawLine(QPointF(4, y), QPointF(8, y));
        };
    if (key == u"PO")
        return [](QPainter& p) {
            // An order form with its price.
            page(p);
            lines(p);
            badge(p, kGreen, [](QPainter& q) {
                // Replaces the badge's 2.2 pen with a finer one, as the curve and the bar through
                // it lie close together.
                q.setPen(pen(Qt::white, 1.8));
                QPainterPath s;
                s.moveTo(26.5, 20);
                s.cubicTo(25.5, 18.6, 20.5, 18.6, 20.5, 21.2);
                s.cubicTo(20.5, 23.6, 26.5, 23.0, 26.5, 25.6);
                s.cubicTo(26.5, 28.4, 21.4, 28.4, 20.3, 26.8);
                q.drawPath(s);
                q.drawLine(QPointF(23.5, 17.5), QPointF(23.5, 29.5));
            });
        };
    if (key == u"Record")
        return [](QPainter& p) {
            // A wrench over a log page.
            page(p);
            lines(p);
            wrench(p, QPointF(12, 26), QPointF(24, 12));
        };
    if (key == u"worder")
        return [](QPainter& p) {
            // A clipboard with a tick.
            p.setPen(pen(kInk, 1.6));
            p.setBrush(QColor(0xc9, 0x8b, 0x4f));
            p.drawRoundedRect(QRectF(6, 5, 20, 25), 2, 2);
            p.setBrush(kPaper);
            p.drawRect(QRectF(9, 9, 14, 18));
            p.setBrush(QColor(0x9a, 0xa8, 0xb5));
            p.drawRoundedRect(QRectF(11, 3, 10, 5), 1.5, 1.5);
            p.setPen(pen(kGreen, 2.6));
            p.drawLine(QPointF(11.5, 18), QPointF(15, 22));
            p.drawLine(QPointF(15, 22), QPointF(21, 13));
        };
    if (key == u"Work")
        return [](QPainter& p) {
            // A note pad and a pencil.
            p.setPen(pen(kInk, 1.6));
            p.setBrush(QColor(0xff, 0xf1, 0x9c));
            p.drawRect(QRectF(5, 6, 18, 22));
            lines(p, 12, 24);
            p.setPen(pen(kAmber.darker(130), 3.2));
            p.drawLine(QPointF(15, 24), QPointF(27, 8));
        };
    if (key == u"Ohm")
        return [](QPainter& p) {
            p.setPen(pen(kInk, 1.6));
            p.setBrush(QColor(0xf4, 0xe0, 0x4d));
            p.drawEllipse(QRectF(3, 3, 26, 26));
            p.setPen(pen(kRed, 2));
            // A size in points depends on the paint device's resolution, unlike the other measures
            // here: 12 points are 16 units at 96 dots per inch.
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold));
            p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QString(QChar(0x03A9)));
        };
    if (key == u"Tap")
        return [](QPainter& p) {
            // A bolt.
            p.setPen(pen(kInk, 1.6));
            p.setBrush(QColor(0x9a, 0xa8, 0xb5));
            p.drawRect(QRectF(9, 3, 14, 7));
            p.drawRect(QRectF(13, 10, 6, 19));
            p.setPen(pen(kInk, 1.2));
            // Each thread slants down by 1.5. The last starts at 25, since 28 is past the limit.
            for (int y = 13; y <= 27; y += 3) p.drawLine(QPointF(13, y), QPointF(19, y + 1.5));
        };
    if (key == u"Format") return [](QPainter& p) { disk(p, QColor(0x55, 0x55, 0x66)); };
    if (key == u"Setup")
        return [](QPainter& p) {
            printer(p);
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            // Covers the printer's lower right corner, and its blue shows through the hole of the
            // white cog.
            p.drawEllipse(QRectF(15.5, 15.5, 16, 16));
            cog(p, QPointF(23.5, 23.5), 5.2, Qt::white);
        };
    if (key == u"Calc")
        return [](QPainter& p) {
            p.setPen(pen(kInk, 1.6));
            p.setBrush(QColor(0x9a, 0xa8, 0xb5));
            p.drawRoundedRect(QRectF(6, 3, 20, 26), 2, 2);
            p.setBrush(QColor(0xd6, 0xe8, 0xf7));
            p.drawRect(QRectF(9, 6, 14, 6));
            p.setBrush(kPaper);
            // Columns start at 9, 14 and 19, rows at 15, 19.5 and 24, so the last key ends at
            // (22.5, 27), inside the body.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) p.drawRect(QRectF(9 + c * 5, 15 + r * 4.5, 3.5, 3));
        };
    return [](QPainter& p) { page(p); };
}

}  // namespace

QIcon toolbarIcon(const QString& key) {
    return QIcon(new DrawnIconEngine(drawingFor(key)));
}

// Returns without waiting for the pictures. Icon i belongs to key i, repeated and unknown keys
// included.
std::vector<QIcon> toolbarIcons(const QStringList& keys, QSize size) {
    auto ahead = std::make_shared<DrawnAhead>();
    ahead->size = size;
    std::vector<Drawing> drawings;
    for (const QString& key : keys) drawings.push_back(drawingFor(key));
    // Must come before the task starts: it fills the slots in place while this thread goes on.
    ahead->images.resize(drawings.size());
    // Only images are painted off the user-interface thread; the engines
    // turn them into pixmaps there.
    ahead->done = PoolTask<void>([raw = ahead.get(), drawings] {
        for (std::size_t i = 0; i < drawings.size(); ++i) {
            QImage image(raw->size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            drawInto(&p, drawings[i], image.rect(), QIcon::Normal);
            raw->images[i] = image;
        }
    });
    std::vector<QIcon> icons;
    for (std::size_t i = 0; i < drawings.size(); ++i)
        icons.emplace_back(new DrawnIconEngine(drawings[i], ahead, i));
    return icons;
}

QIcon appIcon() {
    return QIcon(new DrawnIconEngine([](QPainter& p) {
        p.setPen(pen(kInk, 1.4));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
        p.setPen(pen(Qt::white, 3.6));
        p.drawLine(QPointF(9, 10), QPointF(23, 10));
        p.drawLine(QPointF(16, 10), QPointF(16, 25));
        p.setPen(pen(kAmber, 2.4));
        // The brush is still blue, so this is a filled disc with an amber rim that covers what
        // lies beneath.
        p.drawEllipse(QPointF(23, 23), 3.5, 3.5);
    }));
}

QIcon toolbarExtensionIcon(Qt::Orientation orientation) {
    return QIcon(new DrawnIconEngine([orientation](QPainter& p) {
        if (orientation == Qt::Vertical) {
            // Together these send (x, y) to (32 - y, x): the tip at (23, 16) moves to (16, 23) and
            // points down. Without the shift the picture would fall left of the box.
            p.translate(32, 0);
            p.rotate(90);
        }
        p.setPen(pen(kInk, 3.4));
        p.setBrush(Qt::NoBrush);
        for (const double x : {9.0, 17.0}) {
            QPainterPath chevron;
            chevron.moveTo(x, 9);
            chevron.lineTo(x + 6, 16);
            chevron.lineTo(x, 23);
            p.drawPath(chevron);
        }
    }));
}

}  // namespace tolvern
