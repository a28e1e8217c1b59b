/*
 * Keeps the open windows of a read-only copy in step with a folder that another copy writes.
 * Watcher events, gathered by a short timer, and a slower repeating timer both end in check(),
 * which compares fresh file stamps with the last set, maps each changed name to its program file
 * and has the windows follow it. The same check then looks at who edits the folder, and when that
 * copy is gone the user may take over. Once becomeWriter() has the lock, following ends for good
 * and this object holds the lock.
 */
#include "app/folder_follower.h"

#include <QStatusBar>

#include "app/main_window.h"
#include "app/read_only_start.h"
#include "books/book_catalog.h"
#include "platform/platform.h"
#include "reports/reorder_window.h"
#include "search/print_window.h"
#include "search/search_window.h"

namespace tolvern {
namespace {

const QString kJournalEnd = QStringLiteral(".journal");
const QString kNoteEnd = QStringLiteral(".undo");

// The program file a name stands for: "part.dat" for itself, for its
// journal ".part.dat.journal" and its undo note ".part.dat.undo".
QString programFileOf(const QString& name) {
    // For ".part.dat.journal", 17 characters, mid() skips the dot and takes 17 - 1 - 8 = 8
    // characters: "part.dat". A name without both the dot and the ending stands for itself.
    for (const QString& end : {kJournalEnd, kNoteEnd})
        if (name.startsWith(u'.') && name.endsWith(end))
            return name.mid(1, name.size() - 1 - end.size());
    return name;
}

}  // namespace

FolderFollower::FolderFollower(MainWindow& frame, Platform& platform, ReadOnlyFolder& fs,
                               const QDir& folder, std::optional<LockHolder> editor)
    : frame_(frame), platform_(platform), fs_(fs), folder_(folder), editor_(std::move(editor)) {
    // The stamps come before the watches, so a file that changes in between still differs from its
    // stamp at the next check. Hidden is needed because journals and undo notes begin with a dot.
    for (const QString& name : folder_.entryList(QDir::Files | QDir::Hidden | QDir::System))
        stamps_.insert(name, fs_.stamp(folder_.filePath(name)));
    watchFiles();
    // Events come in bursts (a New writes a record, its list lines, a
    // journal): one look after them.
    soon_.setSingleShot(true);
    soon_.setInterval(30);
    connect(&soon_, &QTimer::timeout, this, &FolderFollower::check);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderFollower::soon);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FolderFollower::soon);
    every_.setInterval(kCheckEveryMs);
    connect(&every_, &QTimer::timeout, this, &FolderFollower::check);
    every_.start();
}

FolderFollower::~FolderFollower() = default;

void FolderFollower::soon() {
    // A running timer is not started again, so a steady stream of events cannot keep putting the
    // check off.
    if (!soon_.isActive()) soon_.start();
}

void FolderFollower::watchFiles() {
    // The folder itself is watched too, which is how new and removed names are noticed.
    QStringList paths{folder_.path()};
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it)
        if (it.value().exists) paths << folder_.filePath(it.key());
    // A file replaced by a rename loses its watch; the new one gets it.
    const QStringList watched = watcher_.files() + watcher_.directories();
    QStringList missing;
    for (const QString& p : paths)
        if (!watched.contains(p)) missing << p;
    // Qt warns when addPaths() gets an empty list.
    if (!missing.isEmpty()) watcher_.addPaths(missing);
}

void FolderFollower::check() {
    // A single shot from followName() may still arrive after the handover, when the other timers
    // are stopped.
    if (editing()) return;
    QHash<QString, FileStamp> now;
    for (const QString& name : folder_.entryList(QDir::Files | QDir::Hidden | QDir::System))
        now.insert(name, fs_.stamp(folder_.filePath(name)));
    QStringList changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (stamps_.value(it.key()) != it.value()) changed << it.key();
    // Names that vanished count as changes: when ".part.dat.journal" goes, the write to part.dat
    // is over and the book must be read.
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it)
        if (!now.contains(it.key())) changed << it.key();
    // Waiting files are looked at again even if nothing changed since, or a journal left standing
    // would never reach the end of its wait.
    for (const QString& name : waiting_.keys()) changed << name;
    // Replaced before followName() runs, which looks in stamps_ for the journal and the undo note
    // as they stand now.
    stamps_ = now;
    watchFiles();

    QStringList files;
    // A data file and its journal often change together; both map to one name, which is followed
    // once.
    for (const QString& name : changed)
        if (const QString file = programFileOf(name); !files.contains(file)) files << file;
    for (const QString& file : files) followName(file);
    followEditor();
    if (!files.isEmpty()) emit followed();
}

