// The charts module: a ChartView drawn with Qt Charts. Built as a shared
// object of its own that the program carries inside it and loads on first
// use (reports/chart_loader.cpp); it links Qt alone.

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "reports/chart_view.h"

namespace tolvern {
namespace {

// Makes an axis from 0 to at least 1, so an empty or all-zero chart still has a range, and adds it
// to the chart, which must happen before a series is attached to it.
QValueAxis* valueAxis(QChart* chart, const QString& title, double top, Qt::Alignment side) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(0, std::max(top, 1.0));
    axis->applyNiceNumbers();
    // The labels show whole numbers: below a tick a unit, a tick per unit
    // instead of "0 0 0 1 1 1".
    const int units = std::max(1, int(std::ceil(axis->max())));
    // Where nice numbers give 0 to 2 in steps of 0.5, there are five ticks and so four gaps; units
    // is 2, and the axis becomes 0, 1, 2 with three ticks.
    if (units < axis->tickCount() - 1) {
        axis->setRange(0, units);
        axis->setTickCount(units + 1);
    }
    axis->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axis, side);
    return axis;
}

// Hands the bar series back through `barSeries` so that showChart can connect its clicks; the
// chart owns it.
QChart* barAndLineChart(const BarLineChart& c, QBarSeries*& barSeries) {
    auto* chart = new QChart;
    chart->setTitle(c.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* bars = new QBarSet(c.barName);
    for (double v : c.bars) *bars << v;
    auto* line = new QLineSeries;
    line->setName(c.lineName);
    // A category axis centres category i on the value i, so point i of the line stands over bar i.
    for (std::size_t i = 0; i < c.line.size(); ++i) line->append(double(i), c.line[i]);
    barSeries = new QBarSeries;
    barSeries->append(bars);
    chart->addSeries(barSeries);
    chart->addSeries(line);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(c.categories);
    axisX->setLabelsAngle(c.categories.size() > 6 ? -45 : 0);
    chart->addAxis(axisX, Qt::AlignBottom);
    barSeries->attachAxis(axisX);
    line->attachAxis(axisX);
    // max_element on an empty list gives its end, which must not be read.
    const double top = c.bars.empty() ? 0 : *std::max_element(c.bars.begin(), c.bars.end());
    barSeries->attachAxis(valueAxis(chart, c.barAxis, top, Qt::AlignLeft));
    QValueAxis* right = valueAxis(chart, c.lineAxis, c.lineTop, Qt::AlignRight);
    // Replaces both the rounded end and the minimum of 1 that valueAxis applied. The number of
    // ticks stays, spread over the new range.
    if (c.lineTopFixed) right->setRange(0, c.lineTop);
    line->attachAxis(right);
    line->setPointsVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

// Widget and ChartView are one object, so when the parent deletes the widget the view goes with
// it.
class ChartsView : public QChartView, public ChartView {
  public:
    explicit ChartsView(QWidget* parent) : QChartView(parent) {
        setRenderHint(QPainter::Antialiasing);
    }

    QWidget* widget() override { return this; }

    void showChart(const BarLineChart& c, std::function<void(int)> barClicked) override {
        QBarSeries* series = nullptr;
        QChart* chart = barAndLineChart(c, series);
        // Calling an empty std::function throws, so without a callback no click is connected.
        if (barClicked)
            connect(series, &QBarSeries::clicked, this,
                    [barClicked = std::move(barClicked)](int index, QBarSet*) {
                        barClicked(index);
                    });
        // The view takes the new chart but leaves the one before to its caller.
        QChart* before = QChartView::chart();
        setChart(chart);
        // Deleted once the view has let go of it; its series go too, and with them the old click
        // connection. On the first call this is the empty chart QChartView starts with.
        delete before;
    }

    QString title() const override {
        return QChartView::chart() ? QChartView::chart()->title() : QString();
    }

    QSize shownSize() const override { return viewport()->size(); }

    QByteArray svg(QSize size) override {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(), size));
        svg.setTitle(title());
        QPainter painter(&svg);
        // render() keeps the proportions of the viewport: an 800 by 400 view drawn into 800 by 800
        // fills 800 by 400 and leaves the rest empty.
        render(&painter, QRectF(QPointF(), QSizeF(size)), viewport()->rect());
        // Ending the painter completes the SVG text, so it must come before the buffer is read.
        painter.end();
        return buffer.data();
    }

    // Draws the scene anew at the doubled size instead of enlarging a screenshot, so text and
    // lines stay sharp: a 600 by 400 view gives 1200 by 800 pixels.
    QByteArray png() override {
        const QSize size = viewport()->size() * 2;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is filled before painting.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        render(&painter, QRectF(QPointF(), QSizeF(size)), viewport()->rect());
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

}  // namespace
}  // namespace tolvern

// C linkage keeps the name unmangled, and default visibility keeps it exported, so dlsym can find
// it. The name must match kMakeChartViewSymbol and the signature MakeChartView, since the loader
// casts the address without a check.
extern "C" __attribute__((visibility("default"))) tolvern::ChartView* tolvern_make_chart_view(
    QWidget* parent) {
    return new tolvern::ChartsView(parent);
}
