#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/work_pool.h"
#include "store/file_system.h"

namespace tolvern {

FileError::FileError(FileErrorKind kind, const QString& path, const char* what)
    : std::runtime_error(what), kind_(kind), path_(path) {}

namespace {

// Half the second-level cache: large enough that the calls cost little, small
// enough that the buffer and the data passing through it stay in the cache
// (a buffer as large as the cache copies at half the speed).
qint64 copyBufferSize() {
    static const qint64 size = [] {
        const long cache = ::sysconf(_SC_LEVEL2_CACHE_SIZE);
        return cache > 0 ? std::clamp<qint64>(cache / 2, 64 << 10, 1 << 20) : qint64(256 << 10);
    }();
    return size;
}

}  // namespace

qint64 File::copyFrom(File& source, qint64 sourceOffset, qint64 offset, qint64 n) {
    std::vector<char> buffer(static_cast<size_t>(std::clamp<qint64>(n, 0, copyBufferSize())));
    qint64 done = 0;
    while (done < n) {
        const qint64 want = std::min<qint64>(n - done, qint64(buffer.size()));
        const qint64 got = source.readAt(sourceOffset + done, buffer.data(), want);
        if (got > 0) writeAt(offset + done, buffer.data(), got);
        done += got;
        if (got < want) break;
    }
    return done;
}

void File::readSpans(qint64 offset, qint64 stride, qint64 length, qint64 count, char* out) {
    for (qint64 i = 0; i < count; ++i, out += length) {
        const qint64 got = readAt(offset + i * stride, out, length);
        std::memset(out + got, 0, static_cast<size_t>(length - got));
    }
}

namespace {

// Pieces first to end (by number) of a readPieces call, in order, through
// one buffer.
void readPieceRun(File& file, qint64 offset, qint64 n, qint64 piece, qint64 first, qint64 end,
                  const std::function<void(qint64, const char*, qint64)>& take) {
    std::vector<char> buffer(static_cast<size_t>(std::min(piece, n)));
    for (qint64 p = first; p < end; ++p) {
        const qint64 at = p * piece;
        const qint64 want = std::min(piece, n - at);
        const qint64 got = file.readAt(offset + at, buffer.data(), want);
        std::memset(buffer.data() + got, 0, static_cast<size_t>(want - got));
        take(at, buffer.data(), want);
    }
}

}  // namespace

void File::readPieces(qint64 offset, qint64 n, qint64 piece,
                      const std::function<void(qint64, const char*, qint64)>& take) {
    if (n <= 0 || piece <= 0) return;
    readPieceRun(*this, offset, n, piece, 0, (n + piece - 1) / piece, take);
}

namespace {

// A removable stick that is not in: the path lies under a removable-media
// root (/media, /run/media, /mnt) and its folder is gone, because the desktop
// removes the mount folder when the medium leaves.
bool onAbsentRemovableMedium(const QString& path) {
    const QFileInfo info(path);
    const QString abs = info.absoluteFilePath();
    static const QStringList roots = {"/media/", "/run/media/", "/mnt/"};
    for (const QString& root : roots)
        if (abs.startsWith(root)) return !QFileInfo(info.absolutePath()).isDir();
    return false;
}

[[noreturn]] void fail(const QString& path) {
    const int err = errno;
    throw FileError(classifyErrno(err, path), path, std::strerror(err));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

class PosixFile : public File {
  public:
    PosixFile(int fd, QString path, bool writable, FileErrorKind notWritable)
        : fd_(fd), path_(std::move(path)), writable_(writable), notWritable_(notWritable) {}
    ~PosixFile() override { ::close(fd_); }

    qint64 readAt(qint64 offset, char* buffer, qint64 n) override {
        qint64 done = 0;
        while (done < n) {
            const ssize_t r =
                ::pread(fd_, buffer + done, static_cast<size_t>(n - done), offset + done);
            if (r < 0) {
                if (errno == EINTR) continue;
                fail(path_);
            }
            if (r == 0) break;
            done += r;
        }
        return done;
    }

    void writeAt(qint64 offset, const char* buffer, qint64 n) override {
        qint64 done = 0;
        while (done < n) {
            const ssize_t w =
                ::pwrite(fd_, buffer + done, static_cast<size_t>(n - done), offset + done);
            if (w < 0) {
                if (errno == EINTR) continue;
                fail(path_);
            }
            done += w;
        }
    }

    void append(const char* buffer, qint64 n) override {
        qint64 done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd_, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                fail(path_);
            }
            done += w;
        }
    }

