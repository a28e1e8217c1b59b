#pragma once
// CSV files that spreadsheet programs open as they are: UTF-8 with a
// byte-order mark, RFC 4180 quoting, CR LF at the end of every row.

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <memory>

#include "engine/book_definition.h"
#include "store/file_system.h"

namespace tolvern {

// A field with a comma, a quote, a CR or an LF is put in quotes, its quotes
// doubled; any other field stands as it is.
QString csvField(const QString& text);

// Spreadsheets run a cell that begins with '=', '+', '-', '@', a tab or a CR
// as a formula. Such a text (unless it is a plain number such as "-40") is
// written with a leading apostrophe, which spreadsheets take as "this is
// text". So that reading the file back gives every text as it was, a text
// that already begins with apostrophes before such a start gets one more.
bool needsFormulaGuard(const QString& text);
QString formulaGuarded(const QString& text);
// The text as it was before formulaGuarded.
QString formulaUnguarded(const QString& field);

// Writes beside the target and puts the file in place only when it is
// complete, so a failure never leaves a cut-off file nor destroys the one
// that was there. Every call throws FileError on failure.
class CsvFile {
  public:
    CsvFile(FileSystem& fs, const QString& target, bool byteOrderMark = true);
    ~CsvFile();  // removes the unfinished file unless committed
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    // Every field guarded against formulas, then quoted where needed.
    void row(const QStringList& fields);
    // Bytes as they are, for files that are not CSV.
    void raw(const QByteArray& bytes);
    // How many fields so far got the formula guard's apostrophe.
    int guardedFields() const { return guarded_; }
    // Writes what is left, makes it durable and renames it over the target.
    void commit();

  private:
    void flushBuffer();
    FileSystem& fs_;
    QString target_;
    QString partial_;
    std::unique_ptr<File> file_;
    QByteArray buffer_;
    bool committed_ = false;
    int guarded_ = 0;
};

// Any file written the same safe way (a picture): all of it or nothing.
void writeWholeFile(FileSystem& fs, const QString& target, const QByteArray& bytes);

// A book's header row: its columns' captions (reports/csv_columns.h).
QStringList csvHeader(const BookDefinition& def);

struct CsvExportResult {
    int records = 0;  // rows written under the header
    int guarded = 0;  // fields that got the formula guard's apostrophe
};

// Writes every record of the book (its own members as stored, without the
// spaces that pad them to their widths) under the header row, skipping records whose members are
// all empty, such as the empty record at the end. Reads the data file record by record and never
// writes it. `onRecord`, where given, hears each record's number and the count before it is read
// (for a progress display).
CsvExportResult exportBookCsv(FileSystem& fs, const BookDefinition& def, const QString& dataPath,
                              const QString& target,
                              const std::function<void(int record, int count)>& onRecord = {});

}  // namespace tolvern
