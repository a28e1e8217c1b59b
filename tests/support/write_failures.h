#pragma once
// The kinds of a failed write and the words their message gives, for tables
// of cases.

#include "store/file_system.h"
#include "tests/support/scripted_platform.h"

namespace tolvern::test {

struct WriteFailureCase {
    const char* name;
    FileErrorKind kind;
    const char* why;
};

inline const WriteFailureCase kWriteFailures[] = {
    {"DiskFull", FileErrorKind::DiskFull, "the disk is full"},
    {"ReadOnly", FileErrorKind::ReadOnly, "the disk is read-only"},
    {"Permission", FileErrorKind::Permission, "permission was denied"},
    {"Io", FileErrorKind::Io, "the disk could not be read or written"},
};

// The message of a failed write: what was not done, and why.
inline ShownMessage failureMessage(const QString& notDone, const QString& why) {
    return {notDone + QStringLiteral(": ") + why + u'.', 16, QStringLiteral("Tolvern")};
}

inline std::vector<ShownMessage> notSaved(const char* why) {
    return {failureMessage(QStringLiteral("The record was not saved"), QString::fromLatin1(why))};
}

}  // namespace tolvern::test
