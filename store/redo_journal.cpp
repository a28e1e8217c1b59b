#include "store/redo_journal.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace tolvern {
namespace {

// Entry: "TVJ1", the payload length (4 bytes), the target offset (8 bytes),
// a check value over all of these and the payload (8 bytes), the payload.
// Numbers are little-endian.
constexpr char kMagic[4] = {'T', 'V', 'J', '1'};
constexpr int kHeader = 24;

quint64 fnv1a(quint64 h, const char* p, qint64 n) {
    for (qint64 i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 0x100000001b3ULL;
    }
    return h;
}

quint64 checkValue(const char* header16, const char* payload, qint64 n) {
    return fnv1a(fnv1a(0xcbf29ce484222325ULL, header16, 16), payload, n);
}

void putLe(char* out, quint64 v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

quint64 getLe(const char* in, int bytes) {
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i) v |= quint64(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

// Whether an entry can be one that was written for a target of this size. A
// write never starts past the end, except a record written after a short
// last one, at most its own length past it; anything else belongs to another
// file (a journal copied without its own file, say).
bool belongs(const JournalEntry& e, qint64 size, JournalKind kind) {
    const qint64 slack = kind == JournalKind::Records ? e.bytes.size() : 0;
    return e.offset <= size + slack;
}

}  // namespace

QByteArray encodeJournalEntry(qint64 offset, const char* bytes, qint64 n) {
    QByteArray entry(kHeader + n, Qt::Uninitialized);
    char* p = entry.data();
    std::memcpy(p, kMagic, 4);
    putLe(p + 4, quint64(n), 4);
    putLe(p + 8, quint64(offset), 8);
    putLe(p + 16, checkValue(p, bytes, n), 8);
    std::memcpy(p + kHeader, bytes, static_cast<size_t>(n));
    return entry;
}

std::vector<JournalEntry> parseJournal(const QByteArray& journal) {
    std::vector<JournalEntry> entries;
    const char* p = journal.constData();
    const qint64 size = journal.size();
    qint64 pos = 0;
    while (size - pos >= kHeader) {
        const char* h = p + pos;
        if (std::memcmp(h, kMagic, 4) != 0) break;
        const qint64 n = qint64(getLe(h + 4, 4));
        const qint64 offset = qint64(getLe(h + 8, 8));
        if (n > size - pos - kHeader || offset < 0) break;  // torn, or not ours
        if (getLe(h + 16, 8) != checkValue(h, h + kHeader, n)) break;
        entries.push_back({offset, QByteArray(h + kHeader, n)});
        pos += kHeader + n;
    }
    return entries;
}

void applyJournal(QByteArray& bytes, const std::vector<JournalEntry>& entries, JournalKind kind) {
    for (const JournalEntry& e : entries) {
        if (!belongs(e, bytes.size(), kind)) continue;
        const qint64 end = e.offset + e.bytes.size();
        if (end > bytes.size()) bytes.append(QByteArray(end - bytes.size(), '\0'));
        std::memcpy(bytes.data() + e.offset, e.bytes.constData(),
                    static_cast<size_t>(e.bytes.size()));
    }
}

RedoJournal::RedoJournal(FileSystem& fs, const QString& targetPath, JournalKind kind)
    : fs_(fs), path_(pathFor(targetPath)), kind_(kind) {}

RedoJournal::~RedoJournal() = default;

QString RedoJournal::pathFor(const QString& targetPath) {
    const QFileInfo info(targetPath);
    return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".journal"));
}

std::vector<JournalEntry> RedoJournal::pendingEntries() {
    try {
        if (!fs_.exists(path_)) return {};
        auto file = fs_.open(path_, OpenMode::Read);
        const qint64 size = file->size();
        QByteArray bytes(size, Qt::Uninitialized);
        bytes.truncate(file->readAt(0, bytes.data(), size));
        return parseJournal(bytes);
    } catch (const FileError&) {
        return {};
    }
}

bool RedoJournal::recover(File& target) {
    if (!fs_.exists(path_)) return false;
    QByteArray bytes;
    {
        auto file = fs_.open(path_, OpenMode::Read);
        const qint64 size = file->size();
        bytes.resize(size);
        bytes.truncate(file->readAt(0, bytes.data(), size));
    }
    const bool synced = kind_ == JournalKind::Records;
    qint64 size = target.size();
    for (const JournalEntry& e : parseJournal(bytes)) {
        if (!belongs(e, size, kind_)) continue;
        target.writeAt(e.offset, e.bytes.constData(), e.bytes.size());
        size = std::max(size, e.offset + e.bytes.size());
    }
    if (synced) target.sync();
    onDisk_ = true;
    clear();
    return true;
}

bool RedoJournal::add(qint64 offset, const char* bytes, qint64 n) {
    if (!file_) {
        try {
            file_ = fs_.open(path_, OpenMode::Create);
            onDisk_ = true;
        } catch (const FileError& e) {
            // A folder that is read-only while the file in it is not: better
            // a write without the journal than no write at all.
            if (e.kind() == FileErrorKind::Permission) return false;
            throw;
        }
        end_ = 0;
    }
    const QByteArray entry = encodeJournalEntry(offset, bytes, n);
    try {
        file_->writeAt(end_, entry.constData(), entry.size());
        if (kind_ == JournalKind::Records) file_->sync();
    } catch (const FileError&) {
        // Takes the entry back: a recovery must not write what the caller
        // is now told failed.
        try {
            if (end_ == 0) {
                clear();
            } else {
                file_->resize(end_);
            }
        } catch (const FileError&) {
        }
        throw;
    }
    end_ += entry.size();
    return true;
}

void RedoJournal::clear() {
    file_.reset();
    end_ = 0;
    if (!onDisk_) return;
    try {
        fs_.remove(path_);
    } catch (const FileError& e) {
        if (e.kind() != FileErrorKind::NotFound) throw;
    }
    onDisk_ = false;
}

}  // namespace tolvern
