#pragma once
// The seam at the file system. Production uses PosixFileSystem; tests wrap it
// to fail a chosen call. Every failure is thrown as FileError.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/file_kind.h"

namespace tolvern {

enum class FileErrorKind {
    NotReady,    // removable drive without a medium
    NotFound,    // the file or a folder on its path does not exist
    Permission,  // read-only file or folder, access denied
    ReadOnly,    // a medium mounted read-only
    DiskFull,
    Io,  // anything else
};

class FileError : public std::runtime_error {
  public:
    FileError(FileErrorKind kind, const QString& path, const char* what);
    FileErrorKind kind() const { return kind_; }
    const QString& path() const { return path_; }

  private:
    FileErrorKind kind_;
    QString path_;
};

// What the folder says of a file without opening it: enough to see that it
// changed or was replaced (a new inode).
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp&) const = default;
};

// One open file. Closing is the destructor.
class File {
  public:
    virtual ~File() = default;
    // Reads up to n bytes at offset; returns how many were read (fewer at the end).
    virtual qint64 readAt(qint64 offset, char* buffer, qint64 n) = 0;
    // Writes all n bytes at offset, extending the file where needed.
    virtual void writeAt(qint64 offset, const char* buffer, qint64 n) = 0;
    // Writes all n bytes at the end of the file.
    virtual void append(const char* buffer, qint64 n) = 0;
    virtual qint64 size() = 0;
    // Makes what was written durable (fsync).
    virtual void sync() = 0;
    // Asks for n bytes written at offset to start on their way to the disk
    // now, so that a later sync() has less left to wait for. Only a hint:
    // nothing is durable before sync(), which also reports any failure.
    virtual void startWriteback(qint64 offset, qint64 n) {
        (void)offset;
        (void)n;
    }
    // Whether writes can succeed: false for a file that could only be opened
    // for reading (a read-only data file still opens, so the book shows it).
    virtual bool writable() const { return true; }
    // Why writes fail where writable() is false.
    virtual FileErrorKind notWritableKind() const { return FileErrorKind::Permission; }
    // Cuts or extends the file to size bytes (taking back a failed write).
    virtual void resize(qint64 size) {
        (void)size;
        throw FileError(FileErrorKind::Io, QString(), "this file cannot be resized");
    }
    // Copies n bytes of source, from sourceOffset on, to offset in this file,
    // extending it where needed; returns how many were copied (fewer where
    // source ends). The default reads and writes through a buffer.
    virtual qint64 copyFrom(File& source, qint64 sourceOffset, qint64 offset, qint64 n);
    // Reads count spans of length bytes, the first at offset and each next
    // one stride bytes on, one after the other into out (count * length
    // bytes); bytes past the end read as zero. The default reads each span
    // with readAt.
    virtual void readSpans(qint64 offset, qint64 stride, qint64 length, qint64 count, char* out);
    // Reads n bytes from offset in pieces of `piece` bytes (the last may be
    // shorter) and hands each to take(at, bytes, length), `at` counting
    // from offset; bytes past the end read as zero. Pieces may come on
    // several threads at once, in any order; the default reads them one
    // after the other on this thread. An exception from take ends the read
    // and reaches the caller.
    virtual void readPieces(
        qint64 offset, qint64 n, qint64 piece,
        const std::function<void(qint64 at, const char* bytes, qint64 length)>& take);
};

enum class OpenMode {
    ReadWrite,  // created when missing
    Append,     // created when missing; writes go to the end; reads allowed
    Read,       // must exist
    // Temporary, staging and journal files: made new under the name, after
    // removing what stood there (a leftover file, or a link planted to
    // redirect the write, which is never followed).
    Create,
};

