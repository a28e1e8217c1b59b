#pragma once

#include <QString>

#include "store/file_system.h"

namespace tolvern {

// Whether two paths name one file: where both stand, whether they are the
// same file on the same device (links, ".." and other names of it
// resolved), else by their absolute paths.
bool sameFile(FileSystem& fs, const QString& a, const QString& b);

}  // namespace tolvern
