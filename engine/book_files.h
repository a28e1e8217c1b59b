#pragma once
// The checks a book makes of the files it is about to use, and what it says
// when one of them cannot be used: a data file that is a folder, a pipe or
// a device; a journal moved aside; a folder or pipe picked in a dialog.

#include <QString>
#include <optional>

namespace tolvern {

// Where the book's data file really lies: the end of the chain of symbolic
// links at path, so that Delete, a restore and the journal replace the file
// the link points to, in that file's folder, and the link stays a link.
// Path itself where it is no link, or where its links go round in a circle
// (the check below then refuses it).
QString dataFileTarget(const QString& path);

// Why the data file at path (the book's `name`, leading to `target`) cannot
// be opened: it is a folder, a pipe, a device, or a circle of links. None
// where it is a regular file or does not exist yet.
std::optional<QString> dataFileRefusal(const QString& name, const QString& path,
                                       const QString& target);

// What the book says when its open moved a journal that could not be
// applied (setAside: the new name, or empty where it could not be moved).
QString setAsideMessage(const QString& name, const QString& setAside);

// Why a name picked in the backup or restore dialog cannot be used: it is a
// folder, a pipe or a device. None where it is a file or does not exist.
std::optional<QString> pickedNameRefusal(const QString& picked, bool isRestore,
                                         const QString& dataFileName);

}  // namespace tolvern
