/*
 * Lets device and inode decide only when both stamps exist; one missing file means comparing
 * absolute paths, links unresolved.
 */
#include "store/same_file.h"

#include <QFileInfo>

namespace tolvern {

bool sameFile(FileSystem& fs, const QString& a, const QString& b) {
    const FileStamp sa = fs.stamp(a), sb = fs.stamp(b);
    if (sa.exists && sb.exists) return sa.device == sb.device && sa.inode == sb.inode;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

}  // namespace tolvern
