/*
 * Measures the CSV import into a Parts book, for time and for peak memory. The timed part builds a
 * book and a CSV file, keeps the book's length and last record, and lets measurePair() alternate
 * between the full import and a plain write of the same records. Each call ends with the undo
 * step, so the next one starts from the same book and without list files. The memory part runs the
 * same chain of keys, file, plan and apply once, on a one-record book with more rows. Both remove
 * their files on the normal way out.
 */
#include "bench/import_bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <stdexcept>

#include "bench/bench_data.h"
#include "books/book_table.h"
#include "books/parts_book.h"
#include "reports/csv_export.h"
#include "reports/csv_import.h"
#include "tests/support/map_form.h"
#include "tests/support/peak_memory.h"
#include "tests/support/scripted_platform.h"

namespace tolvern::bench {
namespace {

// Also spelled out as "10,000 rows" in the table text below, which has to change with it.
constexpr int kRows = 10000;

// A file as a spreadsheet would hand it over: new parts, every one accepted.
void writeRows(const QString& path, int rows = kRows) {
    CsvFile out(PosixFileSystem::instance(), path);
    out.row(csvHeader(partsDefinition()));
    for (int i = 1; i <= rows; ++i) {
        const QString n = QString::number(i);
        // The 15 cells must stand in the order of csvHeader(partsDefinition()), because the
        // columns are later mapped by that header. The running number in the first cell makes each
        // key different: N1, N2 and so on.
        out.row({"N" + n, "Ann Smith", "3", "Imported part " + n, "Z" + n, "5", "Acme Supply",
                 "555-0100", "Maintenance", "Maker", "555-0199", "M-" + n,
                 "Order from the usual supplier", "Left side, near the motor", ""});
    }
    out.commit();
}

// The book as it was: its old length, and the empty record at its end back.
void restoreEnd(const QString& path, qint64 length, const QByteArray& last) {
    // Both sides write from length - last.size() onwards, so the old last record is overwritten as
    // well as the file grown. Cutting to the old length drops the added records, and writing
    // `last` over the end brings back the overwritten one.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.resize(length) || !f.seek(length - last.size()) ||
        f.write(last) != last.size())
        throw std::runtime_error("cannot put back " + path.toStdString());
}

}  // namespace

void benchImport(Table& table, const QDir& folder, int bookRecords, int runs) {
    const QString data = folder.filePath("part.dat");
    const QString csv = folder.filePath("rows.csv");
    writePartsBook(data, bookRecords);
    writeRows(csv);
    // Length and last record are read before any import touches the book; undo depends on both.
    const qint64 length = QFile(data).size();
    QByteArray last;
    {
        QFile f(data);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(length - kRecordLen))
            throw std::runtime_error("cannot read the book");
        last = f.read(kRecordLen);
    }
    FileSystem& fs = PosixFileSystem::instance();
    test::ScriptedPlatform platform;
    test::MapForm form(partsDefinition());
    // The first entry of bookTable() has to be the Parts book, as the form and the data file are
    // made for that one. The engine is needed for listLinesFor(), which applyImport() calls back
    // through the lambda.
    const std::unique_ptr<BookEngine> engine = bookTable()[0].make(form, platform, fs, folder);
    BookEngine& book = *engine;

    // The records the import writes, made once for the reference.
    QByteArray records;
    {
        // Planned with an empty set of keys, since only the bytes the rows turn into are wanted
        // here. The files are not touched.
        const CsvTable rows = readCsvFile(fs, csv);
        const ImportPlan plan = planImport(
            partsDefinition(), rows, mapByHeader(csvColumns(partsDefinition()), rows.header), {});
        // One record serves for all rows: each row stores the same plan.columns, so it writes over
        // the members the row before it filled.
        BookRecord r;
        for (const ImportRow& row : plan.rows) {
            for (size_t f = 0; f < plan.columns.size(); ++f)
                r.store(plan.columns[f].member, plan.value(row, f));
            records.append(r.data(), kRecordLen);
        }
    }
    // Both sides call this after their timing has stopped, so its cost is in neither figure.
    // Without it the second import would meet the keys added by the first.
    auto undo = [&] {
        restoreEnd(data, length, last);
        for (const char* list : {"parts.lst", "parts.mdl"}) QFile::remove(folder.filePath(list));
    };

    // Gets a value from the warm-up call too, so 7 runs leave 8 values and the median is the mean
    // of the middle two.
    std::vector<double> keySeconds;
    const Pair pair = measurePair(
        runs,
        [&] {
            const double t = timeOnce([&] {
                // As the Reports menu does it: the keys read beside the file.
                const auto& def = partsDefinition();
                // Started before the CSV file is read so that the two overlap. Only the time that
                // get() still blocks is put into keySeconds.
                PoolTask<BookKeys> ahead = readBookKeysAhead(fs, def, data);
                const CsvTable rows = readCsvFile(fs, csv);
                const auto start = Clock::now();
                const BookKeys keys = ahead.get();
                keySeconds.push_back(secondsSince(start));
                const ImportPlan plan =
                    planImport(def, rows, mapByHeader(csvColumns(def), rows.header), keys);
                // A refused row would make the import do less work than the reference, so the
                // figures could no longer be compared.
                if (plan.addedCount() != kRows)
                    throw std::runtime_error("rows were refused: " +
                                             plan.rows.front().reason.toStdString());
                applyImport(fs, folder, def, plan,
                            [&](const BookForm& f) { return book.listLinesFor(f); });
            });
            undo();
            return t;
        },
        [&] {
            const double t = timeOnce([&] {
                const int fd = ::open(QFile::encodeName(data).constData(), O_WRONLY | O_CLOEXEC);
                if (fd < 0) throw std::runtime_error("cannot open the book");
                // Over the empty record at the end, as the import starts there.
                qint64 at = length - kRecordLen, done = 0;
                while (done < records.size()) {
                    // pwrite() may take fewer bytes than it was given, so each turn goes on from
                    // `done`, both in the buffer and in the file.
                    const ssize_t w = ::pwrite(fd, records.constData() + done,
                                               size_t(records.size() - done), at + done);
                    if (w <= 0) throw std::runtime_error("cannot write the book");
                    done += w;
                }
                ::fdatasync(fd);
                ::close(fd);
            });
            undo();
            return t;
        });
    table.add({"CSV import of 10,000 rows (vs writing them, 1 flush)",
               QLocale::c().toString(bookRecords), pair.ours, pair.reference, Unit::Seconds, 2.0});
    // The share of the one pass over the book's keys, which the reference
    // does not make, that is left once the CSV file is read.
    table.add({"  of it: waiting for the book's keys (info)", QLocale::c().toString(bookRecords),
               median(keySeconds), pair.reference, Unit::Seconds, std::nullopt});
    // The last undo has already removed the list files, so these two are what is left.
    QFile::remove(data);
    QFile::remove(csv);
}

