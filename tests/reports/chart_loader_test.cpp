// The charts module carried inside the program: it loads from its bytes, and
// bytes that are no module are refused with the loader's reason, leaving no
// descriptor open.

#include "reports/chart_loader.h"

#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QValueAxis>
#include <QWidget>

namespace tolvern {
namespace {

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

TEST(ChartLoader, BytesThatAreNoModuleAreRefused) {
    const std::vector<std::vector<unsigned char>> cases = {
        {},
        {'n', 'o', 't', ' ', 'E', 'L', 'F'},
        {0x7f, 'E', 'L', 'F', 2, 1, 1, 0},  // a header cut short
    };
    for (const auto& bytes : cases) {
        const int before = openDescriptors();
        const ChartModule module = loadChartModule(bytes);
        EXPECT_EQ(module.make, nullptr) << bytes.size();
        EXPECT_FALSE(module.problem.isEmpty()) << bytes.size();
        EXPECT_EQ(openDescriptors(), before) << bytes.size();
    }
}

TEST(ChartLoader, TheCarriedModuleDrawsTheChartItIsGiven) {
    QWidget parent;
    QString why;
    ChartView* view = makeChartView(&parent, &why);
    ASSERT_TRUE(view) << why.toStdString();
    // The view is a Qt Charts view, owned by its parent.
    auto* charts = qobject_cast<QChartView*>(view->widget());
    ASSERT_TRUE(charts);
    EXPECT_EQ(charts->parent(), &parent);
    int clicked = -1;
    view->showChart({.title = "Down",
                     .categories = {"A", "B"},
                     .barName = "Hours",
                     .bars = {5, 2},
                     .lineName = "Share",
                     .line = {70, 100},
                     .lineTop = 100,
                     .lineTopFixed = true},
                    [&](int index) { clicked = index; });
    EXPECT_EQ(view->title(), "Down");
    auto* series = qobject_cast<QBarSeries*>(charts->chart()->series().value(0));
    ASSERT_TRUE(series);
    QBarSet* bars = series->barSets().value(0);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->at(0), 5);
    EXPECT_EQ(bars->at(1), 2);
    emit series->clicked(1, bars);
    EXPECT_EQ(clicked, 1);
    parent.resize(400, 300);
    charts->resize(400, 300);
    EXPECT_TRUE(view->svg(QSize(400, 300)).contains("<svg"));
    EXPECT_TRUE(view->png().startsWith("\x89PNG"));
    // Few repairs: the left axis goes by whole repairs, a tick each.
    view->showChart({.bars = {1}, .line = {3}, .lineTop = 3}, {});
    const auto axes = charts->chart()->axes(Qt::Vertical);
    ASSERT_FALSE(axes.isEmpty());
    auto* left = qobject_cast<QValueAxis*>(axes.value(0));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->max(), 1);
    EXPECT_EQ(left->tickCount(), 2);
    auto* right = qobject_cast<QValueAxis*>(axes.value(1));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->max(), 3);
    EXPECT_EQ(right->tickCount(), 4);
    // A second view comes from the module already loaded.
    ChartView* second = makeChartView(&parent);
    ASSERT_TRUE(second);
    EXPECT_NE(second->widget(), view->widget());
}

}  // namespace
}  // namespace tolvern
