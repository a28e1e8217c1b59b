#pragma once
// Bringing a CSV file into a book: its columns mapped to the book's fields,
// each row checked by the book's own rules for New, and the accepted rows
// added at the end as New adds them, all in one step that a crash cannot
// leave half done.

#include <QDir>
#include <QSet>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/book_engine.h"
#include "reports/csv_columns.h"
#include "reports/csv_reader.h"

namespace tolvern {

// Header texts compare with case, blanks and a trailing colon ignored.
QString headerKey(const QString& header);

// For each of the book's columns (csvColumns order), the file's column that
// holds it, or -1. A header matches a column's caption or its member's name;
// the first matching header wins.
std::vector<int> mapByHeader(const std::vector<CsvColumn>& columns, const QStringList& header);
// The most columns a file may have: each is offered in every drop-down of
// the column dialog.
constexpr qsizetype kMostImportColumns = 2000;
// Why a file with this header cannot be imported (too many columns); none
// where it can.
std::optional<QString> importColumnsRefusal(const QStringList& header, const QString& fileName);

// Whether the mapping needs no one's eye: every field found a column and
// every column a field.
bool mapsEveryColumn(const std::vector<int>& mapping, const QStringList& header);

// The stored keys of one uniqueness check, trimmed and in upper case as the
// look-up rule compares them. Nearly every key is plain ASCII: those stay
// bytes in one block under an open-addressed table, which fills in a small
// part of the time a hash set of 100,000 strings takes; the others stay
// strings.
class KeySet {
  public:
    // A stored member's bytes (Windows-1252, ending at a zero byte or the
    // width). An empty key is left out.
    void add(const char* bytes, qsizetype width);
    // Adds every key of another set (before either is sealed).
    void append(const KeySet& later);
    // Call once every key is added, before contains().
    void seal();
    bool contains(const QString& upperKey) const;

  private:
    std::string_view key(quint32 i) const;
    std::string bytes_;
    std::vector<std::pair<size_t, size_t>> spans_;  // in bytes_
    std::vector<quint32> slots_;                    // 1 + index in spans_; 0 is free
    QSet<QString> others_;
};

// The keys the book's uniqueness checks compare with, read once from the
// data file: for each check (in order; empty for a Required check) its
// stored keys.
using BookKeys = std::vector<KeySet>;
BookKeys readBookKeys(FileSystem& fs, const BookDefinition& def, const QString& dataPath);
// The same on a thread of its own, started now: the keys are then read while
// the CSV file is read and its columns mapped. The file system must allow
// calls from two threads at once (the POSIX one does). get() rethrows
// FileError.
std::future<BookKeys> readBookKeysAhead(FileSystem& fs, const BookDefinition& def,
                                        const QString& dataPath);

struct ImportRow {
    int rowNumber = 0;     // in the file, the header being 1
    quint32 tableRow = 0;  // in the table's rows
    QString reason;        // why it is refused; empty when it is added
    bool added() const { return reason.isEmpty(); }
};

struct ImportPlan {
    std::vector<CsvColumn> columns;
    std::vector<ImportRow> rows;  // rows whose cells are all empty are left out
    // The file's rows (shared with its table) and, per column, the file's
    // column that fills it: a row's values are made from them when asked
    // for, not kept, so the plan costs little beside the file's text.
    CsvRows source;
    std::vector<int> mapping;
    QString encoding;  // the file's, as read
    int addedCount() const;
    int refusedCount() const;
    // The row's value for column f, as New would see it typed (a field the
    // export guarded with an apostrophe read without it).
    // With a length, at most that much of it (for showing).
    QString value(const ImportRow& row, size_t f, qsizetype length = -1) const;
    // The row's cells as read, for saving a refused row.
    QStringList cells(const ImportRow& row) const { return source[row.tableRow]; }
};

// Checks every row as New would check it typed into the form: the book's
// checks in order (a key required; a key already in the book, or on an
// earlier added row of the file: the first one wins), then each field: a
// character Windows-1252 cannot hold, a text longer than its member. A field
// that the export guarded with an apostrophe is read without it.
ImportPlan planImport(const BookDefinition& def, const CsvTable& table,
                      const std::vector<int>& mapping, const BookKeys& keys);

// The lines New appends to the list files for a record showing the values
// (the book's own hook). It only reads the form it is given: an import calls
// it for many rows at once, on several threads.
using ListLinesOf = std::function<std::vector<ListAppend>(const BookForm&)>;

struct ImportResult {
    int added = 0;
    int firstRecord = 0;  // where the first added record went
};

// Adds the plan's accepted rows to the book in the folder: the records from
// the empty record at the end on (after the last record where that one is
// not empty), a new empty record after them, and each row's list lines in
// order, exactly as that many News would. One step (store/batch_append.h):
// the book's open takes back a change that a crash cut short. Throws
// FileError; the files are then as before.
// `written`, where given, hears how many of the added records are written
// after each piece (a few hundred records a piece).
ImportResult applyImport(FileSystem& fs, const QDir& folder, const BookDefinition& def,
                         const ImportPlan& plan, const ListLinesOf& listLines,
                         const std::function<void(int written)>& written = {});

// Writes the refused rows under the file's header and a "Reason" column.
// Throws FileError.
void writeRefusedRows(FileSystem& fs, const QStringList& header, const ImportPlan& plan,
                      const QString& target);

}  // namespace tolvern
