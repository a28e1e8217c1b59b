#include "reports/csv_export.h"

#include "reports/record_scan.h"
#include "store/text_rules.h"

namespace tolvern {
namespace {

constexpr qsizetype kFlushAt = 1 << 20;

}  // namespace

QString csvField(const QString& text) {
    const bool quoted =
        text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!quoted) return text;
    QString out = text;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

CsvFile::CsvFile(FileSystem& fs, const QString& target)
    : fs_(fs), target_(target), partial_(target + QStringLiteral(".partial")) {
    file_ = fs_.open(partial_, OpenMode::Create);
    buffer_.append("\xEF\xBB\xBF");
}

CsvFile::~CsvFile() {
    if (committed_) return;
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
        line += csvField(fields[i]);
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
    flushBuffer();
    file_->sync();
    file_.reset();
    fs_.rename(partial_, target_);
    committed_ = true;
}

QStringList csvHeader(const BookDefinition& def) {
    QStringList header;
    for (const FieldDef& f : def.fields) {
        QString label = f.label;
        if (label.endsWith(u':')) label.chop(1);
        label = trimSpaces(label);
        header << (label.isEmpty() ? memberName(f.member) : label);
    }
    return header;
}

int exportBookCsv(FileSystem& fs, const BookDefinition& def, const QString& dataPath,
                  const QString& target) {
    std::vector<std::string_view> names;
    std::vector<const MemberInfo*> members;
    for (const FieldDef& f : def.fields) {
        names.push_back(f.member);
        members.push_back(&member(f.member));
    }
    RecordScan scan(fs, dataPath, names);
    CsvFile out(fs, target);
    out.row(csvHeader(def));
    int written = 0;
    BookRecord record;
    QStringList fields;
    for (int n = 1; n <= scan.recordCount(); ++n) {
        scan.read(n, record);
        fields.clear();
        bool any = false;
        for (const MemberInfo* m : members) {
            fields << trimSpaces(record.text(*m));
            any = any || !fields.back().isEmpty();
        }
        if (!any) continue;
        out.row(fields);
        ++written;
    }
    out.commit();
    return written;
}

}  // namespace tolvern
