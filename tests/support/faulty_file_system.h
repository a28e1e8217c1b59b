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
    // Fails every call whose log entry is `entry` ("rename part.tmp"), or
    // only the nth such call (from 1) where nth is given.
    void failOp(const QString& entry, FileErrorKind kind, int nth = 0) {
        failEntry_ = entry;
        kind_ = kind;
        failNth_ = nth;
        entrySeen_ = 0;
    }
    void reset() {
        calls_ = 0;
        failAt_ = 0;
        failSuffix_.clear();
        failEntry_.clear();
        failNth_ = 0;
        entrySeen_ = 0;
        log_.clear();
        looks_.clear();
    }
    int calls() const {
        const std::lock_guard<std::mutex> hold(guard_);
        return calls_;
    }
    // "op path" of every call so far.
    const QStringList& log() const { return log_; }
    // "kind path", "link end path", "describe path", "stamp path": every question of what
    // stands at a path so far. The real file system never fails these, so
    // they are neither counted nor logged among the calls (failAt and
    // failPath keep numbering and failing the calls that touch a file); only
    // failOp fails one.
    QStringList looks() const {
        const std::lock_guard<std::mutex> hold(guard_);
        return looks_;
    }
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
    PathKind pathKind(const QString& path, bool followLinks = true) override;
    std::optional<QString> linkEnd(const QString& path) override;
    QString describeNonFile(const QString& path) override;
    FileStamp stamp(const QString& path) override;
    // Calls may come from several threads at once where the file system
    // below allows it and threads(true) was asked for: a book's keys are then
    // read in the background, and a file's pieces on the pool's threads,
    // each piece counted as one "piece" call. Off, a file is read on the
    // calling thread, one readAt call at a time.
    void threads(bool on) { threads_ = on; }
    bool allowsThreads() const override { return threads_ && target_.allowsThreads(); }

  private:
    void look(const char* op, const QString& path);
    bool onFailingPath(const QString& path) const;
    mutable std::mutex guard_;
    int calls_ = 0;
    int failAt_ = 0;
    bool fromThenOn_ = false;
    bool threads_ = false;
    FileErrorKind kind_ = FileErrorKind::Io;
    QString failSuffix_;
    QString failEntry_;
    int failNth_ = 0;
    int entrySeen_ = 0;  // calls with the failing entry so far
    QStringList log_;
    QStringList looks_;
};

}  // namespace tolvern::test
