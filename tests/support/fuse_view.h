#pragma once
// A folder seen through a FUSE mount (bindfs): a file system that sends no
// change events for what is written in the folder underneath. Unmounted at
// the end (fusermount -u on its own mount point).

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>

namespace tolvern::test {

// A FUSE mount of a folder (bindfs), unmounted at the end.
class FuseView {
  public:
    explicit FuseView(const QString& under) {
        const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        fusermount_ = QStandardPaths::findExecutable(QStringLiteral("fusermount"));
        if (bindfs.isEmpty() || fusermount_.isEmpty()) {
            why_ = "bindfs or fusermount is not installed";
            return;
        }
        if (!QFileInfo(QStringLiteral("/dev/fuse")).exists()) {
            why_ = "there is no /dev/fuse";
            return;
        }
        QProcess mount;
        mount.start(bindfs, {under, mount_.path()});
        if (!mount.waitForFinished(60000) || mount.exitCode() != 0) {
            why_ = "bindfs could not mount: " + mount.readAllStandardError().toStdString();
            return;
        }
        mounted_ = true;
    }
    ~FuseView() {
        if (mounted_) QProcess::execute(fusermount_, {QStringLiteral("-u"), mount_.path()});
    }
    const std::string& whyNot() const { return why_; }
    QString path() const { return mount_.path(); }

  private:
    QTemporaryDir mount_;
    QString fusermount_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace tolvern::test
