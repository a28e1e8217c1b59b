#include "bench/report_sort.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <stdexcept>

#include "engine/text_rules.h"
#include "gui/window_registry.h"
#include "reports/reorder_window.h"
#include "tests/reports/part_fixture.h"
#include "tests/support/scripted_platform.h"

namespace tolvern::bench {
namespace {

constexpr int kSuppliers = 40;
constexpr int kBinColumn = 2;

ReorderReport makeReport(int parts) {
    ReorderReport r;
    r.groups.resize(kSuppliers);
    for (int s = 0; s < kSuppliers; ++s)
        r.groups[std::size_t(s)].supplier = QStringLiteral("Supplier %1").arg(s);
    // Numbers and bins in a scrambled order, so every sort moves rows.
    for (int i = 0; i < parts; ++i) {
        const int scrambled = int((i * 7919LL) % parts);
        ReorderLine l;
        l.record = i + 1;
        l.partNumber = QStringLiteral("P-%1").arg(scrambled);
        l.description = QStringLiteral("Part number %1").arg(scrambled);
        l.bin = QStringLiteral("B%1-%2").arg(scrambled % 97).arg(scrambled % 13);
        l.quantity = scrambled % 5;
        l.minimum = 5 + scrambled % 7;
        r.groups[std::size_t(i % kSuppliers)].lines.push_back(std::move(l));
    }
    r.recordsScanned = parts;
    return r;
}

// The proxy with the parts' order: runs of digits by their value, figures
// as numbers. It leaves out the suppliers' own order, so it is, if anything,
// quicker than a proxy that showed the report as it is.
class NaturalProxy : public QSortFilterProxyModel {
  protected:
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
        const QVariant x = a.data(), y = b.data();
        if (a.column() >= 3) return x.toInt() < y.toInt();
        return naturalCompare(x.toString(), y.toString()) < 0;
    }
};

// Set up as the report window's tree: shown, every supplier open, a part
// selected.
void showExpanded(QTreeView& view, QAbstractItemModel& model) {
    view.setModel(&model);
    view.setUniformRowHeights(true);
    view.setAlternatingRowColors(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.resize(900, 700);
    view.show();
    view.expandAll();
    view.setCurrentIndex(model.index(0, 0, model.index(0, 0)));
}

double timeSorts(QAbstractItemModel& sorted, int& turn) {
    const Qt::SortOrder order = (turn++ % 2) ? Qt::DescendingOrder : Qt::AscendingOrder;
    const auto start = Clock::now();
    sorted.sort(kBinColumn, order);
    QApplication::processEvents();
    return secondsSince(start);
}

}  // namespace

Pair measureReportSort(int parts, int runs) {
    ReorderModel ours;
    ours.setReport(makeReport(parts));
    QTreeView oursView;
    showExpanded(oursView, ours);

    ReorderModel unsorted;
    unsorted.setReport(makeReport(parts));
    NaturalProxy proxy;
    proxy.setSourceModel(&unsorted);
    QTreeView proxyView;
    showExpanded(proxyView, proxy);
    QApplication::processEvents();

    int oursTurn = 0, proxyTurn = 0;
    return measurePair(
        runs, [&] { return timeSorts(ours, oursTurn); },
        [&] { return timeSorts(proxy, proxyTurn); });
}

Pair measureReportRefresh(const QString& folder, int parts, int runs) {
    const ReorderReport lines = makeReport(parts);
    QFile file(QDir(folder).filePath(QStringLiteral("part.dat")));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write part.dat");
    for (const SupplierGroup& g : lines.groups)
        for (const ReorderLine& l : g.lines) {
            const QByteArray number = l.partNumber.toUtf8(), bin = l.bin.toUtf8();
            const QByteArray supplier = g.supplier.toUtf8();
            const QByteArray qty = QByteArray::number(l.quantity);
            const QByteArray min = QByteArray::number(l.minimum);
            const BookRecord r =
                test::partRecord({number.constData(), "Part", supplier.constData(), "555-0100",
                                  bin.constData(), qty.constData(), min.constData()});
            file.write(r.data(), BookRecord::size());
        }
    file.close();

    test::ScriptedPlatform platform;
    QWidget frame;
    QMdiArea area(&frame);
    WindowRegistry registry(&area, &frame);
    AppContext ctx{platform, PosixFileSystem::instance(), QDir(folder), registry, &frame};
    ReorderWindow window(ctx);
    window.show();
    QApplication::processEvents();
    if (window.report().lineCount() != parts) throw std::runtime_error("the report lost parts");
    return measurePair(
        runs,
        [&] {
            const auto start = Clock::now();
            window.refresh();
            QApplication::processEvents();
            return secondsSince(start);
        },
        [&] {
            return timeOnce([&] { buildReorderReport(ctx.fs, file.fileName(), QLocale::c()); });
        });
}

}  // namespace tolvern::bench
