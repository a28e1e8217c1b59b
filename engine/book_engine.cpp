#include "engine/book_engine.h"

#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "engine/attempt.h"
#include "engine/book_files.h"
#include "engine/new_rules.h"
#include "engine/record_draft.h"
#include "engine/text_rules.h"
#include "engine/write_failure.h"
#include "platform/long_work.h"
#include "store/batch_append.h"
#include "store/list_file.h"
#include "store/same_file.h"

namespace tolvern {
namespace {

const QString kListEndTitle = QStringLiteral("Tolvern Version 2.0");
const QString kLineBreak = QStringLiteral("\r\n");

// The user cancelled at "Disk not ready.".
struct Cancelled {};

const QString kNotSaved = QStringLiteral("The record was not saved");

}  // namespace

QStringList bookToolbarKeys(const BookDefinition& def) {
    return {"New",  "Delete", "First",       "Prev",  "Next", "Last",
            "Back", "Store",  def.searchKey, "Print", "Exit"};
}

BookEngine::BookEngine(const BookDefinition& def, BookForm& form, Platform& platform,
                       FileSystem& fs, const QDir& folder)
    : def_(def),
      form_(form),
      platform_(platform),
      fs_(fs),
      folder_(folder),
      // Both dialogs start in the program folder's Backup folder: proposed
      // in the program folder itself, the book's own file would be taken
      // and nothing copied.
      lastDialogName_(folder.filePath(QStringLiteral("Backup/") + def.dataFile)) {}

BookEngine::~BookEngine() = default;

template <class Action>
void BookEngine::guarded(Action&& action) {
    // One guard per action: a failing step or a refused check ends the whole
    // action without a further message; what was done before stays done.
    try {
        action();
    } catch (const Refused&) {
    } catch (const Cancelled&) {
    } catch (const FileError& e) {
        keys_.invalidate();  // read anew rather than guess what the file holds
        // Except where a write failed: the user must not believe it was done.
        reportWriteFailure(platform_, unfinished_, e);
    } catch (const PrintError&) {
    }
    unfinished_.clear();
    flushDataFile();
    notifyChange();
}

void BookEngine::notifyChange() {
    if (!wrote_ && saved_.empty()) return;
    if (wrote_) saved_.clear();  // more than saves: the views read it all
    wrote_ = false;
    if (changed_) changed_();
    saved_.clear();
}

template <class Action>
void BookEngine::recordAction(Action&& action) {
    guarded([&] {
        reopenIfClosed();
        action();
    });
}

void BookEngine::flushDataFile() {
    // Every action ends with what it wrote on the disk, whichever way it ended.
    // A failure leaves the writes in the journal; the next action or open completes them.
    attempt([&] {
        if (FileNum.isOpen()) FileNum.flush();
    });
}

QStringList BookEngine::ownFiles() const {
    return def_.ownFiles();
}

void BookEngine::takeBackInterruptedImport(const QString& path) {
    // Said once; until it can be done, every action ends on the failure,
    // which New and the other writes report with its reason.
    std::optional<QString> aside;
    try {
        aside = BatchAppend::recover(fs_, undoNotePath(path), ownFiles());
    } catch (const FileError& e) {
        // Only a note that stands is worth a word; a failure around it (a
        // leftover that would not go) ends the action like any other step.
        bool standing = false;
        try {
            standing = fs_.exists(undoNotePath(path));
        } catch (const FileError&) {
        }
        if (standing && !toldUndoNotApplied_)
            platform_.messageBox(undoNotAppliedMessage(def_.dataFile, e), style::kExclamation,
                                 kAppTitle);
        toldUndoNotApplied_ = true;
        throw;
    }
    toldUndoNotApplied_ = false;
    if (aside)
        platform_.messageBox(setAsideMessage(def_.dataFile, *aside), style::kExclamation,
                             kAppTitle);
}

void BookEngine::openDataFile(Keys keys) {
    if (keys == Keys::Reread) keys_.invalidate();
    FileNum.close();
    const QString path = filePath(def_.dataFile);
    if (readOnly()) {
        // What the editing copy left beside the file is its own to finish.
        const QString target = dataFileTarget(fs_, path);
        refuseUnlessDataFile(path, target);
        FileNum = DataFile::forReading(fs_, target);
        return;
    }
    // An import that a crash cut short is taken back before the book is read.
    takeBackInterruptedImport(path);
    const QString target = dataFileTarget(fs_, path);
    removeBookLeftovers(fs_, folder_, def_, target);
    refuseUnlessDataFile(path, target);
    FileNum = DataFile(fs_, target);
    if (const auto aside = FileNum.setAsideJournal())
        platform_.messageBox(setAsideMessage(def_.dataFile, *aside), style::kExclamation,
                             kAppTitle);
    if (keys == Keys::Reread) rereadKeys();
}

void BookEngine::rereadKeys() {
    // Not while a journal may still change the file.
    if (!FileNum.isOpen() || FileNum.journalPending()) return keys_.invalidate();
    std::vector<const MemberInfo*> members{&tolvern::member(def_.searchMember)};
    for (const CheckDef& c : def_.checks)
        if (c.kind == CheckKind::Unique) members.push_back(&tolvern::member(c.field));
    keys_.rebuild(fs_, FileNum.path(), std::move(members));
}

void BookEngine::refuseUnlessDataFile(const QString& path, const QString& target) {
    // Said once, when the book finds it; later actions end without a word
    // until the data file can be opened again.
    const auto why = dataFileRefusal(fs_, def_.dataFile, path, target);
    if (!why) {
        toldNotADataFile_ = false;
        return;
    }
    if (!toldNotADataFile_) platform_.messageBox(*why, style::kExclamation, kAppTitle);
    toldNotADataFile_ = true;
    throw Refused{};
}

void BookEngine::reopenIfClosed() {
    // A failed load, Delete, backup or restore can leave the data file
    // closed. The next record action opens it again. Where the file still
    // holds the record the form was shown from, what the user typed stays;
    // otherwise the record is shown from the file, so that no edit made over
    // a record that has changed meanwhile is saved over it.
    if (FileNum.isOpen()) return;
    openDataFile();
    RecordCount = FileNum.recordCount();
    if (!formStale_ && CurrentRecord <= RecordCount) {
        FileNum.read(CurrentRecord, RecordBuffer);  // the members a save keeps as they are
        return;
    }
    CurrentRecord = std::clamp(CurrentRecord, 1, RecordCount);
    ShowRecord();
}

void BookEngine::load() {
    bool counted = false;
    guarded([&] {
        openDataFile();
        CurrentRecord = 1;
        RecordCount = FileNum.recordCount();
        ShowRecord();
        counted = true;
        afterLoad();
    });
    // A load cut short leaves the file closed, so that the next action opens
    // it again and counts its records instead of working from a wrong count.
    if (!counted) FileNum.close();
}

void BookEngine::unload() {
    FileNum.close();
}

void BookEngine::dispatch(const QString& key) {
    if (key == u"New") return newRecord();
    if (key == u"Delete") return deleteRecord();
    if (key == u"First") return first();
    if (key == u"Prev") return prev();
    if (key == u"Next") return next();
    if (key == u"Last") return last();
    if (key == u"Back") return backup();
    if (key == u"Store") return restore();
    if (key == def_.searchKey) return search();
    if (key == u"Print") return print();
    if (key == u"Exit") return exit();
}

void BookEngine::ShowRecord() {
    FileNum.read(CurrentRecord, RecordBuffer);
    for (const FieldDef& f : def_.fields)
        form_.setFieldText(f.member, trimSpaces(RecordBuffer.text(f.member)));
    form_.matchesStoredRecord();
    formStale_ = false;
}

void BookEngine::refuseOverlong(const FormValues& typed) {
    // A multi-line box holds what the user typed with every line break as CR
    // LF; a text that the record cannot hold whole is never cut silently.
    for (const FieldDef& f : def_.fields) {
        if (!f.multiLine) continue;
        const qsizetype length = typed.fieldText(f.member).size();
        const int width = member(f.member).width;
        if (length <= width) continue;
        QString name = f.label.isEmpty() ? QStringLiteral("The note") : f.label;
        while (name.endsWith(u':') || name.endsWith(u' ')) name.chop(1);
        const QLocale locale = platform_.locale();
        platform_.messageBox(
            QStringLiteral("The record was not saved: %1 holds %2 characters, a line break "
                           "counting two, and the record keeps %3. Shorten it and save again.")
                .arg(name, locale.toString(length), locale.toString(width)),
            style::kExclamation, kAppTitle);
        focus(f.member);
        throw Refused{};
    }
}

void BookEngine::SaveRecord() {
    if (readOnly()) return;  // the boxes cannot be edited; the file is the other copy's
    const RecordDraft typed(form_, def_.fields);
    refuseOverlong(typed);
    for (const FieldDef& f : def_.fields) {
        const QString text = typed.fieldText(f.member);
        // A field shown and not changed keeps the member's bytes as they
        // were: spaces at its start, NUL padding, bytes the code page leaves
        // undefined. Only a field the user changed is stored as it reads.
        if (text == trimSpaces(RecordBuffer.text(f.member))) continue;
        RecordBuffer.store(f.member, text);
    }
    saved_.push_back(CurrentRecord);
    FileNum.write(CurrentRecord, RecordBuffer);
    keys_.recordWritten(CurrentRecord, RecordBuffer);
    form_.matchesStoredRecord();
}

void BookEngine::saveShown() {
    unfinished_ = kNotSaved;
    SaveRecord();
    unfinished_.clear();
}

std::optional<int> BookEngine::scanForKey(MemberName member, const QString& typedUpper) {
    const MemberInfo& m = tolvern::member(member);
    if (!keys_.valid()) rereadKeys();
    std::optional<LongWork> waiting;
    const auto candidates = keys_.candidates(m, typedUpper, [&](qint64 done, qint64 total) {
        if (!waiting) waiting.emplace(platform_, QStringLiteral("Reading the keys"), total);
        waiting->step(done);
    });
    waiting.reset();
    if (candidates) {
        // A hash names a candidate; the record itself decides.
        for (const int i : *candidates) {
            FileNum.readMember(i, m, ScanBuffer);
            if (storedKeyEquals(ScanBuffer.data() + m.offset, m.width, typedUpper)) return i;
        }
        return std::nullopt;
    }
    LongWork work(platform_, QStringLiteral("Looking through the records"), RecordCount);
    // Only the key member takes part in the comparison, so only its bytes of
    // each record are read into ScanBuffer.
    for (int i = 1; i <= RecordCount; ++i) {
        work.step(i);
        FileNum.readMember(i, m, ScanBuffer);
        if (storedKeyEquals(ScanBuffer.data() + m.offset, m.width, typedUpper)) return i;
    }
    return std::nullopt;
}

void BookEngine::refuse(const QString& message) {
    platform_.messageBox(message + kLineBreak, style::kOk, kAppTitle);
    throw Refused{};
}

void BookEngine::focus(MemberName field) {
    if (!field.empty()) form_.focusField(field);
}

void BookEngine::runChecks(const FormValues& typed) {
    for (const CheckDef& c : def_.checks) {
        const auto why = checkRefusal(c, typed.fieldText(c.field), [&](const QString& key) {
            return scanForKey(c.field, key) ? std::optional<QString>(QString()) : std::nullopt;
        });
        if (why) refuse(*why);
    }
}

void BookEngine::writeNew(const BookRecord& record, const BookRecord& empty,
                          std::vector<ListAppend> lists) {
    // Writes still in the journal go first: the undo note records the file
    // as it then stands.
    FileNum.flush();
    for (;;) {
        try {
            writeNewOnce(record, empty, lists);
            return;
        } catch (const FileError& e) {
            // A book that goes on past a list file it cannot write tries
            // again without that file and those after it, as it stops
            // appending at the first that fails; any other failure ends New.
            if (!def_.ignoreListFailures) throw;
            const QString failing = QFileInfo(e.path()).fileName();
            const auto list = std::find_if(lists.begin(), lists.end(), [&](const ListAppend& a) {
                return failing == a.file || failing == u'.' + a.file + QStringLiteral(".journal");
            });
            if (list == lists.end()) throw;
            lists.erase(list, lists.end());
        }
    }
}

void BookEngine::writeNewOnce(const BookRecord& record, const BookRecord& empty,
                              const std::vector<ListAppend>& lists) {
    // One file's lines together, in the order the book gives them.
    std::vector<std::pair<QString, QByteArray>> bytes;
    for (const ListAppend& a : lists) {
        auto same = std::find_if(bytes.begin(), bytes.end(),
                                 [&](const auto& b) { return b.first == a.file; });
        if (same == bytes.end()) same = bytes.insert(bytes.end(), {a.file, {}});
        appendListLinesTo(same->second, a.lines);
    }
    // An append to a list that a crash cut short under the old journal is
    // completed before the note records how the list ends.
    for (const auto& [file, lines] : bytes) completeListAppend(fs_, filePath(file));

    // The record at its number and the empty record after the last one:
    // one run of bytes where the record shown is the last.
    const QString dataPath = filePath(def_.dataFile);
    const qint64 at = qint64(CurrentRecord - 1) * RecordLen;
    const qint64 end = qint64(RecordCount) * RecordLen;
    const bool adjacent = at + RecordLen == end;
    const qint64 first = adjacent ? 2 * RecordLen : RecordLen;
    std::vector<BatchAppend::Target> targets = {{dataPath, at, first, first}};
    if (!adjacent) targets.push_back({dataPath, end, RecordLen, RecordLen});
    const int firstList = int(targets.size());
    // A list's lines, and the line end its last line may lack.
    for (const auto& [file, lines] : bytes)
        targets.push_back({filePath(file), -1, qint64(lines.size()) + 2});

    BatchAppend change(fs_, undoNotePath(dataPath), targets);
    change.write(0, record.data(), RecordLen);
    change.write(adjacent ? 0 : 1, empty.data(), RecordLen);
    for (int i = 0; i < int(bytes.size()); ++i)
        change.write(firstList + i,
                     listAppendBytes(change.file(firstList + i), bytes[size_t(i)].second));
    wrote_ = true;
    change.commit();
}

void BookEngine::newRecord() {
    if (readOnly()) return;
    unfinished_ = kNotSaved;
    recordAction([&] {
        // Read from the window once: the checks, the record and its list
        // lines are all made of what this reading found.
        const RecordDraft typed(form_, def_.fields);
        refuseOverlong(typed);
        runChecks(typed);
        // The record, the empty record after it and the list lines are
        // written as one change: after a failure or a crash the files hold
        // all of them or none, so no list names a record the book lacks.
        BookRecord record = RecordBuffer;
        for (const FieldDef& f : def_.fields) record.store(f.member, typed.fieldText(f.member));
        BookRecord empty = record;
        for (const FieldDef& f : def_.fields) empty.blank(f.member);
        writeNew(record, empty, listLines(typed));
        keys_.recordWritten(CurrentRecord, record);
        keys_.recordWritten(RecordCount + 1, empty);
        unfinished_.clear();
        RecordCount = RecordCount + 1;
        CurrentRecord = RecordCount;
        ShowRecord();
        focus(def_.focusAfterNew);
    });
}

void BookEngine::deleteRecord() {
    if (readOnly()) return;
    const Button answer =
        platform_.messageBox(QStringLiteral("Delete this Record?"), style::kYesNo);
    if (answer != Button::Yes) {
        focus(def_.focusAfterDeleteNo);
        return;
    }
    unfinished_ = QStringLiteral("The record was not deleted");
    recordAction([&] {
        // The kept records go to the temporary file, which then replaces the
        // data file in one rename: the book is never without its records.
        // Writes still in the journal go first; the journal must not outlive
        // the file it belongs to.
        FileNum.flush();
        // The file the data file's name leads to, replaced in its own folder:
        // a link at the name stays a link.
        const QString target = FileNum.path();
        DataFile::checkWritable(fs_, target);
        const QString temp = QFileInfo(target).dir().filePath(def_.tempFile);
        try {
            if (fs_.exists(temp)) fs_.remove(temp);
            {
                DataFile out = DataFile::makeTemporary(fs_, temp);
                LongWork work(platform_, QStringLiteral("Deleting the record"), RecordCount);
                // The kept records in their order: those before the one shown,
                // then those after it, each run copied in large pieces.
                const int before = std::min(CurrentRecord - 1, RecordCount);
                out.copyRecords(FileNum, 1, before, 1, [&](int n) { work.step(n); });
                out.copyRecords(FileNum, CurrentRecord + 1, RecordCount - CurrentRecord, before + 1,
                                [&](int n) { work.step(before + n); });
                out.flush();
            }
            FileNum.close();
            wrote_ = true;
            fs_.rename(temp, target);
        } catch (const FileError&) {
            // The data file is as it was; no half-made copy stays beside it.
            try {
                if (fs_.exists(temp)) fs_.remove(temp);
            } catch (const FileError&) {
            }
            throw;
        }
        formStale_ = true;  // the record shown is gone from the file
        unfinished_.clear();
        keys_.recordErased(CurrentRecord);
        openDataFile(Keys::Kept);
        RecordCount = RecordCount - 1;
        if (RecordCount == 0) RecordCount = 1;
        // Brought back after every Delete, so the window never stands past the end.
        if (CurrentRecord > RecordCount) CurrentRecord = RecordCount;
        ShowRecord();
    });
    focus(def_.focusAfterDeleteYes);
}

bool BookEngine::settleEdits() {
    // A read-only copy's boxes take no typing: nothing to save.
    if (readOnly() || !form_.hasUnsavedEdits()) return true;
    const Button answer = platform_.messageBox(QStringLiteral("Save the changes to this record?"),
                                               style::kSaveDiscardCancel, kAppTitle);
    if (answer == Button::Discard) return true;
    if (answer != Button::Save) return false;
    bool saved = false;
    recordAction([&] {
        saveShown();
        saved = true;
    });
    return saved;
}

void BookEngine::first() {
    if (!settleEdits()) return;
    recordAction([&] {
        CurrentRecord = 1;
        ShowRecord();
    });
}

void BookEngine::last() {
    if (!settleEdits()) return;
    recordAction([&] {
        const int target = def_.last == LastTarget::RecordCount ? RecordCount : RecordCount - 1;
        CurrentRecord = std::max(target, 1);
        ShowRecord();
    });
}

void BookEngine::prev() {
    recordAction([&] {
        if (CurrentRecord == 1) {
            platform_.messageBox(QStringLiteral("The Beginning Of The List") + kLineBreak,
                                 style::kSystemModalExclamation, kListEndTitle);
        } else {
            saveShown();
            CurrentRecord = CurrentRecord - 1;
            ShowRecord();
        }
        afterStep();
    });
}

void BookEngine::next() {
    recordAction([&] {
        if (CurrentRecord >= RecordCount) {
            platform_.messageBox(QStringLiteral("The End Of The List") + kLineBreak,
                                 style::kSystemModalExclamation, kListEndTitle);
        } else {
            saveShown();
            CurrentRecord = CurrentRecord + 1;
            ShowRecord();
        }
        afterStep();
    });
}

void BookEngine::showNotFound(const QString& typedUpper, NotFoundStyle how) {
    if (how == NotFoundStyle::Plain)
        platform_.messageBox(typedUpper + QStringLiteral("Not found"), style::kOk);
    else
        platform_.messageBox(typedUpper + QStringLiteral("  NOT FOUND") + kLineBreak, style::kOk,
                             kAppTitle);
}

void BookEngine::lookUp(MemberName member, const QString& typedUpper, NotFoundStyle how) {
    if (const auto match = scanForKey(member, typedUpper)) {
        saveShown();
        CurrentRecord = *match;
        ShowRecord();
    } else {
        showNotFound(typedUpper, how);
    }
}

void BookEngine::search() {
    const QString answer = platform_.inputBox(def_.searchPrompt, def_.searchTitle);
    if (answer.isEmpty()) {
        focus(def_.searchFocusWhenEmpty);
        return;
    }
    bool looked = false;
    recordAction([&] {
        lookUp(def_.searchMember, typedKey(answer), def_.searchNotFound);
        looked = true;
        focus(def_.searchFocusAfter);
        afterToolbarSearch();
    });
    if (!looked && def_.searchFocusAfterFailure) focus(def_.searchFocusAfter);
}

void BookEngine::findByKey(MemberName member, const QString& key) {
    fromOutside([&] {
        if (!key.isEmpty()) {
            reopenIfClosed();
            lookUp(member, typedKey(key), NotFoundStyle::Standard);
        }
    });
}

void BookEngine::showRecordNumber(int record) {
    fromOutside([&] {
        reopenIfClosed();
        if (record < 1 || record > RecordCount) {
            platform_.messageBox(
                QStringLiteral("Record %1 is no longer in the book.\r\n").arg(record), style::kOk,
                kAppTitle);
            return;
        }
        saveShown();
        CurrentRecord = record;
        ShowRecord();
    });
}

void BookEngine::fromOutside(const std::function<void()>& step) {
    form_.showInFront();
    try {
        step();
        if (FileNum.isOpen()) FileNum.flush();
    } catch (const FileError& e) {
        keys_.invalidate();
        reportWriteFailure(platform_, unfinished_, e);
        unfinished_.clear();
        flushDataFile();
        notifyChange();
        if (def_.findReportsFailure) throw;
        return;
    } catch (const Refused&) {
        return;  // the data file cannot be opened; the book has said why
    }
    notifyChange();
    focus(def_.findFocus);
}

PrintDocument BookEngine::printOut() const {
    const RecordDraft shown(form_, def_.fields);
    PrintDocument doc = printRecord(shown);
    const QString key = shown.fieldText(def_.searchMember).trimmed();
    doc.setTitle(key.isEmpty() ? def_.caption : def_.caption + QStringLiteral(" - ") + key);
    return doc;
}

void BookEngine::print() {
    guarded([&] { platform_.print(printOut()); });
}

void BookEngine::exit() {
    if (!settleEdits()) return;
    unload();
    form_.closeForm();
}

// ---- Backup and restore ----------------------------------------------------

template <class Step>
void BookEngine::withDiskRetry(Step&& step) {
    for (;;) {
        try {
            step();
            return;
        } catch (const FileError& e) {
            if (e.kind() != FileErrorKind::NotReady) throw;
            const Button b = platform_.messageBox(QStringLiteral("Disk not ready."),
                                                  style::kOkCancel, kAppTitle);
            if (b != Button::Ok) throw Cancelled{};
        }
    }
}

void BookEngine::reopenAtFirst() {
    bool counted = false;
    guarded([&] {
        withDiskRetry([&] { openDataFile(); });
        CurrentRecord = 1;
        RecordCount = FileNum.recordCount();
        ShowRecord();
        counted = true;
    });
    if (!counted) FileNum.close();  // as after a load cut short
}

std::optional<QString> BookEngine::askCopyTarget(const QString& title, const QString& notMade) {
    // A read-only copy writes nothing in the folder: it offers the home folder.
    const bool firstUse =
        lastDialogName_ == folder_.filePath(QStringLiteral("Backup/") + def_.dataFile);
    const QString start =
        readOnly() && firstUse ? QDir::home().filePath(def_.dataFile) : lastDialogName_;
    const auto chosen = platform_.saveFileDialog(title, def_.dialogFilter(), start);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    if (sameFile(fs_, *chosen, filePath(def_.dataFile))) {
        // Copied onto itself, nothing happens: the user must not believe otherwise.
        platform_.messageBox(notMade + QStringLiteral(": that file is the book's own data file."),
                             style::kExclamation, kAppTitle);
        return std::nullopt;
    }
    lastDialogName_ = *chosen;
    return chosen;
}

QString BookEngine::recordsText(int n) const {
    return platform_.locale().toString(n) +
           (n == 1 ? QStringLiteral(" record") : QStringLiteral(" records"));
}

bool BookEngine::refusePicked(const QString& picked, bool isRestore) {
    // A folder, a pipe or a device would hang the window or copy without end.
    const auto why = pickedNameRefusal(fs_, picked, isRestore, def_.dataFile);
    if (why) platform_.messageBox(*why, style::kExclamation, kAppTitle);
    return why.has_value();
}

void BookEngine::copyThenRename(const QString& from, const QString& staging, const QString& to,
                                const QString& what, const std::function<void()>& beforeRename) {
    // An interrupted copy leaves the file at `to` whole: the new bytes only
    // take its place by a rename once they are all on the disk.
    const auto removeLeftover = [&] {
        try {
            if (fs_.exists(staging)) fs_.remove(staging);
        } catch (const FileError&) {
            // A leftover copy harms nothing: the next backup or restore replaces it.
        }
    };
    try {
        withDiskRetry([&] { copyShowingProgress(from, staging, what); });
        withDiskRetry([&] {
            if (beforeRename) beforeRename();
            fs_.rename(staging, to);
        });
    } catch (...) {
        removeLeftover();
        throw;
    }
    removeLeftover();
}

void BookEngine::reportMissingSource(const FileError& e, const QString& source,
                                     const QString& message) {
    // Only a missing source file speaks; a missing target folder and every
    // other failure end the operation silently.
    if (e.kind() == FileErrorKind::NotFound && sameFile(fs_, e.path(), source))
        platform_.messageBox(message, style::kOkCancel, kAppTitle);
}

void BookEngine::changeFiles(const std::function<int()>& change) {
    bool reopened = false;
    auto reopen = [&](int firstWritten) {
        guarded([&] {
            openDataFile();
            RecordCount = FileNum.recordCount();
            if (CurrentRecord >= firstWritten) {
                CurrentRecord = RecordCount;
                FileNum.read(CurrentRecord, RecordBuffer);
            }
            CurrentRecord = std::clamp(CurrentRecord, 1, RecordCount);
            reopened = true;
        });
        if (!reopened) FileNum.close();  // the next action opens it again
    };
    flushDataFile();
    FileNum.close();
    int firstWritten = 0;
    try {
        firstWritten = change();
    } catch (const FileError&) {
        reopen(RecordCount + 1);
        throw;
    }
    wrote_ = true;
    reopen(firstWritten);
}

void BookEngine::followFiles() {
    guarded([&] {
        openDataFile();
        RecordCount = FileNum.recordCount();
        CurrentRecord = std::clamp(CurrentRecord, 1, RecordCount);
        ShowRecord();
        wrote_ = true;  // the views of the book's records look again
    });
}

void BookEngine::copyShowingProgress(const QString& from, const QString& to, const QString& what) {
    std::optional<LongWork> work;
    fs_.copyWithProgress(from, to, [&](qint64 done, qint64 total) {
        if (!work) work.emplace(platform_, what, total / kRecordLen);
        work->step(done / kRecordLen);
    });
}

void BookEngine::reopenAfterCopy(bool keepForm) {
    // Every way out reopens the book, so it keeps working; after a failed
    // write, or a restore answered No, the window keeps what it shows, typed
    // text and all.
    if (keepForm)
        guarded([&] { reopenIfClosed(); });
    else
        reopenAtFirst();
}

void BookEngine::backup() {
    if (!settleEdits()) return;
    FileNum.close();
    const QString dataPath = dataFileTarget(fs_, filePath(def_.dataFile));
    bool failedWrite = false;
    QString done;
    try {
        const auto chosen =
            askCopyTarget(QStringLiteral("Backup To:"), QStringLiteral("The backup was not made"));
        if (chosen && !refusePicked(*chosen, false)) {
            // A link picked as the target: the copy goes where it leads.
            const QString target = dataFileTarget(fs_, *chosen);
            const QFileInfo info(target);
            const QString partial =
                info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".backing-up"));
            copyThenRename(dataPath, partial, target, QStringLiteral("Making the backup"), {});
            done = QStringLiteral("Backed up %1 to %2")
                       .arg(recordsText(RecordCount), QDir::toNativeSeparators(*chosen));
        }
    } catch (const FileError& e) {
        reportMissingSource(e, dataPath, QStringLiteral("File Not Found."));
        failedWrite = reportWriteFailure(platform_, QStringLiteral("The backup was not made"), e);
    } catch (const Cancelled&) {
    }
    reopenAfterCopy(failedWrite);
    if (!done.isEmpty()) platform_.announce(done);
}

