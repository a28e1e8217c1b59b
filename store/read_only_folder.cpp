/*
 * Guards a wrapped file system by testing the paths a call would change before handing the call to
 * target_. refuseInside throws while readOnly_ holds, so a refused call does not reach target_;
 * inside tests the written form first, then the path through its real parent folder.
 */
#include "store/read_only_folder.h"

#include <QFileInfo>

namespace tolvern {
namespace {

// An empty folder must fail here: with a slash added it would match any path that starts with one.
// The slash also keeps "/a/bc" out of "/a/b".
bool within(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(FileSystem& target, const QDir& folder)
    : FileSystemWrapper(target),
      folder_(QDir::cleanPath(folder.absolutePath())),
      canonical_(folder.canonicalPath()) {}

bool ReadOnlyFolder::inside(const QString& path) const {
    const QFileInfo info(path);
    const QString written = QDir::cleanPath(info.absoluteFilePath());
    if (within(written, folder_) || within(written, canonical_)) return true;
    // The parent folder as it really is; the name itself is not followed, so
    // a link inside the folder counts as inside.
    const QString parent = info.absoluteDir().canonicalPath();
    // A parent that does not exist has no canonical path, so the written form above has decided.
    if (parent.isEmpty()) return false;
    const QString real = QDir::cleanPath(parent + u'/' + info.fileName());
    return within(real, folder_) || within(real, canonical_);
}

void ReadOnlyFolder::refuseInside(const QString& path) const {
    if (readOnly_ && inside(path))
        throw FileError(FileErrorKind::ReadOnly, path, "this copy only reads the program folder");
}

std::unique_ptr<File> ReadOnlyFolder::open(const QString& path, OpenMode mode) {
    if (mode != OpenMode::Read) refuseInside(path);
    return target_.open(path, mode);
}

void ReadOnlyFolder::remove(const QString& path) {
    refuseInside(path);
    target_.remove(path);
}

void ReadOnlyFolder::rename(const QString& from, const QString& to) {
    // A rename changes the folder at both ends, so moving a file out is refused too.
    refuseInside(from);
    refuseInside(to);
    target_.rename(from, to);
}

void ReadOnlyFolder::copy(const QString& from, const QString& to) {
    // from is only read, so copying out of the folder is allowed.
    refuseInside(to);
    target_.copy(from, to);
}

void ReadOnlyFolder::copyWithProgress(
    const QString& from, const QString& to,
    const std::function<void(qint64 done, qint64 total)>& copied) {
    refuseInside(to);
    target_.copyWithProgress(from, to, copied);
}

void ReadOnlyFolder::mkdir(const QString& path) {
    refuseInside(path);
    target_.mkdir(path);
}

}  // namespace tolvern
