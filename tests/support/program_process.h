#pragma once
// The program as a process: run to its end with what it printed and its exit
// status, or kept running until a test has seen what it wanted. Every process
// is stopped by its own process id.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tolvern::test {

struct Finished {
    bool ended = false;  // ended by itself, within the time, not by a signal
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `program` to its end (killing it after `timeoutMs`).
inline Finished runToEnd(const QString& program, const QStringList& args,
                         const QProcessEnvironment& env, int timeoutMs = 60000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Finished f;
    const bool finished = p.waitForFinished(timeoutMs);
    if (!finished && p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
    f.ended = finished && p.exitStatus() == QProcess::NormalExit;
    f.exitCode = p.exitCode();
    f.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    f.err = QString::fromLocal8Bit(p.readAllStandardError());
    return f;
}

// A started program, stopped (SIGTERM, then SIGKILL) when it goes out of scope.
class RunningProgram {
  public:
    RunningProgram(const QString& program, const QStringList& args,
                   const QProcessEnvironment& env) {
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QStringLiteral("/"));
        process_.start(program, args);
        process_.waitForStarted(60000);
    }
    ~RunningProgram() { stop(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    QProcess& process() { return process_; }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

  private:
    QProcess process_;
};

}  // namespace tolvern::test
