// Crash torture. A child process runs random book actions (New, Prev and
// Next with edits, Delete, Back, Store, First, Last) on a program folder
// through the real engine and reports each action over a pipe: before it,
// the states the data file may be in once it is done (the engine's steps as
// they may stop part-way); after it, the files as they are. The parent kills
// the child with SIGKILL, either at a random moment or by letting the child
// cut one of its own writes short and kill itself there (a torn write, as the
// kernel leaves one), then checks the folder as the next run sees it: the
// data file exists and holds whole records; every record of every completed
// action is there and intact, no record is half old and half new (the state
// is the last completed one, or one the action in flight may leave); list
// files hold whole appends only, and a New in flight is there with its
// record, its empty record and its list lines, or not at all. The next child's load must see the
// same.
//
// TOLVERN_TORTURE_SEED replays a run; TOLVERN_TORTURE_KILLS sets its length.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string_view>

#include "books/book_table.h"
#include "store/batch_append.h"
#include "store/cp1252.h"
#include "store/data_file.h"
#include "store/list_file.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

// POSIX leaves it to the program to declare this. It is handed to posix_spawn so that the child
// runs with the parent's environment.
extern char** environ;

namespace tolvern {
namespace {

// The comparison is "greater than": at a count of 24 New still runs and makes it 25, and from 25
// on it becomes Delete. The count includes the empty record. The limit also keeps the reports
// short, as they carry one digest per record and state.
constexpr int kMaxRecords = 24;  // New turns into Delete beyond this

// ---- States as text ---------------------------------------------------------

quint64 fnv(const char* p, qint64 n) {
    // 64-bit FNV-1a: XOR first, then multiply, with the product wrapping as unsigned numbers do.
    // With n = 0 the pointer is not read, so a null pointer is allowed then.
    quint64 h = 0xcbf29ce484222325ULL;
    for (qint64 i = 0; i < n; ++i) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise be
        // sign-extended and change the upper bits too.
        h ^= static_cast<unsigned char>(p[i]);
        h *= 0x100000001b3ULL;
    }
    return h;
}

QString hex(quint64 v) {
    return QString::number(v, 16);
}

// A data file as the digests of its records; a file that is not made of
// whole records is "torn" with its length.
using Records = QStringList;

// Bytes after the last whole record are dropped, so two and a half records give two digests. Where
// a torn file has to be noticed, use dataState().
Records recordsOf(const QByteArray& bytes) {
    Records out;
    for (qint64 at = 0; at + kRecordLen <= bytes.size(); at += kRecordLen)
        out << hex(fnv(bytes.constData() + at, kRecordLen));
    return out;
}

// Two whole records give "2:" and their digests joined by a dot. An empty file gives "0:", and so
// does a missing one, since readFile() returns no bytes for it.
QString dataState(const QByteArray& bytes) {
    if (bytes.size() % kRecordLen != 0) return QStringLiteral("torn%1").arg(bytes.size());
    return QString::number(bytes.size() / kRecordLen) + u':' + recordsOf(bytes).join(u'.');
}

// Must build the same text as dataState() for the same records, because the parent compares
// expected and found states as plain strings.
QString stateOfRecords(const Records& r) {
    return QString::number(r.size()) + u':' + r.join(u'.');
}

// Hashes the same kRecordLen bytes that the file holds for a record, so a buffer in memory can be
// compared with a record on disk.
QString recordDigest(const BookRecord& r) {
    return hex(fnv(r.data(), kRecordLen));
}

// A file that is missing or cannot be opened reads as empty. Where the difference counts,
// existence is asked for separately.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- The books ----------------------------------------------------------------

// Two books of the table: one whose New checks keys, one whose list-file
// failures are ignored.
struct TortureBook {
    // A reference to the table's entry, not a copy, so the table has to outlive the book.
    const BookKind& kind;
    QStringList lists;  // the list files New appends to
    const char* name() const { return kind.name; }
    const BookDefinition& definition() const { return kind.definition(); }
};

// The string_view makes this a comparison of characters rather than of pointers. An unknown name
// throws, so a renamed book stops the run instead of being skipped.
const BookKind& kindNamed(std::string_view name) {
    for (const BookKind& k : bookTable())
        if (name == k.name) return k;
    throw std::logic_error("no such book");
}

const std::vector<TortureBook>& books() {
    // Built once and kept to the end of the process, because each ChildBook holds a reference to
    // its element.
    static const std::vector<TortureBook> all = {
        {kindNamed("Parts"), {"parts.lst", "parts.mdl"}},
        {kindNamed("MachineRecords"), {"record.lst", "rec.lst"}},
    };
    return all;
}

// ---- The child ------------------------------------------------------------------

// Forwards every call, but cuts the Nth write short (a random part of it
// reaches the file) and kills the process there.
class KillingFileSystem : public FileSystemWrapper {
  public:
    // The generator is the child's own, held by reference, so the lengths of cut writes follow
    // from the child's seed too. A killAt of 0 turns the killing off.
    KillingFileSystem(FileSystem& target, long killAt, std::mt19937_64& rng)
        : FileSystemWrapper(target), killAt_(killAt), rng_(rng) {}

