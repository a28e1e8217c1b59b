#include "app/disk_format.h"

namespace tolvern {

void CenterWindowByTitle(Platform&, const QString&) {}

void formatDisk(Platform&) {}

}  // namespace tolvern
