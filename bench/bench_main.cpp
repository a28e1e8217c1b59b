// tolvern-bench: each operation of the program against what the machine does
// with the same data at all, both measured in the same run. Prints one row per
// operation and size, and last the worst ratio against its goal; exits
// non-zero when a goal is missed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_book.h"
#include "bench/bench_data.h"
#include "bench/import_bench.h"
#include "bench/measure.h"
#include "books/parts_book.h"
#include "search/entry_list_model.h"
#include "search/type_ahead.h"
#include "store/list_file.h"

extern char** environ;

namespace tolvern::bench {
namespace {

constexpr int kBookSizes[] = {1000, 10000, 100000};
constexpr int kListSizes[] = {1000, 100000, 1000000};
constexpr int kLargestBook = 100000;
// The largest book, Delete's temporary copy of it and the reference's copy.
constexpr double kLargestBookNeeds = 3.2 * kLargestBook * kRecordLen;

struct Options {
    bool skipLargest = false;
    int runs = 7;
    QString folder;
    QString only;       // one section: books, lists or startup
    QString scanChild;  // internal: the peak-memory child's book folder
};

[[noreturn]] void usage(int code) {
    std::fprintf(
        code ? stderr : stdout,
        "usage: tolvern-bench [--skip-largest] [--runs N] [--dir FOLDER] [--only SECTION]\n"
        "  --skip-largest  leave out the 100,000-record book (1.39 GB);\n"
        "                  left out by itself when the disk has too little room\n"
        "  --runs N        measured runs per row after the warm-up, at least\n"
        "                  (default 7; quick rows take more)\n"
        "  --dir FOLDER    where the temporary data goes (default: the temp folder)\n"
        "  --only SECTION  run one section: books, lists, startup or import\n");
    std::exit(code);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&] {
            if (i + 1 >= argc) usage(2);
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (a == "--skip-largest")
            o.skipLargest = true;
        else if (a == "--runs")
            o.runs = std::max(1, value().toInt());
        else if (a == "--dir")
            o.folder = value();
        else if (a == "--only")
            o.only = value();
        else if (a == "--scan-child")
            o.scanChild = value();
        else if (a == "--help" || a == "-h")
            usage(0);
        else
            usage(2);
    }
    return o;
}

void progress(const QString& text) {
    std::fprintf(stderr, "... %s\n", text.toUtf8().constData());
}

QString sizeText(int n) {
    return QLocale::c().toString(n);
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

int openOrThrow(const QString& path, int flags) {
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + path.toStdString());
    return fd;
}

double freeBytes(const QString& folder) {
    struct statvfs st {};
    if (::statvfs(native(folder).constData(), &st) != 0) return 0;
    return double(st.f_bavail) * double(st.f_frsize);
}

// ---- References: what the machine does with the same data ------------------

// The whole file with read() into a 1 MiB buffer.
double readWholeFile(const QString& path) {
    static std::vector<char> buffer(1 << 20);
    const int fd = openOrThrow(path, O_RDONLY);
    const auto start = Clock::now();
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    const double s = secondsSince(start);
    ::close(fd);
    return s;
}

// A copy of the file with copy_file_range, flushed and renamed over the copy
// the run before made: the work and the durability of Delete's rewrite, which
// replaces the data file. removeCopy() takes the last copy away.
double copyFlushReplace(const QString& from, const QDir& folder) {
    const QString temp = folder.filePath("reference.tmp");
    const QString target = folder.filePath("reference.dat");
    const auto start = Clock::now();
    const int in = openOrThrow(from, O_RDONLY);
    const int out = openOrThrow(temp, O_WRONLY | O_CREAT | O_TRUNC);
    struct stat st {};
    ::fstat(in, &st);
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(left), 0);
        if (n <= 0) throw std::runtime_error("copy_file_range failed");
        left -= n;
    }
    if (::fdatasync(out) != 0) throw std::runtime_error("fdatasync failed");
    ::close(out);
    ::close(in);
    if (::rename(native(temp).constData(), native(target).constData()) != 0)
        throw std::runtime_error("rename failed");
    const int dir = openOrThrow(folder.path(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
    return secondsSince(start);
}

void removeCopy(const QDir& folder) {
    QFile::remove(folder.filePath("reference.dat"));
}

std::vector<char> readFile(const QString& path) {
    const int fd = openOrThrow(path, O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    std::vector<char> bytes(std::size_t(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (r <= 0) break;
        done += std::size_t(r);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

// Calls f(begin, length) for each CR LF line of the bytes.
template <class F>
void forEachLine(const std::vector<char>& bytes, F&& f) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', std::size_t(end - p)));
        const char* stop = cr ? cr : end;
        f(p, stop - p);
        p = stop + 1;
        if (cr && p < end && *p == '\n') ++p;
    }
}

// ---- The books ---------------------------------------------------------------

// The file system as the engine sees it, noting the moment of the first call
// after it is armed. The key checks of New read the data file, which is
// already open; everything after them (the list files, the saves) starts
// with a call here, so that moment ends the checks. Files pass through as
// the real file system opens them.
class PhaseClock : public FileSystemWrapper {
  public:
    PhaseClock() : FileSystemWrapper(PosixFileSystem::instance()) {}
    void arm() { first_.reset(); }
    std::optional<Clock::time_point> firstCall() const { return first_; }

    std::unique_ptr<File> open(const QString& path, OpenMode mode) override {
        note();
        return target_.open(path, mode);
    }
    bool exists(const QString& path) override { return note(), target_.exists(path); }
    void remove(const QString& path) override { note(), target_.remove(path); }
    void rename(const QString& from, const QString& to) override {
        note(), target_.rename(from, to);
    }
    void copy(const QString& from, const QString& to) override { note(), target_.copy(from, to); }
    qint64 length(const QString& path) override { return note(), target_.length(path); }
    void mkdir(const QString& path) override { note(), target_.mkdir(path); }

  private:
    void note() {
        if (!first_) first_ = Clock::now();
    }
    std::optional<Clock::time_point> first_;
};

// A Parts book in its own folder, driven through the engine as its window would.
struct OpenBook {
    explicit OpenBook(const QString& folderPath)
        : folder(folderPath),
          form(partsDefinition()),
          book(form, platform, clock, QDir(folderPath)) {
        book.load();
        if (!book.isOpen()) throw std::runtime_error("the book did not open");
    }
    QString dataFile() const { return QDir(folder).filePath("part.dat"); }

    QString folder;
    QuietPlatform platform;
    MapBookForm form;
    PhaseClock clock;
    PartsBook book;
};

// A look-up that finds nothing: the whole file is scanned.
double findNothing(OpenBook& b) {
    const int before = b.platform.messages;
    const double s = timeOnce([&] { b.book.findByKey("Partnum", "NO SUCH PART"); });
    if (b.platform.messages != before + 1) throw std::runtime_error("the look-up did not run");
    return s;
}

// New of a part on the empty last record, after keeping the machine busy for
// `busy` seconds.
// Returns the seconds of New after its two key checks (from the first file
// call that follows them); `checks` receives the seconds of the checks and
// `whole` the seconds of New as the user waits for it.
double newApartFromChecks(OpenBook& b, int serial, double busy, double& checks,
                          std::vector<double>& whole) {
    b.book.last();
    b.form.set("Partnum", QString::asprintf("NEW%06d", serial));
    b.form.set("Description", QString::asprintf("New part number %06d", serial));
    const int before = b.book.recordCount();
    for (const auto until = Clock::now() + std::chrono::duration<double>(busy);
         Clock::now() < until;) {
    }
    b.clock.arm();
    const auto start = Clock::now();
    b.book.newRecord();
    const auto end = Clock::now();
    if (b.book.recordCount() != before + 1) throw std::runtime_error("New did not add a record");
    const auto checked = b.clock.firstCall().value_or(start);
    checks = std::chrono::duration<double>(checked - start).count();
    whole.push_back(std::chrono::duration<double>(end - start).count());
    return std::chrono::duration<double>(end - checked).count();
}

// Delete of the middle record: the book of n records, less those deleted
// before, holds part `middle + deleted` at position `middle`.
double deleteMiddle(OpenBook& b, int middle, int& deleted) {
    b.book.findByKey("Partnum", partNumberOf(middle + deleted));
    if (b.book.currentRecord() != middle) throw std::runtime_error("middle record not found");
    const int before = b.book.recordCount();
    const double s = timeOnce([&] { b.book.deleteRecord(); });
    if (b.book.recordCount() != before - 1) throw std::runtime_error("Delete did not delete");
    ++deleted;
    return s;
}

// ---- Child processes -------------------------------------------------------

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
};

Child spawn(const QString& program, const QStringList& args, const QStringList& extraEnv) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<QByteArray> argBytes{native(program)};
    for (const QString& a : args) argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envBytes;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        bool replaced = false;
        for (const QString& x : extraEnv) replaced = replaced || x.toLocal8Bit().startsWith(name);
        if (!replaced) envBytes.push_back(entry);
    }
    for (const QString& x : extraEnv) envBytes.push_back(x.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envBytes) envp.push_back(e.data());
    envp.push_back(nullptr);

    Child c;
    const int rc = ::posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start " + program.toStdString());
    }
    c.out = fds[0];
    return c;
}

