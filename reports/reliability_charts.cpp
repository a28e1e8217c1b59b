#include "reports/reliability_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>

namespace tolvern {
namespace {

// Long machine names would crowd the axis.
QString shortCaption(const QString& caption) {
    return caption.size() <= 18 ? caption : caption.left(17) + QChar(0x2026);
}

QValueAxis* valueAxis(QChart* chart, const QString& title, double top, Qt::Alignment side) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(0, std::max(top, 1.0));
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axis, side);
    return axis;
}

QChart* barAndLineChart(const QString& title, const QStringList& categories, QBarSet* bars,
                        const QString& barTitle, QLineSeries* line, const QString& lineTitle,
                        double lineTop) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* barSeries = new QBarSeries;
    barSeries->append(bars);
    chart->addSeries(barSeries);
    chart->addSeries(line);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    axisX->setLabelsAngle(categories.size() > 6 ? -45 : 0);
    chart->addAxis(axisX, Qt::AlignBottom);
    barSeries->attachAxis(axisX);
    line->attachAxis(axisX);
    double top = 0;
    for (int i = 0; i < bars->count(); ++i) top = std::max(top, bars->at(i));
    barSeries->attachAxis(valueAxis(chart, barTitle, top, Qt::AlignLeft));
    line->attachAxis(valueAxis(chart, lineTitle, lineTop, Qt::AlignRight));
    line->setPointsVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

}  // namespace

QChart* makeParetoChart(const ReliabilityReport& report, const std::vector<ParetoBar>& bars) {
    auto* set = new QBarSet(QStringLiteral("Down time (hours)"));
    auto* share = new QLineSeries;
    share->setName(QStringLiteral("Cumulative share (%)"));
    // The machine's name under its bar, its department too where two share
    // a name (the axis takes each caption once).
    QStringList names;
    for (const ParetoBar& b : bars) names << report.machines[std::size_t(b.machine)].machine;
    QStringList categories;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        *set << bars[i].hours;
        share->append(double(i), bars[i].cumulativeShare);
        const MachineRow& m = report.machines[std::size_t(bars[i].machine)];
        QString caption = names.count(m.machine) == 1 && !m.machine.isEmpty()
                              ? shortCaption(m.machine)
                              : machineCaption(m);
        while (categories.contains(caption)) caption += u' ';
        categories << caption;
    }
    QChart* chart =
        barAndLineChart(QStringLiteral("Down Time by Machine"), categories, set,
                        QStringLiteral("Hours"), share, QStringLiteral("Per cent"), 100);
    // The share axis ends at 100 whatever the nice numbers say.
    for (QAbstractAxis* axis : chart->axes(Qt::Vertical))
        if (auto* v = qobject_cast<QValueAxis*>(axis); v && v->titleText() == u"Per cent")
            v->setRange(0, 100);
    return chart;
}

QChart* makeMonthChart(const std::vector<MonthFigures>& months, const QString& machine) {
    auto* set = new QBarSet(QStringLiteral("Repairs"));
    auto* hours = new QLineSeries;
    hours->setName(QStringLiteral("Down time (hours)"));
    QStringList categories;
    double most = 0;
    for (std::size_t i = 0; i < months.size(); ++i) {
        *set << months[i].repairs;
        hours->append(double(i), months[i].hours);
        most = std::max(most, months[i].hours);
        categories << months[i].month.toString(QStringLiteral("yyyy-MM"));
    }
    const QString title = machine.isEmpty() ? QStringLiteral("Repairs by Month")
                                            : QStringLiteral("Repairs by Month: ") + machine;
    return barAndLineChart(title, categories, set, QStringLiteral("Repairs"), hours,
                           QStringLiteral("Hours"), most);
}

QByteArray chartSvg(QChartView& view, QSize size) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(), size));
    svg.setTitle(view.chart() ? view.chart()->title() : QString());
    QPainter painter(&svg);
    view.render(&painter, QRectF(QPointF(), QSizeF(size)), view.viewport()->rect());
    painter.end();
    return buffer.data();
}

QByteArray chartFile(QChartView& view, const QString& path) {
    if (QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0)
        return chartSvg(view, view.viewport()->size());
    const QSize size = view.viewport()->size() * 2;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    view.render(&painter, QRectF(QPointF(), QSizeF(size)), view.viewport()->rect());
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace tolvern
