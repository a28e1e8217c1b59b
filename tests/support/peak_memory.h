#pragma once
// The most memory a piece of work holds at once: the process's peak resident
// size while it runs, above what the process held before it began.

#include <malloc.h>

#include <QByteArray>
#include <QFile>
#include <functional>
#include <optional>

namespace tolvern::test {

inline qint64 statusKiB(const char* key) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ')[0].toLongLong();
    return -1;
}

// Bytes; none where the kernel cannot reset the peak (/proc/self/clear_refs).
inline std::optional<qint64> peakMemoryOf(const std::function<void()>& work) {
    ::malloc_trim(0);  // what earlier work freed does not hide new growth
    QFile reset("/proc/self/clear_refs");
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1) return std::nullopt;
    reset.close();
    const qint64 before = statusKiB("VmRSS:");
    work();
    const qint64 peak = statusKiB("VmHWM:");
    if (before < 0 || peak < 0) return std::nullopt;
    return (peak - before) * 1024;
}

}  // namespace tolvern::test
