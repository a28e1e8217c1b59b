#pragma once
// A write that failed is said, never swallowed: one message that names what
// was not done and why, in plain words.

#include "platform/platform.h"
#include "store/file_system.h"

namespace tolvern {

// Why a write of this kind failed ("the disk is full"); empty for failures
// that are not a failed write (a missing file, a drive that is not ready).
QString writeFailureReason(FileErrorKind kind);

// Shows "<notDone>: <why>." (title "Tolvern", critical icon, OK) where the
// error is a failed write; returns whether it did.
bool reportWriteFailure(Platform& platform, const QString& notDone, const FileError& error);

}  // namespace tolvern
