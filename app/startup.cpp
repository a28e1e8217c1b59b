#include "app/startup.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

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

}  // namespace

StartupResult startUp(FileSystem& fs, const QString& programFolder) {
    StartupResult result{QDir(programFolder), true};
    QString folder = programFolder;
    if (installed(folder)) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
    }
    result.folder = QDir(folder);
    if (!QDir::setCurrent(folder)) {
        result.centre = false;
        return result;
    }
    try {
        fs.mkdir(result.folder.filePath(QStringLiteral("Backup")));
    } catch (const FileError&) {
        // Already there (every start after the first), or not makeable: the
        // remaining step is skipped, and the program goes on.
        result.centre = false;
    }
    return result;
}

}  // namespace tolvern
