#pragma once
// The failures an action expects and ends on: a file that cannot be read or
// written, a printer that cannot start. Anything else is a programming error
// and is not caught here, so it shows at once instead of doing nothing.

#include "platform/platform.h"
#include "store/file_system.h"

namespace tolvern {

// Runs the step; false when it failed in one of the expected ways.
template <class Step>
bool attempt(Step&& step) {
    try {
        step();
        return true;
    } catch (const FileError&) {
    } catch (const PrintError&) {
    }
    return false;
}

}  // namespace tolvern
