/*
 * Puts a counting and failing layer in front of a real file system. A call that touches a file
 * goes through step, which numbers and logs it and may throw; only then is it passed on, so an
 * injected failure leaves the disk as it was. Questions about a path go through look, which keeps
 * a list of its own and takes no number. Files opened here are wrapped as well and report to the
 * same counter.
 */
#include "tests/support/faulty_file_system.h"

#include <QFileInfo>

namespace tolvern::test {
namespace {

// Holds a reference to the file system that opened it, which must outlive the file.
class FaultyFile : public File {
  public:
    FaultyFile(FaultyFileSystem& fs, std::unique_ptr<File> inner, QString path)
        : fs_(fs), inner_(std::move(inner)), path_(std::move(path)) {}
    qint64 readAt(qint64 offset, char* buffer, qint64 n) override {
        fs_.step("read", path_);
        return inner_->readAt(offset, buffer, n);
    }
    void writeAt(qint64 offset, const char* buffer, qint64 n) override {
        fs_.step("write", path_);
        inner_->writeAt(offset, buffer, n);
    }
    void append(const char* buffer, qint64 n) override {
        fs_.step("append", path_);
        inner_->append(buffer, n);
    }
    qint64 size() override {
        fs_.step("size", path_);
        return inner_->size();
    }
    void sync() override {
        fs_.step("sync", path_);
        inner_->sync();
    }
    // This and the next are passed on uncounted, so they never shift the number of a failing call.
    bool writable() const override { return inner_->writable(); }
    FileErrorKind notWritableKind() const override { return inner_->notWritableKind(); }
    void resize(qint64 size) override {
        fs_.step("resize", path_);
        inner_->resize(size);
    }
    void readPieces(
        qint64 offset, qint64 n, qint64 piece,
        const std::function<void(qint64 at, const char* bytes, qint64 length)>& take) override {
        // Without threads the base class does the reading through this object's own readAt, so
        // each read is counted as a "read".
        if (!fs_.allowsThreads()) return File::readPieces(offset, n, piece, take);
        fs_.step("read pieces", path_);
        inner_->readPieces(offset, n, piece, [&](qint64 at, const char* bytes, qint64 length) {
            // May run on several threads at once, which is why step locks its counters.
            fs_.step("piece", path_);
            take(at, bytes, length);
        });
    }
    qint64 copyFrom(File& source, qint64 sourceOffset, qint64 offset, qint64 n) override {
        fs_.step("copy range", path_);
        // The inner file is given the real source rather than its wrapper, so reads of the source
        // are not counted; the whole copy is one call under the target's path.
        auto* faulty = dynamic_cast<FaultyFile*>(&source);
        return inner_->copyFrom(faulty ? *faulty->inner_ : source, sourceOffset, offset, n);
    }

  private:
    FaultyFileSystem& fs_;
    std::unique_ptr<File> inner_;
    QString path_;
};

}  // namespace

void FaultyFileSystem::step(const char* op, const QString& path) {
    // Runs outside the lock, so the hook may ask for calls() without a deadlock.
    if (beforeStep) beforeStep();
    const QString entry = QString::fromLatin1(op) + u' ' + QFileInfo(path).fileName();
    int n = 0;
    bool opHit = false;
    {
        const std::lock_guard<std::mutex> hold(guard_);
        n = ++calls_;
        log_.append(entry);
        // The matches are counted only where an nth is set: with failNth_ 2 the first match makes
        // entrySeen_ 1 and passes, the second fails, and the third passes again.
        if (!failEntry_.isEmpty() && entry == failEntry_)
            opHit = failNth_ == 0 || ++entrySeen_ == failNth_;
    }
    // With failAt_ 3, call 3 fails; with fromThenOn_, calls 4, 5 and so on fail too.
    const bool hit = failAt_ > 0 && (n == failAt_ || (fromThenOn_ && n > failAt_));
    const bool pathHit = onFailingPath(path);
    if (hit || pathHit || opHit) throw FileError(kind_, path, "injected failure");
}

void FaultyFileSystem::look(const char* op, const QString& path) {
    const QString entry = QString::fromLatin1(op) + u' ' + QFileInfo(path).fileName();
    const std::lock_guard<std::mutex> hold(guard_);
    looks_.append(entry);
    if (!failEntry_.isEmpty() && entry == failEntry_ && (failNth_ == 0 || ++entrySeen_ == failNth_))
        throw FileError(kind_, path, "injected failure");
}

bool FaultyFileSystem::onFailingPath(const QString& path) const {
    // An empty suffix would match every path.
    if (failSuffix_.isEmpty()) return false;
    return path.endsWith(failSuffix_) || QFileInfo(path).path().endsWith(failSuffix_);
}

std::unique_ptr<File> FaultyFileSystem::open(const QString& path, OpenMode mode) {
    step("open", path);
    return std::make_unique<FaultyFile>(*this, target_.open(path, mode), path);
}

bool FaultyFileSystem::exists(const QString& path) {
    step("exists", path);
    return target_.exists(path);
}

void FaultyFileSystem::remove(const QString& path) {
    step("remove", path);
    target_.remove(path);
}

void FaultyFileSystem::rename(const QString& from, const QString& to) {
    step("rename", from);
    // step has tested only the source path, so the target is tested here. The call is already
    // counted and logged under the source's name.
    if (onFailingPath(to)) throw FileError(kind_, to, "injected failure");
    target_.rename(from, to);
}

void FaultyFileSystem::copy(const QString& from, const QString& to) {
    step("copy", from);
    if (onFailingPath(to)) throw FileError(kind_, to, "injected failure");
    target_.copy(from, to);
}

qint64 FaultyFileSystem::length(const QString& path) {
    step("length", path);
    return target_.length(path);
}

void FaultyFileSystem::mkdir(const QString& path) {
    step("mkdir", path);
    target_.mkdir(path);
}

PathKind FaultyFileSystem::pathKind(const QString& path, bool followLinks) {
    look("kind", path);
    return target_.pathKind(path, followLinks);
}

std::optional<QString> FaultyFileSystem::linkEnd(const QString& path) {
    look("link end", path);
    return target_.linkEnd(path);
}

QString FaultyFileSystem::describeNonFile(const QString& path) {
    look("describe", path);
    return target_.describeNonFile(path);
}

FileStamp FaultyFileSystem::stamp(const QString& path) {
    look("stamp", path);
    return target_.stamp(path);
}

}  // namespace tolvern::test
