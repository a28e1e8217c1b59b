#include "store/book_engine.h"

#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "store/attempt.h"
#include "store/list_file.h"
#include "store/same_file.h"
#include "store/text_rules.h"
#include "store/write_failure.h"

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
      lastDialogName_(def.dataFile) {}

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
        // Except where a write failed: the user must not believe it was done.
        reportWriteFailure(platform_, unfinished_, e);
    } catch (const PrintError&) {
    }
    unfinished_.clear();
    flushDataFile();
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

void BookEngine::openDataFile() {
    FileNum.close();
    FileNum = DataFile(fs_, filePath(def_.dataFile));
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
    formStale_ = false;
}

void BookEngine::SaveRecord() {
    for (const FieldDef& f : def_.fields) RecordBuffer.store(f.member, form_.fieldText(f.member));
    FileNum.write(CurrentRecord, RecordBuffer);
}

void BookEngine::saveShown() {
    unfinished_ = kNotSaved;
    SaveRecord();
    unfinished_.clear();
}

std::optional<int> BookEngine::scanForKey(std::string_view member, const QString& typedUpper) {
    const MemberInfo& m = tolvern::member(member);
    // Only the key member takes part in the comparison, so only its bytes of
    // each record are read into ScanBuffer.
    for (int i = 1; i <= RecordCount; ++i) {
        FileNum.readMember(i, m, ScanBuffer);
        if (storedKeyEquals(ScanBuffer.data() + m.offset, m.width, typedUpper)) return i;
    }
    return std::nullopt;
}

void BookEngine::refuse(const QString& message) {
    platform_.messageBox(message + kLineBreak, style::kOk, kAppTitle);
    throw Refused{};
}

void BookEngine::focus(std::string_view field) {
    if (!field.empty()) form_.focusField(field);
}

void BookEngine::runChecks() {
    for (const CheckDef& c : def_.checks) {
        const QString text = form_.fieldText(c.field);
        if (c.kind == CheckKind::Required) {
            if (text.isEmpty()) refuse(c.message);
            continue;
        }
        if (text.isEmpty()) continue;  // the required check speaks for an empty key
        const QString key = typedKey(text);
        if (scanForKey(c.field, key)) refuse(c.keyPrefix ? key + c.message : c.message);
    }
}

void BookEngine::appendLists(std::vector<ListMark>& appended) {
    try {
        for (const ListAppend& a : listLines()) {
            const QString path = filePath(a.file);
            const bool made = !fs_.exists(path);
            try {
                appended.push_back({path, appendListLines(fs_, path, a.lines), made});
            } catch (const FileError&) {
                // The append took its lines back; a file it made goes too.
                if (made) takeBackListLines(fs_, path, 0, true);
                throw;
            }
        }
    } catch (const FileError&) {
        if (!def_.ignoreListFailures) throw;
    }
}

void BookEngine::newRecord() {
    // Until the record is written, a failure means it was not saved; its
    // lines are then taken back, so that no list names a record that is not
    // in the book.
    unfinished_ = kNotSaved;
    recordAction([&] {
        runChecks();
        std::vector<ListMark> appended;
        try {
            appendLists(appended);
            SaveRecord();
        } catch (const FileError&) {
            for (auto m = appended.rbegin(); m != appended.rend(); ++m)
                takeBackListLines(fs_, m->path, m->end, m->made);
            throw;
        }
        unfinished_ =
            QStringLiteral("The record was saved, but the empty record after it was not added");
        RecordCount = RecordCount + 1;
        for (const FieldDef& f : def_.fields) RecordBuffer.blank(f.member);
        FileNum.write(RecordCount, RecordBuffer);
        unfinished_.clear();
        CurrentRecord = RecordCount;
        ShowRecord();
        focus(def_.focusAfterNew);
    });
}

