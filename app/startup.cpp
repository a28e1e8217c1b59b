#include "app/startup.h"

#include <unistd.h>

#include <QFileInfo>
#include <QStandardPaths>

#include "store/batch_append.h"

namespace tolvern {
namespace {

bool writable(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

// An installed copy: a folder the user cannot write, or a program folder that
// sits in an installation beside its desktop entry. Root may write /usr/bin,
// but the books do not belong there.
bool installed(const QString& folder) {
    return !writable(folder) ||
           QFileInfo::exists(folder + QStringLiteral("/../share/applications/tolvern.desktop"));
}

// The data and list files, as the books and the Search and Print windows name them.
const char* const kProgramFiles[] = {
    "part.dat",   "note.dat",  "po.dat",     "record.dat",  "worder.dat", "idea.dat",
    "parts.lst",  "parts.mdl", "order.txt",  "man.lst",     "mann.lst",   "po.lst",
    "record.lst", "rec.lst",   "worder.lst", "scratch.lst",
};

// The files that a program folder the user cannot write holds (a data stick
// with its write-protect switch on, say) come along into the per-user folder
// the first time, so that the books show them; the originals stay as they
// are, and no file already in the per-user folder is replaced. A journal or
// an undo note comes first, so that the copy completes a write the original
// still owes, or takes back an import that was cut short.
void bringAlong(FileSystem& fs, const QDir& from, const QDir& to) {
    for (const char* name : kProgramFiles) {
        const QString file = QString::fromLatin1(name);
        const QString journal = u'.' + file + QStringLiteral(".journal");
        try {
            if (!fs.exists(from.filePath(file)) || fs.exists(to.filePath(file))) continue;
            if (fs.exists(from.filePath(journal)))
                fs.copy(from.filePath(journal), to.filePath(journal));
            // An import cut short comes along too, so that the copy's first
            // open takes it back (its list files follow in this loop).
            const QString note = QFileInfo(undoNotePath(from.filePath(file))).fileName();
            if (fs.exists(from.filePath(note))) fs.copy(from.filePath(note), to.filePath(note));
            fs.copy(from.filePath(file), to.filePath(file));
        } catch (const FileError&) {
            // What cannot be copied stays where it is, untouched.
        }
    }
}

// The steps in the folder chosen: the lock first, then everything that writes.
StartupResult startIn(FileSystem& fs, const QString& folder, const QString& bringFrom,
                      bool readOnly) {
    StartupResult result{QDir(folder)};
    if (readOnly) {
        QDir::setCurrent(folder);
        return result;
    }
    result.lock = lockFolder(result.folder);
    if (!result.lock.file) return result;
    if (!bringFrom.isEmpty()) bringAlong(fs, QDir(bringFrom), result.folder);
    if (!QDir::setCurrent(folder)) return result;
    try {
        fs.mkdir(result.folder.filePath(QStringLiteral("Backup")));
    } catch (const FileError&) {
        // Already there (every start after the first), or not makeable: the
        // program goes on.
    }
    return result;
}

}  // namespace

StartupResult startUp(FileSystem& fs, const QString& programFolder, bool readOnly) {
    if (!installed(programFolder)) return startIn(fs, programFolder, {}, readOnly);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!readOnly) QDir().mkpath(folder);  // where the lock file goes
    return startIn(fs, folder, programFolder, readOnly);
}

StartupResult startUpInFolder(FileSystem& fs, const QString& folder, bool readOnly) {
    return startIn(fs, folder, {}, readOnly);
}

}  // namespace tolvern
