/*
 * Measures the Machine reliability window and Find in All Books on books made up here. Each
 * benchmark writes its data files with writeBook(), checks once that the code under test sees the
 * data, and then hands that code and its reference to measurePair(). The window is compared with
 * one pass over the members of its records. The search is compared with reading every book and
 * with grep, and its first results with a fixed time. The record contents depend only on the
 * index, so each run works on the same data. The data files are removed at the end.
 */
#include "bench/report_find_bench.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "bench/references.h"
#include "books/book_table.h"
#include "gui/app_context.h"
#include "gui/window_registry.h"
#include "reports/record_scan.h"
#include "reports/reliability_window.h"
#include "search/find_all.h"
#include "store/book_record.h"
#include "tests/support/scripted_platform.h"

namespace tolvern::bench {
namespace {

QString sizeText(int n) {
    return QLocale::c().toString(n);
}

// Writes records made by make(i) in large pieces.
template <class Make>
void writeBook(const QString& path, int count, Make make) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    QByteArray piece;
    for (int i = 0; i < count; ++i) {
        const BookRecord r = make(i);
        piece.append(r.data(), BookRecord::size());
        // Written out at 64 MiB or at the last record, whichever comes first, so memory stays
        // bounded for large books. A count of 0 leaves an empty file.
        if (piece.size() >= (64 << 20) || i + 1 == count) {
            if (file.write(piece) != piece.size()) throw std::runtime_error("disk full");
            piece.clear();
        }
    }
}

// Several spellings of dates and down times, so that the report has to parse more than one form.
// %1 takes the day.
const char* const kDateForms[] = {" Mar %1 2024", "%1/3/2024", "2024-04-%1", "Feb %1, 2023"};
const char* const kDownForms[] = {"2.5", "90 min", "1:30", "2 hours 15 min", "1 day", "3 h"};

// The index picks each value by remainder. For i = 7: "R-8", "Dept 7", "Machine 7", the date "Feb
// 8, 2023" (7 % 4 = 3, day 1 + 7) and the down time "90 min" (7 % 6 = 1). Days stay within 1 to
// 28, which every month has. One record in fifty gets "a while", a down time without a number.
BookRecord repair(int i) {
    BookRecord r;
    r.store("rec11", QStringLiteral("R-%1").arg(i + 1));
    r.store("rec1", QStringLiteral("Dept %1").arg(i % 9));
    r.store("rec2", QStringLiteral("Machine %1").arg(i % 120));
    r.store("rec3", QStringLiteral("J. Smith"));
    r.store("rec4", QString::fromLatin1(kDateForms[i % 4]).arg(1 + i % 28));
    r.store("rec7",
            i % 50 == 0 ? QStringLiteral("a while") : QString::fromLatin1(kDownForms[i % 6]));
    r.store("rec8", QStringLiteral("Bearing noise on the main spindle, checked the belt tension."));
    r.store("rec9", QStringLiteral("Replaced the bearing and the seal."));
    r.store("rec10", QStringLiteral("Bearing replaced, belt adjusted, test run of one hour."));
    return r;
}

// Reading the repairs' members once: the spans, in large pieces, one thread.
double readMembersOnce(const QString& path) {
    const auto start = Clock::now();
    RecordScan scan(
        PosixFileSystem::instance(), path,
        {"rec1", "rec2", "rec3", "rec4", "rec5", "rec6", "rec7", "rec8", "rec9", "rec10", "rec11"});
    qint64 sum = 0;
    // Record numbers start at 1. With 1,000 records the pieces are 1 to 512 and 513 to 1,000; the
    // second asks for min(512, 1000 - 513 + 1) = 488.
    for (int first = 1; first <= scan.recordCount(); first += 512) {
        const QByteArray spans =
            scan.readSpans(first, std::min(512, scan.recordCount() - first + 1));
        sum += spans.size();
    }
    // Catches a scan that found nothing, which would make the reference look far too quick.
    if (sum == 0) throw std::runtime_error("read nothing");
    return secondsSince(start);
}

// A text of every book's fields, a word in one record of a hundred.
BookRecord bookRecord(const BookDefinition& def, int i) {
    BookRecord r;
    int n = 0;
    for (const FieldDef& f : def.fields) {
        // The word goes into the middle field: with 10 fields that is n = 5, in records 0, 100,
        // 200 and so on. It is written "Gasket" while the search asks for "gasket", so a match
        // needs case to be ignored.
        const bool word = i % 100 == 0 && n == int(def.fields.size()) / 2;
        r.store(f.member, word ? QStringLiteral("Replace the Gasket %1").arg(i)
                               : QStringLiteral("Item %1 field %2 text").arg(i).arg(n));
        ++n;
    }
    // Stored after the loop, so that the key stands whatever text the loop gave this member.
    r.store(def.searchMember, QStringLiteral("K-%1").arg(i + 1));
    return r;
}

// grep's counts go to a pipe read here: with its output on /dev/null grep
// ends at its first match, as -q would, and reads a hundredth of the books.
double grepCount(const QStringList& files, const QString& text) {
    QProcess grep;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // In the C locale grep compares plain bytes and folds only ASCII case, so its speed does not
    // hang on the language settings of the machine.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    grep.setProcessEnvironment(env);
    const auto start = Clock::now();
    grep.start(QStringLiteral("grep"), QStringList{"-c", "-i", "-F", text} + files);
    // grep says 1 where a file holds no match; both are fine here.
    if (!grep.waitForFinished(-1) || grep.exitStatus() != QProcess::NormalExit ||
        grep.exitCode() > 1)
        throw std::runtime_error("grep failed");
    // Read before the output is checked, so the check is not part of grep's time.
    const double seconds = secondsSince(start);
    // A count for every file: it read them all.
    if (grep.readAllStandardOutput().count('\n') != files.size())
        throw std::runtime_error("grep did not count every file");
    return seconds;
}

double readAll(const QStringList& files) {
    double seconds = 0;
    for (const QString& f : files) seconds += readWholeFile(f);
    return seconds;
}

// Seconds from the start of the search to its first batch of hits and to its end. `first` stays 0
// when no batch comes.
struct FindTimes {
    double first = 0;
    double whole = 0;
    qint64 matches = 0;
};

// Runs one search and blocks until its closing callback. The callbacks write to locals of this
// function by reference, so it must not return earlier. Those locals are declared before `search`
// and therefore outlive it.
FindTimes timeFind(const QDir& folder, const QString& text) {
    std::mutex guard;
    std::condition_variable change;
    bool done = false;
    FindTimes t;
    std::atomic<bool> seen{false};
    const auto start = Clock::now();
    FindAllSearch search(
        PosixFileSystem::instance(), folder, text,
        [&](std::vector<FindHit>) {
            // exchange() returns the old value, so only the first batch sets the time and later
            // ones leave it alone.
            if (!seen.exchange(true)) t.first = secondsSince(start);
        },
        [&](qint64 matches) {
            // `done` is set under the same lock the waiter holds when it tests it, so the wake-up
            // cannot be missed. Notifying with the lock still held keeps the waiter from
            // returning, and ending the life of `change`, in the middle of the call.
            const std::lock_guard<std::mutex> hold(guard);
            t.whole = secondsSince(start);
            t.matches = matches;
            done = true;
            change.notify_all();
        });
    std::unique_lock<std::mutex> hold(guard);
    // The predicate covers a search that finished before this line as well as spurious wake-ups.
    change.wait(hold, [&] { return done; });
    return t;
}

}  // namespace

