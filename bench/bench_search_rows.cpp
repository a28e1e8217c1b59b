#include "bench/bench_search_rows.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/references.h"
#include "bench/search_desk.h"
#include "search/entry_list_model.h"
#include "search/list_entries.h"
#include "search/type_ahead.h"
#include "store/file_system.h"
#include "store/list_file.h"

namespace tolvern::bench {
namespace {

constexpr int kListSizes[] = {1000, 100000, 1000000};

void progress(const QString& text) {
    std::fprintf(stderr, "... %s\n", text.toUtf8().constData());
}

// ---- References -------------------------------------------------------------

// The machine's own sort of the file, ignoring case: `LC_ALL=C sort -f`.
double sortCommand(const QString& path) {
    QProcess sort;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    sort.setProcessEnvironment(env);
    sort.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    sort.start(QStringLiteral("sort"), {QStringLiteral("-f"), path});
    if (!sort.waitForFinished(-1) || sort.exitStatus() != QProcess::NormalExit ||
        sort.exitCode() != 0)
        throw std::runtime_error("sort -f failed");
    return secondsSince(start);
}

// The peak resident memory of a child holding the Search window, with or
// without the folder's "parts.lst" loaded into it.
double searchPeak(const QString& folder, bool load, const QString& printTo = {}) {
    QProcess child;
    QStringList args{folder};
    if (load) args << QStringLiteral("--load");
    if (!printTo.isEmpty()) args << QStringLiteral("--print") << printTo;
    child.start(QStringLiteral(TOLVERN_SEARCH_CHILD), args);
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        throw std::runtime_error("the Search window's child failed");
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("peak ");
    if (at < 0) throw std::runtime_error("the Search window's child reported nothing");
    return out.mid(at + 5).trimmed().toDouble();
}

// ---- The type-ahead without the window -----------------------------------------

// The search box as the type-ahead sees it, with the box's own editing: a
// typed character replaces the selection.
class TypingView : public TypeAheadView {
  public:
    TypingView(TypeAhead& typeAhead, const ListEntries& entries)
        : typeAhead_(typeAhead), entries_(entries) {}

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
    const ListEntries& entries() const override { return entries_; }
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
    const ListEntries& entries_;
    QString text_;
    int selStart_ = 0, selLength_ = 0;
    int selected_ = -1;
};

// Seconds per keystroke: the first letters of many words, each typed from an
// empty search box; every word must end on an entry that starts with it.
double typeWords(const ListEntries& entries) {
    TypeAhead typeAhead;
    TypingView view(typeAhead, entries);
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
        if (at < 0 || !entries.textAt(at).startsWith(word, Qt::CaseInsensitive))
            throw std::runtime_error("the type-ahead found no entry for " + word.toStdString());
    }
    return secondsSince(start) / keys;
}

// ---- The rows ------------------------------------------------------------------

// Runs of a row: at least `runs`; more where one run is quick and its time
// varies much with what else the machine does.
int runsFor(int runs, double secondsPerRun) {
    if (secondsPerRun > 1) return runs;
    return std::max(runs, secondsPerRun > 0.1 ? 9 : 15);
}

// What the user waits for from clicking "Part Description" to the first
// completion painted: load, sort, model reset, paint, the key "b", paint.
double clickToCompletion(SearchDesk& desk, int lines) {
    desk.reset();
    const double s = timeOnce([&] {
        desk.choose("Option1");
        desk.paint();
        desk.type('b');
        desk.paint();
    });
    if (desk.rowCount() != lines || desk.selectedRow() < 0 ||
        !desk.searchText().startsWith(u'b', Qt::CaseInsensitive) || desk.searchText().size() < 2)
        throw std::runtime_error("the Search window did not complete the key");
    return s;
}

ListEntries loadSorted(const QString& path) {
    ListEntries entries(loadListBytes(PosixFileSystem::instance(), path));
    entries.sortForSearch();
    return entries;
}

// Remove Selected Item in a list of ten million keys: the list file written
// again without the entry, in the order the list shows, and flushed; against
// copying the file, flushing the copy and renaming it over the file, the
// least work that replaces a file of that size safely; beside the copy, the
// window takes the line out of the list it holds, hence the goal of 2.
void removeRow(Table& table, const QDir& folder) {
    constexpr int kLines = 10000000;
    const QString dir = folder.filePath(QStringLiteral("lists-remove"));
    QDir().mkpath(dir);
    const QString keys = QDir(dir).filePath("parts.lst");
    if (freeBytes(dir) < 4.0 * 20 * kLines) {
        table.note("Remove Selected Item is left out: no room for a list of ten million lines");
        return;
    }
    progress("removing an entry from a list of 10,000,000 lines");
    writeKeyList(keys, kLines, 17);
    SearchDesk desk(dir);
    desk.choose("Option1");
    if (desk.rowCount() != kLines) throw std::runtime_error("the list lost lines");
    int left = kLines;
    const auto removeOne = [&] {
        const double s = timeOnce([&] { desk.removeAt(left / 2); });
        --left;
        if (desk.rowCount() != left ||
            ListEntries(loadListBytes(PosixFileSystem::instance(), keys)).size() != left)
            throw std::runtime_error("Remove Selected Item did not remove one entry");
        return s;
    };
    // The first removal writes the list in its shown order over a file in
    // another; each one after it takes a line out of the file it wrote.
    const double first = removeOne();
    const double firstCopy = copyFlushReplace(keys, QDir(dir));
    const Pair p = measurePair(5, removeOne, [&] { return copyFlushReplace(keys, QDir(dir)); });
    removeCopy(QDir(dir));
    const QString size = QLocale::c().toString(kLines);
    table.add({"Remove Selected Item, the first (vs copy_file_range+fdatasync+rename, info)", size,
               first, firstCopy, Unit::Seconds, std::nullopt});
    table.add({"Remove Selected Item (vs copy_file_range+fdatasync+rename)", size, p.ours,
               p.reference, Unit::Seconds, 2.0});
    QDir(dir).removeRecursively();
}

}  // namespace

