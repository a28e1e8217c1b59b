#include "store/batch_append.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <optional>

#include "platform/file_kind.h"

namespace tolvern {
namespace {

const QByteArray kMagic = QByteArrayLiteral("TOLVERN-UNDO-2\n");

// A note records a few records' worth of bytes for a handful of files;
// anything far larger is not one of ours.
constexpr qint64 kLargestNote = 16 << 20;
constexpr quint32 kMostFiles = 64;
// More than any import can add (a CSV file is at most 256 MB).
constexpr qint64 kMostAdded = qint64(1) << 40;

struct NoteEntry {
    QString name;
    bool existed = false;
    qint64 length = 0;
    qint64 from = 0;
    qint64 adding = 0;  // the most bytes the change writes from `from` on
    QByteArray tail;    // the bytes from `from` to `length`
};

QByteArray encodeNote(const std::vector<NoteEntry>& entries) {
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(entries.size());
    for (const NoteEntry& e : entries)
        out << e.name << e.existed << e.length << e.from << e.adding << e.tail;
    QByteArray note = kMagic;
    QDataStream tail(&note, QIODevice::Append);
    tail << quint32(body.size()) << qChecksum(body) << body;
    return note;
}

// None when the note is damaged: a wrong start, a wrong sum, a short body.
std::optional<std::vector<NoteEntry>> decodeNote(const QByteArray& note) {
    if (!note.startsWith(kMagic)) return std::nullopt;
    QDataStream in(note.mid(kMagic.size()));
    quint32 size = 0;
    quint16 sum = 0;
    QByteArray body;
    in >> size >> sum >> body;
    if (in.status() != QDataStream::Ok || quint32(body.size()) != size || qChecksum(body) != sum)
        return std::nullopt;
    QDataStream data(body);
    data.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    data >> count;
    if (count > kMostFiles) return std::nullopt;
    std::vector<NoteEntry> entries;
    for (quint32 i = 0; i < count && data.status() == QDataStream::Ok; ++i) {
        NoteEntry e;
        data >> e.name >> e.existed >> e.length >> e.from >> e.adding >> e.tail;
        entries.push_back(std::move(e));
    }
    if (data.status() != QDataStream::Ok) return std::nullopt;
    for (const NoteEntry& e : entries) {
        // Only plain names of files beside the note are ever recorded.
        if (e.name.isEmpty() || e.name.contains(u'/') || e.name == u"." || e.name == u"..")
            return std::nullopt;
        if (e.length < 0 || e.from < 0 || e.adding < 0 || e.length > kMostAdded ||
            e.from > e.length + e.adding || e.adding > kMostAdded ||
            e.tail.size() > std::max<qint64>(0, e.length - e.from))
            return std::nullopt;
    }
    return entries;
}

// Empty where the note is larger than any note of ours.
QByteArray readNote(FileSystem& fs, const QString& path) {
    auto file = fs.open(path, OpenMode::Read);
    const qint64 size = file->size();
    if (size > kLargestNote) return {};
    QByteArray bytes(size, Qt::Uninitialized);
    bytes.truncate(file->readAt(0, bytes.data(), size));
    return bytes;
}

// Whether the note can belong to the files as they stand: it names only the
// book's own files; each is a regular file (or, where the change made it,
// missing), no shorter than before the change and no longer than the change
// can have made it. A file may be named twice (New's record and the empty
// record after the last), then both entries say how it stood alike. Anything
// else would cut or grow a file the change never touched.
bool fitsTheFiles(FileSystem& fs, const QDir& folder, const std::vector<NoteEntry>& entries,
                  const QStringList& ownFiles) {
    QHash<QString, const NoteEntry*> first;
    QHash<QString, qint64> longest;
    for (const NoteEntry& e : entries) {
        if (!ownFiles.contains(e.name)) return false;
        const NoteEntry*& seen = first[e.name];
        if (seen && (seen->existed != e.existed || seen->length != e.length)) return false;
        if (!seen) seen = &e;
        qint64& most = longest[e.name];
        most = std::max(most, std::max(e.length, e.from) + e.adding);
    }
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        const NoteEntry& e = **it;
        const QString path = folder.filePath(e.name);
        const PathKind kind = fs.pathKind(path);
        if (kind == PathKind::Missing && !e.existed) continue;
        if (kind != PathKind::File) return false;
        const qint64 length = fs.length(path);
        const qint64 shortest = e.existed ? e.length : 0;
        if (length < shortest || length > longest.value(e.name)) return false;
    }
    return true;
}

void putBack(FileSystem& fs, const QString& path, bool existed, qint64 length, qint64 from,
             const QByteArray& tail, File* open) {
    if (!existed) {
        if (fs.exists(path)) fs.remove(path);
        return;
    }
    std::unique_ptr<File> own;
    if (!open) {
        own = fs.open(path, OpenMode::ReadWrite);
        open = own.get();
    }
    if (!open->writable()) throw FileError(open->notWritableKind(), path, "the file is read-only");
    // Only bytes that changed are written back: a write that failed before
    // it changed anything leaves nothing to undo, even where writing the
    // file keeps failing.
    if (!tail.isEmpty()) {
        QByteArray now(tail.size(), Qt::Uninitialized);
        now.truncate(open->readAt(from, now.data(), now.size()));
        if (now != tail) open->writeAt(from, tail.constData(), tail.size());
    }
    if (open->size() != length) open->resize(length);
    open->sync();
}

QString tempNameOf(const QString& notePath) {
    return notePath + QStringLiteral(".new");
}
QString doneNameOf(const QString& notePath) {
    return notePath + QStringLiteral(".done");
}

// Renamed away first, which is durable: a power cut after the change is done
// must not bring the note back, or the next open would take back the change
// and every record added after it.
void removeNote(FileSystem& fs, const QString& notePath) {
    const QString done = doneNameOf(notePath);
    fs.rename(notePath, done);
    try {
        fs.remove(done);
    } catch (const FileError&) {
        // A leftover harms nothing: the next change or open removes it.
    }
}

QString setAside(FileSystem& fs, const QString& notePath) {
    const QString aside = notePath + QStringLiteral(".bad");
    if (fs.pathKind(aside, false) == PathKind::File) fs.remove(aside);
    fs.rename(notePath, aside);
    return aside;
}

}  // namespace

