#pragma once
// The checks a book makes of the files it is about to use, and what it says
// when one of them cannot be used: a data file that is a folder, a pipe or
// a device; a journal moved aside; a folder or pipe picked in a dialog.

#include <QDir>
#include <QString>
#include <optional>
#include <vector>

#include "engine/book_definition.h"
#include "store/file_system.h"

namespace tolvern {

// Where the book's data file really lies: the end of the chain of symbolic
// links at path, so that Delete, a restore and the journal replace the file
// the link points to, in that file's folder, and the link stays a link.
// Path itself where it is no link, or where its links go round in a circle
// (the check below then refuses it).
QString dataFileTarget(FileSystem& fs, const QString& path);

// Why the data file at path (the book's `name`, leading to `target`) cannot
// be opened: it is a folder, a pipe, a device, or a circle of links. None
// where it is a regular file or does not exist yet.
std::optional<QString> dataFileRefusal(FileSystem& fs, const QString& name, const QString& path,
                                       const QString& target);

// What the book says when its open moved a journal that could not be
// applied (setAside: the new name, or empty where it could not be moved).
QString setAsideMessage(const QString& name, const QString& setAside);

// What the book says when an import cut short could not be taken back as it
// opened (its data file is read-only, say): the book then shows no records,
// so that none is added over the records the import left.
QString undoNotAppliedMessage(const QString& name, const FileError& error);

// Why the files of these books must not be read or rewritten now: an import
// into one of them was cut short, and only opening that book takes it back.
// None where no such import stands.
std::optional<QString> interruptedImportRefusal(FileSystem& fs, const QDir& folder,
                                                const std::vector<const BookDefinition*>& books);

// Takes back, in each of these books, the New or import a crash cut short,
// with the checks a book's open makes (its own files only, each as the note
// says it may stand). Returns what to tell the user: one message for each
// note that did not fit its files and was moved aside. A note that cannot be
// applied now (a read-only data file) stays for the book's open, which says
// why. Never throws.
QStringList takeBackInterruptedChanges(FileSystem& fs, const QDir& folder,
                                       const std::vector<const BookDefinition*>& books);

// Removes what Delete, Backup and Restore leave only when they are killed:
// the book's temporary file and the staging copies beside the data file at
// dataPath (".part.bak.backing-up", ".part.dat.restoring"). Never throws.
void removeBookLeftovers(FileSystem& fs, const QDir& folder, const BookDefinition& def,
                         const QString& dataPath);

// Why a name picked in the backup or restore dialog cannot be used: it is a
// folder, a pipe or a device. None where it is a file or does not exist.
std::optional<QString> pickedNameRefusal(FileSystem& fs, const QString& picked, bool isRestore,
                                         const QString& dataFileName);

}  // namespace tolvern