    qint64 size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) fail(path_);
        return st.st_size;
    }

    void sync() override {
        if (::fdatasync(fd_) != 0) fail(path_);
    }

    // The disk then writes while the program goes on making the next bytes
    // (138 MB written and synced: 50 ms against 65 ms with one sync at the
    // end). A failure here shows again at the sync, so it is not reported.
    void startWriteback(qint64 offset, qint64 n) override {
        (void)::sync_file_range(fd_, offset, n, SYNC_FILE_RANGE_WRITE);
    }

    // A small read costs about a microsecond, nearly all of it the call
    // itself; the page cache serves many readers at once, so a long run of
    // spans is shared among a few threads (100,000 keys: 150 ms alone, about
    // 20 ms on eight). Reading whole stretches instead would copy every
    // byte between the spans, and preadv only scatters one stretch.
    void readSpans(qint64 offset, qint64 stride, qint64 length, qint64 count, char* out) override {
        inParts(count, 4096, [&](qint64 begin, qint64 end) {
            File::readSpans(offset + begin * stride, stride, length, end - begin,
                            out + begin * length);
        });
    }

    // Each of a few threads reads its own run of pieces in order, so that
    // the disk streams where the file is not in memory and the copies out
    // of the page cache share the cores where it is.
    void readPieces(qint64 offset, qint64 n, qint64 piece,
                    const std::function<void(qint64, const char*, qint64)>& take) override {
        if (n <= 0 || piece <= 0) return;
        (void)::posix_fadvise(fd_, offset, n, POSIX_FADV_SEQUENTIAL);
        const qint64 pieces = (n + piece - 1) / piece;
        inParts(pieces, 4, [&](qint64 begin, qint64 end) {
            readPieceRun(*this, offset, n, piece, begin, end, take);
        });
    }

    // In the kernel, without a trip through our memory, where both files are
    // ours and their file systems allow it: also shifted against each other
    // (Delete's second half moves by one record), where a copy through a
    // buffer of ours reads and writes every page once more (a book of 1M
    // records: 32-184 s through the buffer against 15-34 s for the kernel's
    // copy of the whole file).
    qint64 copyFrom(File& source, qint64 sourceOffset, qint64 offset, qint64 n) override {
        auto* from = dynamic_cast<PosixFile*>(&source);
        if (!from) return File::copyFrom(source, sourceOffset, offset, n);
        qint64 done = 0;
        while (done < n) {
            loff_t in = sourceOffset + done, out = offset + done;
            const ssize_t c =
                ::copy_file_range(from->fd_, &in, fd_, &out, static_cast<size_t>(n - done), 0);
            if (c < 0) {
                if (errno == EINTR) continue;
                if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                    errno == EBADF)
                    return done +
                           File::copyFrom(source, sourceOffset + done, offset + done, n - done);
                fail(path_);
            }
            if (c == 0) break;  // the source ends
            done += c;
        }
        return done;
    }

    void resize(qint64 size) override {
        while (::ftruncate(fd_, size) != 0)
            if (errno != EINTR) fail(path_);
    }

    bool writable() const override { return writable_; }
    FileErrorKind notWritableKind() const override { return notWritable_; }

  private:
    int fd_;
    QString path_;
    bool writable_;
    FileErrorKind notWritable_;
};

