#pragma once
// The file system as a copy that only looks at a program folder sees it:
// another copy edits the folder, so nothing here may change a file in it.
// Reads pass through; every write inside the folder (opening for writing,
// making, removing or renaming a file, a copy into it, a new folder) is
// refused with FileError. Writes elsewhere (a backup to a stick, an export)
// pass through.

#include <QDir>

#include "store/file_system.h"

namespace tolvern {

class ReadOnlyFolder : public FileSystemWrapper {
  public:
    ReadOnlyFolder(FileSystem& target, const QDir& folder);

    std::unique_ptr<File> open(const QString& path, OpenMode mode) override;
    void remove(const QString& path) override;
    void rename(const QString& from, const QString& to) override;
    void copy(const QString& from, const QString& to) override;
    void copyWithProgress(const QString& from, const QString& to,
                          const std::function<void(qint64 done, qint64 total)>& copied) override;
    void mkdir(const QString& path) override;
    bool readOnly() const override { return readOnly_; }
    // Refusing writes keeps no state of its own but the flag.
    bool allowsThreads() const override { return target_.allowsThreads(); }
    // The copy took the folder's lock after all (the editing copy closed
    // it): from now on every call passes through.
    void allowWrites() { readOnly_ = false; }

    // Whether path names the folder or something inside it, by its written
    // form or by where its parent folder really is (a link to the folder).
    bool inside(const QString& path) const;

  private:
    void refuseInside(const QString& path) const;
    QString folder_;     // absolute, cleaned
    QString canonical_;  // with every link resolved; empty where it cannot be
    bool readOnly_ = true;
};

}  // namespace tolvern
