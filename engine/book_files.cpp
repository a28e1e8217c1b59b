#include "engine/book_files.h"

#include <QDir>
#include <QFileInfo>

#include "store/file_kind.h"

namespace tolvern {

QString dataFileTarget(const QString& path) {
    return linkEnd(path).value_or(path);
}

std::optional<QString> dataFileRefusal(const QString& name, const QString& path,
                                       const QString& target) {
    const PathKind kind = pathKind(target);
    if (kind == PathKind::File || kind == PathKind::Missing) return std::nullopt;
    const QString where =
        target == path
            ? name
            : QStringLiteral("%1 (which leads to %2)").arg(name, QDir::toNativeSeparators(target));
    const QString what = linkEnd(path)
                             ? describeNonFile(target)
                             : QStringLiteral("a symbolic link that leads round in a circle");
    return QStringLiteral(
               "%1 is %2, not a data file, so this book can neither show nor keep records. "
               "Move or rename it, then open the book again.")
        .arg(where, what);
}

QString setAsideMessage(const QString& name, const QString& setAside) {
    const QString journal = QFileInfo(setAside).fileName();
    if (setAside.isEmpty())
        return QStringLiteral(
                   "The unfinished change kept for %1 could not be used and could not be moved "
                   "aside. The book shows the records as the data file holds them.")
            .arg(name);
    return QStringLiteral(
               "The unfinished change kept for %1 could not be used, so it was moved aside to %2. "
               "The book shows the records as the data file holds them.")
        .arg(name, journal);
}

std::optional<QString> pickedNameRefusal(const QString& picked, bool isRestore,
                                         const QString& dataFileName) {
    const PathKind kind = pathKind(picked);
    if (kind == PathKind::File || kind == PathKind::Missing) return std::nullopt;
    const QString what = kind == PathKind::Other && !linkEnd(picked)
                             ? QStringLiteral("a symbolic link that leads round in a circle")
                             : describeNonFile(picked);
    const QString ask =
        isRestore ? QStringLiteral("Choose a backup copy of %1 to restore from.").arg(dataFileName)
                  : QStringLiteral("Choose a file to back up to.");
    return QStringLiteral("%1 is %2, not a file. %3")
        .arg(QDir::toNativeSeparators(picked), what, ask);
}

}  // namespace tolvern
