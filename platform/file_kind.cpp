#include "platform/file_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace tolvern {
namespace {

// Linux refuses more than 40 links on one path; a longer chain is a circle.
constexpr int kMaxLinks = 40;

PathKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return PathKind::File;
    if (S_ISDIR(mode)) return PathKind::Folder;
    if (S_ISLNK(mode)) return PathKind::Link;
    return PathKind::Other;
}

}  // namespace

PathKind pathKind(const QString& path, bool followLinks) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if ((followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) == 0)
        return kindOf(st.st_mode);
    if (errno == ELOOP) return PathKind::Other;
    return PathKind::Missing;
}

std::optional<QString> linkEnd(const QString& path) {
    QString at = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(at).constData(), target, sizeof target);
        if (n < 0) return at;  // no link (or nothing there): the chain ends here
        // A relative target is read from the link's own folder, as the kernel does.
        const QString to = QFile::decodeName(QByteArray(target, n));
        at = QDir::cleanPath(QFileInfo(at).absoluteDir().absoluteFilePath(to));
    }
    return std::nullopt;
}

QString describeNonFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return QStringLiteral("not a file");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("a named pipe");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("a device");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

}  // namespace tolvern
