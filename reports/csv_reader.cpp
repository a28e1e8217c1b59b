#include "reports/csv_reader.h"

#include <QStringDecoder>
#include <algorithm>

#include "store/cp1252.h"

namespace tolvern {
namespace {

QChar detectSeparator(const QString& text) {
    int commas = 0, semicolons = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') quoted = !quoted;
        if (quoted) continue;
        if (c == u'\r' || c == u'\n') break;
        if (c == u',') ++commas;
        if (c == u';') ++semicolons;
    }
    return semicolons > commas ? u';' : u',';
}

}  // namespace

QString decodeCsvBytes(const QByteArray& bytes, QString* encoding) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) {
        if (encoding) *encoding = QStringLiteral("UTF-8");
        return text;
    }
    if (encoding) *encoding = QStringLiteral("Windows-1252");
    return cp1252::decode(bytes.constData(), bytes.size());
}

CsvTable parseCsv(const QString& text, const CsvProgress& progress) {
    CsvTable table;
    constexpr int kRowsBetweenReports = 4096;
    const qint64 lines = progress ? std::max<qint64>(1, text.count(u'\n') + 1) : 0;
    table.separator = detectSeparator(text);
    const QChar sep = table.separator;
    std::vector<QStringList> rows;
    std::vector<int> numbers;
    QStringList row;
    QString field;
    bool quoted = false;     // inside quotes
    bool wasQuoted = false;  // the field began with a quote
    bool rowStarted = false;
    int number = 1;
    auto endField = [&] {
        row << field;
        field.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endField();
        const qsizetype width = row.size();
        rows.push_back(std::move(row));
        numbers.push_back(number++);
        if (progress && rows.size() % kRowsBetweenReports == 0)
            progress(qint64(rows.size()), lines);
        // Rows are mostly as wide as the one before.
        row = QStringList();
        row.reserve(width);
        rowStarted = false;
    };
    const qsizetype n = text.size();
    const QChar* at = text.constData();
    // Runs of plain characters are taken whole, not one by one.
    auto plainEnd = [&](qsizetype i) {
        while (i < n && at[i] != sep && at[i] != u'\r' && at[i] != u'\n') ++i;
        return i;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (quoted) {
            const qsizetype close = text.indexOf(u'"', i);
            if (close < 0) {
                field += QStringView(at + i, n - i);
                i = n;
                break;
            }
            field += QStringView(at + i, close - i);
            i = close;
            if (i + 1 < n && at[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        rowStarted = true;
        const QChar c = at[i];
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && at[i + 1] == u'\n') ++i;
            endRow();
        } else {
            const qsizetype end = plainEnd(i);
            field += QStringView(at + i, end - i);
            i = end - 1;
        }
    }
    if (rowStarted || quoted || !field.isEmpty()) endRow();
    if (rows.empty()) return table;
    table.header = rows.front();
    table.rows.assign(std::make_move_iterator(rows.begin() + 1),
                      std::make_move_iterator(rows.end()));
    table.rowNumbers.assign(numbers.begin() + 1, numbers.end());
    return table;
}

CsvTable readCsvFile(FileSystem& fs, const QString& path, const CsvProgress& progress) {
    const QByteArray bytes = readWholeFile(fs, path);
    QString encoding;
    CsvTable table = parseCsv(decodeCsvBytes(bytes, &encoding), progress);
    table.encoding = encoding;
    return table;
}

}  // namespace tolvern
