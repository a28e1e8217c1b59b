#include "app/startup.h"

#include <unistd.h>

#include <QFileInfo>
#include <QStandardPaths>

#include "books/book_table.h"
#include "engine/book_files.h"
#include "platform/qt/user_settings.h"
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

// The data and list files, as the books and the Search and Print windows
// name them, and the Parts book's order list.
QStringList programFiles() {
    QStringList files;
    for (const BookKind& book : bookTable()) files << book.definition().ownFiles();
    files << QStringLiteral("order.txt");
    return files;
}

std::vector<const BookDefinition*> everyBook() {
    std::vector<const BookDefinition*> books;
    for (const BookKind& book : bookTable()) books.push_back(&book.definition());
    return books;
}

// The files that a program folder the user cannot write holds (a data stick
// with its write-protect switch on, say) come along into the per-user folder
// the first time, so that the books show them; the originals stay as they
// are, and no file already in the per-user folder is replaced. A journal or
// an undo note comes first, so that the copy completes a write the original
// still owes, or takes back an import that was cut short.
void bringAlong(FileSystem& fs, const QDir& from, const QDir& to) {
    for (const QString& file : programFiles()) {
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
        result.ready = true;
        return result;
    }
    result.lock = lockFolder(result.folder);
    if (!result.lock.file) return result;
    if (!bringFrom.isEmpty()) bringAlong(fs, QDir(bringFrom), result.folder);
    // A New or import a crash cut short is taken back now, before any window
    // reads a book's files: only this copy writes the folder from here on.
    result.setAside = takeBackInterruptedChanges(fs, result.folder, everyBook());
    result.ready = true;
    try {
        fs.mkdir(result.folder.filePath(QStringLiteral("Backup")));
    } catch (const FileError&) {
        // Already there (every start after the first), or not makeable: the
        // program goes on.
    }
    return result;
}

// Earlier versions kept the per-user data in ~/.local/share/Tolvern/Tolvern.
// It moves to the one folder in one rename, under its lock, so that no copy
// works in it meanwhile; the moved lock file is this copy's and goes.
// Where both folders exist, the earlier one stays in use: it holds what the
// user worked with.
// A read-only copy moves nothing and says nothing: it looks where the data is.
QString userFolder(QString& notice, bool readOnly) {
    const QString folder = userDataFolder();
    const QString earlier = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Tolvern/Tolvern");
    if (!QFileInfo(earlier).isDir()) return folder;
    if (readOnly) return earlier;
    if (QFileInfo::exists(folder)) {
        const auto settings = userSettings();
        const QString said = QStringLiteral("dataFolder/bothSaid");
        if (!settings->value(said).toBool()) {
            notice = QStringLiteral(
                         "Tolvern goes on using its data in %1. The folder %2 exists "
                         "as well and is not used: move what you need from it into "
                         "the first, then delete it.")
                         .arg(QDir::toNativeSeparators(earlier), QDir::toNativeSeparators(folder));
            settings->setValue(said, true);
        }
        return earlier;
    }
    {
        const FolderLock lock = lockFolder(QDir(earlier));
        if (!lock.file) return earlier;  // in use, or not lockable: stays where it is
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (!QDir().rename(earlier, folder)) return earlier;
        // The lock file went along; the lock lets go of an empty stand-in.
        QDir().mkpath(earlier);
        QFile(folderLockPath(QDir(earlier))).open(QIODevice::WriteOnly);
    }
    QDir().rmdir(earlier);
    QDir().rmdir(QFileInfo(earlier).absolutePath());  // the empty "Tolvern" above it
    QFile::remove(folderLockPath(QDir(folder)));
    return folder;
}

}  // namespace

QString programFolder() {
    // Qt names the program file by the link the kernel keeps to it, resolved.
    const QString file = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return file.isEmpty() ? QString() : QFileInfo(file).path();
}

StartupResult prepareStartUp(FileSystem& fs, const QString& programFolder, bool readOnly) {
    if (!installed(programFolder)) return startIn(fs, programFolder, {}, readOnly);
    QString notice;
    const QString folder = userFolder(notice, readOnly);
    if (!readOnly) QDir().mkpath(folder);  // where the lock file goes
    StartupResult result = startIn(fs, folder, programFolder, readOnly);
    result.notice = notice;
    return result;
}

StartupResult prepareStartUpInFolder(FileSystem& fs, const QString& folder, bool readOnly) {
    return startIn(fs, folder, {}, readOnly);
}

void finishStartUp(const StartupResult& result) {
    if (result.ready) QDir::setCurrent(result.folder.path());
}

StartupResult startUp(FileSystem& fs, const QString& programFolder, bool readOnly) {
    StartupResult result = prepareStartUp(fs, programFolder, readOnly);
    finishStartUp(result);
    return result;
}

StartupResult startUpInFolder(FileSystem& fs, const QString& folder, bool readOnly) {
    StartupResult result = prepareStartUpInFolder(fs, folder, readOnly);
    finishStartUp(result);
    return result;
}

}  // namespace tolvern
