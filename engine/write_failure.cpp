/*
 * Translates a file error's kind into plain words and shows them in a message box; an empty reason
 * is what keeps reportWriteFailure silent.
 */
#include "engine/write_failure.h"

namespace tolvern {

QString writeFailureReason(FileErrorKind kind) {
    switch (kind) {
        case FileErrorKind::DiskFull:
            return QStringLiteral("the disk is full");
        case FileErrorKind::Permission:
            return QStringLiteral("permission was denied");
        case FileErrorKind::ReadOnly:
            return QStringLiteral("the disk is read-only");
        case FileErrorKind::Io:
            return QStringLiteral("the disk could not be read or written");
        case FileErrorKind::NotReady:
        case FileErrorKind::NotFound:
            break;
    }
    return {};
}

bool reportWriteFailure(Platform& platform, const QString& notDone, const FileError& error) {
    const QString why = writeFailureReason(error.kind());
    // An empty notDone also suppresses the box, so false means only that nothing was shown, not
    // that the write succeeded.
    if (why.isEmpty() || notDone.isEmpty()) return false;
    platform.messageBox(notDone + QStringLiteral(": ") + why + u'.', style::kCritical, kAppTitle);
    return true;
}

}  // namespace tolvern
