/*
 * Turns the state of a book's files on disk into either nothing, meaning the caller may go on, or
 * a complete sentence for the user. No state is kept between calls: each function asks the
 * FileSystem afresh, so an answer holds only for the moment it was given. The target from the link
 * lookup is an input to the data file check, so it has to be worked out first. Undo notes are
 * found by the path derived from each book's data file, whether they are only looked for or also
 * applied. The two clean-up loops swallow FileError for one item at a time, so one stuck file does
 * not hold up the rest.
 */
#include "engine/book_files.h"

#include <QDir>
#include <QFileInfo>

#include "engine/write_failure.h"
#include "store/batch_append.h"

namespace tolvern {

QString dataFileTarget(FileSystem& fs, const QString& path) {
    return fs.linkEnd(path).value_or(path);
}

std::optional<QString> dataFileRefusal(FileSystem& fs, const QString& name, const QString& path,
                                       const QString& target) {
    const PathKind kind = fs.pathKind(target);
    // A missing file passes, since a new book has none yet.
    if (kind == PathKind::File || kind == PathKind::Missing) return std::nullopt;
    const QString where =
        target == path
            ? name
            : QStringLiteral("%1 (which leads to %2)").arg(name, QDir::toNativeSeparators(target));
    // An empty link end means a circle; the target is then the path itself, so the text above
    // names the file alone.
    const QString what = fs.linkEnd(path)
                             ? fs.describeNonFile(target)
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

QString undoNotAppliedMessage(const QString& name, const FileError& error) {
    // An empty reason means the error's kind has no wording of its own, so a general one keeps the
    // sentence whole.
    QString why = writeFailureReason(error.kind());
    if (why.isEmpty()) why = QStringLiteral("the file cannot be reached");
    return QStringLiteral(
               "An import into %1 was cut short, and it could not be taken back: %2. The book "
               "shows no records until %1 can be written, so that nothing is added over the "
               "records the import left.")
        .arg(name, why);
}

std::optional<QString> interruptedImportRefusal(FileSystem& fs, const QDir& folder,
                                                const std::vector<const BookDefinition*>& books) {
    QStringList cut;
    for (const BookDefinition* def : books)
        if (fs.exists(undoNotePath(folder.filePath(def->dataFile)))) cut << def->caption;
    if (cut.isEmpty()) return std::nullopt;
    const QString which = cut.join(QStringLiteral(", "));
    return QStringLiteral(
               "An import into %1 was cut short and is not taken back yet, so the book's files "
               "are not read now. Open %1, which takes the import back as it opens, then try "
               "again.")
        .arg(which);
}

QStringList takeBackInterruptedChanges(FileSystem& fs, const QDir& folder,
                                       const std::vector<const BookDefinition*>& books) {
    QStringList said;
    for (const BookDefinition* def : books) {
        try {
            // A returned value means the note was moved aside or could not be; an empty string
            // inside it is the second case and still gives a message.
            const auto aside = BatchAppend::recover(
                fs, undoNotePath(folder.filePath(def->dataFile)), def->ownFiles());
            if (aside) said << setAsideMessage(def->dataFile, *aside);
        } catch (const FileError&) {
            // Left standing: the book's open tries again and names the cause.
        }
    }
    return said;
}

void removeBookLeftovers(FileSystem& fs, const QDir& folder, const BookDefinition& def,
                         const QString& dataPath) {
    // The data file can lie outside the book's folder when reached through a link, so both places
    // are searched. Where they are the same, the second look finds the temporary file already
    // gone.
    const QFileInfo data(dataPath);
    QStringList leftovers = {
        folder.filePath(def.tempFile), data.dir().filePath(def.tempFile),
        data.dir().filePath(u'.' + def.dataFile + QStringLiteral(".restoring"))};
    // A backup's copy in the making lies beside the copy, under its name.
    const QString stem = u'.' + data.completeBaseName();
    for (const QDir& dir : {folder, QDir(folder.filePath(QStringLiteral("Backup")))})
        for (const QString& name :
             dir.entryList({stem + QStringLiteral("*.backing-up")}, QDir::Files | QDir::Hidden))
            leftovers << dir.filePath(name);
    for (const QString& path : leftovers) {
        try {
            // Only a regular file is removed, so a folder that happens to bear one of these names
            // stays.
            if (fs.pathKind(path, false) == PathKind::File) fs.remove(path);
        } catch (const FileError&) {
            // Left for the next Delete, Backup or Restore, which replace it.
        }
    }
}

std::optional<QString> pickedNameRefusal(FileSystem& fs, const QString& picked, bool isRestore,
                                         const QString& dataFileName) {
    const PathKind kind = fs.pathKind(picked);
    if (kind == PathKind::File || kind == PathKind::Missing) return std::nullopt;
    // Testing for Other first keeps a folder from being called a circle of links.
    const QString what = kind == PathKind::Other && !fs.linkEnd(picked)
                             ? QStringLiteral("a symbolic link that leads round in a circle")
                             : fs.describeNonFile(picked);
    const QString ask =
        isRestore ? QStringLiteral("Choose a backup copy of %1 to restore from.").arg(dataFileName)
                  : QStringLiteral("Choose a file to back up to.");
    // All three texts go in with one arg call, so a picked name that itself contains "%2" is shown
    // as it is; chained calls would fill it in.
    return QStringLiteral("%1 is %2, not a file. %3")
        .arg(QDir::toNativeSeparators(picked), what, ask);
}

}  // namespace tolvern
