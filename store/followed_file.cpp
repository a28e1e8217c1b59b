/*
 * Reads a data file that another copy may be writing, by laying journal entries and the undo
 * note's old bytes over what the file holds. size() and readAt() both run through steady(), which
 * brings overlay_ up to date first and repeats the read if either side file's stamp changed
 * meanwhile. The note is applied last, so it decides where both cover a byte.
 */
#include "store/followed_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <thread>

namespace tolvern {

FollowedFile::FollowedFile(FileSystem& fs, const QString& path)
    : fs_(fs),
      path_(path),
      journalPath_(RedoJournal::pathFor(path)),
      notePath_(undoNotePath(path)) {
    if (fs_.exists(path_)) file_ = fs_.open(path_, OpenMode::Read);
    overlay_.journal.inode = overlay_.note.inode = ~quint64(0);  // read at first use
}

void FollowedFile::refuse() const {
    throw FileError(FileErrorKind::ReadOnly, path_, "this copy only reads the data file");
}

void FollowedFile::refreshOverlay() {
    const FileStamp journal = fs_.stamp(journalPath_);
    const FileStamp note = fs_.stamp(notePath_);
    if (journal == overlay_.journal && note == overlay_.note) return;
    // These stamps were taken before the contents are read, so a side file that changes during
    // parsing no longer matches them and steady() reads again.
    overlay_ = Overlay{journal, note, {}, {}};
    if (journal.exists) {
        try {
            overlay_.entries = parseJournal(readWholeFile(fs_, journalPath_));
        } catch (const FileError&) {
            // Gone meanwhile: the writes are in the file.
        }
    }
    if (note.exists)
        overlay_.before = BatchAppend::before(fs_, notePath_, QFileInfo(path_).fileName());
}

template <class Read>
auto FollowedFile::steady(Read&& read) {
    // A journal or note that appears or goes while the file is read means
    // the writer was at work on it: read again, through what stands now.
    for (int attempt = 0;; ++attempt) {
        refreshOverlay();
        const FileStamp journal = overlay_.journal, note = overlay_.note;
        auto result = read();
        // After 50 sleeps of at least 2 ms the 51st result is returned whatever the stamps say, so
        // a busy writer cannot hold the caller forever.
        if ((fs_.stamp(journalPath_) == journal && fs_.stamp(notePath_) == note) || attempt == 50)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

qint64 FollowedFile::size() {
    return steady([&] {
        qint64 size = file_ ? file_->size() : 0;
        for (const JournalEntry& e : overlay_.entries)
            size = std::max(size, e.offset + qint64(e.bytes.size()));
        // The length from before the import overrides both the file's size and the journal's
        // reach.
        if (overlay_.before) size = overlay_.before->existed ? overlay_.before->length : 0;
        return size;
    });
}

qint64 FollowedFile::readAt(qint64 offset, char* buffer, qint64 n) {
    return steady([&] {
        qint64 size = file_ ? file_->size() : 0;
        std::memset(buffer, 0, size_t(n));
        if (file_) file_->readAt(offset, buffer, n);
        // Bytes [from, to) of `bytes`, placed at `at`, over the buffer.
        const auto lay = [&](qint64 at, const QByteArray& bytes) {
            // With offset 100, n 50 and 20 bytes at 90, this gives 100 to 110: the last 10 bytes
            // go to the buffer's start.
            const qint64 from = std::max(offset, at);
            const qint64 to = std::min(offset + n, at + qint64(bytes.size()));
            if (from < to)
                std::memcpy(buffer + (from - offset), bytes.constData() + (from - at),
                            size_t(to - from));
        };
        for (const JournalEntry& e : overlay_.entries) {
            lay(e.offset, e.bytes);
            size = std::max(size, e.offset + qint64(e.bytes.size()));
        }
        if (const auto& b = overlay_.before) {
            size = b->existed ? b->length : 0;
            lay(b->from, b->tail);
        }
        // With size 120, offset 100 and n 50, got is 20; an offset past the end gives 0.
        const qint64 got = std::clamp<qint64>(size - offset, 0, n);
        if (got < n) std::memset(buffer + got, 0, size_t(n - got));
        return got;
    });
}

}  // namespace tolvern