// Reads the child's output until it ends or `until` appears; false on timeout.
bool readChild(Child& c, std::string& text, const char* until, int timeoutMs) {
    const auto start = Clock::now();
    char buf[4096];
    for (;;) {
        if (until && text.find(until) != std::string::npos) return true;
        const int left = timeoutMs - int(secondsSince(start) * 1000);
        if (left <= 0) return false;
        pollfd p{c.out, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) continue;
        const ssize_t n = ::read(c.out, buf, sizeof buf);
        if (n <= 0) return until == nullptr;
        text.append(buf, std::size_t(n));
    }
}

// Ends the child we started (by its id) and collects it.
void finish(Child& c, bool kill) {
    if (kill) ::kill(c.pid, SIGKILL);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    ::close(c.out);
}

// Seconds from starting the program to its first window shown.
double timeToShown(const QString& program, const QStringList& env, const QStringList& args = {}) {
    const auto start = Clock::now();
    Child c = spawn(program, args, env);
    std::string text;
    const bool shown = readChild(c, text, "shown\n", 60000);
    const double s = secondsSince(start);
    finish(c, !shown);
    if (!shown) throw std::runtime_error(program.toStdString() + " showed no window");
    return s;
}

// The peak resident memory of a child that opens the book and scans it.
double scanPeak(const QString& folder) {
    Child c = spawn(QFile::decodeName(QByteArray("/proc/self/exe")), {"--scan-child", folder}, {});
    std::string text;
    readChild(c, text, nullptr, 600000);
    finish(c, false);
    const auto at = text.find("peak ");
    if (at == std::string::npos) throw std::runtime_error("the scanning child reported nothing");
    return std::stod(text.substr(at + 5));
}

