/*
 * Turns a book's data file into a CSV file, built beside the target and renamed over it at the
 * end. exportBookCsv reads one record at a time, cuts its padding and hands the texts to
 * CsvFile::row, which guards, quotes and encodes them into a buffer. The buffer goes to the
 * partial file in pieces, and the target is not touched until commit, which must be the last call.
 * An exception before that runs CsvFile's destructor, which tries to remove the partial file.
 */
#include "reports/csv_export.h"

#include <QRegularExpression>

#include "engine/text_rules.h"
#include "reports/csv_columns.h"
#include "reports/record_scan.h"

namespace tolvern {
namespace {

constexpr qsizetype kFlushAt = 1 << 20;

bool startsLikeFormula(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (c != u'=' && c != u'+' && c != u'-' && c != u'@' && c != u'\t' && c != u'\r') return false;
    // A signed number is data, not a formula: "-40" and "+3.5" stay as they are.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$"));
    return !number.match(text).hasMatch();
}

}  // namespace

QString csvField(const QString& text) {
    const bool quoted =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted) return text;
    QString out = text;
    // 5" pipe becomes "5"" pipe".
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

bool needsFormulaGuard(const QString& text) {
    // Looks past leading apostrophes, so "'=A1" is guarded again as "''=A1" and reads back whole,
    // while "'tis" needs no guard.
    qsizetype quotes = 0;
    while (quotes < text.size() && text[quotes] == u'\'') ++quotes;
    return startsLikeFormula(text.mid(quotes));
}

QString formulaGuarded(const QString& text) {
    return needsFormulaGuard(text) ? u'\'' + text : text;
}

QString formulaUnguarded(const QString& field) {
    // Takes off one apostrophe, and only where the rest would have been given it: "'=A1" gives
    // "=A1", but "'-40" stays.
    if (field.startsWith(u'\'') && needsFormulaGuard(field.mid(1))) return field.mid(1);
    return field;
}

CsvFile::CsvFile(FileSystem& fs, const QString& target, bool byteOrderMark)
    : fs_(fs), target_(target), partial_(target + QStringLiteral(".partial")) {
    file_ = fs_.open(partial_, OpenMode::Create);
    if (byteOrderMark) buffer_.append("\xEF\xBB\xBF");
}

void CsvFile::raw(const QByteArray& bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) flushBuffer();
}

void writeWholeFile(FileSystem& fs, const QString& target, const QByteArray& bytes) {
    CsvFile file(fs, target, false);
    file.raw(bytes);
    file.commit();
}

CsvFile::~CsvFile() {
    if (committed_) return;
    // Closed first, since Windows can refuse to delete an open file. The catch matters too: an
    // exception leaving a destructor ends the program.
    file_.reset();
    try {
        if (fs_.exists(partial_)) fs_.remove(partial_);
    } catch (const FileError&) {
        // A leftover unfinished file harms nothing; the next export replaces it.
    }
}

void CsvFile::row(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += u',';
        if (needsFormulaGuard(fields[i])) {
            // The guard goes on before the quoting, so it lands inside the quotes: =SUM(1,2) is
            // written as "'=SUM(1,2)".
            line += csvField(u'\'' + fields[i]);
            ++guarded_;
        } else {
            line += csvField(fields[i]);
        }
    }
    line += QStringLiteral("\r\n");
    buffer_.append(line.toUtf8());
    if (buffer_.size() >= kFlushAt) flushBuffer();
}

void CsvFile::flushBuffer() {
    if (buffer_.isEmpty()) return;
    file_->append(buffer_.constData(), buffer_.size());
    buffer_.clear();
}

void CsvFile::commit() {
    // The order matters: the bytes are synced before the rename puts them under the target's name,
    // and committed_ is set last, so a step that throws still leaves the cleanup to the
    // destructor.
    flushBuffer();
    file_->sync();
    file_.reset();
    fs_.rename(partial_, target_);
    committed_ = true;
}

QStringList csvHeader(const BookDefinition& def) {
    QStringList header;
    for (const CsvColumn& c : csvColumns(def)) header << c.header;
    return header;
}

CsvExportResult exportBookCsv(FileSystem& fs, const BookDefinition& def, const QString& dataPath,
                              const QString& target,
                              const std::function<void(int record, int count)>& onRecord) {
    std::vector<std::string_view> names;
    std::vector<const MemberInfo*> members;
    for (const CsvColumn& c : csvColumns(def)) {
        names.push_back(c.member);
        members.push_back(&member(c.member));
    }
    RecordScan scan(fs, dataPath, names);
    CsvFile out(fs, target);
    // Header and members both come from csvColumns(def), which keeps each cell under its own
    // caption.
    out.row(csvHeader(def));
    CsvExportResult result;
    BookRecord record;
    QStringList fields;
    for (int n = 1; n <= scan.recordCount(); ++n) {
        if (onRecord) onRecord(n, scan.recordCount());
        scan.read(n, record);
        fields.clear();
        bool any = false;
        for (const MemberInfo* m : members) {
            // What is stored, but the spaces that pad it to its width:
            // leading blanks are part of the text (" K1" is not "K1").
            QString text = record.text(*m);
            qsizetype end = text.size();
            while (end > 0 && text[end - 1] == u' ') --end;
            text.truncate(end);
            any = any || !trimSpaces(text).isEmpty();
            fields << std::move(text);
        }
        // onRecord has already heard this record's number, so result.records can end below the
        // count it was given.
        if (!any) continue;
        out.row(fields);
        ++result.records;
    }
    out.commit();
    result.guarded = out.guardedFields();
    return result;
}

}  // namespace tolvern
