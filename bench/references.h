#pragma once
// What the machine does with the same data at all: the references each row of
// the benchmark is measured against.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstring>
#include <vector>

namespace tolvern::bench {

QByteArray native(const QString& path);
// open(2) with O_CLOEXEC; throws when it fails.
int openOrThrow(const QString& path, int flags);
double freeBytes(const QString& folder);

// The whole file with read() into a 1 MiB buffer.
double readWholeFile(const QString& path);
// Takes the file's pages out of the page cache (after writing back what is
// dirty), so that the next read comes from the disk; other files keep theirs.
void evictFromCache(const QString& path);
// A copy of the file with copy_file_range, flushed and renamed over the copy
// the run before made: the work and the durability of Delete's rewrite, which
// replaces the data file. removeCopy() takes the last copy away.
double copyFlushReplace(const QString& from, const QDir& folder);
void removeCopy(const QDir& folder);
std::vector<char> readFile(const QString& path);

// Calls f(begin, length) for each CR LF line of the bytes.
template <class F>
void forEachLine(const std::vector<char>& bytes, F&& f) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', std::size_t(end - p)));
        const char* stop = cr ? cr : end;
        f(p, stop - p);
        p = stop + 1;
        if (cr && p < end && *p == '\n') ++p;
    }
}

}  // namespace tolvern::bench
