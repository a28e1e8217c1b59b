#include "store/list_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "platform/work_pool.h"
#include "store/cp1252.h"
#include "store/redo_journal.h"

namespace tolvern {
namespace {

// Completes an append that a crash cut short, before the file is used.
void recoverList(FileSystem& fs, RedoJournal& journal, const QString& path) {
    if (!fs.exists(journal.path())) return;
    auto file = fs.open(path, OpenMode::ReadWrite);
    journal.recover(*file);
}

// Whether the file's last line has no line end (a file written elsewhere).
bool lastLineIsOpen(File& file, qint64 size) {
    char tail[2] = {};
    const qint64 n = std::min<qint64>(size, 2);
    if (file.readAt(size - n, tail, n) != n) return false;
    const char last = tail[n - 1];
    return last != '\r' && !(last == '\n' && n == 2 && tail[0] == '\r');
}

}  // namespace

void appendListLinesTo(QByteArray& out, const QStringList& lines) {
    qsizetype size = out.size();
    for (const QString& line : lines) size += line.size() + 2;
    const qsizetype start = out.size();
    out.resize(size);
    char* at = out.data() + start;
    for (const QString& line : lines) {
        at += cp1252::encodeInto(line, at);
        *at++ = '\r';
        *at++ = '\n';
    }
    out.truncate(at - out.constData());
}

QByteArray listAppendBytes(File& file, QByteArray bytes) {
    const qint64 end = file.size();
    // A last line without its line end keeps its own line instead of running
    // into the first new one.
    if (!bytes.isEmpty() && end > 0 && lastLineIsOpen(file, end)) bytes.prepend("\r\n");
    return bytes;
}

void completeListAppend(FileSystem& fs, const QString& path) {
    RedoJournal journal(fs, path, JournalKind::Appends);
    recoverList(fs, journal, path);
}

qint64 appendListLines(FileSystem& fs, const QString& path, const QStringList& lines) {
    RedoJournal journal(fs, path, JournalKind::Appends);
    recoverList(fs, journal, path);
    auto file = fs.open(path, OpenMode::Append);
    QByteArray encoded;
    appendListLinesTo(encoded, lines);
    const QByteArray bytes = listAppendBytes(*file, std::move(encoded));
    const qint64 end = file->size();
    if (bytes.isEmpty()) return end;
    // One write for all the lines, guarded by the journal: a kill cannot
    // leave part of them.
    journal.add(end, bytes.constData(), bytes.size());
    try {
        file->append(bytes.constData(), bytes.size());
    } catch (const FileError&) {
        try {
            if (file->size() > end) file->resize(end);
            journal.clear();
        } catch (const FileError&) {
        }
        throw;
    }
    try {
        journal.clear();
    } catch (const FileError&) {
        // The lines are in; a journal left over only writes them again, and
        // every later use of the file applies it first.
    }
    return end;
}

void takeBackListLines(FileSystem& fs, const QString& path, qint64 end, bool made) {
    try {
        if (made) {
            fs.remove(path);
            return;
        }
        auto file = fs.open(path, OpenMode::ReadWrite);
        if (file->size() > end) file->resize(end);
    } catch (const FileError&) {
    }
}

QStringList splitListLines(const QByteArray& bytes) {
    QStringList lines;
    forEachListLine(bytes.constData(), bytes.size(), [&](qsizetype start, qsizetype length) {
        lines.append(cp1252::decode(bytes.constData() + start, length));
    });
    return lines;
}

QByteArray loadListBytes(FileSystem& fs, const QString& path) {
    try {
        QByteArray bytes = readWholeFile(fs, path);
        RedoJournal journal(fs, path, JournalKind::Appends);
        if (fs.exists(journal.path())) {
            // An append cut short by a crash: completed on disk where the file
            // can be written, else in what is shown.
            try {
                recoverList(fs, journal, path);
                bytes = readWholeFile(fs, path);
            } catch (const FileError&) {
                applyJournal(bytes, journal.pendingEntries(), JournalKind::Appends);
            }
        }
        return bytes;
    } catch (const FileError&) {
        return {};
    }
}

QStringList loadListFile(FileSystem& fs, const QString& path) {
    return splitListLines(loadListBytes(fs, path));
}

namespace {

// The new list is made beside the old one and then takes its name in one
// rename: a failure or a crash on the way leaves the old list whole.
// `writeLines(put)` writes the lines through put(data, n).
void rewriteThrough(
    FileSystem& fs, const QString& path,
    const std::function<void(const std::function<void(const char*, qint64)>&)>& writeLines) {
    RedoJournal journal(fs, path, JournalKind::Appends);
    recoverList(fs, journal, path);
    // A rename replaces even a read-only file: ask first.
    fs.open(path, OpenMode::Append);
    const QFileInfo info(path);
    const QString temp = info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".rewriting"));
    try {
        {
            auto file = fs.open(temp, OpenMode::Create);
            qint64 at = 0;
            writeLines([&](const char* data, qint64 n) {
                if (n == 0) return;
                file->writeAt(at, data, n);
                at += n;
            });
            file->sync();
        }
        fs.rename(temp, path);
    } catch (const FileError&) {
        try {
            if (fs.exists(temp)) fs.remove(temp);
        } catch (const FileError&) {
        }
        throw;
    }
}

}  // namespace

void rewriteListFile(FileSystem& fs, const QString& path, qsizetype count,
                     const std::function<QByteArrayView(qsizetype)>& entryAt) {
    rewriteThrough(fs, path, [&](const std::function<void(const char*, qint64)>& put) {
        QByteArray chunk;
        for (qsizetype i = 0; i < count; ++i) {
            const QByteArrayView entry = entryAt(i);
            if (entry.size() >= (1 << 16)) {
                // A long line goes out as it is, not through the chunk.
                put(chunk.constData(), chunk.size());
                chunk.clear();
                put(entry.data(), entry.size());
            } else {
                chunk += entry;
            }
            chunk += "\r\n";
            if (chunk.size() >= (1 << 16)) {
                put(chunk.constData(), chunk.size());
                chunk.clear();
            }
        }
        put(chunk.constData(), chunk.size());
    });
}

void rewriteListFileBytes(FileSystem& fs, const QString& path, QByteArrayView bytes,
                          const std::function<void(qint64)>& written) {
    rewriteThrough(fs, path, [&](const std::function<void(const char*, qint64)>& put) {
        // Large pieces: few calls, and progress to show between them.
        constexpr qint64 kPiece = qint64(16) << 20;
        for (qint64 at = 0; at < bytes.size(); at += kPiece) {
            const qint64 n = std::min(kPiece, qint64(bytes.size()) - at);
            put(bytes.data() + at, n);
            if (written) written(at + n);
        }
    });
}

void rewriteListFile(FileSystem& fs, const QString& path, const QStringList& entries) {
    QByteArray encoded;
    rewriteListFile(fs, path, entries.size(), [&](qsizetype i) -> QByteArrayView {
        encoded = cp1252::encode(entries[i]);
        return encoded;
    });
}

}  // namespace tolvern
