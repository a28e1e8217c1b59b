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

// The length of the valid UTF-8 sequence at p (1 to 4), or 0 where none
// starts there: a stray continuation byte, a cut sequence, an overlong form,
// a surrogate, a code point past U+10FFFF.
int utf8SequenceLength(const uchar* p, qsizetype left) {
    const uchar b = p[0];
    if (b < 0x80) return 1;
    int n = 0;
    uint min = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (left < n) return 0;
    uint cp = b & (0x7Fu >> n);
    for (int k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// UTF-8 with each invalid byte as a replacement character, noted.
void decodeMarkingBadBytes(QByteArrayView bytes, qint64 firstByte, CsvText& out) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n;) {
        const int length = utf8SequenceLength(p + i, n - i);
        if (length > 0) {
            i += length;
            continue;
        }
        out.text += QString::fromUtf8(bytes.sliced(run, i - run));
        out.badBytes.push_back({out.text.size(), firstByte + i + 1});
        out.text += QChar::ReplacementCharacter;
        run = ++i;
    }
    out.text += QString::fromUtf8(bytes.sliced(run));
}

}  // namespace

CsvText decodeCsv(const QByteArray& bytes) {
    struct Mark {
        QByteArrayView bytes;
        QStringConverter::Encoding encoding;
        const char* name;
    };
    // UTF-32 LE before UTF-16 LE, whose mark begins the same way.
    static const Mark marks[] = {
        {QByteArrayView("\xFF\xFE\0\0", 4), QStringConverter::Utf32LE, "UTF-32LE"},
        {QByteArrayView("\0\0\xFE\xFF", 4), QStringConverter::Utf32BE, "UTF-32BE"},
        {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8, "UTF-8"},
        {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE, "UTF-16LE"},
        {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE, "UTF-16BE"},
    };
    CsvText out;
    const QByteArrayView view(bytes);
    for (const Mark& mark : marks) {
        if (!view.startsWith(mark.bytes)) continue;
        out.encoding = QString::fromLatin1(mark.name);
        const QByteArrayView body = view.sliced(mark.bytes.size());
        QStringDecoder decoder(mark.encoding, QStringDecoder::Flag::Stateless);
        out.text = decoder.decode(body);
        // The decoder passes a lone half of a surrogate pair through.
        if (!decoder.hasError() && QStringView(out.text).isValidUtf16()) return out;
        if (mark.encoding == QStringConverter::Utf8) {
            // Marked as UTF-8, it is UTF-8: the rows with a bad byte are refused.
            out.text.clear();
            decodeMarkingBadBytes(body, mark.bytes.size(), out);
        } else {
            out.problem = QStringLiteral(
                              "The file is marked as %1 but does not decode as %1, so it is "
                              "not imported.")
                              .arg(out.encoding);
        }
        return out;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out.text = utf8.decode(view);
    out.encoding = QStringLiteral("UTF-8");
    if (!utf8.hasError()) return out;
    out.encoding = QStringLiteral("Windows-1252");
    out.text = cp1252::decode(bytes.constData(), bytes.size());
    return out;
}

QString decodeCsvBytes(const QByteArray& bytes, QString* encoding) {
    CsvText decoded = decodeCsv(bytes);
    if (encoding) *encoding = decoded.encoding;
    return std::move(decoded.text);
}

QStringList CsvRows::operator[](size_t r) const {
    QStringList out;
    out.reserve(width(r));
    for (qsizetype c = 0; c < width(r); ++c) out << field(r, c).toString();
    return out;
}

CsvTable parseCsv(QString text, const std::vector<CsvBadByte>& badBytes) {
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
    size_t nextBad = 0;
    // readTo: where the row's text ends, its line end included.
    auto endRow = [&](qsizetype readTo) {
        endField();
        const bool header = rowEnd.size() == 1;
        if (!header && w == rowStart) {
            fieldEnd.resize(rowEnd.back());  // every field empty: left out
        } else {
            rowEnd.push_back(quint32(fieldEnd.size()));
            table.rowNumbers.push_back(number);
        }
        bool noted = false;
        for (; nextBad < badBytes.size() && badBytes[nextBad].at <= readTo; ++nextBad) {
            if (noted || header) continue;
            table.rowProblems[number] =
                QStringLiteral("Not valid UTF-8 at byte %1").arg(badBytes[nextBad].byte);
            noted = true;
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
            endRow(i);
        } else {
            const qsizetype end = plainEnd(i);
            put(i, end - i);
            i = end - 1;
        }
    }
    if (rowStarted || quoted || w != fieldStart) endRow(n);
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
    CsvText decoded;
    {
        // The bytes go as soon as they are decoded: the text is the rows' buffer.
        const QByteArray bytes = readWholeFile(fs, path);
        decoded = decodeCsv(bytes);
    }
    if (!decoded.problem.isEmpty()) {
        CsvTable refused;
        refused.encoding = decoded.encoding;
        refused.problem = decoded.problem;
        return refused;
    }
    CsvTable table = parseCsv(std::move(decoded.text), decoded.badBytes);
    table.encoding = decoded.encoding;
    return table;
}

}  // namespace tolvern
