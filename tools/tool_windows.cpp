/*
 * Defines registerToolWindows with an empty body, so a call registers nothing.
 */
#include "app/app_context.h"

namespace tolvern {

void registerToolWindows(AppContext&) {}

}  // namespace tolvern
