#pragma once
// Timing and the result table: each operation against its reference, both
// measured in the same run on the same data, as medians after a warm-up.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tolvern::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds one call of the function takes.
inline double timeOnce(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return secondsSince(start);
}

double median(std::vector<double> values);

// Medians of ours and of the reference. One warm-up call of each, then
// `runs` rounds that call them in turn, so that both see the same state of
// the machine (caches, other load).
struct Pair {
    double ours;
    double reference;
};
Pair measurePair(int runs, const std::function<double()>& ours,
                 const std::function<double()>& reference);

enum class Unit { Seconds, Bytes };

struct Row {
    QString operation;
    QString size;
    double ours;
    double reference;
    Unit unit = Unit::Seconds;
    std::optional<double> goal;  // ratio ours / reference at most
    QString goalText;            // how the goal reads, where not a plain ratio
    double ratio() const { return reference > 0 ? ours / reference : 0; }
};

// Prints each row as it is measured, so a long run shows its progress.
class Table {
  public:
    Table();
    void add(Row row);
    // A line that explains a row that could not be measured.
    void note(const QString& text);
    // Prints the closing line; true when every goal is met.
    bool finish() const;

  private:
    std::vector<Row> rows_;
    std::vector<QString> notes_;
};

}  // namespace tolvern::bench
