#include "store/redo_journal.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "platform/file_kind.h"
#include "store/book_record.h"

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

struct Header {
    bool magic;
    qint64 length;
    qint64 offset;
};

Header decodeHeader(const char* h) {
    return {std::memcmp(h, kMagic, 4) == 0, qint64(getLe(h + 4, 4)), qint64(getLe(h + 8, 8))};
}

// No entry this program writes is longer than one record: a data file's
// entry is one record, a list file's the lines of one record.
constexpr qint64 kMaxPayload = kRecordLen;

// Whether a header can be one this program wrote for a file of this kind.
bool plausible(const Header& h, JournalKind kind) {
    if (!h.magic || h.length < 1 || h.length > kMaxPayload || h.offset < 0) return false;
    return kind != JournalKind::Records || h.offset % kRecordLen == 0;
}

// The bytes from pos to the end, where they are no whole entry: what a
// crash leaves of one entry (a prefix of it, or zero bytes where a power cut
// lost its pages), or something else.
JournalState stateOfTail(File& file, qint64 pos, qint64 size, JournalKind kind) {
    const qint64 left = size - pos;
    if (left > kHeader + kMaxPayload) return JournalState::Foreign;
    QByteArray tail(left, Qt::Uninitialized);
    tail.truncate(file.readAt(pos, tail.data(), left));
    if (tail.count('\0') == tail.size()) return JournalState::TornTail;
    if (std::memcmp(tail.constData(), kMagic, std::min<size_t>(4, size_t(tail.size()))) != 0)
        return JournalState::Foreign;
    if (tail.size() < kHeader) return JournalState::TornTail;
    return plausible(decodeHeader(tail.constData()), kind) ? JournalState::TornTail
                                                           : JournalState::Foreign;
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

JournalState scanJournal(File& file, JournalKind kind,
                         const std::function<void(const JournalEntry&)>& use) {
    const qint64 size = file.size();
    qint64 pos = 0;
    char h[kHeader];
    JournalEntry entry;
    while (pos < size) {
        if (size - pos < kHeader || file.readAt(pos, h, kHeader) < kHeader)
            return stateOfTail(file, pos, size, kind);
        const Header header = decodeHeader(h);
        if (!plausible(header, kind)) return stateOfTail(file, pos, size, kind);
        if (header.length > size - pos - kHeader) return JournalState::TornTail;
        entry.offset = header.offset;
        entry.bytes.resize(header.length);
        if (file.readAt(pos + kHeader, entry.bytes.data(), header.length) < header.length ||
            getLe(h + 16, 8) != checkValue(h, entry.bytes.constData(), header.length))
            return stateOfTail(file, pos, size, kind);
        if (use) use(entry);
        pos += kHeader + header.length;
    }
    return JournalState::Whole;
}

std::vector<JournalEntry> parseJournal(const QByteArray& journal) {
    std::vector<JournalEntry> entries;
    const char* p = journal.constData();
    const qint64 size = journal.size();
    qint64 pos = 0;
    while (size - pos >= kHeader) {
        const char* h = p + pos;
        const Header header = decodeHeader(h);
        const qint64 n = header.length;
        const qint64 offset = header.offset;
        if (!header.magic || n > size - pos - kHeader || offset < 0) break;  // torn, or not ours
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
    std::vector<JournalEntry> entries;
    try {
        if (!fs_.exists(path_) || fs_.pathKind(path_, false) == PathKind::Link) return {};
        auto file = fs_.open(path_, OpenMode::Read);
        const JournalState state =
            scanJournal(*file, kind_, [&](const JournalEntry& e) { entries.push_back(e); });
        if (state == JournalState::Foreign) return {};
    } catch (const FileError&) {
        return {};
    }
    return entries;
}

bool RedoJournal::recover(File& target) {
    if (!fs_.exists(path_)) return false;
    std::unique_ptr<File> file;
    JournalState state = JournalState::Foreign;
    try {
        // A link at the journal's name is none that this program made.
        if (fs_.pathKind(path_, false) != PathKind::Link) {
            file = fs_.open(path_, OpenMode::Read);
            state = scanJournal(*file, kind_, nullptr);
        }
    } catch (const FileError& e) {
        if (e.kind() == FileErrorKind::NotFound) return false;
        if (e.kind() == FileErrorKind::NotReady) throw;
        // Unreadable, a folder, a pipe: it cannot be applied.
    }
    if (state == JournalState::Foreign) {
        file.reset();
        moveAside();
        return true;
    }
    // Checked whole first, so a journal is applied completely or not at all.
    qint64 size = target.size();
    scanJournal(*file, kind_, [&](const JournalEntry& e) {
        if (!belongs(e, size, kind_)) return;
        target.writeAt(e.offset, e.bytes.constData(), e.bytes.size());
        size = std::max(size, e.offset + e.bytes.size());
    });
    file.reset();
    if (kind_ == JournalKind::Records) target.sync();
    onDisk_ = true;
    clear();
    return true;
}

void RedoJournal::moveAside() {
    // Kept for whoever wants to look at it, under a name no program file has.
    const QString bad = path_ + QStringLiteral(".bad");
    try {
        if (fs_.exists(bad) || fs_.pathKind(bad, false) == PathKind::Link) fs_.remove(bad);
        fs_.rename(path_, bad);
        setAside_ = bad;
    } catch (const FileError&) {
        // It stays where it is, unused; a write makes its own journal anew
        // where the name can be taken.
        setAside_ = QString();
    }
}

bool RedoJournal::add(qint64 offset, const char* bytes, qint64 n) {
    // Longer than any entry a recovery accepts: written without the journal.
    if (n > kMaxPayload) return false;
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
