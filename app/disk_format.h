#pragma once
// Starts the desktop's formatter for the first floppy drive beside this
// program and centres its window.

#include "platform/platform.h"

namespace tolvern {

// Centres the top-level window of that title on the desktop; moves nothing
// when no window has it.
void CenterWindowByTitle(Platform& platform, const QString& title);
// The Format action; a formatter that cannot start ends it silently.
void formatDisk(Platform& platform);

}  // namespace tolvern
