#pragma once
// CSV files that spreadsheet programs open as they are: UTF-8 with a
// byte-order mark, RFC 4180 quoting, CR LF at the end of every row.

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <memory>

#include "store/book_definition.h"
#include "store/file_system.h"

namespace tolvern {

// A field with a comma, a quote, a CR or an LF is put in quotes, its quotes
// doubled; any other field stands as it is.
QString csvField(const QString& text);

// Writes beside the target and puts the file in place only when it is
// complete, so a failure never leaves a cut-off file nor destroys the one
// that was there. Every call throws FileError on failure.
class CsvFile {
  public:
    CsvFile(FileSystem& fs, const QString& target);
    ~CsvFile();  // removes the unfinished file unless committed
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    void row(const QStringList& fields);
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
};

// A book's header row: each field's label without its closing colon, or the
// member's name where the field has no label.
QStringList csvHeader(const BookDefinition& def);

// Writes every record of the book (its own members, as shown: spaces
// trimmed) under the header row, skipping records whose members are all
// empty, such as the empty record at the end. Reads the data file record by
// record and never writes it. Returns the number of records written.
// `onRecord`, where given, hears each record's number and the count before
// it is read (for a progress display).
int exportBookCsv(FileSystem& fs, const BookDefinition& def, const QString& dataPath,
                  const QString& target,
                  const std::function<void(int record, int count)>& onRecord = {});

}  // namespace tolvern
