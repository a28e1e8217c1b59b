#include <QApplication>
#include <QScreen>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/remembered_frame.h"
#include "app/running_copy.h"
#include "app/startup.h"
#include "platform/qt/app_style.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_platform.h"
#include "tolvern_version.h"

int main(int argc, char** argv) {
    // Help, the version and a wrong option are answered before Qt needs a display.
    const tolvern::CommandLine line = tolvern::readCommandLine(argc, argv);
    if (const std::optional<int> status = tolvern::answerOnTerminal(line)) return *status;

    QApplication app(argc, argv);
    QApplication::setStyle(new tolvern::AppStyle);
    QApplication::setApplicationName(tolvern::kAppTitle);
    QApplication::setApplicationVersion(QString::fromLatin1(tolvern::kVersion));
    QApplication::setOrganizationName(tolvern::kAppTitle);
    QApplication::setWindowIcon(tolvern::appIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvern"));  // its installed entry

    if (const std::optional<int> status = tolvern::showFolderProblem(line)) return *status;

    tolvern::FileSystem& fs = tolvern::PosixFileSystem::instance();
    const tolvern::StartupResult start =
        line.folder ? tolvern::startUpInFolder(fs, line.folder->path)
                    : tolvern::startUp(fs, QCoreApplication::applicationDirPath());

    tolvern::QtPlatform platform;
    const QString copies = tolvern::runningCopySocket(start.folder);
    if (const auto& holder = start.lock.holder) {
        // This user's own copy has the folder: it comes to the front instead.
        if (!holder->otherHost && tolvern::handOverToRunningCopy(copies)) return 0;
        // Another user's or another computer's copy has the folder: say who,
        // and end having written nothing.
        platform.messageBox(tolvern::folderInUseMessage(*holder, start.lock.path),
                            tolvern::style::kInformation, tolvern::kAppTitle);
        return 1;
    }
    tolvern::MainWindow frame(platform, fs, start.folder);
    platform.setDialogParent(&frame);
    tolvern::RememberedFrame remembered(frame, *frame.mdiArea(), frame.registry());
    remembered.show();
    if (!start.notice.isEmpty())
        platform.messageBox(start.notice, tolvern::style::kInformation, tolvern::kAppTitle);
    const tolvern::RunningCopyServer later(copies, [&frame] { tolvern::bringToFront(frame); });
    return app.exec();
}