    std::unique_ptr<File> open(const QString& path, OpenMode mode) override;
    // A copy counts as one write. When it is the one to cut, the torn target is made by hand:
    // truncated, then given only the first part of the source.
    void copy(const QString& from, const QString& to) override {
        if (due()) {
            const QByteArray bytes = readFile(from);
            QFile out(to);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(bytes.left(cut(bytes.size())));
            // QFile buffers what it is given. Closing passes the bytes to the kernel; SIGKILL
            // would otherwise take them along and the target would stay empty.
            out.close();
            die();
        }
        target_.copy(from, to);
    }
    // Asking is counting, so each write may ask only once. With killAt 3 the third call is true
    // and no other is.
    bool due() { return killAt_ > 0 && ++writes_ == killAt_; }
    // Gives 0 to n - 1 bytes, so a cut write is never complete and may leave nothing at all. The
    // test for n > 0 also avoids a remainder by zero.
    qint64 cut(qint64 n) { return n > 0 ? qint64(rng_() % quint64(n)) : 0; }
    // The signal goes to the whole process and cannot be caught, so no destructor runs and no
    // buffer is flushed. The lines after it keep the promise not to return; should they be
    // reached, the parent would report exit status 99 as a failure.
    [[noreturn]] static void die() {
        ::kill(::getpid(), SIGKILL);
        ::pause();
        ::_exit(99);
    }

  private:
    long killAt_;
    long writes_ = 0;
    std::mt19937_64& rng_;
};

// Only writeAt() and append() count towards the kill. Reads, size, sync and resize are passed on
// uncounted, so a self-kill falls inside a write or a copy, while a kill by the parent can fall
// anywhere.
class KillingFile : public File {
  public:
    KillingFile(KillingFileSystem& fs, std::unique_ptr<File> inner)
        : fs_(fs), inner_(std::move(inner)) {}
    qint64 readAt(qint64 offset, char* buffer, qint64 n) override {
        return inner_->readAt(offset, buffer, n);
    }
    void writeAt(qint64 offset, const char* buffer, qint64 n) override {
        if (fs_.due()) {
            // The shortened part really goes to the file first; only then does the process die.
            // With a cut of 0 bytes this is a kill right before the write.
            inner_->writeAt(offset, buffer, fs_.cut(n));
            KillingFileSystem::die();
        }
        inner_->writeAt(offset, buffer, n);
    }
    void append(const char* buffer, qint64 n) override {
        if (fs_.due()) {
            inner_->append(buffer, fs_.cut(n));
            KillingFileSystem::die();
        }
        inner_->append(buffer, n);
    }
    qint64 size() override { return inner_->size(); }
    void sync() override { inner_->sync(); }
    bool writable() const override { return inner_->writable(); }
    void resize(qint64 size) override { inner_->resize(size); }

