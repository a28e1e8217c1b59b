// Loaded into a program (LD_PRELOAD) whose start-up the bench times: when the
// program's first window is exposed and has painted, it writes "shown" to
// standard output and ends the program as closing it would, so that the next
// start is an ordinary one (the folder lock released). With
// TOLVERN_BENCH_PROBE_END=kill it ends the process at once instead, as a
// crash would. The bench counts from starting the process to reading that line.

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace {

class ShownProbe : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                seen_ = true;
                // Queued: the expose paints the window first.
                QMetaObject::invokeMethod(this, &ShownProbe::report, Qt::QueuedConnection);
            }
        }
        return false;
    }

  private:
    static void report() {
        static const char line[] = "shown\n";
        [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, line, sizeof line - 1);
        if (qEnvironmentVariable("TOLVERN_BENCH_PROBE_END") == u"kill") ::_exit(0);
        QCoreApplication::exit(0);
    }
    bool seen_ = false;
};

void installProbe() {
    QCoreApplication::instance()->installEventFilter(new ShownProbe);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
