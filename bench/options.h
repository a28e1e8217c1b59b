#pragma once
// The benchmark's command line.

#include <QString>

namespace tolvern::bench {

struct Options {
    bool skipLargest = false;
    int runs = 7;
    QString folder;
    QString only;       // one section: books, lists, startup, reports, import or find
    QString scanChild;  // internal: the peak-memory child's book folder
};

// Exits with the usage text on --help or a wrong argument.
Options parseOptions(int argc, char** argv);

}  // namespace tolvern::bench
