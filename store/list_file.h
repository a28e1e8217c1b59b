#pragma once
// Plain-text list files: one entry a line, CR LF, one byte a character.

#include <QByteArrayView>
#include <QStringList>
#include <cstring>
#include <functional>

#include "store/file_system.h"

namespace tolvern {

// Appends each line with CR LF, creating the file when missing, in one write
// guarded by a journal (".name.journal" beside the file), so that a crash
// leaves all of the lines or none. A last line that had no line end gets one
// first. Returns where the file ended before (its length). Throws FileError;
// the file then holds what it held before.
qint64 appendListLines(FileSystem& fs, const QString& path, const QStringList& lines);
// Takes back an append: cuts the file to `end`, or removes it where the
// append made it. Best effort: a failure leaves the lines where they are.
void takeBackListLines(FileSystem& fs, const QString& path, qint64 end, bool made);
// The file's bytes as they stand; a missing or unreadable file gives none.
// An append that a crash cut short is completed first.
QByteArray loadListBytes(FileSystem& fs, const QString& path);
// Each line in the code page with CR LF, added to the end of out.
void appendListLinesTo(QByteArray& out, const QStringList& lines);
// The bytes that appending lines (as appendListLinesTo gives them) adds at
// the end of the open file: a CR LF first where the file's last line has none.
QByteArray listAppendBytes(File& file, QByteArray lines);
// Completes an append to the file that a crash cut short, if any. Throws FileError.
void completeListAppend(FileSystem& fs, const QString& path);
// Every line in file order without its line end; a missing or unreadable file
// gives none. An append that a crash cut short is completed first.
QStringList loadListFile(FileSystem& fs, const QString& path);
// Splits bytes into lines: CR LF or a lone CR ends a line; a last line without
// an end still counts; no empty line follows the final end.
QStringList splitListLines(const QByteArray& bytes);
// The same split without copying: f(start, length) for each line in order.
// Only a carriage return ends a line; a line feed right after it belongs to
// that line end, a lone line feed is part of the text.
template <class F>
void forEachListLine(const char* p, qsizetype n, F&& f) {
    qsizetype start = 0;
    while (start < n) {
        const void* cr = std::memchr(p + start, '\r', static_cast<size_t>(n - start));
        const qsizetype end = cr ? static_cast<const char*>(cr) - p : n;
        f(start, end - start);
        start = end + 1;
        if (cr && start < n && p[start] == '\n') ++start;
    }
}
// Replaces the file with every entry as one line: written to
// ".name.rewriting" beside it, synced, then renamed over it. Throws
// FileError; the old file then stays whole.
void rewriteListFile(FileSystem& fs, const QString& path, const QStringList& entries);
// The same with `count` entries given as bytes in the code page, entryAt(i)
// for i from 0 on; each view is used before the next is asked for.
void rewriteListFile(FileSystem& fs, const QString& path, qsizetype count,
                     const std::function<QByteArrayView(qsizetype)>& entryAt);
// The same with the file's new bytes given whole (each line ending in CR LF);
// `written` hears how many bytes are out after each piece.
void rewriteListFileBytes(FileSystem& fs, const QString& path, QByteArrayView bytes,
                          const std::function<void(qint64 written)>& written = {});

}  // namespace tolvern
