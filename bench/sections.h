#pragma once
// The sections of the benchmark and the table they fill.

#include <QDir>

#include "bench/measure.h"
#include "bench/options.h"

namespace tolvern::bench {

class Bench {
  public:
    Bench(const Options& o, const QDir& root) : opt_(o), root_(root) {}

    void books();
    void lists();
    void startUp();
    void reports();
    void import();
    // A read-only copy following a writer's New.
    void reader();
    void find();
    bool finish() const { return table_.finish(); }

  private:
    QString folderFor(const QString& name) {
        root_.mkpath(name);
        return root_.filePath(name);
    }
    // Runs of a row: at least --runs; more where one run is quick and its
    // time varies much with what else the machine does; no more than
    // --runs where one run moves more than a gigabyte.
    int runsFor(double secondsPerRun) const {
        if (secondsPerRun > 1) return opt_.runs;
        return std::max(opt_.runs, secondsPerRun > 0.1 ? 9 : 15);
    }
    Options opt_;
    QDir root_;
    Table table_;
    int serial_ = 0;
};

// In the peak-memory child: opens the book in `folder` and scans it.
int runScanChild(const QString& folder);

}  // namespace tolvern::bench
