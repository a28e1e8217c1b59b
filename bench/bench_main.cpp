// tolvern-bench: each operation of the program against what the machine does
// with the same data at all, both measured in the same run. Prints one row per
// operation and size, and last the worst ratio against its goal; exits
// non-zero when a goal is missed.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>

#include "bench/options.h"
#include "bench/sections.h"

int main(int argc, char** argv) {
    using namespace tolvern::bench;
    const Options options = parseOptions(argc, argv);
    // The report's tree view needs a window system; none is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!options.scanChild.isEmpty()) return runScanChild(options.scanChild);
    try {
        QTemporaryDir temp((options.folder.isEmpty() ? QDir::tempPath() : options.folder) +
                           "/tolvern-bench-XXXXXX");
        if (!temp.isValid()) throw std::runtime_error("cannot make a temporary folder");
        Bench bench(options, QDir(temp.path()));
        const auto wanted = [&](const char* section) {
            return options.only.isEmpty() || options.only == QLatin1String(section);
        };
        if (wanted("books")) bench.books();
        if (wanted("lists")) bench.lists();
        if (wanted("startup")) bench.startUp();
        if (wanted("reports")) bench.reports();
        if (wanted("import")) bench.import();
        if (wanted("reader")) bench.reader();
        if (wanted("find")) bench.find();
        return bench.finish() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvern-bench: %s\n", e.what());
        return 2;
    }
}
