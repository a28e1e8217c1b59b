// A child of the bench whose memory is measured: the frame and the Search
// window over a folder, with "--load" the first option's list loaded and
// painted. Prints "peak N", the high-water mark of its resident bytes.

#include <cstdio>
#include <cstring>
#include <exception>

#include "bench/search_desk.h"

int main(int argc, char** argv) {
    using namespace tolvern::bench;
    if (argc < 2) return 2;
    try {
        ensureApplication();
        SearchDesk desk(QString::fromLocal8Bit(argv[1]));
        if (argc > 2 && std::strcmp(argv[2], "--load") == 0) {
            desk.choose("Option1");
            desk.paint();
            if (desk.rowCount() == 0) return 1;
        }
        std::printf("peak %.0f\n", peakResidentBytes());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
