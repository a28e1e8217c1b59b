// CSV files of arbitrary bytes: the decoding and the rows gathered in place
// in one buffer, against a plain field-by-field reading of the same text.
#include "fuzz/support/memory_file_system.h"
#include "reports/csv_reader.h"

namespace tolvern {
namespace {

// Every row as a list of strings, the blank ones included.
std::vector<QStringList> plainRows(const QString& text, QChar sep) {
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    // started tells a row in progress from the end of the text just after a line break.
    bool quoted = false, wasQuoted = false, started = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == u'"') {
                // Inside quotes a doubled quote stands for one, so the second is skipped here;
                // left in place, it would close the field.
                field += u'"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        started = true;
        // A quote opens quoting only while the field is empty; in ab"c it is an ordinary
        // character.
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == sep) {
            row << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r' || c == u'\n') {
            // CR LF ends one row, not two; an extra blank row here would shift the row numbers
            // compared below.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
            wasQuoted = started = false;
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no line break, even inside an unclosed quote: "a\nb," ends with
    // the row b and an empty field, while "a\n" adds nothing after a.
    if (started || quoted || !field.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CsvText decoded = decodeCsv(bytes);
    if (!decoded.problem.isEmpty()) return 0;
    const CsvTable table = parseCsv(decoded.text, decoded.badBytes);
    // Splits by the separator the parser chose, so the comparison tests the splitting and not that
    // choice.
    const std::vector<QStringList> plain = plainRows(decoded.text, table.separator);
    if (plain.empty()) {
        FUZZ_CHECK(table.header.isEmpty() && table.rows.empty());
        return 0;
    }
    FUZZ_CHECK(table.header == plain.front());
    FUZZ_CHECK(table.rowNumbers.size() == table.rows.size());
    // p walks the plain rows and r the parser's; r stands still on blank rows, which the parser
    // leaves out.
    size_t r = 0;
    for (size_t p = 1; p < plain.size(); ++p) {
        const bool blank = std::all_of(plain[p].begin(), plain[p].end(),
                                       [](const QString& f) { return f.isEmpty(); });
        if (blank) continue;
        FUZZ_CHECK(r < table.rows.size());
        // Numbers count from 1 with the header and blank rows included: if plain[1] is blank, the
        // first kept row is plain[2] and carries number 3.
        FUZZ_CHECK(table.rowNumbers[r] == int(p) + 1);
        FUZZ_CHECK(table.rows[r] == plain[p]);
        ++r;
    }
    FUZZ_CHECK(r == table.rows.size());
    for (const auto& [number, why] : table.rowProblems) {
        // A problem may name only a kept data row, never the header or a blank one.
        FUZZ_CHECK(std::find(table.rowNumbers.begin(), table.rowNumbers.end(), number) !=
                   table.rowNumbers.end());
        FUZZ_CHECK(why.startsWith(QStringLiteral("Not valid UTF-8 at byte ")));
    }
    return 0;
}

}  // namespace tolvern
