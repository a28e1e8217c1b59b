#pragma once
// Plain-text list files: one entry a line, CR LF, one byte a character.

#include "store/file_system.h"

#include <QStringList>

namespace tolvern {

// Appends each line with CR LF, creating the file when missing. Throws FileError.
void appendListLines(FileSystem& fs, const QString& path, const QStringList& lines);
// Every line in file order without its line end; a missing or unreadable file gives none.
QStringList loadListFile(FileSystem& fs, const QString& path);
// Splits bytes into lines: CR LF or a lone CR ends a line; a last line without
// an end still counts; no empty line follows the final end.
QStringList splitListLines(const QByteArray& bytes);
// Deletes the file, then writes every entry as one line. Throws FileError;
// what was written before a failure stays.
void rewriteListFile(FileSystem& fs, const QString& path, const QStringList& entries);

}  // namespace tolvern
