#pragma once
// The real file system with syncs that return at once, for tests that run an
// action thousands of times and look at what each run leaves (not at the
// disk's cache, which would make them wait). The sync steps still count.

#include <memory>

#include "store/file_system.h"

namespace tolvern::test {

class UnsyncedFile : public File {
  public:
    explicit UnsyncedFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
    qint64 readAt(qint64 offset, char* buffer, qint64 n) override {
        return inner_->readAt(offset, buffer, n);
    }
    void writeAt(qint64 offset, const char* buffer, qint64 n) override {
        inner_->writeAt(offset, buffer, n);
    }
    void append(const char* buffer, qint64 n) override { inner_->append(buffer, n); }
    qint64 size() override { return inner_->size(); }
    void sync() override {}
    bool writable() const override { return inner_->writable(); }
    void resize(qint64 size) override { inner_->resize(size); }

  private:
    std::unique_ptr<File> inner_;
};

class UnsyncedFileSystem : public FileSystemWrapper {
  public:
    UnsyncedFileSystem() : FileSystemWrapper(PosixFileSystem::instance()) {}
    std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
        return std::make_unique<UnsyncedFile>(target_.open(path, mode));
    }
};

inline UnsyncedFileSystem& unsynced() {
    static UnsyncedFileSystem fs;
    return fs;
}

}  // namespace tolvern::test
