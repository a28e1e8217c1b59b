/*
 * Does the plain system calls that the benchmark's rows are compared with: reading a file, and
 * copying, flushing and renaming one. The file helpers open through openOrThrow(), so a missing
 * file ends the measurement with an exception. The timed functions return seconds and leave
 * repeats and medians to the caller.
 */
#include "bench/references.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <stdexcept>

#include "bench/measure.h"

namespace tolvern::bench {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

int openOrThrow(const QString& path, int flags) {
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + path.toStdString());
    return fd;
}

double freeBytes(const QString& folder) {
    struct statvfs st {};
    // A failed query counts as no room at all. f_bavail is the space open to ordinary users,
    // without the blocks reserved for root.
    if (::statvfs(native(folder).constData(), &st) != 0) return 0;
    return double(st.f_bavail) * double(st.f_frsize);
}

double readWholeFile(const QString& path) {
    // Kept between calls, so that allocating and first touching the buffer is not timed each time.
    // It is shared, so calls must not overlap.
    static std::vector<char> buffer(1 << 20);
    const int fd = openOrThrow(path, O_RDONLY);
    const auto start = Clock::now();
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    const double s = secondsSince(start);
    ::close(fd);
    return s;
}

void evictFromCache(const QString& path) {
    const int fd = openOrThrow(path, O_RDONLY);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double copyFlushReplace(const QString& from, const QDir& folder) {
    const QString temp = folder.filePath("reference.tmp");
    const QString target = folder.filePath("reference.dat");
    const auto start = Clock::now();
    const int in = openOrThrow(from, O_RDONLY);
    const int out = openOrThrow(temp, O_WRONLY | O_CREAT | O_TRUNC);
    struct stat st {};
    ::fstat(in, &st);
    for (off_t left = st.st_size; left > 0;) {
        // May copy less than asked, hence the loop. The null offsets make both descriptors move
        // their own positions forward.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(left), 0);
        if (n <= 0) throw std::runtime_error("copy_file_range failed");
        left -= n;
    }
    // Flushed before the rename, so that the final name does not come to stand for data that is
    // not on the disk yet.
    if (::fdatasync(out) != 0) throw std::runtime_error("fdatasync failed");
    ::close(out);
    ::close(in);
    if (::rename(native(temp).constData(), native(target).constData()) != 0)
        throw std::runtime_error("rename failed");
    // The rename is a change to the directory, and syncing the directory is what makes it last.
    const int dir = openOrThrow(folder.path(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
    return secondsSince(start);
}

void removeCopy(const QDir& folder) {
    QFile::remove(folder.filePath("reference.dat"));
}

std::vector<char> readFile(const QString& path) {
    const int fd = openOrThrow(path, O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    std::vector<char> bytes(std::size_t(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (r <= 0) break;
        done += std::size_t(r);
    }
    ::close(fd);
    // Cut to what was really read, in case the file shrank or a read failed.
    bytes.resize(done);
    return bytes;
}

}  // namespace tolvern::bench
