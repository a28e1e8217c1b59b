#include "app/disk_format.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>
#include <cstdint>

namespace tolvern {
namespace {

// The desktop's formatter for the first floppy drive: GNOME Disks opens its
// format dialog straight on a device, and that dialog bears this title.
struct Formatter {
    const char* program;  // looked up on PATH
    const char* package;  // the Debian package that brings it
    const char* arguments[2];
    const char* windowTitle;
};
const Formatter kFormatter = {
    "gnome-disks", "gnome-disk-utility", {"--format-device", "/dev/fd0"}, "Format Volume"};

bool sameFolder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// A 16-bit whole number, a half rounded to the even one; 0 where it does not fit.
std::int16_t whole16(double value) {
    const double r = std::nearbyint(value);
    if (!(r >= -32768 && r <= 32767)) return 0;
    return static_cast<std::int16_t>(r);
}

}  // namespace

void CenterWindowByTitle(Platform& platform, const QString& title) {
    // X11 has no desktop-wide repaint lock; the window moves in one step.
    const std::optional<ForeignWindow> window = platform.findWindowByTitle(title);
    const QRect rect = window ? platform.windowRect(*window).value_or(QRect()) : QRect();
    const std::int16_t width = whole16(rect.width());
    const std::int16_t height = whole16(rect.height());
    const QRect desktop = platform.desktopRect();
    const std::int16_t desktopWidth = whole16(desktop.width());
    const std::int16_t desktopHeight = whole16(desktop.height());
    const std::int16_t x = whole16((desktopWidth - width) / 2.0);
    const std::int16_t y = whole16((desktopHeight - height) / 2.0);
    // With no window of that title there is nothing to move. The desktop's
    // origin counts where the primary monitor does not start at 0, 0.
    if (window) platform.moveWindow(*window, desktop.left() + x, desktop.top() + y);
    platform.processEvents();
}

QString findOnPath(const QString& program, const QDir& programFolder) {
    // Absolute folders only, and never the program folder: a "." or empty
    // entry would let a file planted beside the data be started.
    QStringList folders;
    const QString path = QString::fromLocal8Bit(qgetenv("PATH"));
    for (const QString& folder : path.split(u':', Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(folder)) continue;
        if (sameFolder(folder, programFolder.path()) || sameFolder(folder, QDir::currentPath()))
            continue;
        folders << folder;
    }
    if (folders.isEmpty() || program.contains(u'/')) return {};
    return QStandardPaths::findExecutable(program, folders);
}

void formatDisk(Platform& platform, const QDir& programFolder) {
    const QString title = QString::fromUtf8(kFormatter.windowTitle);
    // A formatter left open by an earlier Format comes to the middle at once.
    CenterWindowByTitle(platform, title);
    const QString program = findOnPath(QString::fromUtf8(kFormatter.program), programFolder);
    if (program.isEmpty()) {
        // Doing nothing here would look like a broken menu item.
        platform.messageBox(
            QStringLiteral("Format A Disk needs the program \"%1\", which is not installed.\r\n"
                           "Install the package \"%2\" to format disks from here.")
                .arg(QString::fromUtf8(kFormatter.program), QString::fromUtf8(kFormatter.package)),
            style::kExclamation, kAppTitle);
        return;
    }
    const QStringList arguments = {QString::fromUtf8(kFormatter.arguments[0]),
                                   QString::fromUtf8(kFormatter.arguments[1])};
    if (!platform.startProgram(program, arguments)) return;
    CenterWindowByTitle(platform, title);
}

}  // namespace tolvern
