#pragma once
// Registers the calculator, the charts and About with the frame's registry.

#include "gui/app_context.h"

namespace tolvern {

void registerToolWindows(AppContext& ctx);

}  // namespace tolvern
