#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "platform/qt/icons.h"
#include "platform/qt/qt_platform.h"
#include "tolvern_version.h"

int main(int argc, char** argv) {
    // Help, the version and a wrong option are answered before Qt needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const tolvern::CommandLine line = tolvern::parseCommandLine(arguments, env);
    if (line.action != tolvern::CommandLine::Action::Run) {
        const bool error = line.action == tolvern::CommandLine::Action::UsageError;
        std::fputs(line.text.toLocal8Bit().constData(), error ? stderr : stdout);
        return error ? tolvern::kExitUsageError : 0;
    }
    const std::optional<QString> folderProblem =
        line.folder ? tolvern::folderProblem(*line.folder) : std::nullopt;
    if (folderProblem) {
        std::fprintf(stderr, "tolvern: %s\n", folderProblem->toLocal8Bit().constData());
        if (!tolvern::displayAvailable(line, env)) return tolvern::kExitFolderError;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvern"));
    QApplication::setApplicationVersion(QString::fromLatin1(tolvern::kVersion));
    QApplication::setOrganizationName(QStringLiteral("Tolvern"));
    QApplication::setWindowIcon(tolvern::appIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvern"));  // its installed entry

    if (folderProblem) {
        QMessageBox::critical(nullptr, QStringLiteral("Tolvern"), *folderProblem);
        return tolvern::kExitFolderError;
    }

    tolvern::FileSystem& fs = tolvern::PosixFileSystem::instance();
    const tolvern::StartupResult start =
        line.folder ? tolvern::startUpInFolder(fs, line.folder->path)
                    : tolvern::startUp(fs, QCoreApplication::applicationDirPath());

    tolvern::QtPlatform platform;
    tolvern::MainWindow frame(platform, fs, start.folder);
    platform.setDialogParent(&frame);
    const QRect screen = platform.desktopRect();
    frame.resize(screen.width() * 3 / 4, screen.height() * 3 / 4);
    if (start.centre) {
        frame.move(screen.x() + (screen.width() - frame.width()) / 2,
                   screen.y() + (screen.height() - frame.height()) / 2);
    }
    // Where no window manager maximizes (a bare X server), fill the screen.
    frame.setGeometry(screen);
    frame.showMaximized();
    return app.exec();
}
