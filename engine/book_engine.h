#pragma once
// The record-book engine: one machinery for all six books. It owns the book's
// window state, runs every toolbar action under one guard, and talks to its
// window through BookForm and to the world through Platform and FileSystem.

#include <QDir>
#include <functional>
#include <optional>

#include "engine/book_definition.h"
#include "engine/book_form.h"
#include "platform/platform.h"
#include "store/book_record.h"
#include "store/data_file.h"
#include "store/file_system.h"
#include "store/key_index.h"

namespace tolvern {

// A check refused New; its message has been shown.
struct Refused {};

// Lines a book appends to one list file when a record is added.
struct ListAppend {
    QString file;
    QStringList lines;
};

class BookEngine {
  public:
    BookEngine(const BookDefinition& def, BookForm& form, Platform& platform, FileSystem& fs,
               const QDir& folder);
    virtual ~BookEngine();
    BookEngine(const BookEngine&) = delete;
    BookEngine& operator=(const BookEngine&) = delete;

    const BookDefinition& definition() const { return def_; }
    // The print-out of the record shown, as Print sends it (for a preview),
    // named after the book and the record's key: "Parts Inventory - P-100".
    PrintDocument printOut() const;

    // Window events. A failing load step skips the rest silently.
    void load();
    void unload();

    // Runs the toolbar action of a key; a key without an action does nothing.
    void dispatch(const QString& key);

    // The toolbar actions, each under the guard.
    void newRecord();
    void deleteRecord();
    void first();
    void prev();
    void next();
    void last();
    void search();
    void backup();
    void restore();
    void print();
    void exit();

    // Before what would close the form or replace what it shows without
    // saving it: where the form holds unsaved edits, asks "Save the changes
    // to this record?". Save runs SaveRecord on the record shown, Discard
    // goes on without it; Cancel, or a save that failed (and said so), keeps
    // everything as it is. True when the caller may go on.
    bool settleEdits();

    // The Search window's "Go To:": scans `member` for the key and shows the
    // match, or says it is not found. Throws FileError only where the book
    // reports failures to its caller.
    void findByKey(MemberName member, const QString& key);
    // Shows record `record` as a look-up that finds it would (keys can
    // repeat, a record's number cannot); a number the book no longer holds
    // says so. Reports and the search over all books open records with it.
    void showRecordNumber(int record);

    // The book's own files: its data file and the list files New writes.
    QStringList ownFiles() const;
    // The lines New appends to the list files for a record showing `values`.
    std::vector<ListAppend> listLinesFor(const FormValues& values) const {
        return listLines(values);
    }
    // For a change of the book's files made outside the window (an import):
    // writes what is pending, closes the data file, runs `change`, then opens
    // the file again and counts its records. `change` returns the first
    // record it wrote. The form keeps what it shows; a window that stood on a
    // record from there on (the empty record at the end) stands on the new
    // empty record at the end. A FileError from `change` reaches the caller
    // after the reopen.
    void changeFiles(const std::function<int()>& change);
    // Another copy changed the book's files (this one only reads): the data
    // file is opened again, so that one replaced by a Delete or a restore is
    // read as the new file, its records are counted, and the same record is
    // shown again, or the last where it went.
    void followFiles();
    // Called after an action that wrote the data file (a record saved,
    // deleted, restored or imported), for views that show the book's records.
    void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }
    // While the listener runs: the records the action saved in place, when
    // that was all it wrote; empty when it changed the file otherwise (New,
    // Delete, restore, import), so that a view reads the whole book again.
    const std::vector<int>& savedRecords() const { return saved_; }

