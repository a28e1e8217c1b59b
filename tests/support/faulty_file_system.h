#pragma once
// Wraps the real file system and fails a chosen call: the Nth call (counting
// every FileSystem and File call), with a chosen error, once or from then on
// (a crash: nothing after it reaches the disk).

#include <QStringList>
#include <functional>
#include <mutex>

#include "store/file_system.h"

namespace tolvern::test {

class FaultyFileSystem : public FileSystemWrapper {
  public:
    explicit FaultyFileSystem(FileSystem& target = PosixFileSystem::instance())
        : FileSystemWrapper(target) {}

    // Fails call number n (1-based) with kind; 0 fails none.
    void failAt(int n, FileErrorKind kind, bool fromThenOn = false) {
        failAt_ = n;
        kind_ = kind;
        fromThenOn_ = fromThenOn;
    }
    // Fails every call whose path, or the folder it lies in, ends with the
    // suffix (a read-only file, or a stick that is not in).
    void failPath(const QString& suffix, FileErrorKind kind) {
        failSuffix_ = suffix;
        kind_ = kind;
    }
    // Fails every call whose log entry is `entry` ("rename part.tmp").
    void failOp(const QString& entry, FileErrorKind kind) {
        failEntry_ = entry;
        kind_ = kind;
    }
    void reset() {
        calls_ = 0;
        failAt_ = 0;
        failSuffix_.clear();
        failEntry_.clear();
        log_.clear();
    }
    int calls() const {
        const std::lock_guard<std::mutex> hold(guard_);
        return calls_;
    }
    // "op path" of every call so far.
    const QStringList& log() const { return log_; }
    // Runs before each call is counted and made (to look at the files as
    // they stand before that step).
    std::function<void()> beforeStep;

    // Counts one call and throws where it is to fail. Calls may come from
    // several threads at once (the threaded key read): each is counted once.
    void step(const char* op, const QString& path);

    std::unique_ptr<File> open(const QString& path, OpenMode mode) override;
    bool exists(const QString& path) override;
    void remove(const QString& path) override;
    void rename(const QString& from, const QString& to) override;
    void copy(const QString& from, const QString& to) override;
    qint64 length(const QString& path) override;
    void mkdir(const QString& path) override;

  private:
    bool onFailingPath(const QString& path) const;
    mutable std::mutex guard_;
    int calls_ = 0;
    int failAt_ = 0;
    bool fromThenOn_ = false;
    FileErrorKind kind_ = FileErrorKind::Io;
    QString failSuffix_;
    QString failEntry_;
    QStringList log_;
};

}  // namespace tolvern::test