// In the child: open the book, scan it for two keys that are not there,
// report the high-water mark of the resident memory in bytes.
int runScanChild(const QString& folder) {
    OpenBook b(folder);
    b.book.findByKey("Partnum", "NO SUCH PART");
    b.book.findByKey("Description", "NO SUCH PART");
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:")) continue;
        const double kib = line.mid(6).trimmed().split(' ').value(0).toDouble();
        std::printf("peak %.0f\n", kib * 1024);
        return 0;
    }
    return 1;
}

// ---- The sections of the run -------------------------------------------------

class Bench {
  public:
    Bench(const Options& o, const QDir& root) : opt_(o), root_(root) {}

    void books();
    void lists();
    void startUp();
    void import() {
        const bool room = !opt_.skipLargest && freeBytes(root_.path()) >= 1.3 * kLargestBook * kRecordLen;
        if (!room) table_.note("the CSV import runs on a book of 10,000 records (no room for 100,000)");
        benchImport(table_, QDir(folderFor("import")), room ? kLargestBook : 10000, opt_.runs);
    }
    bool finish() const { return table_.finish(); }

  private:
    QString folderFor(const QString& name) {
        root_.mkpath(name);
        return root_.filePath(name);
    }
    // Runs of a row: at least --runs; more where one run is quick and its
    // time varies much with what else the machine does; no more than
    // --runs where one run moves more than a gigabyte.
    int runsFor(double secondsPerRun) const {
        if (secondsPerRun > 1) return opt_.runs;
        return std::max(opt_.runs, secondsPerRun > 0.1 ? 9 : 15);
    }
    Options opt_;
    QDir root_;
    Table table_;
    int serial_ = 0;
};