QString undoNotePath(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".undo"));
}

BatchAppend::BatchAppend(FileSystem& fs, const QString& notePath,
                         const std::vector<Target>& targets)
    : fs_(fs), note_(notePath) {
    std::vector<NoteEntry> entries;
    const QDir folder = QFileInfo(note_).dir();
    // A note left by a crash belongs to a change that never happened; the
    // caller has taken it back (or moved it aside) with the book's own names.
    if (fs_.exists(note_))
        throw FileError(FileErrorKind::Io, note_, "an unfinished change is not taken back yet");
    for (const Target& t : targets) {
        Open o;
        o.path = folder.filePath(QFileInfo(t.path).fileName());
        o.existed = fs_.exists(o.path);
        NoteEntry e{QFileInfo(o.path).fileName(), o.existed, 0, 0, t.adding, {}};
        // A missing file is made only once the note says to remove it again.
        if (o.existed) {
            o.file = fs_.open(o.path, OpenMode::ReadWrite);
            if (!o.file->writable())
                throw FileError(FileErrorKind::Permission, o.path, "the file is read-only");
            o.length = o.file->size();
        }
        o.from = t.from < 0 ? o.length : t.from;
        o.span = t.span;
        o.at = o.from;
        o.end = o.from + t.adding;
        e.length = o.length;
        e.from = o.from;
        const qint64 over = t.span < 0 ? o.length : std::min(o.length, o.from + t.span);
        if (o.from < over) {
            e.tail.resize(over - o.from);
            e.tail.truncate(o.file->readAt(o.from, e.tail.data(), e.tail.size()));
        }
        entries.push_back(std::move(e));
        open_.push_back(std::move(o));
    }
    // Made whole beside its place, then renamed in: a crash never leaves a
    // half-written note that would cut the files wrongly.
    const QString temp = tempNameOf(note_);
    try {
        // Made new, never through a link planted at its name.
        if (fs_.exists(temp) || fs_.pathKind(temp, false) == PathKind::Link) fs_.remove(temp);
        {
            const QByteArray note = encodeNote(entries);
            auto file = fs_.open(temp, OpenMode::Create);
            file->append(note.constData(), note.size());
            file->sync();
        }
        fs_.rename(temp, note_);
        for (Open& o : open_)
            if (!o.file) o.file = fs_.open(o.path, OpenMode::ReadWrite);
    } catch (const FileError&) {
        try {
            if (fs_.exists(temp)) fs_.remove(temp);
            if (fs_.exists(note_)) rollback();
        } catch (const FileError&) {
            // The note stays: the next open takes the change back.
        }
        done_ = true;
        throw;
    }
}

