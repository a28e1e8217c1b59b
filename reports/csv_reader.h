#pragma once
// Reading CSV files that spreadsheets and other programs write: UTF-8 with
// or without a byte-order mark, else Windows-1252; comma or semicolon
// between fields; RFC 4180 quotes, line breaks inside quotes kept as they are.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "store/file_system.h"

namespace tolvern {

// The rows of a file after its header, as read: every field's text back to
// back in one buffer, with where each field and each row ends, as the Search
// window holds list lines. A string and a list for each field would cost
// many times the file's size. Copies share the buffer.
class CsvRows {
  public:
    size_t size() const { return data_ ? data_->rowEnd.size() - 1 : 0; }
    bool empty() const { return size() == 0; }
    // How many fields row r has.
    qsizetype width(size_t r) const { return qsizetype(data_->rowEnd[r + 1] - data_->rowEnd[r]); }
    // Field c of row r; empty past the row's end.
    QStringView field(size_t r, qsizetype c) const {
        if (c < 0 || c >= width(r)) return {};
        const size_t i = data_->rowEnd[r] + size_t(c);
        const quint32 start = i == 0 ? 0 : data_->fieldEnd[i - 1];
        return QStringView(data_->text).sliced(start, data_->fieldEnd[i] - start);
    }
    // Row r as strings (for a few rows: a preview, a saved row).
    QStringList operator[](size_t r) const;

    struct Data {
        QString text;
        std::vector<quint32> fieldEnd;  // per field: where it ends in text
        std::vector<quint32> rowEnd;    // 0, then per row: the index after its last field
    };
    explicit CsvRows(std::shared_ptr<const Data> data = {}) : data_(std::move(data)) {}

  private:
    std::shared_ptr<const Data> data_;
};

struct CsvTable {
    QStringList header;
    CsvRows rows;                 // the rows after the header, but those of empty fields only
    std::vector<int> rowNumbers;  // each row's place in the file, the header being 1
    QChar separator = u',';
    QString encoding;  // "UTF-8", "Windows-1252", "UTF-16LE", ...
    // Rows that cannot be read as they stand, by row number: why.
    std::map<int, QString> rowProblems;
    // Why the whole file cannot be read; empty where it can.
    QString problem;
};

// A byte that is not valid UTF-8 in a file marked as UTF-8: where its
// replacement character stands in the text, and the byte's place in the
// file (the first byte being 1).
struct CsvBadByte {
    qsizetype at = 0;
    qint64 byte = 0;
};

struct CsvText {
    QString text;
    QString encoding;
    QString problem;  // why the file cannot be read at all; empty where it can
    std::vector<CsvBadByte> badBytes;
};

// With a byte-order mark, the encoding it names: UTF-8 (an invalid byte is
// kept as a replacement character and noted), UTF-16 or UTF-32 (a file that
// does not decode is a problem). Without one, UTF-8 where every byte is
// valid UTF-8, Windows-1252 otherwise. The mark is dropped.
CsvText decodeCsv(const QByteArray& bytes);
// The text alone; encoding (if given) names the one used.
QString decodeCsvBytes(const QByteArray& bytes, QString* encoding = nullptr);

// The separator is the one of comma and semicolon that the header row
// (outside quotes) holds more of; a comma where it holds neither. A row ends
// at CR LF, LF or CR outside quotes; the line end after the last row starts
// no further row. Rows whose fields are all empty are left out (a file of
// blank lines holds no rows). The text becomes the rows' buffer. A row that
// holds one of badBytes gets its problem ("Not valid UTF-8 at byte N").
CsvTable parseCsv(QString text, const std::vector<CsvBadByte>& badBytes = {});

// Reads the whole file and parses it. Throws FileError.
CsvTable readCsvFile(FileSystem& fs, const QString& path);

}  // namespace tolvern