void BookEngine::deleteRecord() {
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
        DataFile::checkWritable(fs_, filePath(def_.dataFile));
        const QString temp = filePath(def_.tempFile);
        try {
            if (fs_.exists(temp)) fs_.remove(temp);
            {
                DataFile out(fs_, temp, DataFile::Journal::Off);
                // The kept records in their order: those before the one shown,
                // then those after it, each run copied in one step.
                const int before = std::min(CurrentRecord - 1, RecordCount);
                out.copyRecords(FileNum, 1, before, 1);
                out.copyRecords(FileNum, CurrentRecord + 1, RecordCount - CurrentRecord,
                                before + 1);
                out.flush();
            }
            FileNum.close();
            fs_.rename(temp, filePath(def_.dataFile));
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
        openDataFile();
        RecordCount = RecordCount - 1;
        if (RecordCount == 0) RecordCount = 1;
        // Brought back after every Delete, so the window never stands past the end.
        if (CurrentRecord > RecordCount) CurrentRecord = RecordCount;
        ShowRecord();
    });
    focus(def_.focusAfterDeleteYes);
}

void BookEngine::first() {
    recordAction([&] {
        CurrentRecord = 1;
        ShowRecord();
    });
}

void BookEngine::last() {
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

void BookEngine::lookUp(std::string_view member, const QString& typedUpper, NotFoundStyle how) {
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

void BookEngine::findByKey(std::string_view member, const QString& key) {
    form_.showInFront();
    try {
        if (!key.isEmpty()) {
            reopenIfClosed();
            lookUp(member, typedKey(key), NotFoundStyle::Standard);
        }
        if (FileNum.isOpen()) FileNum.flush();
    } catch (const FileError& e) {
        reportWriteFailure(platform_, unfinished_, e);
        unfinished_.clear();
        flushDataFile();
        if (def_.findReportsFailure) throw;
        return;
    }
    focus(def_.findFocus);
}

void BookEngine::print() {
    guarded([&] { platform_.print(printRecord()); });
}

void BookEngine::exit() {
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

std::optional<QString> BookEngine::askCopyTarget(const QString& title) {
    const auto chosen = platform_.saveFileDialog(title, def_.dialogFilter(), lastDialogName_);
    if (!chosen || chosen->isEmpty() || sameFile(*chosen, filePath(def_.dataFile)))
        return std::nullopt;
    lastDialogName_ = *chosen;
    return chosen;
}

void BookEngine::copyThenRename(const QString& from, const QString& staging, const QString& to,
                                const std::function<void()>& beforeRename) {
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
        withDiskRetry([&] { fs_.copy(from, staging); });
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
    if (e.kind() == FileErrorKind::NotFound && sameFile(e.path(), source))
        platform_.messageBox(message, style::kOkCancel, kAppTitle);
}

void BookEngine::reopenAfterCopy(bool failedWrite) {
    // Every way out reopens the book, so it keeps working; after a failed
    // write the window keeps what it shows, typed text and all.
    if (failedWrite)
        guarded([&] { reopenIfClosed(); });
    else
        reopenAtFirst();
}

void BookEngine::backup() {
    FileNum.close();
    const QString dataPath = filePath(def_.dataFile);
    bool failedWrite = false;
    try {
        if (const auto target = askCopyTarget(QStringLiteral("Backup To:"))) {
            const QFileInfo info(*target);
            const QString partial =
                info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".backing-up"));
            copyThenRename(dataPath, partial, *target, {});
        }
    } catch (const FileError& e) {
        reportMissingSource(e, dataPath, QStringLiteral("File Not Found."));
        failedWrite = reportWriteFailure(platform_, QStringLiteral("The backup was not made"), e);
    } catch (const Cancelled&) {
    }
    reopenAfterCopy(failedWrite);
}

void BookEngine::restore() {
    FileNum.close();
    const QString dataPath = filePath(def_.dataFile);
    QString source;
    bool failedWrite = false;
    try {
        if (const auto chosen = askCopyTarget(QStringLiteral("Restore From:"))) {
            source = *chosen;
            withDiskRetry([&] { DataFile::checkWritable(fs_, dataPath); });
            copyThenRename(source, filePath(u'.' + def_.dataFile + QStringLiteral(".restoring")),
                           dataPath, [&] {
                               // A journal left by a failed write belongs to the file being
                               // replaced.
                               DataFile::discardJournal(fs_, dataPath);
                           });
            formStale_ = true;  // the book holds other records now
        }
    } catch (const FileError& e) {
        reportMissingSource(e, source, def_.restoreNotFoundMessage);
        failedWrite =
            reportWriteFailure(platform_, QStringLiteral("The backup was not restored"), e);
    } catch (const Cancelled&) {
    }
    reopenAfterCopy(failedWrite);
}

}  // namespace tolvern
