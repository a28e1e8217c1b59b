/*
 * Runs child programs for the benchmark, either up to the moment they report a window or through
 * to their end. Both public functions go through start(), which throws when the child does not
 * come up, and stop(), which does nothing for a child that has already ended and kills one that
 * has not. Standard error is thrown away, so only standard output is read.
 */
#include "bench/child_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <stdexcept>

#include "bench/measure.h"

namespace tolvern::bench {
namespace {

void start(QProcess& p, const QString& program, const QStringList& args,
           const QStringList& extraEnv) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The split is at the first '=', so a value may hold more of them: "A=b=c" sets A to "b=c".
    for (const QString& entry : extraEnv) {
        const qsizetype eq = entry.indexOf(u'=');
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(30000)) throw std::runtime_error("cannot start " + program.toStdString());
}

// Ends the child we started (by its id) and collects it.
void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.kill();
    p.waitForFinished(30000);
}

}  // namespace

double timeToShown(const QString& program, const QStringList& env, const QStringList& args) {
    const auto begin = Clock::now();
    QProcess p;
    start(p, program, args, env);
    QByteArray text;
    bool shown = false;
    while (!(shown = text.contains("shown\n")) && secondsSince(begin) < 60) {
        if (!p.waitForReadyRead(1000) && p.state() == QProcess::NotRunning) break;
        text += p.readAllStandardOutput();
    }
    // Taken before the wait below, so the child's own shutdown is not counted.
    const double s = secondsSince(begin);
    // Left to end by itself, so that it cleans up before the next start.
    p.waitForFinished(10000);
    stop(p);
    if (!shown) throw std::runtime_error(program.toStdString() + " showed no window");
    return s;
}

QString runToEnd(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    start(p, program, args, {});
    const bool finished = p.waitForFinished(timeoutMs);
    const QByteArray out = p.readAllStandardOutput();
    stop(p);
    if (!finished) throw std::runtime_error(program.toStdString() + " ran past its time");
    return QString::fromLocal8Bit(out);
}

}  // namespace tolvern::bench