  private:
    KillingFileSystem& fs_;
    std::unique_ptr<File> inner_;
};

// Stands after KillingFile because it needs the complete class. Every file opened through this
// file system shares its one write counter.
std::unique_ptr<File> KillingFileSystem::open(const QString& path, OpenMode mode) {
    return std::make_unique<KillingFile>(*this, target_.open(path, mode));
}

// The engine works on the form and platform beside it, so they are declared first and destroyed
// last. The objects live behind unique_ptr in books_, which keeps their addresses fixed while the
// vector grows.
struct ChildBook {
    const TortureBook& book;
    test::MapForm form;
    test::ScriptedPlatform platform;
    std::unique_ptr<BookEngine> engine;
    ChildBook(const TortureBook& b, FileSystem& fs, const QDir& folder)
        : book(b), form(b.definition()) {
        engine = b.kind.make(form, platform, fs, folder);
    }
};

class Child {
  public:
    // The seed alone decides the actions, the texts and the cut lengths. The last five digits of
    // the seed go into every text, which helps to tell the children's records apart.
    Child(const QString& folder, quint64 seed, int fd, long killAt)
        : folder_(folder),
          rng_(seed),
          fd_(fd),
          fs_(PosixFileSystem::instance(), killAt, rng_),
          run_(QString::number(seed % 100000)) {}

    // Ends only with the process. Each book is loaded and reported with L before the first action,
    // so the parent can compare the load with its own check of the killed child's folder.
    [[noreturn]] void run() {
        QDir().mkpath(folder_.filePath("Backup"));
        for (const TortureBook& b : books()) {
            books_.push_back(std::make_unique<ChildBook>(b, fs_, folder_));
            ChildBook& cb = *books_.back();
            // Loading goes through the killing file system too, so writes that repair an earlier
            // kill count, and the next kill may fall into the repair itself.
            cb.engine->load();
            // The lists as the Search window loads them: a torn append is
            // completed first.
            for (const QString& list : b.lists) loadListFile(fs_, folder_.filePath(list));
            report(u'L', cb, stateOf(cb));
        }
        for (long n = 1;; ++n) step(n);
    }

  private:
    QString dataPath(const ChildBook& cb) const {
        return folder_.filePath(cb.book.definition().dataFile);
    }
    // One fixed path for each book, so a Store finds what an earlier Back wrote, even one by a
    // child since killed.
    QString backupPath(const ChildBook& cb) const {
        return folder_.filePath(QStringLiteral("Backup/") + QString::fromLatin1(cb.book.name()) +
                                QStringLiteral(".bak"));
    }
    // Each list becomes name=size/digest, joined by commas in the order of the book's lists. The
    // parent's check builds the same text in the same order, and the two are compared as strings.
    QString listsOf(const ChildBook& cb) const {
        QStringList out;
        for (const QString& list : cb.book.lists) {
            const QByteArray bytes = readFile(folder_.filePath(list));
            out << list + u'=' + QString::number(bytes.size()) + u'/' +
                       hex(fnv(bytes.constData(), bytes.size()));
        }
        return out.join(u',');
    }
    QString stateOf(const ChildBook& cb) const {
        return dataState(readFile(dataPath(cb))) + u' ' + listsOf(cb);
    }
    // A line is kind, book and text, separated by spaces, so no part may contain a space itself.
    // It goes out in one unbuffered write: what has reached the pipe survives the kill. A short or
    // failed write ends the child with 98, which the parent takes as a failure.
    void report(QChar kind, const ChildBook& cb, const QString& text) {
        const QByteArray line =
            (QString(kind) + u' ' + QString::fromLatin1(cb.book.name()) + u' ' + text + u'\n')
                .toLatin1();
        if (::write(fd_, line.constData(), size_t(line.size())) != line.size()) ::_exit(98);
    }

    int pick(int n) { return int(rng_() % quint64(n)); }

    // Run, action number and field stand at the front, so texts of different actions differ and so
    // do the digests of their records. The extra letters include characters outside ASCII that
    // cp1252 can hold, and the closing # keeps a space from being the last character.
    QString text(long n, int field, int longest) {
        static const QString letters = QString::fromUtf8("abcdefghij XYZ é€ü0123456789");
        QString t = QStringLiteral("K%1-%2-%3-").arg(run_).arg(n).arg(field);
        const int extra = pick(longest);
        for (int i = 0; i < extra; ++i) t += letters[pick(int(letters.size()))];
        return t + u'#';
    }

