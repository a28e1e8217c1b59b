/*
 * Times the reorder report in four ways, each against a reference doing comparable work, and
 * returns both sides' seconds. Generated parts feed all four: two measurements put them straight
 * into models in memory, the other two write them out as a book file and open real windows on it.
 * The sorting runs alternate direction, so that a run does not find its rows already in order.
 * Building the data, the first showing and the row counts stay outside the timed part. An
 * application object must exist before the calls that make widgets.
 */
#include "bench/report_sort.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>
#include <stdexcept>

#include "app/main_window.h"
#include "books/book_window.h"
#include "engine/text_rules.h"
#include "gui/window_registry.h"
#include "reports/reorder_window.h"
#include "tests/reports/part_fixture.h"
#include "tests/support/scripted_platform.h"

namespace tolvern::bench {
namespace {

constexpr int kSuppliers = 40;
constexpr int kBinColumn = 2;

// Deals the parts to the suppliers in turn: part i goes to group i % 40 as record i + 1.
// Quantities lie in 0 to 4 and minimums in 5 to 11, so each part is short and belongs in the
// report.
ReorderReport makeReport(int parts) {
    ReorderReport r;
    r.groups.resize(kSuppliers);
    for (int s = 0; s < kSuppliers; ++s)
        r.groups[std::size_t(s)].supplier = QStringLiteral("Supplier %1").arg(s);
    // Numbers and bins in a scrambled order, so every sort moves rows.
    for (int i = 0; i < parts; ++i) {
        // 7919 is prime, so unless `parts` is a multiple of it each value below `parts` comes up
        // exactly once: with 40,000 parts, i = 1 gives 7919 and i = 6 gives 7514. The product is
        // taken in 64 bits, since from i = 271,182 it no longer fits an int.
        const int scrambled = int((i * 7919LL) % parts);
        ReorderLine l;
        l.record = i + 1;
        l.partNumber = QStringLiteral("P-%1").arg(scrambled);
        l.description = QStringLiteral("Part number %1").arg(scrambled);
        // At most 97 * 13 = 1261 bins differ (7919 becomes "B62-2"), so in a large report many
        // parts share a bin and the sorts meet ties.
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
    // Bin is column 2, so the timed sorts take the text path and fetch both values through data()
    // at each comparison.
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
    // The first part under the first supplier. The view keeps it as a persistent index, which a
    // sort has to carry to its new row.
    view.setCurrentIndex(model.index(0, 0, model.index(0, 0)));
}

// Even turns sort ascending, odd ones descending. Events are processed inside the timing, so the
// painting a sort asks for counts too.
double timeSorts(QAbstractItemModel& sorted, int& turn) {
    const Qt::SortOrder order = (turn++ % 2) ? Qt::DescendingOrder : Qt::AscendingOrder;
    const auto start = Clock::now();
    sorted.sort(kBinColumn, order);
    QApplication::processEvents();
    return secondsSince(start);
}

// The report's parts as records of "part.dat" in the folder.
QString writeReportBook(const QString& folder, int parts) {
    // Records go out supplier by supplier, so a part's place in the file is not its `record` here:
    // part i = 40 has record 41 but is written second, right after part 0.
    const ReorderReport lines = makeReport(parts);
    QFile file(QDir(folder).filePath(QStringLiteral("part.dat")));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write part.dat");
    for (const SupplierGroup& g : lines.groups)
        for (const ReorderLine& l : g.lines) {
            // These arrays own the bytes that the constData() pointers below refer to, so they
            // must live through the call.
            const QByteArray number = l.partNumber.toUtf8(), bin = l.bin.toUtf8();
            const QByteArray supplier = g.supplier.toUtf8();
            const QByteArray qty = QByteArray::number(l.quantity);
            const QByteArray min = QByteArray::number(l.minimum);
            const BookRecord r =
                test::partRecord({number.constData(), "Part", supplier.constData(), "555-0100",
                                  bin.constData(), qty.constData(), min.constData()});
            if (file.write(r.data(), BookRecord::size()) != BookRecord::size())
                throw std::runtime_error("cannot write part.dat");
        }
    // Closing flushes the buffer, so the book is complete before its path is handed back.
    file.close();
    return file.fileName();
}

}  // namespace

Pair measureReportSort(int parts, int runs) {
    ReorderModel ours;
    ours.setReport(makeReport(parts));
    QTreeView oursView;
    showExpanded(oursView, ours);

    // The proxy reorders only its own mapping and leaves its source alone, so it gets a second
    // model that our sorts never touch.
    ReorderModel unsorted;
    unsorted.setReport(makeReport(parts));
    NaturalProxy proxy;
    proxy.setSourceModel(&unsorted);
    QTreeView proxyView;
    showExpanded(proxyView, proxy);
    QApplication::processEvents();

    // A counter for each side keeps both alternating, whatever order the two are called in.
    int oursTurn = 0, proxyTurn = 0;
    return measurePair(
        runs, [&] { return timeSorts(ours, oursTurn); },
        [&] { return timeSorts(proxy, proxyTurn); });
}

Pair measureReportRefresh(const QString& folder, int parts, int runs) {
    const QString path = writeReportBook(folder, parts);
    test::ScriptedPlatform platform;
    QWidget frame;
    QMdiArea area(&frame);
    WindowRegistry registry(&area, &frame);
    AppContext ctx{platform, PosixFileSystem::instance(), QDir(folder), registry, &frame};
    ReorderWindow window(ctx);
    window.show();
    QApplication::processEvents();
    // Since each part written is below its minimum, a smaller count means that the timings would
    // be of a smaller report.
    if (window.lineCount() != parts) throw std::runtime_error("the report lost parts");
    return measurePair(
        runs,
        [&] {
            const auto start = Clock::now();
            window.refresh();
            QApplication::processEvents();
            return secondsSince(start);
        },
        [&] { return timeOnce([&] { buildReorderReport(ctx.fs, path, QLocale::c()); }); });
}

Pair measureReportKeySort(int parts, int runs) {
    // No view is attached here, so neither side pays for layout or painting.
    ReorderModel ours;
    ours.setReport(makeReport(parts));
    ours.sort(kBinColumn, Qt::AscendingOrder);  // makes the keys of the column
    // The reference's keys, made beforehand: each group's, with its records.
    using Keyed = std::vector<std::pair<std::u16string, int>>;
    std::vector<Keyed> keys;
    for (const SupplierGroup& g : ours.counts().groups) {
        keys.emplace_back();
        for (const ReorderLine& l : g.lines)
            keys.back().emplace_back(naturalSortKey(l.bin), l.record);
    }
    int oursTurn = 0, referenceTurn = 0;
    std::vector<Keyed> work;
    return measurePair(
        runs,
        [&] {
            // The untimed sort above left the column ascending, so turn 0 goes descending, the
            // reverse of timeSorts.
            const Qt::SortOrder order = (oursTurn++ % 2) ? Qt::AscendingOrder : Qt::DescendingOrder;
            return timeOnce([&] { ours.sort(kBinColumn, order); });
        },
        [&] {
            const bool down = referenceTurn++ % 2 == 0;
            work = keys;  // not timed: the keys as they stand before a sort
            return timeOnce([&] {
                // Each supplier's keys are sorted by themselves, so no part leaves its group:
                // 1,000,000 parts make 40 sorts of 25,000 keys.
                for (Keyed& k : work)
                    std::sort(k.begin(), k.end(), [down](const auto& a, const auto& b) {
                        // Equal bins fall back to the record number, ascending in both directions:
                        // records 5 and 9 in one bin stay 5, 9 even when sorting down. This makes
                        // the order total, which std::sort needs for a definite result because it
                        // is not stable.
                        const int c = a.first.compare(b.first);
                        if (c != 0) return down ? c > 0 : c < 0;
                        return a.second < b.second;
                    });
            });
        });
}

Pair measureReportSave(const QString& folder, int parts, int runs) {
    writeReportBook(folder, parts);
    test::ScriptedPlatform platform;
    // The same book in two frames: one with the report beside the book, one
    // with the book alone.
    MainWindow withReport(platform, PosixFileSystem::instance(), QDir(folder));
    MainWindow alone(platform, PosixFileSystem::instance(), QDir(folder));
    withReport.resize(1024, 768);
    withReport.show();
    alone.show();
    withReport.dispatch(QStringLiteral("Parts"));
    alone.dispatch(QStringLiteral("Parts"));
    auto* report = qobject_cast<ReorderWindow*>(withReport.registry().open("frmReorder"));
    auto* book = qobject_cast<BookWindow*>(withReport.registry().window("Form1"));
    auto* bookAlone = qobject_cast<BookWindow*>(alone.registry().window("Form1"));
    if (!report || !book || !bookAlone) throw std::runtime_error("the windows did not open");
    withReport.mdiArea()->tileSubWindows();
    QApplication::processEvents();
    if (report->lineCount() != parts) throw std::runtime_error("the report lost parts");
    int changes = 0;
    QObject::connect(report->view()->model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    // Each save types a new quantity, still below the minimum, and Next
    // saves it; the report changes the row where it stands.
    const auto save = [&](BookWindow& b) {
        // Next needs a following record to move to, so the last record wraps to the first.
        if (b.engine().currentRecord() >= parts) b.engine().first();
        // The quantity must really change for the report to have a row to update: 0 becomes 1, 1
        // becomes 2, 2 becomes 1. Both new values stay under 5, the smallest minimum.
        const bool one = b.fieldText("qty").trimmed() == QLatin1String("1");
        b.setFieldText("qty", one ? QStringLiteral("2") : QStringLiteral("1"));
        b.engine().next();
    };
    const Pair p = measurePair(
        runs,
        [&] {
            const int before = changes;
            const auto start = Clock::now();
            save(*book);
            // The save is over for the user only when the report's model announces a changed row.
            // Events are handled in passes of at most 5 ms, so the 60 second limit is checked
            // between them.
            while (changes == before) {
                if (secondsSince(start) > 60) throw std::runtime_error("the report did not follow");
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            QApplication::processEvents();  // its row painted
            return secondsSince(start);
        },
        [&] {
            const auto start = Clock::now();
            save(*bookAlone);
            QApplication::processEvents();
            return secondsSince(start);
        });
    // The frames' windows close before the frames go, as in the program.
    withReport.mdiArea()->closeAllSubWindows();
    alone.mdiArea()->closeAllSubWindows();
    return p;
}

}  // namespace tolvern::bench
