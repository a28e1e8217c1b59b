/*
 * Finds the user's configuration and data paths through QStandardPaths and keeps one folder per
 * kind of file dialog in an INI file, opened anew for each read or write.
 */
#include "platform/qt/user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tolvern {

QString userSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tolvern/tolvern.conf");
}

std::unique_ptr<QSettings> userSettings() {
    return std::make_unique<QSettings>(userSettingsPath(), QSettings::IniFormat);
}

QString userDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tolvern");
}

QString startFolder(const QString& kind) {
    const QString last = userSettings()->value(QStringLiteral("folders/") + kind).toString();
    // A folder deleted since it was remembered fails isDir(), so the choice falls to Documents.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void rememberFolder(const QString& kind, const QString& file) {
    // The temporary QSettings writes the change out when it is destroyed at the end of this
    // statement.
    userSettings()->setValue(QStringLiteral("folders/") + kind, QFileInfo(file).absolutePath());
}

}  // namespace tolvern