    void fill(ChildBook& cb, long n) {
        int i = 0;
        for (const FieldDef& f : cb.book.definition().fields) {
            // Multi-line fields get up to 699 extra characters, the others up to one less than
            // their width. With the prefix a text can be longer than its field; the expected
            // record is made with the same store call, whatever that keeps.
            const int width = tolvern::member(f.member).width;
            cb.form.setFieldText(f.member, text(n, i++, f.multiLine ? 700 : width));
        }
    }

    // Record n of a state set to digest d; records between stay zero bytes.
    static Records put(Records r, int n, const QString& d) {
        // Works on its own copy of the list, so the caller's starting state stays as it was. With
        // one record and n = 4, two zero records are added and then d as the fourth; with n = 1,
        // the first is replaced.
        static const QString zero = recordDigest(BookRecord());
        while (r.size() < n - 1) r << zero;
        if (n <= r.size())
            r[n - 1] = d;
        else
            r << d;
        return r;
    }

    void step(long n) {
        ChildBook& cb = *books_[size_t(pick(int(books_.size())))];
        BookEngine& e = *cb.engine;
        const BookDefinition& def = cb.book.definition();
        cb.platform.messages.clear();

        // Repeated names are weights: of 13 entries New and Next have three each and Prev two, so
        // the book tends to grow and most actions write.
        static const char* const kActions[] = {"New",   "New",   "New",  "Prev",   "Prev",
                                               "Next",  "Next",  "Next", "Delete", "Back",
                                               "Store", "First", "Last"};
        QString action = QString::fromLatin1(kActions[pick(int(std::size(kActions)))]);
        if (action == u"New" && e.recordCount() > kMaxRecords) action = QStringLiteral("Delete");

        if (action == u"New") {
            // New from the empty record at the end, the usual way.
            e.dispatch(def.last == LastTarget::RecordCount ? "Last" : "First");
            while (e.currentRecord() < e.recordCount()) e.dispatch("Next");
            // The walk above uses Next, which can write. This extra report makes the files as they
            // now are the state that the coming B must start from; with no action in flight the
            // parent does not count it as one.
            report(u'D', cb, stateOf(cb));
            fill(cb, n);
        } else if ((action == u"Prev" || action == u"Next") && pick(10) < 7) {
            // Seven of ten Prev and Next moves change one field first. The others move with the
            // form as it is.
            const auto& fields = def.fields;
            const FieldDef& f = fields[size_t(pick(int(fields.size())))];
            cb.form.setFieldText(f.member, text(n, 99, 20));
        } else if (action == u"Back" || action == u"Store") {
            // Queued before the dispatch, which asks for the file name. Store may name a backup
            // that does not exist yet; then only the unchanged state is allowed.
            cb.platform.fileChoices.push_back(backupPath(cb));
        }

        // The states the action may leave, from the one it starts from.
        const Records s = recordsOf(readFile(dataPath(cb)));
        // Position, count and form must be read before the dispatch, which changes all three.
        const int r = e.currentRecord(), c = e.recordCount();
        // Starts from the engine's buffer rather than an empty record, so bytes that belong to no
        // field are carried over as well.
        BookRecord x = e.recordBuffer();
        for (const FieldDef& f : def.fields) x.store(f.member, cb.form.fieldText(f.member));
        // The empty record after New is the new record with its fields blanked; its other bytes
        // stay those of x.
        BookRecord blanked = x;
        for (const FieldDef& f : def.fields) blanked.blank(f.member);
        std::vector<Records> states = {s};
        QStringList appends;
        if (action == u"New") {
            // With r = c = 3 the allowed states are the old file, record 3 written, and record 4
            // added as the empty one. The middle state may be seen in the raw file of a killed
            // New, but check() refuses it once the book has been opened.
            states.push_back(put(s, r, recordDigest(x)));
            states.push_back(put(states.back(), c + 1, recordDigest(blanked)));
            // The lines come from the form, so they too are taken before the dispatch. They are
            // hashed as they should stand in the file, in cp1252 with CR LF: "Valve" makes 7
            // bytes.
            for (const ListAppend& a : e.listLinesFor(cb.form)) {
                QByteArray bytes;
                for (const QString& line : a.lines) bytes += cp1252::encode(line) + "\r\n";
                appends << a.file + u'=' + QString::number(bytes.size()) + u'/' +
                               hex(fnv(bytes.constData(), bytes.size()));
            }
        } else if ((action == u"Prev" && r > 1) || (action == u"Next" && r < c)) {
            // Prev on the first record and Next on the last do not get here, so for them any
            // change of the data file is an error. The same holds for First, Last and Back.
            states.push_back(put(s, r, recordDigest(x)));
        } else if (action == u"Delete") {
            static const QString zero = recordDigest(BookRecord());
            Records kept;
            // Runs to the engine's count, not the file's, and takes records missing from the file
            // as zeros. With c = 4 and r = 2, records 1, 3 and 4 remain.
            for (int i = 1; i <= c; ++i)
                if (i != r) kept << (i <= s.size() ? s[i - 1] : zero);
            states.push_back(kept);
        } else if (action == u"Store" && QFile::exists(backupPath(cb))) {
            // After a Store the data file is the backup, record for record.
            states.push_back(recordsOf(readFile(backupPath(cb))));
        }
        QStringList texts;
        for (const Records& st : states) texts << stateOfRecords(st);
        // Sent before the action starts; a kill inside it would otherwise leave the parent with a
        // state it knows nothing of. A dash stands for no appends, so the line still splits into
        // its five parts.
        report(u'B', cb,
               action + u' ' + texts.join(u';') + u' ' +
                   (appends.isEmpty() ? QStringLiteral("-") : appends.join(u',')));
        e.dispatch(action);
        report(u'D', cb, stateOf(cb));
    }

