/*
 * Turns timings into medians and keeps the result table. measurePair() gives the two medians of a
 * row, Table::add() prints and stores the row, and Table::finish() picks the row that decides the
 * outcome. Rows without a goal are shown but do not count towards it.
 */
#include "bench/measure.h"

#include <algorithm>
#include <cstdio>

namespace tolvern::bench {
namespace {

// Seconds take the largest unit that gives at least 1: 0.05 reads "50.00 ms" and 0.00002 reads
// "20.00 us".
QString formatValue(double v, Unit unit) {
    if (unit == Unit::Bytes) return QString::asprintf("%.1f MiB", v / (1024.0 * 1024.0));
    if (v >= 1) return QString::asprintf("%.3f s", v);
    if (v >= 1e-3) return QString::asprintf("%.2f ms", v * 1e3);
    return QString::asprintf("%.2f us", v * 1e6);
}

void printLine(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    // Flushed line by line, so that progress also shows when the output goes to a pipe or a file.
    std::fflush(stdout);
}

QString cells(const QString& op, const QString& size, const QString& ours, const QString& ref,
              const QString& ratio, const QString& goal) {
    // A negative width aligns to the left. Longer text is not cut and pushes the rest of its line
    // to the right.
    return QString("%1 %2 %3 %4 %5 %6")
        .arg(op, -44)
        .arg(size, 10)
        .arg(ours, 12)
        .arg(ref, 12)
        .arg(ratio, 7)
        .arg(goal, 10);
}

}  // namespace

double median(std::vector<double> values) {
    // The list is a copy, so sorting leaves the caller's order alone. {4, 1, 3, 2} gives (2 + 3) /
    // 2 = 2.5, and no values give 0.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Pair measurePair(int runs, const std::function<double()>& ours,
                 const std::function<double()>& reference) {
    // The results of the warm-up calls are dropped.
    ours();
    reference();
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(ours());
        b.push_back(reference());
    }
    return {median(a), median(b)};
}

Table::Table() {
    printLine(cells("operation", "size", "ours", "reference", "ratio", "goal"));
}

void Table::add(Row row) {
    QString goal = row.goalText;
    if (goal.isEmpty()) goal = row.goal ? QString::asprintf("<= %.2f", *row.goal) : "-";
    printLine(cells(row.operation, row.size, formatValue(row.ours, row.unit),
                    formatValue(row.reference, row.unit), QString::asprintf("%.2f", row.ratio()),
                    goal));
    // The row is moved from here, so printing has to come first.
    rows_.push_back(std::move(row));
}

void Table::note(const QString& text) {
    printLine("  note: " + text);
    notes_.push_back(text);
}

bool Table::finish() const {
    // The worst row is the one closest to (or furthest past) its own goal.
    const Row* worst = nullptr;
    for (const Row& r : rows_) {
        if (!r.goal) continue;
        // Compared as a share of the goal: ratio 1.10 against goal 1.00 is worse than 1.50 against
        // 2.00. If this row meets its goal, the others do too.
        if (!worst || r.ratio() / *r.goal > worst->ratio() / *worst->goal) worst = &r;
    }
    if (!worst) {
        printLine("worst ratio - (no row with a goal was measured)");
        return true;
    }
    printLine(QString::asprintf("worst ratio %.2f (goal %.2f)", worst->ratio(), *worst->goal));
    return worst->ratio() <= *worst->goal;
}

}  // namespace tolvern::bench
