#pragma once
// A small redo journal beside a file, so that a write cut short by a crash is
// completed at the next open instead of leaving the file half old, half new.
//
// A write goes to the journal first (one entry: the bytes and where they
// belong), then to the file. A kill while the journal entry is written leaves
// a torn entry that recovery drops: the file was not touched for it. A kill
// while the file is written leaves a whole entry that recovery writes again.
// Once the writes are in the file (and synced), the journal is removed.
//
// The journal of "folder/part.dat" is "folder/.part.dat.journal": a hidden
// name that no program file can have.

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "store/file_system.h"

namespace tolvern {

struct JournalEntry {
    qint64 offset;
    QByteArray bytes;
};

// The whole entries at the start of a journal's bytes, in order; parsing stops
// at the first torn or damaged entry.
std::vector<JournalEntry> parseJournal(const QByteArray& journal);
// One entry as the journal stores it.
QByteArray encodeJournalEntry(qint64 offset, const char* bytes, qint64 n);
enum class JournalKind {
    // Data files: each entry is synced before the write it guards, and the
    // target before the journal goes; an entry may start up to its own
    // length past the end of the target (a record written after a short last
    // one), not further.
    Records,
    // List files: nothing is synced (a kill is survived, a power cut may not
    // be); an entry that starts past the end of the target is stale (the file
    // was cut or replaced meanwhile) and is dropped.
    Appends,
};

// `bytes` (a file's content) as it is once the entries are applied to it.
void applyJournal(QByteArray& bytes, const std::vector<JournalEntry>& entries, JournalKind kind);

// How a journal on disk reads, entry by entry.
enum class JournalState {
    Whole,     // whole entries only
    TornTail,  // whole entries, then one cut short by a crash (dropped)
    // Not a journal this program wrote for the file: an entry that is not
    // record-aligned or longer than a record (data files), longer than a
    // record (list files), damaged before the last entry, or more than one
    // entry's worth of bytes that are no entry.
    Foreign,
};

// Reads the journal in `file` from the start, one entry at a time (never
// more than one entry in memory), calling `use` with each whole entry in
// order. Stops at the first entry that is not whole; where the journal
// turns out Foreign, `use` may already have seen the entries before.
// Throws FileError where the journal cannot be read.
JournalState scanJournal(File& file, JournalKind kind,
                         const std::function<void(const JournalEntry&)>& use);

class RedoJournal {
  public:
    RedoJournal(FileSystem& fs, const QString& targetPath, JournalKind kind);
    RedoJournal(const RedoJournal&) = delete;
    RedoJournal& operator=(const RedoJournal&) = delete;
    ~RedoJournal();

    static QString pathFor(const QString& targetPath);
    const QString& path() const { return path_; }

    // A journal left by an earlier run: its whole entries are written to
    // target, and the journal is removed. False when there was none.
    // Throws FileError where target cannot take the entries or the drive is
    // not ready; the journal then stays for the next try. A journal that
    // cannot be applied (Foreign, unreadable, a link, a folder, a pipe) is
    // moved aside to its name with ".bad" instead, target left as it is.
    bool recover(File& target);
    // Where recover() moved a journal that could not be applied: its new
    // name, or empty where even the move failed (it then stays, unused).
    // None when no journal was moved aside.
    const std::optional<QString>& setAside() const { return setAside_; }
    // The entries of a journal left by an earlier run; none when there is
    // none or it cannot be read.
    std::vector<JournalEntry> pendingEntries();

    // Records that bytes are about to be written at offset. Throws FileError,
    // leaving no entry behind where it can. False (and nothing recorded) when
    // the folder does not let the journal be made although the target may be
    // writable: the caller writes without it.
    bool add(qint64 offset, const char* bytes, qint64 n);
    // The writes recorded so far are in the target: removes the journal.
    // Does nothing when this object made none. Throws FileError.
    void clear();
    // Whether a journal this object made may still be on disk.
    bool mayExist() const { return onDisk_; }

  private:
    void moveAside();
    FileSystem& fs_;
    QString path_;
    JournalKind kind_;
    std::unique_ptr<File> file_;
    qint64 end_ = 0;  // where the next entry goes
    bool onDisk_ = false;
    std::optional<QString> setAside_;
};

}  // namespace tolvern