    QDir folder_;
    // Declared before fs_, which is constructed with a reference to it.
    std::mt19937_64 rng_;
    int fd_;
    KillingFileSystem fs_;
    QString run_;
    std::vector<std::unique_ptr<ChildBook>> books_;
};

// ---- The parent -------------------------------------------------------------------

struct ListState {
    qint64 size = 0;
    // The digest of no bytes, so a list that has not been reported yet matches a missing or empty
    // file.
    QString digest = hex(fnv(nullptr, 0));
};

// For "parts.lst=14/ab12" the signs stand at 9 and 12, which gives size 14 and digest ab12. The
// dash of an action without appends gives an empty map.
std::map<QString, ListState> parseLists(const QString& text) {
    std::map<QString, ListState> out;
    if (text == u"-") return out;
    for (const QString& item : text.split(u',')) {
        const qsizetype eq = item.indexOf(u'='), slash = item.indexOf(u'/');
        out[item.left(eq)] = {item.mid(eq + 1, slash - eq - 1).toLongLong(), item.mid(slash + 1)};
    }
    return out;
}

// What the parent knows of one book, kept from one child to the next. The state and lists come
// from the last L or D; action, states and appends come from the last B and count only while
// inFlight is set.
struct Track {
    QString data = QStringLiteral("0:");
    std::map<QString, ListState> lists;
    bool inFlight = false;
    QString action;
    QStringList states;
    std::map<QString, ListState> appends;
    QString checked;  // the state the last check found
};

struct Totals {
    int kills = 0, selfKills = 0, actions = 0, inFlight = 0, tornData = 0, dataJournals = 0,
        listJournals = 0;
};

class Torture {
  public:
    Torture(quint64 seed, const test::TempFolder& folder) : seed_(seed), folder_(folder) {
        for (const TortureBook& b : books()) {
            Track& t = tracks_[QString::fromLatin1(b.name())];
            for (const QString& list : b.lists) t.lists[list] = ListState{};
        }
    }