// Opens only a regular file. O_NONBLOCK keeps the open of a pipe from waiting
// for its other end; a regular file ignores it.
int openRegular(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Removes what stands at a name that is about to be made new: a leftover
// file, or a link (the link itself, never what it points to). False with
// errno set where something stands there and cannot be removed.
bool removeLeftover(const QByteArray& path) {
    return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

void syncFolderOf(const QString& path) {
    const QByteArray dir = native(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // best effort: the rename itself has happened
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileErrorKind classifyErrno(int err, const QString& path) {
    switch (err) {
        case ENOMEDIUM:
            return FileErrorKind::NotReady;
        case ENOENT:
        case ENOTDIR:
            return onAbsentRemovableMedium(path) ? FileErrorKind::NotReady
                                                 : FileErrorKind::NotFound;
        case EACCES:
        case EPERM:
            return FileErrorKind::Permission;
        case EROFS:
            return FileErrorKind::ReadOnly;
        case ENOSPC:
        case EDQUOT:
            return FileErrorKind::DiskFull;
        default:
            return FileErrorKind::Io;
    }
}

std::unique_ptr<File> PosixFileSystem::open(const QString& path, OpenMode mode) {
    const QByteArray name = native(path);
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::ReadWrite:
            flags |= O_RDWR | O_CREAT;
            break;
        case OpenMode::Append:
            flags |= O_RDWR | O_CREAT | O_APPEND;
            break;
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        case OpenMode::Create:
            if (!removeLeftover(name)) fail(path);
            flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
            break;
    }
    int fd = openRegular(name, flags);
    bool writable = mode != OpenMode::Read;
    FileErrorKind notWritable = FileErrorKind::Permission;
    if (fd < 0 && mode == OpenMode::ReadWrite && (errno == EACCES || errno == EROFS)) {
        // A read-only data file still opens, so the book shows what it holds;
        // writes then fail and end their action, saying why.
        notWritable = classifyErrno(errno, path);
        fd = openRegular(name, O_RDONLY | O_CLOEXEC);
        writable = false;
    }
    if (fd < 0) fail(path);
    return std::make_unique<PosixFile>(fd, path, writable, notWritable);
}

bool PosixFileSystem::exists(const QString& path) {
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0;
}

void PosixFileSystem::remove(const QString& path) {
    if (::unlink(native(path).constData()) != 0) fail(path);
}

void PosixFileSystem::rename(const QString& from, const QString& to) {
    if (::rename(native(from).constData(), native(to).constData()) != 0) fail(from);
    syncFolderOf(to);
}

void PosixFileSystem::copy(const QString& from, const QString& to) {
    copyWithProgress(from, to, {});
}

void PosixFileSystem::copyWithProgress(const QString& from, const QString& to,
                                       const std::function<void(qint64, qint64)>& copied) {
    const int in = openRegular(native(from), O_RDONLY | O_CLOEXEC);
    if (in < 0) fail(from);
    const int out =
        removeLeftover(native(to))
            ? openRegular(native(to), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC)
            : -1;
    if (out < 0) {
        const int err = errno;
        ::close(in);
        errno = err;
        fail(to);
    }
    auto closeBoth = [&] {
        ::close(in);
        ::close(out);
    };
    struct stat st {};
    const qint64 total = ::fstat(in, &st) == 0 ? qint64(st.st_size) : 0;
    qint64 copiedSoFar = 0;
    char buffer[1 << 16];
    for (;;) {
        if (copied) copied(copiedSoFar, total);
        const ssize_t r = ::read(in, buffer, sizeof buffer);
        if (r == 0) break;
        if (r < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            closeBoth();
            errno = err;
            fail(from);
        }
        ssize_t done = 0;
        while (done < r) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(r - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                const int err = errno;
                closeBoth();
                errno = err;
                fail(to);
            }
            done += w;
        }
        copiedSoFar += r;
    }
    if (::fdatasync(out) != 0) {
        const int err = errno;
        closeBoth();
        errno = err;
        fail(to);
    }
    closeBoth();
}

qint64 PosixFileSystem::length(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) fail(path);
    return st.st_size;
}

void PosixFileSystem::mkdir(const QString& path) {
    if (::mkdir(native(path).constData(), 0777) != 0) fail(path);
}

PathKind PosixFileSystem::pathKind(const QString& path, bool followLinks) {
    return tolvern::pathKind(path, followLinks);
}

std::optional<QString> PosixFileSystem::linkEnd(const QString& path) {
    return tolvern::linkEnd(path);
}

QString PosixFileSystem::describeNonFile(const QString& path) {
    return tolvern::describeNonFile(path);
}

FileStamp PosixFileSystem::stamp(const QString& path) {
    struct stat st {};
    if (::stat(native(path).constData(), &st) != 0) return {};
    return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            quint64(st.st_ino), quint64(st.st_dev)};
}

FileSystem& PosixFileSystem::instance() {
    static PosixFileSystem fs;
    return fs;
}

}  // namespace tolvern
