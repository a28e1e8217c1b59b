#pragma once
// A window's title as the user sees it: Qt's "[*]" placeholder becomes "*"
// while the window holds unsaved edits and vanishes otherwise. The Window
// menu, the frame and what a screen reader hears all say it the same way.

#include <QWidget>

namespace tolvern {

inline QString titleWithMark(const QWidget& w) {
    return w.windowTitle().replace(QStringLiteral("[*]"),
                                   w.isWindowModified() ? QStringLiteral("*") : QString());
}

}  // namespace tolvern