void BookEngine::restore() {
    if (readOnly()) return;
    if (!settleEdits()) return;
    FileNum.close();
    // The file a link at the data file's name leads to is replaced, in its
    // own folder; the link stays.
    const QString dataPath = dataFileTarget(fs_, filePath(def_.dataFile));
    const QString staging =
        QFileInfo(dataPath).dir().filePath(u'.' + def_.dataFile + QStringLiteral(".restoring"));
    QString source;
    bool keepForm = false;
    QString done;
    try {
        const auto chosen = askCopyTarget(QStringLiteral("Restore From:"),
                                          QStringLiteral("The restore was not made"));
        if (chosen && !refusePicked(*chosen, true)) {
            source = *chosen;
            // The whole book is replaced: asked first, with both counts.
            const QString theirs = recordsText(recordCountFromLength(fs_.length(source)));
            const QString ours = recordsText(RecordCount);
            const QString shown = QDir::toNativeSeparators(source);
            if (platform_.messageBox(QStringLiteral("Replace the %1 of %2 with the %3 of %4?")
                                         .arg(ours, def_.caption, theirs, shown),
                                     style::kQuestionYesNo, kAppTitle) != Button::Yes) {
                keepForm = true;  // No does nothing: the book stays as it stands
                throw Cancelled{};
            }
            withDiskRetry([&] { DataFile::checkWritable(fs_, dataPath); });
            copyThenRename(source, staging, dataPath, QStringLiteral("Restoring the backup"), [&] {
                // A journal left by a failed write belongs to the file being
                // replaced.
                DataFile::discardJournal(fs_, dataPath);
                wrote_ = true;
            });
            formStale_ = true;  // the book holds other records now
            done = QStringLiteral("Restored %1 from %2").arg(theirs, shown);
        }
    } catch (const FileError& e) {
        reportMissingSource(e, source, def_.restoreNotFoundMessage);
        keepForm = reportWriteFailure(platform_, QStringLiteral("The backup was not restored"), e);
    } catch (const Cancelled&) {
    }
    reopenAfterCopy(keepForm);
    if (!done.isEmpty()) platform_.announce(done);
}

}  // namespace tolvern
