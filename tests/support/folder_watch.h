/*
 * Sets an inotify watch on a folder and on the folders found beneath it, then turns the queued
 * kernel events into lines of text. The constructor fills a map from watch descriptor to path, and
 * changes() looks up that map to name the place of an event. Reading empties the queue, so a
 * second call reports only newer events.
 */
#pragma once
// What happens in a folder and its folders, as the kernel reports it
// (inotify): every change made there by any process, with the name it was
// made to. Reads and opens for reading are not changes.

#include <sys/inotify.h>
#include <unistd.h>

#include <QDirIterator>
#include <QHash>
#include <QStringList>

namespace tolvern::test {

class FolderWatch {
  public:
    explicit FolderWatch(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // The iterator below lists only what lies under the folder, so the folder itself is
        // watched here.
        watch(folder);
        QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) watch(it.next());
    }
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool ok() const { return fd_ >= 0 && !folders_.isEmpty(); }
    // The changes reported since the last call, as "what name".
    QStringList changes() {
        QStringList out;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // The descriptor is non-blocking, so an empty queue makes read() return -1 and ends
            // the loop instead of waiting.
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = folders_.value(e->wd) + u'/' +
                                     (e->len ? QString::fromLocal8Bit(e->name) : QString());
                out << QStringLiteral("%1 %2").arg(what(e->mask), name);
                // Records vary in length: a 16-byte header with a 16-byte name field moves on by
                // 32. An event on the watched folder itself has len 0, and its name ends in the
                // slash.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return out;
    }

  private:
    static constexpr uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE |
                                         IN_DELETE | IN_DELETE_SELF | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_MOVE_SELF;
    void watch(const QString& folder) {
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kChanges);
        if (wd >= 0) folders_.insert(wd, folder);
    }
    // A mask with none of these bits, such as IN_IGNORED after a watched folder is deleted, gives
    // an empty string.
    static QString what(uint32_t mask) {
        const struct {
            uint32_t bit;
            const char* name;
        } names[] = {{IN_MODIFY, "modified"},       {IN_ATTRIB, "attributes"},
                     {IN_CLOSE_WRITE, "written"},   {IN_CREATE, "created"},
                     {IN_DELETE, "deleted"},        {IN_DELETE_SELF, "folder deleted"},
                     {IN_MOVED_FROM, "moved away"}, {IN_MOVED_TO, "moved in"},
                     {IN_MOVE_SELF, "folder moved"}};
        QStringList out;
        for (const auto& n : names)
            if (mask & n.bit) out << QString::fromLatin1(n.name);
        return out.join(u'+');
    }

    int fd_;
    QHash<int, QString> folders_;
};

}  // namespace tolvern::test
