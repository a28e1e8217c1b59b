#pragma once
// Registers the Search and Print windows with the frame's registry.

#include "gui/app_context.h"

namespace tolvern {

void registerSearchWindows(AppContext& ctx);

}  // namespace tolvern
