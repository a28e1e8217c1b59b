#include "store/list_file.h"

#include "store/cp1252.h"

#include <cstring>

namespace tolvern {
namespace {

QByteArray encodeLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out += cp1252::encode(line);
        out += "\r\n";
    }
    return out;
}

}  // namespace

void appendListLines(FileSystem& fs, const QString& path, const QStringList& lines) {
    const QByteArray bytes = encodeLines(lines);
    auto file = fs.open(path, OpenMode::Append);
    file->append(bytes.constData(), bytes.size());
}

QStringList splitListLines(const QByteArray& bytes) {
    // Only a carriage return ends a line; a line feed right after it belongs
    // to that line end, a lone line feed is part of the text.
    QStringList lines;
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    while (start < n) {
        const void* cr = std::memchr(p + start, '\r', static_cast<size_t>(n - start));
        const qsizetype end = cr ? static_cast<const char*>(cr) - p : n;
        lines.append(cp1252::decode(p + start, end - start));
        start = end + 1;
        if (cr && start < n && p[start] == '\n') ++start;
    }
    return lines;
}

QStringList loadListFile(FileSystem& fs, const QString& path) {
    try {
        auto file = fs.open(path, OpenMode::Read);
        const qint64 size = file->size();
        QByteArray bytes(size, Qt::Uninitialized);
        const qint64 got = file->readAt(0, bytes.data(), size);
        bytes.truncate(got);
        return splitListLines(bytes);
    } catch (const FileError&) {
        return {};
    }
}

void rewriteListFile(FileSystem& fs, const QString& path, const QStringList& entries) {
    if (fs.exists(path)) fs.remove(path);
    auto file = fs.open(path, OpenMode::Append);
    QByteArray chunk;
    for (const QString& entry : entries) {
        chunk += cp1252::encode(entry);
        chunk += "\r\n";
        if (chunk.size() >= (1 << 16)) {
            file->append(chunk.constData(), chunk.size());
            chunk.clear();
        }
    }
    file->append(chunk.constData(), chunk.size());
}

}  // namespace tolvern