void Bench::books() {
    const QString oneFolder = folderFor("book-1");
    writePartsBook(QDir(oneFolder).filePath("part.dat"), 1);
    OpenBook one(oneFolder);

    for (const int n : kBookSizes) {
        if (n == kLargestBook) {
            const double free = freeBytes(root_.path());
            if (opt_.skipLargest) {
                table_.note("the 100,000-record book is left out (--skip-largest)");
                continue;
            }
            if (free < kLargestBookNeeds) {
                table_.note(QString::asprintf(
                    "the 100,000-record book is left out: %.1f GB free, it needs %.1f GB",
                    free / 1e9, kLargestBookNeeds / 1e9));
                continue;
            }
        }
        const QString size = sizeText(n);
        progress("making the book of " + size + " records");
        const QString folder = folderFor(QString("book-%1").arg(n));
        writePartsBook(QDir(folder).filePath("part.dat"), n);
        // About 3 us a record for the reference's read, 13 us for Delete,
        // whose flush and rename vary with the disk: at least 9 runs.
        const int scanRuns = runsFor(n * 3e-6), deleteRuns = std::max(9, runsFor(n * 13e-6));
        {
            OpenBook b(folder);
            const bool goal = n >= 10000;

            const Pair scan = measurePair(
                scanRuns, [&] { return findNothing(b); },
                [&] { return readWholeFile(b.dataFile()); });
            table_.add({"FindByKey, no match (file in cache)", size, scan.ours, scan.reference,
                        Unit::Seconds, goal ? std::optional(1.25) : std::nullopt});

            if (n == kLargestBook) {
                const Pair peak = measurePair(
                    3, [&] { return scanPeak(folder); }, [&] { return scanPeak(oneFolder); });
                const double allowed = 32.0 * 1024 * 1024;
                table_.add({"Peak memory scanning the book (vs 1 record)", size, peak.ours,
                            peak.reference, Unit::Bytes,
                            (peak.reference + allowed) / peak.reference, "+32 MiB"});
            }

            std::vector<double> wholeN, whole1;
            // New's own work is a few small writes and flushes. Its first
            // flush commits the file system's journal, with whatever every
            // other program wrote since the last commit: the longer the key
            // checks took, the more. So before its New the 1-record book
            // keeps the machine busy as long as the checks of the large one
            // took, and both commit the same backlog (measured: on a machine
            // where other programs write, a 1-record New that starts 0.22 s
            // after the last one costs 12 ms instead of 2 ms). Many runs
            // steady the median.
            double checks = 0, unused = 0;
            const Pair added = measurePair(
                std::max(opt_.runs, 25),
                [&] { return newApartFromChecks(b, ++serial_, 0, checks, wholeN); },
                [&] { return newApartFromChecks(one, ++serial_, checks, unused, whole1); });
            table_.add({"New apart from key checks (vs 1 record)", size, added.ours,
                        added.reference, Unit::Seconds,
                        n == kLargestBook ? std::optional(1.5) : std::nullopt});
            table_.add({"New with its two key checks (vs 1 record)", size, median(wholeN),
                        median(whole1), Unit::Seconds, std::nullopt});

            int deleted = 0;
            const int middle = n / 2;
            const Pair removed = measurePair(
                deleteRuns, [&] { return deleteMiddle(b, middle, deleted); },
                [&] { return copyFlushReplace(b.dataFile(), QDir(folder)); });
            removeCopy(QDir(folder));
            table_.add({"Delete of the middle record", size, removed.ours, removed.reference,
                        Unit::Seconds, goal ? std::optional(1.25) : std::nullopt});
        }
        QDir(folder).removeRecursively();
    }
}

