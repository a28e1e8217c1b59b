#pragma once
// What stands at a path before the books use it: a regular file, a folder, a
// pipe or a device, a symbolic link, and where a chain of links ends.

#include <QString>
#include <optional>

namespace tolvern {

enum class PathKind {
    Missing,
    File,  // a regular file
    Folder,
    Link,   // a symbolic link (only where links are not followed)
    Other,  // a pipe, a device or a socket
};

// The kind of what stands at path; with followLinks a link counts as what it
// leads to (Missing where it leads nowhere, Other where it goes round in a
// circle).
PathKind pathKind(const QString& path, bool followLinks = true);

// The path where the chain of symbolic links at path ends: path itself when
// it is no link. The end may not exist yet (a link to a file still to be
// made). None when the links go round in a circle.
std::optional<QString> linkEnd(const QString& path);

// "a folder", "a named pipe", "a device", "a socket": what a path of kind
// Folder or Other is, for a message.
QString describeNonFile(const QString& path);

}  // namespace tolvern
