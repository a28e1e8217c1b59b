// List files of arbitrary bytes: the line split, loading, and an append
// after whatever the file holds.
#include "fuzz/support/memory_file_system.h"
#include "store/cp1252.h"
#include "store/list_file.h"

namespace tolvern {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = splitListLines(bytes);
    QByteArray written;
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.contains(u'\r'));
        written += cp1252::encode(line) + "\r\n";
    }
    // Every byte but the line ends comes back as it was.
    FUZZ_CHECK(splitListLines(written) == lines);

    fuzz::MemoryFileSystem fs;
    const QString path = QStringLiteral("/program/parts.lst");
    fs.put(path, bytes);
    FUZZ_CHECK(loadListFile(fs, path) == lines);
    appendListLines(fs, path, {QStringLiteral("new entry")});
    FUZZ_CHECK(fs.get(path).startsWith(bytes));
    FUZZ_CHECK(loadListFile(fs, path) == lines + QStringList{QStringLiteral("new entry")});
    FUZZ_CHECK(!fs.exists(QStringLiteral("/program/.parts.lst.journal")));
    rewriteListFile(fs, path, lines);
    FUZZ_CHECK(fs.get(path) == written);
    return 0;
}

}  // namespace tolvern