// Threads: a FileSystem is called from one thread at a time, except where
// allowsThreads() is true; then every call may come from several threads at
// once (the threaded key read opens, reads and asks what stands at a path
// while the window thread goes on). One File is used by one thread at a time,
// except readPieces, whose `take` may run on several threads at once.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual std::unique_ptr<File> open(const QString& path, OpenMode mode) = 0;
    virtual bool exists(const QString& path) = 0;
    virtual void remove(const QString& path) = 0;
    // Replaces `to` in one step where it exists; durable when it returns.
    virtual void rename(const QString& from, const QString& to) = 0;
    // Whole-file copy that replaces `to` (made new as by Create, so a link
    // there is replaced, not written through); durable when it returns.
    // `from` must be a regular file.
    virtual void copy(const QString& from, const QString& to) = 0;
    // The same, telling `copied` how many bytes of how many are done as it
    // goes (for a progress display). Where the file system cannot tell, it
    // copies without.
    virtual void copyWithProgress(const QString& from, const QString& to,
                                  const std::function<void(qint64 done, qint64 total)>& copied) {
        (void)copied;
        copy(from, to);
    }
    virtual qint64 length(const QString& path) = 0;
    // Makes one folder; throws when it exists already or cannot be made.
    virtual void mkdir(const QString& path) = 0;
    // What stands at path: with followLinks a link counts as what it leads
    // to (Missing where it leads nowhere, Other where it goes round in a
    // circle). A path that cannot be looked at counts as Missing; a test's
    // file system may throw FileError instead.
    virtual PathKind pathKind(const QString& path, bool followLinks = true) = 0;
    // Where the chain of links at path ends (path itself when it is none);
    // none where the links go round in a circle.
    virtual std::optional<QString> linkEnd(const QString& path) = 0;
    // "a folder", "a named pipe", "a device": what stands at a path that is
    // no regular file, for a message.
    virtual QString describeNonFile(const QString& path) = 0;
    // The stamp of what stands at path (a link followed); exists is false
    // where nothing can be looked at there.
    virtual FileStamp stamp(const QString& path) = 0;
    // Whether this copy only reads the program folder (another copy edits
    // it): every write there is refused, and the books neither save nor
    // complete or take back what the other copy left in a journal.
    virtual bool readOnly() const { return false; }
    // Whether its files may be read from another thread while this one
    // goes on with other calls (a background read of a book's keys).
    virtual bool allowsThreads() const { return false; }
};

// Forwards every call; tests derive from it to fail chosen calls.
class FileSystemWrapper : public FileSystem {
  public:
    explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
    std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
        return target_.open(path, mode);
    }
    bool exists(const QString& path) override { return target_.exists(path); }
    void remove(const QString& path) override { target_.remove(path); }
    void rename(const QString& from, const QString& to) override { target_.rename(from, to); }
    void copy(const QString& from, const QString& to) override { target_.copy(from, to); }
    qint64 length(const QString& path) override { return target_.length(path); }
    void mkdir(const QString& path) override { target_.mkdir(path); }
    PathKind pathKind(const QString& path, bool followLinks = true) override {
        return target_.pathKind(path, followLinks);
    }
    std::optional<QString> linkEnd(const QString& path) override { return target_.linkEnd(path); }
    QString describeNonFile(const QString& path) override { return target_.describeNonFile(path); }
    FileStamp stamp(const QString& path) override { return target_.stamp(path); }
    bool readOnly() const override { return target_.readOnly(); }

  protected:
    FileSystem& target_;
};

// The real file system through POSIX calls, so errno tells the kind of failure.
// Only regular files are opened or copied: a folder, a pipe or a device fails
// at once (an Io error) instead of blocking or reading without end.
class PosixFileSystem : public FileSystem {
  public:
    std::unique_ptr<File> open(const QString& path, OpenMode mode) override;
    bool exists(const QString& path) override;
    void remove(const QString& path) override;
    void rename(const QString& from, const QString& to) override;
    void copy(const QString& from, const QString& to) override;
    void copyWithProgress(const QString& from, const QString& to,
                          const std::function<void(qint64 done, qint64 total)>& copied) override;
    qint64 length(const QString& path) override;
    void mkdir(const QString& path) override;
    PathKind pathKind(const QString& path, bool followLinks = true) override;
    std::optional<QString> linkEnd(const QString& path) override;
    QString describeNonFile(const QString& path) override;
    FileStamp stamp(const QString& path) override;
    bool allowsThreads() const override { return true; }

    static FileSystem& instance();
};

// Maps an errno value to its kind. ENOMEDIUM, and a missing path whose folder
// under /media, /run/media or /mnt is gone (the stick was pulled), count as a
// drive that is not ready.
FileErrorKind classifyErrno(int err, const QString& path);

// The whole file's bytes, read through one open file. Throws FileError.
inline QByteArray readWholeFile(FileSystem& fs, const QString& path) {
    auto file = fs.open(path, OpenMode::Read);
    const qint64 size = file->size();
    QByteArray bytes(size, Qt::Uninitialized);
    bytes.truncate(file->readAt(0, bytes.data(), size));
    return bytes;
}

}  // namespace tolvern