    void cycle(int i) {
        // Each cycle has its own generator made from seed and number, so its choices do not depend
        // on how earlier cycles went.
        std::mt19937_64 rng(seed_ * 1000003 + quint64(i));
        const bool self = rng() % 2 == 0;
        // The child dies in its write number 1 to 80. With 0 it does not kill itself and the
        // parent does it by time.
        const long killAt = self ? long(1 + rng() % 80) : 0;
        const int delayMs = int(2 + rng() % 90);
        // Most random kills count from the child's first report, so that they
        // fall among its actions however long it takes to start; some count
        // from its start and fall into its load.
        const bool fromStart = rng() % 8 == 0;
        const quint64 childSeed = seed_ * 7919 + quint64(i);
        SCOPED_TRACE(QStringLiteral("seed %1, cycle %2 (%3)")
                         .arg(seed_)
                         .arg(i)
                         .arg(self ? QStringLiteral("torn write %1").arg(killAt)
                                   : QStringLiteral("kill %1 ms after %2")
                                         .arg(delayMs)
                                         .arg(fromStart ? "the start" : "the first report"))
                         .toStdString());

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The close has to come before the dup2. If the read end is itself descriptor 3, the other
        // order would close the write end just put there.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Descriptor 3 is the number main() hands to the child for its reports.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        const QByteArray folderArg = QFile::encodeName(folder_.dir().path());
        // These strings must live until posix_spawn returns, as argv points into them.
        const std::string seedArg = std::to_string(childSeed), killArg = std::to_string(killAt);
        char* argv[] = {
            const_cast<char*>("torture_test"),        const_cast<char*>("--child"),
            const_cast<char*>(folderArg.constData()), const_cast<char*>(seedArg.c_str()),
            const_cast<char*>(killArg.c_str()),       nullptr};
        pid_t pid = 0;
        // Starts this same program again; the five arguments lead main() into the child's branch.
        // A fresh process, unlike a fork, inherits no state of the test program's memory.
        ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ), 0);
        // The parent's own write end is closed next. While it stayed open, read() would not report
        // the end of the pipe after the child's death.
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);

        using Clock = std::chrono::steady_clock;
        // Twenty seconds is the limit for a child that is to kill itself, or whose first report is
        // awaited. Only a kill counted from the start uses the short delay at once.
        auto deadline =
            Clock::now() + std::chrono::milliseconds(self || !fromStart ? 20000 : delayMs);
        QByteArray received;
        bool eof = false, counting = self || fromStart;
        while (!eof) {
            // The first whole line starts the short delay, once. Until then the long limit holds,
            // however slow the start is.
            if (!counting && received.contains('\n')) {
                counting = true;
                deadline = Clock::now() + std::chrono::milliseconds(delayMs);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            pollfd p{fds[0], POLLIN, 0};
            // A timeout or an interrupted poll only goes round again; the deadline at the top of
            // the loop decides when to stop.
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                eof = true;
            else
                received.append(buffer, got);
        }
        ::kill(pid, SIGKILL);
        // The child has not been waited for until now, so its pid still belongs to it and the
        // signal above cannot hit another process, even if the child is already dead.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Reports sent just before the kill may still be in the pipe. They have to be read, or a
        // finished action would look as if it were in flight. The loop ends because the dead
        // child's write end is closed.
        for (;;) {
            char buffer[65536];
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            received.append(buffer, got);
        }
        ::close(fds[0]);
        // Any other end, such as the child's exit codes 98 and 99 or a crash in the engine, fails
        // the cycle.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself: status " << status;
        ++totals_.kills;
        if (self) ++totals_.selfKills;

        // Only whole lines count: a report cut by the kill was not sent.
        const qsizetype end = received.lastIndexOf('\n');
        // All reports are taken before the folder is checked. If no line break arrived, end is -1
        // and nothing is taken, so the check uses what was known before this child.
        for (const QByteArray& line : received.left(end + 1).split('\n'))
            if (!line.isEmpty()) take(QString::fromLatin1(line));
        check();
    }

    const Totals& totals() const { return totals_; }

  private:
    void take(const QString& line) {
        const QStringList parts = line.split(u' ');
        ASSERT_GE(parts.size(), 3) << line.toStdString();
        Track& t = tracks_[parts[1]];
        if (parts[0] == u"B") {
            ASSERT_EQ(parts.size(), 5) << line.toStdString();
            t.inFlight = true;
            t.action = parts[2];
            t.states = parts[3].split(u';');
            t.appends = parseLists(parts[4]);
            // Ties each action to the report before it: a change of the data file between two
            // reports would show up here.
            ASSERT_EQ(t.states.front(), t.data) << "the action starts from the last state";
            return;
        }
        ASSERT_EQ(parts.size(), 4) << line.toStdString();
        if (parts[0] == u"L") {
            // The next run's load sees what the check saw.
            if (!t.checked.isEmpty()) {
                // The check opened a copy, the child opened the real folder. Both must come to the
                // same records and lists, so recovery has one outcome.
                EXPECT_EQ(parts[2] + u' ' + parts[3], t.checked);
            }
        } else if (t.inFlight) {
            // The action ran to its end here, and must have left one of the states announced for
            // it.
            EXPECT_TRUE(t.states.contains(parts[2]))
                << t.action.toStdString() << " ended in a state it was not to leave";
            ++totals_.actions;
        }
        t.data = parts[2];
        t.lists = parseLists(parts[3]);
        // An L clears this as well: whatever the killed child had in flight was settled by the
        // load just reported.
        t.inFlight = false;
    }

    // The folder as the next run sees it, in a copy: opened the way the
    // program opens it, then compared with what the reports allow.
    void check() {
        // Opening repairs files, so it is done on a copy. The real folder keeps its journals and
        // notes for the next child's load to deal with.
        test::TempFolder copy;
        for (const QFileInfo& info : folder_.dir().entryInfoList(QDir::Files | QDir::Hidden))
            QFile::copy(info.filePath(), copy.path(info.fileName()));
        FileSystem& fs = PosixFileSystem::instance();
        for (const TortureBook& b : books()) {
            const QString name = QString::fromLatin1(b.name());
            Track& t = tracks_[name];
            const QString data = b.definition().dataFile;
            if (t.inFlight) ++totals_.inFlight;
            // Read before anything is opened. This state is only counted, since a file torn by the
            // kill is allowed until opening has repaired it.
            const QString raw = dataState(copy.read(data));
            if (copy.exists(u'.' + data + QStringLiteral(".journal"))) ++totals_.dataJournals;
            if (raw != t.data && !(t.inFlight && t.states.contains(raw))) ++totals_.tornData;

            // A book no child has got round to creating is skipped. Once records have been
            // reported, a missing file is a failure.
            if (copy.exists(data) || t.data != u"0:") {
                ASSERT_TRUE(copy.exists(data)) << name.toStdString() << ": the data file is gone";
                // An unfinished New is settled first, over the data file and its lists together;
                // opening the data file then applies its journal. The lists are loaded further
                // down, after this.
                BatchAppend::recover(fs, undoNotePath(copy.path(data)),
                                     QStringList{data} + b.lists);
                DataFile(fs, copy.path(data)).close();
            }
            const QString state =
                copy.exists(data) ? dataState(copy.read(data)) : QStringLiteral("0:");
            EXPECT_FALSE(state.startsWith(u"torn"))
                << name.toStdString() << ": " << state.toStdString();
            // Either the last reported state or one announced for the action in flight. Anything
            // else means that a finished action was lost or a record is mixed.
            EXPECT_TRUE(state == t.data || (t.inFlight && t.states.contains(state)))
                << name.toStdString() << " after " << (t.inFlight ? t.action.toStdString() : "")
                << ": a record of a completed action is lost or torn";
            EXPECT_FALSE(copy.exists(u'.' + data + QStringLiteral(".journal")))
                << "opening applies and removes the journal";

            // New is one change: the book has all of it or none of it.
            const bool newInFlight = t.inFlight && t.action == u"New";
            if (newInFlight) {
                // Stricter than the test above: the middle state, with the record but without the
                // empty one after it, is refused.
                EXPECT_TRUE(state == t.states.front() || state == t.states.back())
                    << name.toStdString() << ": New is in the data file only in part";
            }
            QStringList lists;
            for (const QString& list : b.lists) {
                if (copy.exists(u'.' + list + QStringLiteral(".journal"))) ++totals_.listJournals;
                // Loading completes an append that was cut short, so the bytes are read only
                // afterwards.
                loadListFile(fs, copy.path(list));
                const QByteArray bytes = copy.read(list);
                const ListState& was = t.lists[list];
                const bool same = bytes.size() == was.size &&
                                  hex(fnv(bytes.constData(), bytes.size())) == was.digest;
                bool appended = false;
                if (t.inFlight && t.appends.count(list)) {
                    const ListState& a = t.appends[list];
                    // The sizes are compared first, which keeps the two hashes inside the data.
                    // With 14 bytes before and 7 appended, the file must have 21: the first 14
                    // unchanged, the last 7 as announced.
                    appended = bytes.size() == was.size + a.size &&
                               hex(fnv(bytes.constData(), was.size)) == was.digest &&
                               hex(fnv(bytes.constData() + was.size, a.size)) == a.digest;
                }
                EXPECT_TRUE(same || appended)
                    << list.toStdString() << ": " << bytes.size() << " bytes, "
                    << "last completed " << was.size;
                if (newInFlight && t.appends.count(list)) {
                    // Holds in both directions: lines without the record fail, and so does the
                    // record without its lines.
                    EXPECT_EQ(appended, state == t.states.back())
                        << list.toStdString() << ": every list line New wrote names a record "
                        << "of the book, and a record New wrote has its lines";
                }
                EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n")) << "whole lines only";
                lists << list + u'=' + QString::number(bytes.size()) + u'/' +
                             hex(fnv(bytes.constData(), bytes.size()));
            }
            // Kept for the next child's L, and built like its report so that the two strings can
            // be compared.
            t.checked = state + u' ' + lists.join(u',');
        }
    }

    quint64 seed_;
    // Only a reference, so the folder must outlive this object.
    const test::TempFolder& folder_;
    std::map<QString, Track> tracks_;
    Totals totals_;
};

