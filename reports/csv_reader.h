#pragma once
// Reading CSV files that spreadsheets and other programs write: UTF-8 with
// or without a byte-order mark, else Windows-1252; comma or semicolon
// between fields; RFC 4180 quotes, line breaks inside quotes kept as they are.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "store/file_system.h"

namespace tolvern {

struct CsvTable {
    QStringList header;
    std::vector<QStringList> rows;  // every row after the header, as read
    std::vector<int> rowNumbers;    // each row's place in the file, the header being 1
    QChar separator = u',';
    QString encoding;  // "UTF-8" or "Windows-1252"
};

// UTF-8 where the bytes are valid UTF-8 (a byte-order mark is dropped),
// Windows-1252 otherwise. encoding (if given) names the one used.
QString decodeCsvBytes(const QByteArray& bytes, QString* encoding = nullptr);

// The separator is the one of comma and semicolon that the header row
// (outside quotes) holds more of; a comma where it holds neither. A row ends
// at CR LF, LF or CR outside quotes; the line end after the last row starts
// no further row.
// `progress` (if given) hears of the rows read so far against the file's line
// count (a row holds a line or more), every few thousand rows.
using CsvProgress = std::function<void(qint64 done, qint64 total)>;
CsvTable parseCsv(const QString& text, const CsvProgress& progress = {});

// Reads the whole file and parses it. Throws FileError.
CsvTable readCsvFile(FileSystem& fs, const QString& path, const CsvProgress& progress = {});

}  // namespace tolvern