void searchRows(Table& table, const QDir& folder, int runs) {
    ensureApplication();
    FileSystem& fs = PosixFileSystem::instance();
    ListEntries smallest;
    for (const int lines : kListSizes) {
        const QString size = QLocale::c().toString(lines);
        progress("making the list files of " + size + " lines");
        // A program folder of its own: the Search window finds "parts.lst" there.
        const QString dir = folder.filePath(QString("lists-%1").arg(lines));
        QDir().mkpath(dir);
        const QString keys = QDir(dir).filePath("parts.lst");
        const QString summaries = QDir(dir).filePath("rec.lst");
        writeKeyList(keys, lines, 17);
        writeRepairSummaries(summaries, lines, 23);
        const bool largest = lines == kListSizes[std::size(kListSizes) - 1];

        if (lines >= 100000) {
            SearchDesk desk(dir);
            const Pair click = measurePair(
                runsFor(runs, lines * 0.4e-6), [&] { return clickToCompletion(desk, lines); },
                [&] { return sortCommand(keys); });
            table.add({"Search window: click to completion (vs sort -f)", size, click.ours,
                       click.reference, Unit::Seconds, 0.5});
        }

        // Today's reference in the program: the lines as strings, sorted with
        // the comparison itself.
        EntryListModel model;
        std::vector<QString> plain;
        const Pair load = measurePair(
            largest ? std::min(runs, 3) : runsFor(runs, lines * 3e-6),
            [&] {
                model.clear();
                const double s = timeOnce([&] { model.setEntries(loadSorted(keys)); });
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
        table.add({"Search: load and sort (vs QString sort, info)", size, load.ours, load.reference,
                   Unit::Seconds, std::nullopt});
        plain.clear();
        plain.shrink_to_fit();

        if (lines == kListSizes[0]) {
            smallest = model.entries();
        } else {
            const ListEntries& entries = model.entries();
            const Pair key = measurePair(
                runsFor(runs, 1e-3), [&] { return typeWords(entries); },
                [&] { return typeWords(smallest); });
            table.add({"Type-ahead keystroke (vs 1,000 entries)", size, key.ours, key.reference,
                       Unit::Seconds, largest ? std::optional(3.0) : std::nullopt});
        }
        model.clear();

        if (largest) {
            const double file = double(QFileInfo(keys).size());
            const Pair peak = measurePair(
                3, [&] { return searchPeak(dir, true); }, [&] { return searchPeak(dir, false); });
            table.add({"Peak memory, Search window (vs empty)", size, peak.ours, peak.reference,
                       Unit::Bytes, (peak.reference + 3 * file) / peak.reference, "+3x file"});
            // The Print window holding "rec.lst" and printing it to a PDF file.
            progress("printing the list of " + size + " lines to a PDF file");
            const QString pdf = QDir(dir).filePath("rec.pdf");
            const double list = double(QFileInfo(summaries).size());
            const Pair printed = measurePair(
                3, [&] { return searchPeak(dir, false, pdf); },
                [&] { return searchPeak(dir, false); });
            if (!QFileInfo(pdf).isFile()) throw std::runtime_error("no PDF file was printed");
            table.add({"Peak memory, list printed to PDF (vs empty window)", size, printed.ours,
                       printed.reference, Unit::Bytes,
                       (printed.reference + 2 * list) / printed.reference, "+2x file"});
        }

        // The Print window's loading: the lines in file order into its list model.
        std::vector<std::string> split;
        const Pair print = measurePair(
            runsFor(runs, lines * 0.2e-6),
            [&] {
                model.clear();
                const double s =
                    timeOnce([&] { model.setEntries(ListEntries(loadListBytes(fs, summaries))); });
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
        table.add({"Print window: load \"rec.lst\" (vs read, split)", size, print.ours,
                   print.reference, Unit::Seconds, largest ? std::optional(1.25) : std::nullopt});
        model.clear();
        QDir(dir).removeRecursively();
    }
    removeRow(table, folder);
}

}  // namespace tolvern::bench
