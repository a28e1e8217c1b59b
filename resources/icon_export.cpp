// Writes the program's icon for the desktop, from the one drawing the program
// itself shows: a scalable SVG and PNGs of the usual sizes, in the hicolor
// theme's layout under the folder given.
//
//   tolvern-icon-export <folder>
//
// The SVG comes from a small paint engine that writes each painted path as an
// SVG path, so both files are the same picture as the window icon.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextStream>
#include <cstdio>

#include "platform/qt/icons.h"

namespace {

QString number(double v) {
    return QString::number(v, 'g', 6);
}

QString colour(const QColor& c) {
    return c.name(QColor::HexRgb);
}

QString pathData(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
            case QPainterPath::MoveToElement:
                d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
                break;
            case QPainterPath::LineToElement:
                d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
                break;
            case QPainterPath::CurveToElement: {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                         .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x),
                              number(end.y));
                i += 2;
                break;
            }
            case QPainterPath::CurveToDataElement:
                break;
        }
    }
    return d;
}

// Every path, polygon and line as an SVG element, with the pen, brush,
// opacity and transform in force.
class SvgPaintEngine : public QPaintEngine {
  public:
    SvgPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override {
        if (s.state() & DirtyPen) pen_ = s.pen();
        if (s.state() & DirtyBrush) brush_ = s.brush();
        if (s.state() & DirtyTransform) transform_ = s.transform();
        if (s.state() & DirtyOpacity) opacity_ = s.opacity();
    }

    void drawPath(const QPainterPath& path) override { emitPath(path, true); }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count < 2) return;
        QPainterPath path(points[0]);
        for (int i = 1; i < count; ++i) path.lineTo(points[i]);
        if (mode != PolylineMode) path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        emitPath(path, mode != PolylineMode);
    }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {
        // The drawings paint no pictures.
    }

    QString body;

  private:
    void emitPath(const QPainterPath& path, bool filled) {
        QString attrs;
        if (filled && brush_.style() == Qt::SolidPattern) {
            attrs += QStringLiteral(" fill=\"%1\"").arg(colour(brush_.color()));
            if (brush_.color().alpha() != 255)
                attrs +=
                    QStringLiteral(" fill-opacity=\"%1\"").arg(number(brush_.color().alphaF()));
            if (path.fillRule() == Qt::OddEvenFill)
                attrs += QStringLiteral(" fill-rule=\"evenodd\"");
        } else {
            attrs += QStringLiteral(" fill=\"none\"");
        }
        if (pen_.style() != Qt::NoPen) {
            attrs += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"")
                         .arg(colour(pen_.color()), number(pen_.widthF()));
            if (pen_.capStyle() == Qt::RoundCap)
                attrs += QStringLiteral(" stroke-linecap=\"round\"");
            if (pen_.capStyle() == Qt::SquareCap)
                attrs += QStringLiteral(" stroke-linecap=\"square\"");
            if (pen_.joinStyle() == Qt::RoundJoin)
                attrs += QStringLiteral(" stroke-linejoin=\"round\"");
            if (pen_.joinStyle() == Qt::BevelJoin)
                attrs += QStringLiteral(" stroke-linejoin=\"bevel\"");
        }
        if (opacity_ != 1.0) attrs += QStringLiteral(" opacity=\"%1\"").arg(number(opacity_));
        if (!transform_.isIdentity())
            attrs += QStringLiteral(" transform=\"matrix(%1 %2 %3 %4 %5 %6)\"")
                         .arg(number(transform_.m11()), number(transform_.m12()),
                              number(transform_.m21()), number(transform_.m22()),
                              number(transform_.dx()), number(transform_.dy()));
        body += QStringLiteral("  <path d=\"%1\"%2/>\n").arg(pathData(path), attrs);
    }

    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    double opacity_ = 1.0;
};

class SvgDevice : public QPaintDevice {
  public:
    explicit SvgDevice(int size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    QString svg() const {
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                   "viewBox=\"0 0 %1 %1\">\n%2</svg>\n")
            .arg(size_)
            .arg(engine_.body);
    }

  protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth:
            case PdmHeight:
                return size_;
            case PdmWidthMM:
            case PdmHeightMM:
                return qRound(size_ * 25.4 / 96);
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

  private:
    int size_;
    mutable SvgPaintEngine engine_;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvern-icon-export <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QIcon icon = tolvern::appIcon();

    constexpr int kSvgSize = 256;
    SvgDevice svg(kSvgSize);
    {
        QPainter painter(&svg);
        icon.paint(&painter, QRect(0, 0, kSvgSize, kSvgSize));
    }
    if (!writeFile(out.filePath(QStringLiteral("hicolor/scalable/apps/tolvern.svg")),
                   svg.svg().toUtf8()))
        return 1;

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path =
            out.filePath(QStringLiteral("hicolor/%1x%1/apps/tolvern.png").arg(size));
        QDir().mkpath(QFileInfo(path).path());
        if (!icon.pixmap(QSize(size, size)).save(path, "PNG")) return 1;
    }
    return 0;
}