    // State, for windows and tests.
    int currentRecord() const { return CurrentRecord; }
    int recordCount() const { return RecordCount; }
    const BookRecord& recordBuffer() const { return RecordBuffer; }
    bool isOpen() const { return FileNum.isOpen(); }
    // Another copy edits the folder: this one shows the records and never
    // writes (New, Delete and Store do nothing; Prev and Next do not save).
    bool readOnly() const { return fs_.readOnly(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

  protected:
    // Hooks: what a book does differently. Defaults do nothing.
    virtual std::vector<ListAppend> listLines(const FormValues& values) const {
        (void)values;
        return {};
    }
    // The print-out of the record the values show.
    virtual PrintDocument printRecord(const FormValues& values) const = 0;
    virtual void afterLoad() {}
    virtual void afterStep() {}           // after Prev and Next, moved or not
    virtual void afterToolbarSearch() {}  // after a search with a key

    // Steps the hooks build on.
    void ShowRecord();
    void SaveRecord();
    // SaveRecord as a step of its own: a failed write says the record was not saved.
    void saveShown();
    // The first record from 1 whose `member`, trimmed and upper-cased, equals
    // the upper-cased key; read into ScanBuffer.
    std::optional<int> scanForKey(MemberName member, const QString& typedUpper);
    // Shows the message as a check's refusal and ends the action.
    [[noreturn]] void refuse(const QString& message);
    void focus(MemberName field);

    BookForm& form() const { return form_; }
    Platform& platform() const { return platform_; }
    FileSystem& fileSystem() const { return fs_; }

  private:
    template <class Action>
    void guarded(Action&& action);
    // The guard of an action on the records: a data file that a failed step
    // left closed is opened again first.
    template <class Action>
    void recordAction(Action&& action);
    void flushDataFile();
    void notifyChange();
    void runChecks(const FormValues& typed);
    // New's writes as one change of the data file and the list files.
    void writeNew(const BookRecord& record, const BookRecord& empty, std::vector<ListAppend> lists);
    void writeNewOnce(const BookRecord& record, const BookRecord& empty,
                      const std::vector<ListAppend>& lists);
    // A multi-line field longer than its member: says so and ends the action.
    void refuseOverlong(const FormValues& typed);
    void showNotFound(const QString& typedUpper, NotFoundStyle style);
    void lookUp(MemberName member, const QString& typedUpper, NotFoundStyle style);
    // A look-up asked for by another window: brought to the front, the file
    // opened if needed, a failure reported as findByKey reports it.
    void fromOutside(const std::function<void()>& step);
    // Keys: the index is read anew unless the caller keeps it current (Delete).
    enum class Keys { Reread, Kept };
    void openDataFile(Keys keys = Keys::Reread);
    // The book's key members (its checked keys and its search key) read anew.
    void rereadKeys();
    // Takes back an import that a crash cut short, or moves its note aside
    // where it does not fit the book's files (saying so). Throws FileError
    // where the files cannot be put back.
    void takeBackInterruptedImport(const QString& path);
    void refuseUnlessDataFile(const QString& path, const QString& target);
    void reopenIfClosed();
    void reopenAtFirst();
    template <class Step>
    void withDiskRetry(Step&& step);
    // Backup and Restore: which file, and the copy that replaces a file whole.
    // The book's own data file picked: says that `notMade`, and gives none.
    std::optional<QString> askCopyTarget(const QString& title, const QString& notMade);
    // "1 record", "3 records".
    QString recordsText(int n) const;
    // A folder, a pipe or a device picked in the dialog: says so, true.
    bool refusePicked(const QString& picked, bool isRestore);
    void copyThenRename(const QString& from, const QString& staging, const QString& to,
                        const QString& what, const std::function<void()>& beforeRename);
    void reportMissingSource(const FileError& e, const QString& source, const QString& message);
    void copyShowingProgress(const QString& from, const QString& to, const QString& what);
    // After Back or Store: record 1, or the form as it stands.
    void reopenAfterCopy(bool keepForm);

    const BookDefinition& def_;
    BookForm& form_;
    Platform& platform_;
    FileSystem& fs_;
    QDir folder_;
    QString lastDialogName_;
    std::function<void()> changed_;
    bool wrote_ = false;      // the data file changed during the action, beyond saves
    std::vector<int> saved_;  // the records saved in place during the action
    bool toldNotADataFile_ = false;
    bool toldUndoNotApplied_ = false;
    // What the running action has not done if a write fails now; its message says so.
    QString unfinished_;
    // The form does not show what the file holds at CurrentRecord (not yet
    // shown, or the file changed under it).
    bool formStale_ = true;
    KeyIndex keys_;

  protected:
    // The book window's state.
    DataFile FileNum;
    const int RecordLen = kRecordLen;
    int CurrentRecord = 1;
    int RecordCount = 1;
    BookRecord RecordBuffer;
    BookRecord ScanBuffer;
};

}  // namespace tolvern
