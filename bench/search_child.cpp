// A child of the bench whose memory is measured: the frame and the Search
// window over a folder, with "--load" the first option's list loaded and
// painted; with "--print PDF" also the folder's "rec.lst" held as the
// Print window holds it and printed to the PDF file as the Print window
// prints it. Prints "peak N", the high-water mark of its resident bytes.

#include <QPdfWriter>
#include <QSaveFile>
#include <cstdio>
#include <cstring>
#include <exception>

#include "bench/search_desk.h"
#include "platform/qt/painter_surface.h"
#include "search/list_entries.h"
#include "search/print_window.h"
#include "store/list_file.h"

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
        if (argc > 3 && std::strcmp(argv[2], "--print") == 0) {
            using namespace tolvern;
            FileSystem& fs = PosixFileSystem::instance();
            const QString list = QDir(QString::fromLocal8Bit(argv[1])).filePath("rec.lst");
            const ListEntries shown(loadListBytes(fs, list));
            QSaveFile file(QString::fromLocal8Bit(argv[3]));
            if (!file.open(QIODevice::WriteOnly)) return 1;
            {
                QPdfWriter writer(&file);
                setDefaultMargins(writer);
                if (!paintPieces(listFilePrintPieces(fs, "Print", list), writer, {}, nullptr))
                    return 1;
            }
            if (!file.commit() || shown.size() == 0) return 1;
        }
        std::printf("peak %.0f\n", peakResidentBytes());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
