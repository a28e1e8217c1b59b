/*
 * Registering the search windows is a no-op that leaves the context untouched.
 */
#include "app/app_context.h"

namespace tolvern {

void registerSearchWindows(AppContext&) {}

}  // namespace tolvern
