#pragma once

#include <QString>

namespace tolvern {

// Whether two paths name one file: by their canonical paths where both
// exist (links and ".." resolved), else by their absolute paths.
bool sameFile(const QString& a, const QString& b);

}  // namespace tolvern
