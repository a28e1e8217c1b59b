// The sections of the run: the books, the list files and the start-up, each
// operation against its reference on the same data.
//
// Rows without a goal: the books of 1,000 and 10,000 records for the key
// rows and New (a few milliseconds, where the disk's flush decides and the
// larger books carry the goal), Delete at 1,000 records (its time is the
// flush and the rename), and the rows marked "info", which say what a part
// of the work costs beside another and have no fastest known way to compare
// with.
#include "bench/sections.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/folder_follower.h"
#include "app/main_window.h"
#include "bench/bench_data.h"
#include "bench/bench_search_rows.h"
#include "bench/child_process.h"
#include "bench/import_bench.h"
#include "bench/measure.h"
#include "bench/references.h"
#include "bench/report_find_bench.h"
#include "bench/report_sort.h"
#include "books/book_table.h"
#include "books/book_window.h"
#include "books/parts_book.h"
#include "tests/support/fuse_view.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"

namespace tolvern::bench {
namespace {

constexpr int kBookSizes[] = {1000, 10000, 100000, 1000000};
constexpr int kLargestBook = 1000000;
// The largest book, Delete's temporary copy of it and the reference's copy.
constexpr double kLargestBookNeeds = 3.2 * kLargestBook * kRecordLen;
// The largest book the reorder report's save runs on.
constexpr int kReportBook = 400000;
// The book the CSV import adds to.
constexpr int kImportBook = 100000;

void progress(const QString& text) {
    std::fprintf(stderr, "... %s\n", text.toUtf8().constData());
}

QString sizeText(int n) {
    return QLocale::c().toString(n);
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
          engine(bookTable()[0].make(form, platform, clock, QDir(folderPath))),
          book(*engine) {
        book.load();
        if (!book.isOpen()) throw std::runtime_error("the book did not open");
    }
    QString dataFile() const { return QDir(folder).filePath("part.dat"); }

    QString folder;
    test::ScriptedPlatform platform;
    test::MapForm form;
    PhaseClock clock;
    std::unique_ptr<BookEngine> engine;  // the Parts book, first in the table
    BookEngine& book;
};

// A look-up that finds nothing: once the book's keys are read, no record is.
double findNothing(OpenBook& b) {
    const std::size_t before = b.platform.messages.size();
    const double s = timeOnce([&] { b.book.findByKey("Partnum", "NO SUCH PART"); });
    if (b.platform.messages.size() != before + 1)
        throw std::runtime_error("the look-up did not run");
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
    b.form["Partnum"] = QString::asprintf("NEW%06d", serial);
    b.form["Description"] = QString::asprintf("New part number %06d", serial);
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
// Opening the book with its file out of the page cache, until its first
// look-up has its answer: the keys read from the disk.
double openAndReadKeysCold(const QString& folder) {
    evictFromCache(QDir(folder).filePath("part.dat"));
    std::unique_ptr<OpenBook> b;
    const double s = timeOnce([&] {
        b = std::make_unique<OpenBook>(folder);
        findNothing(*b);
    });
    return s;
}

// A look-up with the file out of the page cache (its keys already read).
double findNothingCold(OpenBook& b) {
    evictFromCache(b.dataFile());
    return findNothing(b);
}

double readWholeFileCold(const QString& path) {
    evictFromCache(path);
    return readWholeFile(path);
}

// The peak resident memory of a child that opens the book and scans it.
double scanPeak(const QString& folder) {
    const QString text =
        runToEnd(QCoreApplication::applicationFilePath(), {"--scan-child", folder}, 600000);
    const qsizetype at = text.indexOf(QStringLiteral("peak "));
    if (at < 0) throw std::runtime_error("the scanning child reported nothing");
    return text.mid(at + 5).trimmed().toDouble();
}

}  // namespace

// In the child: open the book, look for two keys that are not there (which
// waits for its keys),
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

void Bench::books() {
    const QString oneFolder = folderFor("book-1");
    writePartsBook(QDir(oneFolder).filePath("part.dat"), 1);
    OpenBook one(oneFolder);

    for (const int n : kBookSizes) {
        if (n == kLargestBook) {
            const double free = freeBytes(root_.path());
            if (opt_.skipLargest) {
                table_.note("the 1,000,000-record book is left out (--skip-largest)");
                continue;
            }
            if (free < kLargestBookNeeds) {
                table_.note(QString::asprintf(
                    "the 1,000,000-record book is left out: %.1f GB free, it needs %.1f GB",
                    free / 1e9, kLargestBookNeeds / 1e9));
                continue;
            }
        }
        const QString size = sizeText(n);
        progress("making the book of " + size + " records");
        const QString folder = folderFor(QString("book-%1").arg(n));
        writePartsBook(QDir(folder).filePath("part.dat"), n);
        // About 1 us a record for the reference's read from the cache, 20 us
        // from the disk, 13 us for Delete, whose flush and rename vary with
        // the disk: at least 9 runs below a million records.
        // At a million records a run moves 14 GB: the rows from the disk,
        // far from their goals, take fewer runs; Delete, nearer to its goal,
        // takes five.
        const bool largest = n >= kLargestBook;
        const int readRuns = runsFor(n * 1e-6);
        const int coldRuns = largest ? 3 : runsFor(n * 20e-6);
        const int deleteRuns = largest ? 5 : std::max(9, runsFor(n * 13e-6));
        const bool large = n >= 100000;
        {
            OpenBook b(folder);
            const bool goal = n >= 10000;

            progress("reading the keys of " + size + " records from the disk");
            const Pair build = measurePair(
                coldRuns, [&] { return openAndReadKeysCold(folder); },
                [&] { return readWholeFileCold(b.dataFile()); });
            table_.add({"Open until the keys are read, from disk (vs read())", size, build.ours,
                        build.reference, Unit::Seconds,
                        large ? std::optional(1.25) : std::nullopt});

            const Pair scan = measurePair(
                std::max(readRuns, 15), [&] { return findNothing(b); },
                [&] { return readWholeFile(b.dataFile()); });
            table_.add({"FindByKey, no match, file in cache (vs read())", size, scan.ours,
                        scan.reference, Unit::Seconds, large ? std::optional(0.01) : std::nullopt});
            const Pair cold = measurePair(
                coldRuns, [&] { return findNothingCold(b); },
                [&] { return readWholeFileCold(b.dataFile()); });
            table_.add({"FindByKey, no match, file not in cache (vs read())", size, cold.ours,
                        cold.reference, Unit::Seconds, large ? std::optional(0.01) : std::nullopt});

            if (large) {
                const Pair peak = measurePair(
                    3, [&] { return scanPeak(folder); }, [&] { return scanPeak(oneFolder); });
                // The buffers of the reads, and the keys themselves: an 8-byte
                // hash and two record numbers a key, two keys a part.
                const double allowed = 32.0 * 1024 * 1024 + 48.0 * n;
                table_.add({"Peak memory, book open with its keys (vs 1 record)", size, peak.ours,
                            peak.reference, Unit::Bytes,
                            (peak.reference + allowed) / peak.reference, "+32 MiB+48 B/rec"});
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
                        added.reference, Unit::Seconds, large ? std::optional(1.5) : std::nullopt});
            table_.add({"New with its two key checks (vs 1 record)", size, median(wholeN),
                        median(whole1), Unit::Seconds, large ? std::optional(1.5) : std::nullopt});

            int deleted = 0;
            const int middle = n / 2;
            progress("deleting from the book of " + size + " records");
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

void Bench::lists() {
    const QString folder = folderFor("lists");
    searchRows(table_, QDir(folder), opt_.runs);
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
    const int startRuns = std::max(41, 5 * opt_.runs);
    // Against the least window that shows text at all: the empty window
    // with one menu, which sets up fonts as the frame does.
    const QStringList oneMenu = {"--menu"};
    const Pair start = measurePair(
        startRuns, [&] { return timeToShown(program, env); },
        [&] { return timeToShown(TOLVERN_EMPTY_WINDOW, env, oneMenu); });
    table_.add({"Start-up to the frame shown (vs one-menu window)", "-", start.ours,
                start.reference, Unit::Seconds, 1.25});
    // A start after a crash finds the folder lock left behind and takes it
    // over (its process is gone), which costs a few file steps more. The
    // crash is a start ended at once, not timed.
    QStringList crashing = env;
    crashing << "TOLVERN_BENCH_PROBE_END=kill";
    const Pair afterCrash = measurePair(
        startRuns,
        [&] {
            timeToShown(program, crashing);
            return timeToShown(program, env);
        },
        [&] { return timeToShown(program, env); });
    table_.add({"Start-up after a crash, the lock left (vs a start) (info)", "-", afterCrash.ours,
                afterCrash.reference, Unit::Seconds, std::nullopt});
    // What showing any text at all costs: the one-menu window against the empty one.
    const Pair text = measurePair(
        startRuns, [&] { return timeToShown(TOLVERN_EMPTY_WINDOW, env, oneMenu); },
        [&] { return timeToShown(TOLVERN_EMPTY_WINDOW, env); });
    table_.add({"Start-up: empty window with one menu (info)", "-", text.ours, text.reference,
                Unit::Seconds, std::nullopt});
}

void Bench::import() {
    const bool room =
        !opt_.skipLargest && freeBytes(root_.path()) >= 1.3 * kImportBook * kRecordLen;
    if (!room) table_.note("the CSV import runs on a book of 10,000 records (no room for 100,000)");
    benchImport(table_, QDir(folderFor("import")), room ? kImportBook : 10000, opt_.runs);
    // 100,000 records of 13,860 bytes are written.
    if (freeBytes(root_.path()) >= 1.3 * 100000 * kRecordLen)
        benchImportMemory(table_, QDir(folderFor("import")));
    else
        table_.note("the import's peak memory is not measured: no room for 100,000 records");
}

void Bench::reports() {
    // Whether the report's own sort earns its place over a proxy, at the
    // tens of thousands of parts a large book can put in the report.
    constexpr int kParts = 40000;
    progress("sorting the reorder report");
    const Pair sort = measureReportSort(kParts, runsFor(0.05));
    table_.add({"Reorder report sort by Bin (vs QSortFilterProxyModel)", sizeText(kParts),
                sort.ours, sort.reference, Unit::Seconds, 1.0});
    // Showing the parts costs little beside reading them.
    progress("refreshing the reorder report");
    const Pair refresh = measureReportRefresh(folderFor("report"), kParts, runsFor(0.3));
    table_.add({"Reorder report window refresh (vs the scan of the book)", sizeText(kParts),
                refresh.ours, refresh.reference, Unit::Seconds, 3.0});
    // The report over the large books: its sort on keys made once against
    // std::sort of the same keys, and a save with the report shown.
    for (const int n : {10000, 100000, kReportBook, kLargestBook}) {
        progress("sorting the reorder report of " + sizeText(n) + " parts on its keys");
        const Pair keySort = measureReportKeySort(n, runsFor(n * 0.5e-6));
        table_.add({"Reorder report sort on its keys (vs std::sort of the keys)", sizeText(n),
                    keySort.ours, keySort.reference, Unit::Seconds,
                    n >= 100000 ? std::optional(1.25) : std::nullopt});
    }
    for (const int n : {10000, 100000, kReportBook}) {
        if (freeBytes(root_.path()) < 1.1 * n * kRecordLen || (opt_.skipLargest && n > 100000)) {
            table_.note("the save with the reorder report shown is left out at " + sizeText(n) +
                        " parts: no room");
            continue;
        }
        progress("saving a part with the reorder report of " + sizeText(n) + " parts shown");
        const QString folder = folderFor(QString("report-save-%1").arg(n));
        const Pair save = measureReportSave(folder, n, std::max(opt_.runs, 25));
        table_.add({"Save with the reorder report shown (vs the save without)", sizeText(n),
                    save.ours, save.reference, Unit::Seconds,
                    n >= 100000 ? std::optional(1.5) : std::nullopt});
        QDir(folder).removeRecursively();
    }
    const bool room =
        !opt_.skipLargest && freeBytes(root_.path()) >= 1.1 * kLargestBook * kRecordLen;
    if (!room) table_.note("the reliability report runs on 10,000 repairs (no room for 100,000)");
    progress("refreshing the machine reliability report");
    benchReliabilityReport(table_, QDir(folderFor("reliability")), room ? kLargestBook : 10000,
                           runsFor(0.3));
}

void Bench::find() {
    // About 14.5 GB: the largest Parts book and 10,000 records of each other book.
    const bool room =
        !opt_.skipLargest && freeBytes(root_.path()) >= 1.1 * (kLargestBook + 50000.0) * kRecordLen;
    if (!room)
        table_.note("Find in All Books runs on a hundredth of its size (no room for 14.5 GB)");
    progress("finding in all books");
    benchFindAll(table_, QDir(folderFor("find")), room ? kLargestBook : 10000, room ? 10000 : 1000,
                 runsFor(0.5));
}

// ---- A read-only copy -------------------------------------------------------

namespace {

// The fastest way to hear of a write: a record written to the file, and the
// kernel's change event for it read (inotify).
double changeEventLatency(const QString& path) {
    const int in = ::inotify_init1(IN_CLOEXEC);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (in < 0 || fd < 0 ||
        ::inotify_add_watch(in, QFile::encodeName(path).constData(), IN_MODIFY) < 0)
        throw std::runtime_error("cannot watch the data file");
    static const BookRecord record;
    const auto start = Clock::now();
    if (::pwrite(fd, record.data(), kRecordLen, 0) != kRecordLen)
        throw std::runtime_error("cannot write the data file");
    pollfd p{in, POLLIN, 0};
    ::poll(&p, 1, 10000);
    const double s = secondsSince(start);
    ::close(fd);
    ::close(in);
    return s;
}

}  // namespace

void Bench::reader() {
    const QString under = folderFor("reader");
    progress("a read-only copy following a writer's New at " + sizeText(kLargestBook));
    writePartsBook(QDir(under).filePath("part.dat"), kLargestBook);
    OpenBook writer(under);
    // Beside the book, not in its folder: the reader must not hear of it.
    const QString reference = QDir(folderFor("reader-reference")).filePath("part.dat");
    writePartsBook(reference, 1);
    struct Way {
        const char* operation;
        bool events;
        double limit;
    } ways[] = {{"Reader shows a writer's New, with change events", true, 0.5},
                {"Reader shows a writer's New, no change events (FUSE)", false, 2.5}};
    for (const Way& way : ways) {
        std::optional<test::FuseView> fuse;
        QString view = under;
        if (!way.events) {
            fuse.emplace(under);
            if (!fuse->whyNot().empty()) {
                table_.note(QStringLiteral("the reader without change events is left out: ") +
                            QString::fromStdString(fuse->whyNot()));
                continue;
            }
            view = fuse->path();
        }
        ReadOnlyFolder fs(PosixFileSystem::instance(), QDir(view));
        test::ScriptedPlatform platform;
        MainWindow frame(platform, fs, QDir(view));
        FolderFollower follower(frame, platform, fs, QDir(view), std::nullopt);
        frame.dispatch("Parts");
        auto* parts = qobject_cast<BookWindow*>(frame.registry().window("Form1"));
        if (!parts) throw std::runtime_error("the reader's Parts book did not open");
        // The time from the end of the writer's New to the reader's count.
        const auto follows = [&] {
            double checks = 0;
            std::vector<double> whole;
            newApartFromChecks(writer, ++serial_, 0, checks, whole);
            const int wanted = writer.book.recordCount();
            const auto start = Clock::now();
            while (parts->engine().recordCount() != wanted) {
                if (secondsSince(start) > 30) throw std::runtime_error("the reader did not follow");
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            return secondsSince(start);
        };
        const Pair p =
            measurePair(opt_.runs, follows, [&] { return changeEventLatency(reference); });
        Row row{way.operation, sizeText(kLargestBook), p.ours, p.reference};
        row.goal = p.reference > 0 ? way.limit / p.reference : std::optional<double>();
        row.goalText = QString::asprintf("<= %.1f s", way.limit);
        table_.add(row);
        frame.mdiArea()->closeAllSubWindows();
    }
}

}  // namespace tolvern::bench