BatchAppend::~BatchAppend() {
    if (done_) return;
    try {
        rollback();
    } catch (const FileError&) {
        // The note stays: the next open of the book takes the change back.
    }
}

qint64 BatchAppend::start(int i) const {
    return open_.at(size_t(i)).from;
}

void BatchAppend::write(int i, const char* bytes, qint64 n) {
    Open& o = open_.at(size_t(i));
    if (o.at + n > o.end)
        throw FileError(FileErrorKind::Io, o.path, "more bytes than the undo note allows");
    o.file->writeAt(o.at, bytes, n);
    o.file->startWriteback(o.at, n);
    o.at += n;
}

void BatchAppend::commit() {
    for (Open& o : open_) {
        // A change that ends before the old end (fewer bytes than it wrote
        // over) leaves no old bytes behind it.
        if (o.span < 0 && o.at < o.length) o.file->resize(o.at);
        o.file->sync();
    }
    removeNote(fs_, note_);
    done_ = true;
    open_.clear();
}

void BatchAppend::rollback() {
    const auto entries = decodeNote(readNote(fs_, note_));
    if (!entries) return;
    for (const NoteEntry& e : *entries) {
        File* open = nullptr;
        for (Open& o : open_)
            if (QFileInfo(o.path).fileName() == e.name) open = o.file.get();
        putBack(fs_, QFileInfo(note_).dir().filePath(e.name), e.existed, e.length, e.from, e.tail,
                open);
    }
    open_.clear();
    removeNote(fs_, note_);
    done_ = true;
}

std::optional<QString> BatchAppend::recover(FileSystem& fs, const QString& notePath,
                                            const QStringList& ownFiles) {
    for (const QString& leftover : {tempNameOf(notePath), doneNameOf(notePath)})
        if (fs.exists(leftover)) fs.remove(leftover);
    if (!fs.exists(notePath)) return std::nullopt;
    const QDir folder = QFileInfo(notePath).dir();
    if (fs.pathKind(notePath, false) != PathKind::File) return setAside(fs, notePath);
    const auto entries = decodeNote(readNote(fs, notePath));
    if (!entries || !fitsTheFiles(fs, folder, *entries, ownFiles)) return setAside(fs, notePath);
    for (const NoteEntry& e : *entries)
        putBack(fs, folder.filePath(e.name), e.existed, e.length, e.from, e.tail, nullptr);
    removeNote(fs, notePath);
    return std::nullopt;
}

}  // namespace tolvern

namespace tolvern {

std::optional<BatchAppend::Before> BatchAppend::before(FileSystem& fs, const QString& notePath,
                                                       const QString& fileName) {
    try {
        if (!fs.exists(notePath)) return std::nullopt;
        const auto entries = decodeNote(readNote(fs, notePath));
        if (!entries) return std::nullopt;
        for (const NoteEntry& e : *entries)
            if (e.name == fileName) return Before{e.existed, e.length, e.from, e.tail};
    } catch (const FileError&) {
        // Gone meanwhile (committed), or unreadable: nothing to undo in view.
    }
    return std::nullopt;
}

}  // namespace tolvern
