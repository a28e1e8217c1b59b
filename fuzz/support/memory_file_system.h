/*
 * Keeps each file's bytes in a shared array that the path map and the open handles both point to.
 * A write through one handle is therefore seen at once by other handles on that array and by get,
 * and a handle goes on working after its path is removed, renamed or replaced. Writes and resizes
 * check the handle's mode and then the size cap before they touch a byte. The fuzz targets use put
 * and get to set up and inspect files without a handle.
 */
#pragma once
// A file system in memory for the fuzz targets: the store's code runs as it
// runs on disk, thousands of times a second. Files are capped in size, and a
// write past the cap fails as a full disk would.

#include <QByteArray>
#include <QMap>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "store/file_system.h"

namespace tolvern::fuzz {

// 64 MiB, or 67,108,864 bytes, for each file rather than for all together; put does not apply it.
inline constexpr qint64 kDiskSize = 64 << 20;

class MemoryFile : public File {
  public:
    MemoryFile(std::shared_ptr<QByteArray> bytes, bool writable, bool append)
        : bytes_(std::move(bytes)), writable_(writable), append_(append) {}
    qint64 readAt(qint64 offset, char* buffer, qint64 n) override {
        // Reading at or past the end gives 0, and a read across it comes back short: 30 bytes
        // asked at offset 90 of a 100-byte file give 10, with the rest of the buffer untouched.
        if (offset < 0 || offset >= bytes_->size()) return 0;
        const qint64 got = std::min(n, bytes_->size() - offset);
        std::memcpy(buffer, bytes_->constData() + offset, size_t(got));
        return got;
    }
    void writeAt(qint64 offset, const char* buffer, qint64 n) override {
        if (!writable_) throw FileError(FileErrorKind::Io, {}, "read-only handle");
        // An append handle ignores the caller's offset and writes at the current end, even if
        // another handle has moved it.
        if (append_) offset = bytes_->size();
        // Comparing n with the room left avoids computing offset + n before both are known to be
        // in range, where the sum could overflow. A refused write stores nothing, not even the
        // part that would fit.
        if (offset < 0 || n < 0 || offset > kDiskSize || n > kDiskSize - offset)
            throw FileError(FileErrorKind::DiskFull, {}, "disk full");
        // A write beyond the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte file
        // make it 24 long, with bytes 10 to 19 zero.
        if (offset + n > bytes_->size()) bytes_->resize(offset + n, '\0');
        std::memcpy(bytes_->data() + offset, buffer, size_t(n));
    }
    void append(const char* buffer, qint64 n) override { writeAt(bytes_->size(), buffer, n); }
    qint64 size() override { return bytes_->size(); }
    void sync() override {}
    void resize(qint64 size) override {
        if (!writable_) throw FileError(FileErrorKind::Io, {}, "read-only handle");
        if (size < 0 || size > kDiskSize) throw FileError(FileErrorKind::DiskFull, {}, "disk full");
        bytes_->resize(size, '\0');
    }
    bool writable() const override { return writable_; }

  private:
    std::shared_ptr<QByteArray> bytes_;
    bool writable_;
    bool append_;
};

class MemoryFileSystem : public FileSystem {
  public:
    void put(const QString& path, const QByteArray& bytes) {
        files_[path] = std::make_shared<QByteArray>(bytes);
    }
    QByteArray get(const QString& path) const {
        const auto it = files_.find(path);
        // A missing file reads as empty here, just like a file of no bytes; exists tells them
        // apart.
        return it == files_.end() ? QByteArray() : **it;
    }

    std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
        auto it = files_.find(path);
        if (mode == OpenMode::Read) {
            if (it == files_.end()) throw FileError(FileErrorKind::NotFound, path, "not found");
            return std::make_unique<MemoryFile>(*it, false, false);
        }
        // Modes other than Read create a missing file. Create puts a new array under the path
        // instead of emptying the old one, so handles opened earlier keep the former contents.
        if (it == files_.end() || mode == OpenMode::Create)
            it = files_.insert(path, std::make_shared<QByteArray>());
        return std::make_unique<MemoryFile>(*it, true, mode == OpenMode::Append);
    }
    bool exists(const QString& path) override { return files_.contains(path); }
    void remove(const QString& path) override {
        if (!files_.remove(path)) throw FileError(FileErrorKind::NotFound, path, "not found");
    }
    void rename(const QString& from, const QString& to) override {
        if (!files_.contains(from)) throw FileError(FileErrorKind::NotFound, from, "not found");
        // Moves the array itself, replacing any file at the target, so open handles follow the
        // renamed file and its stamp keeps the same number.
        files_[to] = files_.take(from);
    }
    void copy(const QString& from, const QString& to) override {
        if (!files_.contains(from)) throw FileError(FileErrorKind::NotFound, from, "not found");
        // The copy gets an array of its own, so later writes to either file do not reach the
        // other.
        files_[to] = std::make_shared<QByteArray>(*files_[from]);
    }
    qint64 length(const QString& path) override {
        if (!files_.contains(path)) throw FileError(FileErrorKind::NotFound, path, "not found");
        return files_[path]->size();
    }
    void mkdir(const QString&) override {}
    PathKind pathKind(const QString& path, bool) override {
        // Directories are not modelled: mkdir does nothing, and a folder's path reads as Missing
        // even when files lie under it.
        return files_.contains(path) ? PathKind::File : PathKind::Missing;
    }
    std::optional<QString> linkEnd(const QString& path) override { return path; }
    QString describeNonFile(const QString&) override { return QStringLiteral("not a file"); }
    FileStamp stamp(const QString& path) override {
        if (!files_.contains(path)) return {};
        // The bytes' address stands for the inode: one file, one number.
        const auto& bytes = files_[path];
        // Overwriting in place with the same length leaves the stamp unchanged; put or Create
        // changes the number, because the path then points to another array.
        return {true, bytes->size(), 0, quint64(quintptr(bytes.get())), 1};
    }

  private:
    QMap<QString, std::shared_ptr<QByteArray>> files_;
};

// Stops the run with a message where a property does not hold; libFuzzer
// keeps the input that did it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

}  // namespace tolvern::fuzz
