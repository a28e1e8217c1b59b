#pragma once
// One open data file of BookRecords. Records are numbered from 1.
//
// Writes survive a crash: each record goes to a redo journal beside the file
// (store/redo_journal.h) before it is written in place, and opening the file
// completes a write that a crash cut short. The file itself keeps its plain
// layout, records back to back.

#include <functional>
#include <memory>
#include <optional>

#include "store/book_record.h"
#include "store/file_system.h"
#include "store/redo_journal.h"

namespace tolvern {

// length / 13,860 as a real number, rounded half to even, at least 1 and at
// most the largest 32-bit record number less one.
int recordCountFromLength(qint64 length);

class DataFile {
  public:
    // Off: a file that is thrown away when a crash interrupts its making
    // (Delete's temporary file).
    enum class Journal { On, Off };

    DataFile() = default;
    // Opens (creating when missing) the data file and completes a write that
    // an earlier run left in its journal. Throws FileError only when the file
    // cannot be opened; a journal that cannot be applied yet stays and is
    // applied before the next write.
    DataFile(FileSystem& fs, const QString& path, Journal journal = Journal::On);
    // Delete's temporary file: made new, without journal, after removing what
    // stood at its name (a leftover, or a link that must not redirect it).
    static DataFile makeTemporary(FileSystem& fs, const QString& path);
    // For a copy that only reads: opened for reading, never created (a
    // missing file reads as empty), read through the writer's journal and
    // undo note, which stay as they are (store/followed_file.h).
    static DataFile forReading(FileSystem& fs, const QString& path);
    DataFile(DataFile&& other) noexcept;
    DataFile& operator=(DataFile&& other) noexcept;
    ~DataFile();

    bool isOpen() const { return file_ != nullptr; }
    // Where the open moved a journal that could not be applied (see
    // RedoJournal::setAside); none when it found none such.
    std::optional<QString> setAsideJournal() const {
        return journal_ ? journal_->setAside() : std::nullopt;
    }
    const QString& path() const { return path_; }
    // A journal still waits to be applied: the file may yet change without
    // a write (so what it holds now is not what it will hold).
    bool journalPending() const { return pending_; }

    // Record n into buffer; a record past the end reads as zero bytes.
    // Throws FileError, or when the file is closed.
    void read(int n, BookRecord& buffer);
    // Only member m of record n, into its place in buffer, in one positioned
    // read (past the end: zero bytes); the rest of buffer stays as it was.
    void readMember(int n, const MemberInfo& m, BookRecord& buffer);
    // The whole buffer as record n, in one positioned write (after its
    // journal entry). Throws FileError; the file then holds what it held
    // before, or, where even that could not be restored, the journal
    // completes the write later.
    void write(int n, const BookRecord& buffer);
    // Records first, first + 1, ... (count of them) of source as records to,
    // to + 1, ... of this file; records past the end of source are zero bytes,
    // as reading gives them. A file without journal (Delete's temporary file)
    // gets them copied by the file system in one step; one with a journal
    // record by record through it. `copied`, where given, hears how many
    // records are done after each piece (a few thousand records a piece).
    // Throws FileError.
    void copyRecords(DataFile& source, int first, int count, int to,
                     const std::function<void(int copied)>& copied = {});
    // The record count from the file's current length.
    int recordCount();
    // Makes the writes so far durable and removes their journal. Does nothing
    // when nothing was written. Throws FileError.
    void flush();
    // Flushes what it can, then closes. Closing twice does nothing.
    void close();

    // Removes the journal of the data file at path, for when that file is
    // about to be replaced as a whole (a restore): its entries belong to the
    // old file. Throws FileError.
    static void discardJournal(FileSystem& fs, const QString& path);
    // Throws FileError (Permission for a read-only file) unless the file at
    // path may be written. A rename replaces even a read-only file, so what
    // replaces a data file as a whole (Delete, a restore) asks first.
    static void checkWritable(FileSystem& fs, const QString& path);

  private:
    explicit DataFile(std::unique_ptr<File> file, const QString& path)
        : file_(std::move(file)), path_(path) {}
    File& file();
    void replayJournal();
    void undoWrite(qint64 offset, qint64 sizeBefore, const BookRecord* before);
    std::unique_ptr<File> file_;
    QString path_;
    std::unique_ptr<RedoJournal> journal_;  // none for Journal::Off
    bool dirty_ = false;                    // written since the last sync
    bool pending_ = false;                  // the journal still has to be applied
};

}  // namespace tolvern
