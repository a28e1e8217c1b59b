#include "app/disk_format.h"

#include <QStandardPaths>
#include <cmath>
#include <cstdint>

namespace tolvern {
namespace {

// The desktop's formatter for the first floppy drive: GNOME Disks opens its
// format dialog straight on a device, and that dialog bears this title.
struct Formatter {
    const char* program;  // looked up on PATH
    const char* arguments[2];
    const char* windowTitle;
};
const Formatter kFormatter = {"gnome-disks", {"--format-device", "/dev/fd0"}, "Format Volume"};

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

void formatDisk(Platform& platform) {
    const QString title = QString::fromUtf8(kFormatter.windowTitle);
    // A formatter left open by an earlier Format comes to the middle at once.
    CenterWindowByTitle(platform, title);
    const QString program = QStandardPaths::findExecutable(QString::fromUtf8(kFormatter.program));
    if (program.isEmpty()) return;
    const QStringList arguments = {QString::fromUtf8(kFormatter.arguments[0]),
                                   QString::fromUtf8(kFormatter.arguments[1])};
    if (!platform.startProgram(program, arguments)) return;
    CenterWindowByTitle(platform, title);
}

}  // namespace tolvern
