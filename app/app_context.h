#pragma once
// What every window that the frame opens may need.

#include "app/window_registry.h"
#include "platform/platform.h"
#include "store/file_system.h"

#include <QDir>

namespace tolvern {

struct AppContext {
    Platform& platform;
    FileSystem& fs;
    QDir folder;
    WindowRegistry& registry;
    QWidget* frame;
};

// Each folder registers its windows with the frame's registry.
void registerBookWindows(AppContext& ctx);
void registerSearchWindows(AppContext& ctx);  // search/
void registerToolWindows(AppContext& ctx);    // tools/

}  // namespace tolvern
