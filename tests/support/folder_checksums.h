#pragma once
// Everything a folder holds, to see that nothing in it changed: each file
// and folder under it (hidden ones too), one a line, a file with a checksum
// of its bytes.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>
#include <string>

namespace tolvern::test {

inline std::string folderChecksums(const QDir& folder) {
    std::map<QString, QByteArray> sums;
    QDirIterator it(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile f(info.filePath());
        sums[folder.relativeFilePath(info.filePath())] =
            info.isDir() || !f.open(QIODevice::ReadOnly)
                ? QByteArray("<folder>")
                : QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    }
    std::string text;
    for (const auto& [name, sum] : sums)
        text += name.toStdString() + ' ' + sum.toStdString() + '\n';
    return text;
}

}  // namespace tolvern::test
