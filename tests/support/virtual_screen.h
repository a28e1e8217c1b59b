#pragma once
// Running a tool to its end and a private X server, for the tests that need
// a real window system. Every process started here is stopped by its own
// process id.

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <optional>

#include "tests/support/program_process.h"

namespace tolvern::test {

// Runs a tool to its end; its standard output, or none when it failed.
inline std::optional<QString> run(
    const QString& program, const QStringList& args,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
    int timeoutMs = 30000) {
    const Finished f = runToEnd(program, args, env, timeoutMs);
    if (!f.ended || f.exitCode != 0) return std::nullopt;
    return f.out;
}

inline bool haveTool(const QString& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Polls until `done` holds or the time is up.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(50);
    }
    return true;
}

// An Xvfb of its own on a display it picks itself.
class VirtualScreen {
  public:
    ~VirtualScreen() { stop(); }

    // The reason when it cannot start.
    std::optional<QString> start(QSize size) {
        if (!haveTool(QStringLiteral("Xvfb"))) return QStringLiteral("Xvfb is not installed");
        xvfb_.setProgram(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
        // -displayfd: the server takes a free display and writes its number here.
        // -noreset: without it the server starts over when its last client
        // leaves, and a program started in that moment cannot connect.
        xvfb_.setArguments({"-displayfd", "1", "-screen", "0",
                            QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                            "-nolisten", "tcp", "-noreset"});
        xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
        xvfb_.setStandardErrorFile(QProcess::nullDevice());
        xvfb_.start();
        if (!xvfb_.waitForStarted(60000)) return QStringLiteral("Xvfb does not start");
        if (!waitFor([this] { return xvfb_.canReadLine() || xvfb_.state() != QProcess::Running; }))
            return QStringLiteral("Xvfb names no display");
        const QByteArray number = xvfb_.readLine().trimmed();
        if (number.isEmpty()) return QStringLiteral("Xvfb ended at start");
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
        return std::nullopt;
    }

    void stop() {
        if (xvfb_.state() == QProcess::NotRunning) return;
        xvfb_.terminate();  // SIGTERM to exactly this server
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished();
        }
    }

    QString display() const { return display_; }
    QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), display_);
        e.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // No session bus, as in the suite: libdbus would fork to launch one,
        // and a child hung before its exec keeps the program's lock file.
        e.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=/dev/null/no-session-bus"));
        return e;
    }

    // xdotool on this display; its output, or none when it failed.
    std::optional<QString> xdo(const QStringList& args) const {
        return run(QStringLiteral("xdotool"), args, env());
    }

    // The whole screen as a picture; also saved where `path` names, when given.
    QImage shot(const QString& path = {}, const QString& window = QStringLiteral("root")) const {
        const QString file =
            path.isEmpty() ? QDir::temp().filePath(QStringLiteral("tolvern-shot.png")) : path;
        if (!run(QStringLiteral("import"), {"-window", window, file}, env())) return {};
        return QImage(file).convertToFormat(QImage::Format_ARGB32);
    }

  private:
    QProcess xvfb_;
    QString display_;
};

}  // namespace tolvern::test
