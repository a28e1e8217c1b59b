#include "app/early_start.h"

#include <QCoreApplication>
#include <QThread>

namespace tolvern {

EarlyStart::EarlyStart(FileSystem& fs, std::optional<QString> folder, QString programFolder,
                       bool readOnly)
    : fs_(fs),
      folder_(std::move(folder)),
      programFolder_(std::move(programFolder)),
      readOnly_(readOnly) {
    if (!folder_ && programFolder_.isEmpty()) return;
    // Qt takes the first thread that asks for its thread data as the main
    // one: this one asks before the pool makes any Qt object.
    QThread::currentThread();
    // On the work pool, whose threads the frame's icons are drawn on next: a
    // thread made for this alone was often left waiting for the core of the
    // busy main thread, and came later than the pool does.
    started_ = PoolTask<Started>([this] { return prepare(); });
}

EarlyStart::Started EarlyStart::prepare() const {
    Started s{folder_ ? prepareStartUpInFolder(fs_, *folder_, readOnly_)
                      : prepareStartUp(fs_, programFolder_, readOnly_)};
    s.copies = runningCopySocket(s.start.folder);
    return s;
}

EarlyStart::Started EarlyStart::started() {
    if (!started_.valid()) programFolder_ = QCoreApplication::applicationDirPath();
    Started s = started_.valid() ? started_.get() : prepare();
    finishStartUp(s.start);
    // Made on the pool while the frame is built; only after the lock, which
    // makes a socket left at the name one that a killed copy could not remove.
    if (s.start.lock.file)
        listening_ =
            PoolTask<ListeningSocket>([copies = s.copies] { return ListeningSocket(copies); });
    return s;
}

ListeningSocket EarlyStart::listening() {
    return listening_.valid() ? listening_.get() : ListeningSocket();
}

}  // namespace tolvern
