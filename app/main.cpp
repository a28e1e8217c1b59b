#include <QApplication>
#include <QScreen>

#include "app/command_line.h"
#include "app/early_start.h"
#include "app/folder_follower.h"
#include "app/main_window.h"
#include "app/read_only_start.h"
#include "app/remembered_frame.h"
#include "app/running_copy.h"
#include "app/startup.h"
#include "platform/qt/app_style.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_platform.h"
#include "store/read_only_folder.h"
#include "tolvern_version.h"

int main(int argc, char** argv) {
    // Help, the version and a wrong option are answered before Qt needs a display.
    const tolvern::CommandLine line = tolvern::readCommandLine(argc, argv);
    if (const std::optional<int> status = tolvern::answerOnTerminal(line)) return *status;

    // Set before the folder's work begins: its lock file and settings read them.
    QCoreApplication::setApplicationName(tolvern::kAppTitle);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tolvern::kVersion));
    QCoreApplication::setOrganizationName(tolvern::kAppTitle);
    tolvern::FileSystem& disk = tolvern::PosixFileSystem::instance();
    bool readOnly = line.readOnly;
    // The folder's file work runs while the application object sets up the
    // display; in a folder with a problem nothing is done.
    std::optional<tolvern::EarlyStart> early;
    if (!line.folderProblem) {
        early.emplace(disk, line.folder ? std::optional(line.folder->path) : std::nullopt,
                      line.folder ? QString() : tolvern::programFolder(), readOnly);
    }

    QApplication app(argc, argv);
    QApplication::setStyle(new tolvern::AppStyle);
    QApplication::setWindowIcon(tolvern::appIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvern"));  // its installed entry

    if (const std::optional<int> status = tolvern::showFolderProblem(line)) return *status;

    const auto [start, copies] = early->started();
    tolvern::QtPlatform platform;
    if (const auto& holder = start.lock.holder) {
        // This user's own copy has the folder: it comes to the front instead.
        if (!holder->otherHost && tolvern::handOverToRunningCopy(copies)) return 0;
        // Another copy has the folder: say who, and end having written
        // nothing, or look at the books without editing them.
        if (!tolvern::offerReadOnly(*holder, start.lock.path)) return 1;
        readOnly = true;
        QDir::setCurrent(start.folder.path());
    }
    if (!start.lock.problem.isEmpty()) {
        // Without the lock a second copy could write beside this one: end.
        platform.messageBox(start.lock.problem, tolvern::style::kCritical, tolvern::kAppTitle);
        return 1;
    }
    tolvern::ReadOnlyFolder onlyReading(disk, start.folder);
    tolvern::FileSystem& fs = readOnly ? onlyReading : disk;
    tolvern::MainWindow frame(platform, fs, start.folder);
    platform.setDialogParent(&frame);
    std::unique_ptr<tolvern::FolderFollower> follower;
    if (readOnly) {
        const auto editor = tolvern::folderEditor(start.folder);
        tolvern::showReadOnlyFrame(frame, editor);
        follower = std::make_unique<tolvern::FolderFollower>(frame, platform, onlyReading,
                                                             start.folder, editor);
    }
    tolvern::RememberedFrame remembered(frame, *frame.mdiArea(), frame.registry());
    remembered.show();
    if (!start.notice.isEmpty())
        platform.messageBox(start.notice, tolvern::style::kInformation, tolvern::kAppTitle);
    for (const QString& aside : start.setAside)
        platform.messageBox(aside, tolvern::style::kExclamation, tolvern::kAppTitle);
    // A read-only copy leaves the socket to the copy that edits.
    std::optional<tolvern::RunningCopyServer> later;
    if (!readOnly) later.emplace(early->listening(), [&frame] { tolvern::bringToFront(frame); });
    return app.exec();
}
