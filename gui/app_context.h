#pragma once
// What every window that the frame opens may need.

#include <QDir>

#include "gui/window_registry.h"
#include "platform/platform.h"
#include "store/file_system.h"

namespace tolvern {

struct AppContext {
    Platform& platform;
    FileSystem& fs;
    QDir folder;
    WindowRegistry& registry;
    QWidget* frame;
};

}  // namespace tolvern