void benchImportMemory(Table& table, const QDir& folder) {
    constexpr int kMemoryRows = 100000;
    const QString data = folder.filePath("part.dat");
    const QString csv = folder.filePath("rows.csv");
    // One record in the book keeps its keys small, so the peak comes from the CSV file and the
    // plan.
    writePartsBook(data, 1);
    writeRows(csv, kMemoryRows);
    const double file = double(QFile(csv).size());
    FileSystem& fs = PosixFileSystem::instance();
    test::ScriptedPlatform platform;
    test::MapForm form(partsDefinition());
    const std::unique_ptr<BookEngine> engine = bookTable()[0].make(form, platform, fs, folder);
    const auto& def = partsDefinition();
    // The whole import as the Reports menu runs it, keys, file, plan and writes.
    const auto peak = test::peakMemoryOf([&] {
        auto ahead = readBookKeysAhead(fs, def, data);
        const CsvTable rows = readCsvFile(fs, csv);
        const BookKeys keys = ahead.get();
        const ImportPlan plan =
            planImport(def, rows, mapByHeader(csvColumns(def), rows.header), keys);
        if (plan.addedCount() != kMemoryRows) throw std::runtime_error("rows were refused");
        applyImport(fs, folder, def, plan,
                    [&](const BookForm& f) { return engine->listLinesFor(f); });
    });
    // Removed before the peak is looked at, so the early return below also leaves the folder
    // empty.
    for (const QString& name :
         {data, csv, folder.filePath("parts.lst"), folder.filePath("parts.mdl")})
        QFile::remove(name);
    if (!peak) {
        table.note("the import's peak memory is not measured: the kernel cannot reset the peak");
        return;
    }
    // The limit stands in the reference column, so the goal of 1.0 means "within the limit". A CSV
    // file of 15 MiB would allow 4 x 15 + 64 = 124 MiB.
    const double allowed = 4 * file + 64.0 * 1024 * 1024;
    table.add({"Peak memory, CSV import of 100,000 rows (vs 4x CSV + 64 MiB)",
               QString::asprintf("%.0f MiB CSV", file / (1024.0 * 1024.0)), double(*peak), allowed,
               Unit::Bytes, 1.0, "<= 4x CSV + 64 MiB"});
}

}  // namespace tolvern::bench
