#include <QApplication>
#include <QScreen>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(tolvern::kAppTitle);
    QApplication::setOrganizationName(tolvern::kAppTitle);
    QApplication::setWindowIcon(tolvern::appIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvern"));  // its installed entry

    tolvern::FileSystem& fs = tolvern::PosixFileSystem::instance();
    const tolvern::StartupResult start =
        tolvern::startUp(fs, QCoreApplication::applicationDirPath());

    tolvern::QtPlatform platform;
    if (const auto& holder = start.lock.holder) {
        // Another copy has the folder: say who, and end having written nothing.
        platform.messageBox(tolvern::folderInUseMessage(*holder, start.lock.path),
                            tolvern::style::kInformation, tolvern::kAppTitle);
        return 1;
    }
    tolvern::MainWindow frame(platform, fs, start.folder);
    platform.setDialogParent(&frame);
    const QRect screen = platform.desktopRect();
    frame.resize(screen.width() * 3 / 4, screen.height() * 3 / 4);
    // Where no window manager maximizes (a bare X server), fill the screen.
    frame.setGeometry(screen);
    frame.showMaximized();
    return app.exec();
}
