#pragma once
// Starts the desktop's formatter for the first floppy drive beside this
// program and centres its window.

#include <QDir>

#include "platform/platform.h"

namespace tolvern {

// Centres the top-level window of that title on the desktop; moves nothing
// when no window has it.
void CenterWindowByTitle(Platform& platform, const QString& title);
// The formatter's path: the first absolute folder of PATH that holds it,
// never the program folder or the current one; empty when none does.
QString findOnPath(const QString& program, const QDir& programFolder);
// The Format action. A missing formatter is said in a message; one that
// cannot start ends it silently.
void formatDisk(Platform& platform, const QDir& programFolder);

}  // namespace tolvern
