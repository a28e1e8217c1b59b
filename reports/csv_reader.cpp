#include "reports/csv_reader.h"

#include <QStringDecoder>
#include <cstring>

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

QStringList CsvRows::operator[](size_t r) const {
    QStringList out;
    out.reserve(width(r));
    for (qsizetype c = 0; c < width(r); ++c) out << field(r, c).toString();
    return out;
}

CsvTable parseCsv(QString text) {
    CsvTable table;
    table.separator = detectSeparator(text);
    const QChar sep = table.separator;
    auto data = std::make_shared<CsvRows::Data>();
    std::vector<quint32>& fieldEnd = data->fieldEnd;
    std::vector<quint32>& rowEnd = data->rowEnd;
    rowEnd.push_back(0);
    // The fields are gathered in place: unquoting only ever shortens the
    // text, so what is written never overtakes what is still to be read.
    const qsizetype n = text.size();
    QChar* at = text.data();
    qsizetype w = 0;           // where the next field character goes
    qsizetype fieldStart = 0;  // where the field being read begins
    qsizetype rowStart = 0;
    bool quoted = false;     // inside quotes
    bool wasQuoted = false;  // the field began with a quote
    bool rowStarted = false;
    int number = 1;
    auto put = [&](qsizetype from, qsizetype length) {
        if (w != from) std::memmove(at + w, at + from, size_t(length) * sizeof(QChar));
        w += length;
    };
    auto endField = [&] {
        fieldEnd.push_back(quint32(w));
        fieldStart = w;
        wasQuoted = false;
    };
    auto endRow = [&] {
        endField();
        const bool header = rowEnd.size() == 1;
        if (!header && w == rowStart) {
            fieldEnd.resize(rowEnd.back());  // every field empty: left out
        } else {
            rowEnd.push_back(quint32(fieldEnd.size()));
            table.rowNumbers.push_back(number);
        }
        ++number;
        rowStart = w;
        rowStarted = false;
    };
    // Runs of plain characters are taken whole, not one by one.
    auto plainEnd = [&](qsizetype i) {
        while (i < n && at[i] != sep && at[i] != u'\r' && at[i] != u'\n') ++i;
        return i;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (quoted) {
            const qsizetype close = QStringView(at, n).indexOf(u'"', i);
            if (close < 0) {
                put(i, n - i);
                i = n;
                break;
            }
            put(i, close - i);
            i = close;
            if (i + 1 < n && at[i + 1] == u'"') {
                at[w++] = u'"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        rowStarted = true;
        const QChar c = at[i];
        if (c == u'"' && w == fieldStart && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && at[i + 1] == u'\n') ++i;
            endRow();
        } else {
            const qsizetype end = plainEnd(i);
            put(i, end - i);
            i = end - 1;
        }
    }
    if (rowStarted || quoted || w != fieldStart) endRow();
    if (rowEnd.size() < 2) return table;
    text.truncate(w);
    text.squeeze();
    fieldEnd.shrink_to_fit();
    data->text = std::move(text);
    // The first row is the header; the rows start after its fields.
    rowEnd.erase(rowEnd.begin());
    rowEnd.shrink_to_fit();
    table.rowNumbers.erase(table.rowNumbers.begin());
    for (quint32 i = 0; i < rowEnd.front(); ++i) {
        const quint32 from = i == 0 ? 0 : fieldEnd[i - 1];
        table.header << data->text.mid(from, fieldEnd[i] - from);
    }
    table.rows = CsvRows(std::move(data));
    return table;
}

CsvTable readCsvFile(FileSystem& fs, const QString& path) {
    QString encoding;
    QString text;
    {
        // The bytes go as soon as they are decoded: the text is the rows' buffer.
        const QByteArray bytes = readWholeFile(fs, path);
        text = decodeCsvBytes(bytes, &encoding);
    }
    CsvTable table = parseCsv(std::move(text));
    table.encoding = encoding;
    return table;
}

}  // namespace tolvern