void benchReliabilityReport(Table& table, const QDir& folder, int repairs, int runs) {
    const QString path = folder.filePath(QStringLiteral("record.dat"));
    // The book has to be there before the window is made, as the window's report is checked below
    // without a refresh() from here.
    writeBook(path, repairs, repair);
    test::ScriptedPlatform platform;
    // Set here and not taken from the machine, so that results from differently set up machines
    // can be compared.
    platform.userLocale = QLocale(QLocale::English, QLocale::UnitedStates);
    QWidget frame;
    QMdiArea area(&frame);
    WindowRegistry registry(&area, &frame);
    AppContext ctx{platform, PosixFileSystem::instance(), folder, registry, &frame};
    ReliabilityWindow window(ctx);
    window.resize(1280, 1000);
    window.show();
    // Handles the events of the first showing now, so that they do not fall into the first
    // measured refresh.
    QApplication::processEvents();
    if (int(window.report().repairs.size()) != repairs)
        throw std::runtime_error("the report lost repairs");
    const Pair p = measurePair(
        runs,
        [&] {
            const auto start = Clock::now();
            window.refresh();
            // Pending events, repaints among them, are handled inside the timing, so the figure
            // covers more than the call to refresh() itself.
            QApplication::processEvents();
            return secondsSince(start);
        },
        [&] { return readMembersOnce(path); });
    table.add({"Machine reliability window refresh (vs reading the members once)",
               sizeText(repairs), p.ours, p.reference, Unit::Seconds, 1.25});
    QFile::remove(path);
}

void benchFindAll(Table& table, const QDir& folder, int parts, int others, int runs) {
    QStringList files;
    const auto& books = bookTable();
    for (std::size_t b = 0; b < books.size(); ++b) {
        const BookDefinition& def = books[b].definition();
        const QString path = folder.filePath(def.dataFile);
        // The first book in the table gets `parts` records and each of the others gets `others`.
        writeBook(path, b == 0 ? parts : others, [&](int i) { return bookRecord(def, i); });
        files << path;
    }
    const QString text = QStringLiteral("gasket");
    // Every reference reads the files from the page cache: one pass first.
    readAll(files);
    const FindTimes warm = timeFind(folder, text);
    // A search without matches would still give times, but they would say nothing about finding
    // results.
    if (warm.matches == 0) throw std::runtime_error("Find in All Books found nothing");
    std::vector<double> firsts;
    // Used in both pairs below, so `firsts` gathers the warm-up calls too. With 7 runs that is 1 +
    // 7 from the first pair and 1 + 3 from the second, 12 values in all.
    const auto search = [&] {
        const FindTimes t = timeFind(folder, text);
        firsts.push_back(t.first);
        return t.whole;
    };
    // Reading every byte once is the least a search through all of them
    // costs; grep, the usual tool, takes tens of seconds at the largest
    // size, so it runs fewer times.
    const Pair read = measurePair(runs, search, [&] { return readAll(files); });
    // 7 runs give 7 / 3 = 2, which is raised to 3.
    const Pair grep =
        measurePair(std::max(3, runs / 3), search, [&] { return grepCount(files, text); });
    // The 5 is fixed text: it is right as long as bookTable() holds six books.
    const QString size = sizeText(parts) + QStringLiteral(" + 5 x ") + sizeText(others);
    // The reference is a constant 0.05 s, so a goal of 1.0 means that the median first batch comes
    // within 50 ms.
    table.add({"Find in All Books: first results (vs 50 ms)", size, median(firsts), 0.05,
               Unit::Seconds, 1.0});
    table.add({"Find in All Books: whole search (vs read() of the books)", size, read.ours,
               read.reference, Unit::Seconds, 1.0});
    table.add({"Find in All Books: whole search (vs grep -c -i -F)", size, grep.ours,
               grep.reference, Unit::Seconds, 1.0});
    for (const QString& f : files) QFile::remove(f);
}

}  // namespace tolvern::bench