// The search box as the type-ahead sees it, over the entries of a list model,
// with the search box's own editing: a typed character replaces the selection.
class TypingView : public TypeAheadView {
  public:
    TypingView(TypeAhead& typeAhead, const EntryListModel& model)
        : typeAhead_(typeAhead), model_(model) {}

    QString searchText() const override { return text_; }
    void setSearchText(const QString& text) override {
        text_ = text;
        selStart_ = int(text_.size());
        selLength_ = 0;
        typeAhead_.searchTextChanged(*this);
    }
    void selectSearchText(int start, int length) override {
        selStart_ = start;
        selLength_ = length;
    }
    const QStringList& entries() const override { return model_.entries(); }
    int selectedEntry() const override { return selected_; }
    void selectEntry(int index) override {
        if (index == selected_) return;
        selected_ = index;
        typeAhead_.listSelectionChanged(*this);
    }

    // The search box gets the focus with its text cleared.
    void start() {
        text_.clear();
        selStart_ = selLength_ = 0;
        selectEntry(-1);
        typeAhead_.searchGotFocus(*this);
    }
    // One keystroke: key down, the character, the changed text.
    void type(QChar c) {
        typeAhead_.searchKeyDown(*this, TypeAhead::EditKey::Other);
        typeAhead_.searchCharacter(*this);
        text_ = text_.left(selStart_) + c + text_.mid(selStart_ + selLength_);
        selStart_ += 1;
        selLength_ = 0;
        typeAhead_.searchTextChanged(*this);
    }

  private:
    TypeAhead& typeAhead_;
    const EntryListModel& model_;
    QString text_;
    int selStart_ = 0, selLength_ = 0;
    int selected_ = -1;
};

// Seconds per keystroke: the first letters of many words, each typed from an
// empty search box; every word must end on an entry that starts with it.
double typeWords(const EntryListModel& model) {
    TypeAhead typeAhead;
    TypingView view(typeAhead, model);
    constexpr int kWords = 400;
    int keys = 0;
    const auto start = Clock::now();
    for (int w = 0; w < kWords; ++w) {
        const QString word = QString::fromStdString(typingWord(std::uint64_t(w) * 7 + 3)).left(5);
        view.start();
        for (const QChar c : word) {
            view.type(c);
            ++keys;
        }
        const int at = view.selectedEntry();
        if (at < 0 || !model.entries()[at].startsWith(word, Qt::CaseInsensitive))
            throw std::runtime_error("the type-ahead found no entry for " + word.toStdString());
    }
    return secondsSince(start) / keys;
}