// A variable that is unset, empty or not a whole number gives the default instead of an error.
quint64 envNumber(const char* name, quint64 otherwise) {
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const quint64 n = v.toULongLong(&ok);
    return ok ? n : otherwise;
}

TEST(Torture, KilledAtRandomMomentsNoRecordIsLostOrTorn) {
    const quint64 seed = envNumber(
        "TOLVERN_TORTURE_SEED",
        quint64(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000000);
    const int kills = int(envNumber("TOLVERN_TORTURE_KILLS", 240));
    std::printf("torture seed %llu (replay: TOLVERN_TORTURE_SEED=%llu)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    // Flushed at once, so the seed is on record even if the run later hangs or dies.
    std::fflush(stdout);
    // One folder for all cycles: each child goes on from what the one before it left, so damage
    // that shows late can still be found.
    test::TempFolder folder;
    Torture torture(seed, folder);
    const auto started = std::chrono::steady_clock::now();
    // Stops at the first failure, since every later cycle would start from a folder already known
    // to be wrong.
    for (int i = 0; i < kills && !::testing::Test::HasFailure(); ++i) torture.cycle(i);
    const Totals& t = torture.totals();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "torture: %d kills (%d inside a torn write), %d completed actions, %d actions "
        "in flight at a kill, %d data journals and %d list journals left by a kill, "
        "%d data files torn before their journal was applied, %.1f s\n",
        t.kills, t.selfKills, t.actions, t.inFlight, t.dataJournals, t.listJournals, t.tornData,
        seconds);
    EXPECT_GE(t.kills, kills);
    // Guards against a run that proves nothing because its children die before they finish any
    // action.
    EXPECT_GT(t.actions, t.kills) << "the children got work done between the kills";
}

}  // namespace
}  // namespace tolvern

int main(int argc, char** argv) {
    // Comes before GoogleTest is set up, so a child runs no tests. Its run() does not return, so
    // control does not reach the lines below.
    if (argc == 5 && std::string(argv[1]) == "--child") {
        tolvern::Child(QString::fromLocal8Bit(argv[2]), std::stoull(argv[3]), 3, std::stol(argv[4]))
            .run();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
