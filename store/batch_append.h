#pragma once
// Adds to the ends of several files as one step: a crash, a kill or a failed
// write at any moment leaves every file as it was or every file changed,
// never some of them.
//
// Before anything is written, an undo note records how each file ends (its
// length, and the bytes that the change will write over); it is made durable
// and put in place in one rename. Then the files are written and synced, and
// removing the note is the moment the change is done. A note found later
// (after a crash) is applied backwards: the files are cut back to their old
// lengths and the overwritten bytes put back. Nothing is copied, so the cost
// is the new bytes alone, however large the files are.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "store/file_system.h"

namespace tolvern {

// The undo note for a change made with a file's name as its key: ".name.undo"
// beside it, a hidden name no program file has.
QString undoNotePath(const QString& path);

class BatchAppend {
  public:
    struct Target {
        QString path;      // in the note's folder
        qint64 from = -1;  // where the new bytes start; -1 for the end
        // The most bytes the change writes from `from` on. The note records
        // it, so that a note is applied only to a file no longer than it can
        // have grown; a write past it throws.
        qint64 adding = 0;
    };

    // Notes how the targets end now and opens them for writing (a missing
    // one is created, and removed again by a rollback). Throws FileError;
    // nothing has changed then.
    BatchAppend(FileSystem& fs, const QString& notePath, const std::vector<Target>& targets);
    // Not committed: takes the change back. Where even that fails, the note
    // stays for recover().
    ~BatchAppend();
    BatchAppend(const BatchAppend&) = delete;
    BatchAppend& operator=(const BatchAppend&) = delete;

    // Where target i's new bytes start.
    qint64 start(int i) const;
    // Target i, open for reading what it holds.
    File& file(int i) { return *open_.at(size_t(i)).file; }
    // Writes bytes at the current end of target i's new bytes. Throws FileError.
    void write(int i, const char* bytes, qint64 n);
    void write(int i, const QByteArray& bytes) { write(i, bytes.constData(), bytes.size()); }
    // Syncs every target, then removes the note. Throws FileError; the
    // destructor then takes the change back.
    void commit();

    // Takes back a change that a crash cut short; does nothing without a
    // note. `ownFiles` are the only names (beside the note) it may touch. A
    // note that cannot be read, or that does not fit the files as they stand
    // (a name not among ownFiles, a file that is not a regular file, shorter
    // than it was before the change or longer than the change can have made
    // it), is moved aside (notePath + ".bad"), leaving the files as they are;
    // the new name is returned then. Throws FileError when the files cannot
    // be put back; the note then stays.
    static std::optional<QString> recover(FileSystem& fs, const QString& notePath,
                                          const QStringList& ownFiles);

    // How a file the change has not committed yet stood before it, as the
    // note records it, for a copy that only reads and must not take the
    // change back itself. None without a note, with a damaged one, or where
    // the note does not name the file.
    struct Before {
        bool existed = false;
        qint64 length = 0;  // the bytes that count
        qint64 from = 0;    // where `tail`, the bytes written over, goes back
        QByteArray tail;
    };
    static std::optional<Before> before(FileSystem& fs, const QString& notePath,
                                        const QString& fileName);

  private:
    struct Open {
        QString path;
        bool existed = false;
        qint64 length = 0;  // before
        qint64 from = 0;
        qint64 at = 0;   // where the next write goes
        qint64 end = 0;  // how far writes may go
        std::unique_ptr<File> file;
    };
    void rollback();

    FileSystem& fs_;
    QString note_;
    std::vector<Open> open_;
    bool done_ = false;
};

}  // namespace tolvern