void FolderFollower::followName(const QString& file) {
    // A write in progress: its journal or undo note goes within moments.
    // Looked at again then; one that stays (a writer killed mid-write) is
    // read through.
    const bool pending =
        stamps_.contains(u'.' + file + kJournalEnd) || stamps_.contains(u'.' + file + kNoteEnd);
    if (pending) {
        auto waited = waiting_.find(file);
        // The clock starts when the journal is first seen and later checks keep it. Until 1000 ms
        // have passed, each look only books another one 50 ms later; after that the code falls
        // through and reads the file.
        if (waited == waiting_.end()) waited = waiting_.insert(file, QElapsedTimer());
        if (!waited->isValid()) waited->start();
        if (waited->elapsed() < 1000) {
            QTimer::singleShot(50, this, &FolderFollower::check);
            return;
        }
    }
    waiting_.remove(file);
    WindowRegistry& registry = frame_.registry();
    for (const BookEntry& entry : bookCatalog()) {
        const BookDefinition& def = entry.definition();
        if (def.dataFile != file) continue;
        // qobject_cast gives null for no window or one of another type, so only books that are
        // open follow.
        if (auto* book = qobject_cast<BookWindow*>(registry.window(def.formName)))
            book->engine().followFiles();
        if (file == u"part.dat")
            if (auto* report = qobject_cast<ReorderWindow*>(registry.window("frmReorder")))
                report->refresh();
    }
    // Outside the catalog loop, so these two also hear of files that are no book's data file.
    if (auto* search = qobject_cast<SearchWindow*>(registry.window("frmListSearch")))
        search->followListFile(file);
    if (auto* print = qobject_cast<PrintWindow*>(registry.window("Form11")))
        print->followListFile(file);
}

void FolderFollower::followEditor() {
    const std::optional<LockHolder> editor = folderEditor(folder_);
    // The same means no editor before and now, or equal process and host. One editor replaced by
    // another updates the frame but asks nothing; only a change from some editor to none does.
    const bool same = editor.has_value() == editor_.has_value() &&
                      (!editor || (editor->pid == editor_->pid && editor->host == editor_->host));
    if (same) return;
    const bool closed = editor_.has_value() && !editor.has_value();
    editor_ = editor;
    setReadOnlyEditor(frame_, editor_);
    if (!closed || offered_) return;
    // Set before the box opens, so the question comes at most once, whatever the answer.
    offered_ = true;
    const Button answer = platform_.messageBox(
        QStringLiteral("The copy that edited this folder has closed it. Edit now?"),
        style::kQuestionYesNo, kAppTitle);
    if (answer == Button::Yes) becomeWriter();
}

void FolderFollower::becomeWriter() {
    FolderLock lock = lockFolder(folder_);
    if (!lock.file) {
        // Another copy was quicker; this one goes on reading.
        if (lock.holder) editor_ = lock.holder;
        setReadOnlyEditor(frame_, editor_);
        platform_.messageBox(
            QStringLiteral("Another copy has opened the folder for editing meanwhile. This copy "
                           "stays read-only."),
            style::kInformation, kAppTitle);
        return;
    }
    // From here editing() is true. The lock lives in a member because a QLockFile releases it when
    // destroyed.
    lock_ = std::move(lock.file);
    // This copy's own writes would otherwise come back as changes to follow.
    every_.stop();
    soon_.stop();
    watcher_.removePaths(watcher_.files() + watcher_.directories());
    // Only after the lock is held, and before the mkdir and the books below, which write to the
    // folder.
    fs_.allowWrites();
    try {
        fs_.mkdir(folder_.filePath(QStringLiteral("Backup")));
    } catch (const FileError&) {
        // There already, as a rule.
    }
    showEditingFrame(frame_);
    for (const BookEntry& entry : bookCatalog())
        if (auto* book =
                qobject_cast<BookWindow*>(frame_.registry().window(entry.definition().formName))) {
            book->showReadOnly(false);
            book->engine().followFiles();  // opened for writing, its journal completed
        }
    frame_.statusBar()->showMessage(QStringLiteral("This copy edits the folder now."), 10000);
}

}  // namespace tolvern
