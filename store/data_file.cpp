#include "store/data_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "store/followed_file.h"

namespace tolvern {

int recordCountFromLength(qint64 length) {
    const double exact = static_cast<double>(length) / kRecordLen;
    const double rounded = std::nearbyint(exact);  // default rounding: half to even
    // Record numbers are 32-bit: a larger (sparse) file counts as many as
    // they reach, leaving one for the empty record New adds.
    constexpr int kMostRecords = std::numeric_limits<int>::max() - 1;
    if (rounded >= kMostRecords) return kMostRecords;
    return rounded < 1 ? 1 : static_cast<int>(rounded);
}

DataFile::DataFile(FileSystem& fs, const QString& path, Journal journal)
    : file_(fs.open(path, OpenMode::ReadWrite)), path_(path) {
    if (journal == Journal::Off) return;
    journal_ = std::make_unique<RedoJournal>(fs, path, JournalKind::Records);
    try {
        journal_->recover(*file_);
    } catch (const FileError&) {
        // A read-only file, say: it shows what it holds, and the journal is
        // applied before anything else is written to it.
        pending_ = true;
    }
}

DataFile DataFile::makeTemporary(FileSystem& fs, const QString& path) {
    return DataFile(fs.open(path, OpenMode::Create), path);
}

DataFile DataFile::forReading(FileSystem& fs, const QString& path) {
    return DataFile(std::make_unique<FollowedFile>(fs, path), path);
}

DataFile::DataFile(DataFile&& other) noexcept = default;

DataFile& DataFile::operator=(DataFile&& other) noexcept {
    if (this != &other) {
        close();
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        journal_ = std::move(other.journal_);
        dirty_ = std::exchange(other.dirty_, false);
        pending_ = std::exchange(other.pending_, false);
    }
    return *this;
}

DataFile::~DataFile() {
    close();
}

void DataFile::close() {
    if (!file_) return;
    try {
        flush();
    } catch (const FileError&) {
        // The journal stays; the next open completes the writes.
    }
    file_.reset();
    journal_.reset();
    dirty_ = pending_ = false;
}

void DataFile::checkWritable(FileSystem& fs, const QString& path) {
    fs.open(path, OpenMode::Append);
}

void DataFile::discardJournal(FileSystem& fs, const QString& path) {
    const QString journal = RedoJournal::pathFor(path);
    if (fs.exists(journal)) fs.remove(journal);
}

File& DataFile::file() {
    if (!file_) throw FileError(FileErrorKind::Io, path_, "data file is closed");
    return *file_;
}

void DataFile::read(int n, BookRecord& buffer) {
    File& f = file();
    const qint64 got = f.readAt(qint64(n - 1) * kRecordLen, buffer.data(), kRecordLen);
    if (got < kRecordLen)
        std::memset(buffer.data() + got, 0, static_cast<size_t>(kRecordLen - got));
}

void DataFile::readMember(int n, const MemberInfo& m, BookRecord& buffer) {
    File& f = file();
    char* at = buffer.data() + m.offset;
    const qint64 got = f.readAt(qint64(n - 1) * kRecordLen + m.offset, at, m.width);
    if (got < m.width) std::memset(at + got, 0, static_cast<size_t>(m.width - got));
}

void DataFile::write(int n, const BookRecord& buffer) {
    File& f = file();
    // Refused before the journal: a write that cannot happen must not be
    // done later by a recovery, once the file can be written again.
    if (!f.writable()) throw FileError(f.notWritableKind(), path_, "the data file is read-only");
    if (pending_) replayJournal();
    const qint64 offset = qint64(n - 1) * kRecordLen;
    qint64 sizeBefore = 0;
    BookRecord before;
    if (journal_) {
        // What the record held, to take a failed write back.
        sizeBefore = f.size();
        if (offset < sizeBefore) f.readAt(offset, before.data(), kRecordLen);
        journal_->add(offset, buffer.data(), kRecordLen);
    }
    try {
        f.writeAt(offset, buffer.data(), kRecordLen);
    } catch (const FileError&) {
        if (journal_) undoWrite(offset, sizeBefore, offset < sizeBefore ? &before : nullptr);
        throw;
    }
    dirty_ = true;
}

void DataFile::undoWrite(qint64 offset, qint64 sizeBefore, const BookRecord* before) {
    try {
        File& f = *file_;
        if (before)
            f.writeAt(offset, before->data(), std::min<qint64>(kRecordLen, sizeBefore - offset));
        if (f.size() > sizeBefore) f.resize(sizeBefore);
        f.sync();
        dirty_ = false;
        journal_->clear();
    } catch (const FileError&) {
        // The record may be torn: the journal completes it instead.
        pending_ = true;
    }
}

void DataFile::replayJournal() {
    File& f = file();
    if (!journal_->recover(f)) f.sync();
    pending_ = false;
    dirty_ = false;
}

void DataFile::copyRecords(DataFile& source, int first, int count, int to,
                           const std::function<void(int copied)>& copied) {
    if (count <= 0) return;
    File& f = file();
    if (journal_ || pending_) {
        BookRecord record;
        for (int i = 0; i < count; ++i) {
            source.read(first + i, record);
            write(to + i, record);
            if (copied) copied(i + 1);
        }
        return;
    }
    // In pieces large enough that the file system copies at full speed,
    // small enough that the window hears of it several times a second.
    constexpr int kPiece = 4096;
    for (int done = 0; done < count;) {
        const int records = std::min(kPiece, count - done);
        const qint64 n = qint64(records) * kRecordLen;
        const qint64 at = qint64(to - 1 + done) * kRecordLen;
        qint64 got = f.copyFrom(source.file(), qint64(first - 1 + done) * kRecordLen, at, n);
        static const BookRecord zeros;
        while (got < n) {
            const qint64 part = std::min<qint64>(n - got, kRecordLen);
            f.writeAt(at + got, zeros.data(), part);
            got += part;
        }
        // On its way to the disk while the next piece is copied, so that the
        // flush at the end has little left to wait for.
        f.startWriteback(at, n);
        done += records;
        dirty_ = true;
        if (copied) copied(done);
    }
}

int DataFile::recordCount() {
    return recordCountFromLength(file().size());
}

void DataFile::flush() {
    File& f = file();
    if (pending_) return replayJournal();
    if (dirty_) {
        f.sync();
        dirty_ = false;
    }
    if (journal_) journal_->clear();
}

}  // namespace tolvern
