/*
 * Reads the command line into an Options value. The arguments are taken from left to right, so a
 * repeated option keeps its last value. Help and errors both leave through usage(), which ends the
 * process, so a caller that gets Options back has a command line that was understood. Section
 * names are not checked here.
 */
#include "bench/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tolvern::bench {
namespace {

// Code 0 prints to standard output, for --help; any other code prints to standard error.
[[noreturn]] void usage(int code) {
    std::fprintf(
        code ? stderr : stdout,
        "usage: tolvern-bench [--skip-largest] [--runs N] [--dir FOLDER] [--only SECTION]\n"
        "  --skip-largest  leave out the 1,000,000-record book (13.9 GB) and the\n"
        "                  import into 100,000 records;\n"
        "                  left out by itself when the disk has too little room\n"
        "  --runs N        measured runs per row after the warm-up, at least\n"
        "                  (default 7; quick rows take more)\n"
        "  --dir FOLDER    where the temporary data goes (default: the temp folder)\n"
        "  --only SECTION  run one section: books, lists, startup, reports,\n"
        "                  import, reader or find\n");
    std::exit(code);
}

}  // namespace

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the option's value, so the loop does not take that value for an option.
        auto value = [&] {
            if (i + 1 >= argc) usage(2);
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (a == "--skip-largest")
            o.skipLargest = true;
        else if (a == "--runs")
            o.runs = std::max(1, value().toInt());
        else if (a == "--dir")
            o.folder = value();
        else if (a == "--only")
            o.only = value();
        else if (a == "--scan-child")
            o.scanChild = value();
        else if (a == "--help" || a == "-h")
            usage(0);
        else
            usage(2);
    }
    return o;
}

}  // namespace tolvern::bench
