#pragma once
// Programs the benchmark starts and times; each is stopped by its own
// process id.

#include <QString>
#include <QStringList>

namespace tolvern::bench {

// Seconds from starting the program to its first window shown (it prints
// "shown" then, and ends). `env` adds NAME=value entries to this environment.
double timeToShown(const QString& program, const QStringList& env, const QStringList& args = {});

// Runs the program to its end; its standard output. Throws when it does not
// start or runs past the time.
QString runToEnd(const QString& program, const QStringList& args, int timeoutMs);

}  // namespace tolvern::bench