void Bench::lists() {
    const QString folder = folderFor("lists");
    FileSystem& fs = PosixFileSystem::instance();
    EntryListModel smallest;
    for (const int lines : kListSizes) {
        const QString size = sizeText(lines);
        progress("making the list files of " + size + " lines");
        const QString keys = QDir(folder).filePath(QString("parts-%1.lst").arg(lines));
        const QString summaries = QDir(folder).filePath(QString("rec-%1.lst").arg(lines));
        writeKeyList(keys, lines, 17);
        writeRepairSummaries(summaries, lines, 23);
        // About 4 us a line to load and sort.
        const int runs = runsFor(lines * 4e-6);
        const bool big = lines >= 100000;

        // The Search window's loading: the file's lines, sorted, into its list model.
        EntryListModel model;
        std::vector<QString> plain;
        const Pair load = measurePair(
            runs,
            [&] {
                model.clear();
                const double s =
                    timeOnce([&] { model.setEntries(sortedEntries(loadListFile(fs, keys))); });
                if (model.rowCount() != lines) throw std::runtime_error("lines lost in loading");
                return s;
            },
            [&] {
                plain.clear();
                plain.shrink_to_fit();
                return timeOnce([&] {
                    const std::vector<char> bytes = readFile(keys);
                    forEachLine(bytes, [&](const char* p, qsizetype n) {
                        plain.push_back(QString::fromLatin1(p, n));
                    });
                    std::sort(plain.begin(), plain.end(), [](const QString& a, const QString& b) {
                        return compareEntries(a, b) < 0;
                    });
                });
            });
        table_.add({"Search window: load and sort a key list", size, load.ours, load.reference,
                    Unit::Seconds, big ? std::optional(2.0) : std::nullopt});
        plain.clear();
        plain.shrink_to_fit();

        if (lines == kListSizes[0]) {
            smallest.setEntries(model.entries());
        } else {
            const Pair key = measurePair(
                runs, [&] { return typeWords(model); }, [&] { return typeWords(smallest); });
            table_.add({"Type-ahead keystroke (vs 1,000 entries)", size, key.ours, key.reference,
                        Unit::Seconds, lines == kListSizes[2] ? std::optional(3.0) : std::nullopt});
        }
        model.clear();

        // The Print window's loading: the lines in file order into its list model.
        std::vector<std::string> split;
        const Pair print = measurePair(
            runs,
            [&] {
                model.clear();
                const double s = timeOnce([&] { model.setEntries(loadListFile(fs, summaries)); });
                if (model.rowCount() != lines) throw std::runtime_error("lines lost in loading");
                return s;
            },
            [&] {
                split.clear();
                split.shrink_to_fit();
                return timeOnce([&] {
                    const std::vector<char> bytes = readFile(summaries);
                    forEachLine(bytes,
                                [&](const char* p, qsizetype n) { split.emplace_back(p, n); });
                });
            });
        table_.add({"Print window: load \"rec.lst\"", size, print.ours, print.reference,
                    Unit::Seconds, lines == kListSizes[2] ? std::optional(2.0) : std::nullopt});
        model.clear();
    }
    QDir(folder).removeRecursively();
}

void Bench::startUp() {
    // The program in a folder of its own, which becomes its program folder.
    const QString app = folderFor("app");
    const QString program = QDir(app).filePath("tolvern");
    if (!QFile::copy(TOLVERN_PROGRAM, program)) throw std::runtime_error("cannot copy the program");
    QFile::setPermissions(program, QFile::permissions(TOLVERN_PROGRAM));
    const QString runtime = folderFor("runtime");
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList env = {"QT_QPA_PLATFORM=offscreen",
                             QString("LD_PRELOAD=") + TOLVERN_STARTUP_PROBE,
                             "XDG_RUNTIME_DIR=" + runtime};
    progress("starting the program and the empty window");
    // A start takes a tenth of a second and varies with the machine's load.
    const int startRuns = std::max(21, 3 * opt_.runs);
    const Pair start = measurePair(
        startRuns, [&] { return timeToShown(program, env); },
        [&] { return timeToShown(TOLVERN_EMPTY_WINDOW, env); });
    table_.add({"Start-up to the frame shown (vs empty window)", "-", start.ours, start.reference,
                Unit::Seconds, 1.5});
    // What showing any text at all costs: the empty window with one menu.
    const Pair text = measurePair(
        startRuns, [&] { return timeToShown(TOLVERN_EMPTY_WINDOW, env, {"--menu"}); },
        [&] { return timeToShown(TOLVERN_EMPTY_WINDOW, env); });
    table_.add({"Start-up: empty window with one menu (info)", "-", text.ours, text.reference,
                Unit::Seconds, std::nullopt});
}

}  // namespace
}  // namespace tolvern::bench

int main(int argc, char** argv) {
    using namespace tolvern::bench;
    const Options options = parseOptions(argc, argv);
    if (!options.scanChild.isEmpty()) return runScanChild(options.scanChild);
    try {
        QTemporaryDir temp((options.folder.isEmpty() ? QDir::tempPath() : options.folder) +
                           "/tolvern-bench-XXXXXX");
        if (!temp.isValid()) throw std::runtime_error("cannot make a temporary folder");
        Bench bench(options, QDir(temp.path()));
        const auto wanted = [&](const char* section) {
            return options.only.isEmpty() || options.only == QLatin1String(section);
        };
        if (wanted("books")) bench.books();
        if (wanted("lists")) bench.lists();
        if (wanted("startup")) bench.startUp();
        if (wanted("import")) bench.import();
        return bench.finish() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvern-bench: %s\n", e.what());
        return 2;
    }
}
