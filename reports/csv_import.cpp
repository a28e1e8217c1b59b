#include "reports/csv_import.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/text_rules.h"
#include "reports/csv_export.h"
#include "reports/record_scan.h"
#include "store/batch_append.h"
#include "store/cp1252.h"
#include "store/data_file.h"
#include "store/in_parts.h"
#include "store/list_file.h"
#include "store/redo_journal.h"

namespace tolvern {
namespace {

QString nameOf(std::string_view s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// The fields of a row by member, and their labels, as the form would hold
// them, for the book's list-line hook. Built once per import; looked up by
// the member's name without making a string of it, as the hook asks for
// several fields of every row.
class RowForms {
  public:
    RowForms(const BookDefinition& def, const std::vector<CsvColumn>& columns) {
        for (const FieldDef& f : def.fields) labels_.emplace(f.member, f.label);
        for (size_t i = 0; i < columns.size(); ++i) index_.emplace(columns[i].member, int(i));
    }
    class Form : public BookForm {
      public:
        Form(const RowForms& forms, const ImportPlan& plan, const ImportRow& row)
            : forms_(forms), plan_(plan), row_(row) {}
        QString fieldText(std::string_view field) const override {
            const auto i = forms_.index_.find(field);
            return i != forms_.index_.end() ? plan_.value(row_, size_t(i->second)) : QString();
        }
        void setFieldText(std::string_view, const QString&) override {}
        void focusField(std::string_view) override {}
        QString labelCaption(std::string_view field) const override {
            const auto i = forms_.labels_.find(field);
            return i != forms_.labels_.end() ? i->second : QString();
        }
        void closeForm() override {}

      private:
        const RowForms& forms_;
        const ImportPlan& plan_;
        const ImportRow& row_;
    };

  private:
    std::unordered_map<std::string_view, QString> labels_;
    std::unordered_map<std::string_view, int> index_;
};

// Lines for several list files in the code page: each file's in order, the
// files in the order first met.
class ListBytes {
  public:
    QByteArray& of(const QString& file) {
        for (auto& [name, bytes] : files_)
            if (name == file) return bytes;
        return files_.emplace_back(file, QByteArray()).second;
    }
    void append(const ListBytes& later) {
        for (const auto& [name, bytes] : later.files_) of(name) += bytes;
    }
    const std::vector<std::pair<QString, QByteArray>>& files() const { return files_; }

  private:
    std::vector<std::pair<QString, QByteArray>> files_;
};

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The first character of the text that Windows-1252 cannot hold, if any.
std::optional<QString> firstForeignCharacter(const QString& text) {
    if (isAscii(text)) return std::nullopt;
    const QString back = cp1252::decode(cp1252::encode(text));
    if (back == text) return std::nullopt;
    // Compared by code points, so a character outside the BMP shows whole.
    const auto ours = text.toUcs4();
    const auto theirs = back.toUcs4();
    for (qsizetype i = 0; i < ours.size(); ++i)
        if (i >= theirs.size() || ours[i] != theirs[i]) {
            const char32_t c = ours[i];
            return QString::fromUcs4(&c, 1);
        }
    return QString();
}

int columnIndex(const std::vector<CsvColumn>& columns, std::string_view member) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].member == member) return int(i);
    return -1;
}

QString refusal(const CheckDef& c, const QString& key) {
    return c.keyPrefix ? key + c.message : c.message;
}

}  // namespace

void KeySet::add(const char* bytes, qsizetype width) {
    const void* zero = std::memchr(bytes, 0, size_t(width));
    qsizetype end = zero ? static_cast<const char*>(zero) - bytes : width;
    qsizetype begin = 0;
    while (begin < end && bytes[begin] == ' ') ++begin;
    while (end > begin && bytes[end - 1] == ' ') --end;
    if (begin == end) return;
    const size_t at = bytes_.size();
    bytes_.append(bytes + begin, size_t(end - begin));
    for (size_t i = at; i < bytes_.size(); ++i) {
        char& c = bytes_[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            bytes_.resize(at);
            // Upper case can make plain ASCII ("ß" is "SS"), which a typed
            // key then finds among the bytes.
            const QString upper = cp1252::decode(bytes + begin, end - begin).toUpper();
            if (!isAscii(upper)) {
                others_.insert(upper);
                return;
            }
            bytes_ += upper.toLatin1().toStdString();
            break;
        }
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    spans_.emplace_back(at, bytes_.size() - at);
}

std::string_view KeySet::key(quint32 i) const {
    return std::string_view(bytes_).substr(spans_[i].first, spans_[i].second);
}

void KeySet::append(const KeySet& later) {
    const size_t shift = bytes_.size();
    bytes_ += later.bytes_;
    spans_.reserve(spans_.size() + later.spans_.size());
    for (const auto& [at, length] : later.spans_) spans_.emplace_back(at + shift, length);
    others_.unite(later.others_);
}

void KeySet::seal() {
    size_t size = 16;
    while (size < 2 * spans_.size()) size *= 2;
    slots_.assign(size, 0);
    for (quint32 i = 0; i < spans_.size(); ++i) {
        size_t s = std::hash<std::string_view>{}(key(i)) & (size - 1);
        while (slots_[s] != 0) s = (s + 1) & (size - 1);
        slots_[s] = i + 1;
    }
}

bool KeySet::contains(const QString& upperKey) const {
    if (!isAscii(upperKey)) return others_.contains(upperKey);
    if (slots_.empty()) return false;
    const QByteArray bytes = upperKey.toLatin1();
    const std::string_view wanted(bytes.constData(), size_t(bytes.size()));
    const size_t mask = slots_.size() - 1;
    for (size_t s = std::hash<std::string_view>{}(wanted)&mask; slots_[s] != 0; s = (s + 1) & mask)
        if (key(slots_[s] - 1) == wanted) return true;
    return false;
}

QString headerKey(const QString& header) {
    QString key = header.trimmed();
    if (key.endsWith(u':')) key.chop(1);
    key.remove(u' ');
    key.remove(u'\t');
    return key.toCaseFolded();
}

std::optional<QString> importColumnsRefusal(const QStringList& header, const QString& fileName) {
    if (header.size() <= kMostImportColumns) return std::nullopt;
    return QStringLiteral(
               "%1 has %2 columns; an import takes at most %3. Remove the columns "
               "that hold no field of the book, then import it again.")
        .arg(fileName, QLocale(QLocale::English).toString(header.size()),
             QLocale(QLocale::English).toString(kMostImportColumns));
}

std::vector<int> mapByHeader(const std::vector<CsvColumn>& columns, const QStringList& header) {
    std::vector<int> mapping(columns.size(), -1);
    std::vector<bool> taken(size_t(header.size()), false);
    // Each header's key once. A header far longer than any caption matches
    // none: its key is not worth making.
    constexpr qsizetype kLongestCaption = 256;
    std::vector<QString> keys(size_t(header.size()));
    for (qsizetype c = 0; c < header.size(); ++c)
        if (header[c].size() <= kLongestCaption) keys[size_t(c)] = headerKey(header[c]);
    // Captions first, so that a column named like another field's member
    // cannot take a field's own caption away.
    for (const bool byMember : {false, true}) {
        for (size_t f = 0; f < columns.size(); ++f) {
            if (mapping[f] >= 0) continue;
            const QString want =
                headerKey(byMember ? nameOf(columns[f].member) : columns[f].header);
            for (qsizetype c = 0; c < header.size(); ++c) {
                if (taken[size_t(c)] || keys[size_t(c)] != want) continue;
                mapping[f] = int(c);
                taken[size_t(c)] = true;
                break;
            }
        }
    }
    return mapping;
}

bool mapsEveryColumn(const std::vector<int>& mapping, const QStringList& header) {
    std::vector<bool> used(size_t(header.size()), false);
    for (const int c : mapping) {
        if (c < 0) return false;
        used[size_t(c)] = true;
    }
    return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
}

BookKeys readBookKeys(FileSystem& fs, const BookDefinition& def, const QString& dataPath) {
    BookKeys keys(def.checks.size());
    std::vector<std::string_view> members;
    std::vector<const MemberInfo*> keyOf(def.checks.size(), nullptr);
    for (size_t i = 0; i < def.checks.size(); ++i) {
        if (def.checks[i].kind != CheckKind::Unique) continue;
        members.push_back(def.checks[i].field);
        keyOf[i] = &member(def.checks[i].field);
    }
    if (members.empty()) return keys;
    // One pass, reading only the keys' bytes of each record: a run of
    // records for each of a few threads, which keeps the keys it reads, and
    // the runs joined in file order at the end. Each run opens the file for
    // itself (threads reading through one open file contend for it at every
    // read) and reads a block at a time, small enough that the file does not
    // share it out again.
    const int records = RecordScan(fs, dataPath, members).recordCount();
    const std::vector<BookKeys> runs = partsInOrder(
        records, 4096,
        [&](qint64 begin, qint64 end) {
            BookKeys run(keys.size());
            RecordScan scan(fs, dataPath, members);
            constexpr int kBlock = 2048;
            for (qint64 first = begin; first < end; first += kBlock) {
                const int count = int(std::min<qint64>(kBlock, end - first));
                const QByteArray spans = scan.readSpans(int(first) + 1, count);
                for (size_t i = 0; i < keys.size(); ++i) {
                    if (!keyOf[i]) continue;
                    const char* key = spans.constData() + (keyOf[i]->offset - scan.spanStart());
                    for (int n = 0; n < count; ++n, key += scan.span())
                        run[i].add(key, keyOf[i]->width);
                }
            }
            return run;
        },
        16);
    // Each check's set joined and sealed on a thread of its own: the Parts
    // book has two.
    inParts(qint64(keys.size()), 1, [&](qint64 begin, qint64 end) {
        for (size_t i = size_t(begin); i < size_t(end); ++i) {
            for (const BookKeys& run : runs) keys[i].append(run[i]);
            keys[i].seal();
        }
    });
    return keys;
}

std::future<BookKeys> readBookKeysAhead(FileSystem& fs, const BookDefinition& def,
                                        const QString& dataPath) {
    return std::async(std::launch::async,
                      [&fs, &def, dataPath] { return readBookKeys(fs, def, dataPath); });
}

QString ImportPlan::value(const ImportRow& row, size_t f, qsizetype length) const {
    const int c = f < mapping.size() ? mapping[f] : -1;
    if (c < 0) return {};
    QStringView text = source.field(row.tableRow, c);
    if (length >= 0 && text.size() > length) text = text.first(length);
    return formulaUnguarded(text.toString());
}

int ImportPlan::addedCount() const {
    return int(
        std::count_if(rows.begin(), rows.end(), [](const ImportRow& r) { return r.added(); }));
}

int ImportPlan::refusedCount() const {
    return int(rows.size()) - addedCount();
}

ImportPlan planImport(const BookDefinition& def, const CsvTable& table,
                      const std::vector<int>& mapping, const BookKeys& bookKeys) {
    ImportPlan plan;
    plan.columns = csvColumns(def);
    const auto& columns = plan.columns;
    // Keys of the rows added so far, with the row that has each.
    std::vector<QHash<QString, int>> fileKeys(def.checks.size());
    for (size_t i = 0; i < def.checks.size(); ++i)
        if (def.checks[i].kind == CheckKind::Unique)
            fileKeys[i].reserve(qsizetype(table.rows.size()));
    std::vector<int> checkColumn;
    for (const CheckDef& c : def.checks) checkColumn.push_back(columnIndex(columns, c.field));
    std::vector<const MemberInfo*> members;
    for (const CsvColumn& c : columns) members.push_back(&member(c.member));
    plan.source = table.rows;
    plan.encoding = table.encoding;
    plan.mapping = mapping;
    plan.mapping.resize(columns.size(), -1);
    // A row's keys against the book's and the first field New would refuse
    // depend on no other row, so they are worked out on a few threads
    // (10,000 rows: 40 ms on one); what meets the rows before (the file's
    // own keys) follows in order. The values are made again where needed
    // rather than kept: kept, they cost many times the file's size.
    // The first field New would refuse goes into the row's reason at first;
    // a refused check, found afterwards, takes its place.
    const size_t rowCount = table.rows.size();
    plan.rows.resize(rowCount);
    std::vector<quint64> inBook(rowCount, 0);  // per row, a bit for each check
    inParts(qint64(rowCount), 1000, [&](qint64 begin, qint64 end) {
        QStringList values;
        for (qint64 k = begin; k < end; ++k) {
            const size_t r = size_t(k);
            ImportRow& row = plan.rows[r];
            row.rowNumber = r < table.rowNumbers.size() ? table.rowNumbers[r] : int(r) + 2;
            row.tableRow = quint32(r);
            values.clear();
            for (size_t f = 0; f < columns.size(); ++f) values << plan.value(row, f);
            for (size_t i = 0; i < def.checks.size() && i < 64; ++i) {
                const int c = checkColumn[i];
                if (def.checks[i].kind != CheckKind::Unique || c < 0) continue;
                if (bookKeys.size() > i && bookKeys[i].contains(typedKey(values[c])))
                    inBook[r] |= quint64(1) << i;
            }
            QString& reason = row.reason;
            for (size_t f = 0; f < columns.size() && reason.isEmpty(); ++f) {
                const QString& text = values[qsizetype(f)];
                const MemberInfo& m = *members[f];
                if (text.contains(QChar(0))) {
                    // A record's text ends at its first zero byte: what came
                    // after it would be stored and never shown.
                    reason = QStringLiteral("%1 holds a NUL character, which a record cannot keep")
                                 .arg(columns[f].header);
                } else if (const auto foreign = firstForeignCharacter(text)) {
                    reason = QStringLiteral("%1 holds \"%2\", which Windows-1252 cannot store")
                                 .arg(columns[f].header, *foreign);
                } else if (text.size() > m.width) {
                    reason = QStringLiteral("%1 is %2 characters; at most %3 fit")
                                 .arg(columns[f].header)
                                 .arg(text.size())
                                 .arg(m.width);
                }
            }
        }
    });
    for (size_t k = 0; k < plan.rows.size(); ++k) {
        ImportRow& row = plan.rows[k];
        QString fieldReason = std::move(row.reason);
        row.reason = QString();
        const qsizetype width = table.rows.width(row.tableRow);
        if (const auto problem = table.rowProblems.find(row.rowNumber);
            problem != table.rowProblems.end()) {
            row.reason = problem->second;
        } else if (width > table.header.size()) {
            row.reason = QStringLiteral("The row has %1 fields; the header has %2.")
                             .arg(width)
                             .arg(table.header.size());
        }
        for (size_t i = 0; i < def.checks.size() && row.added(); ++i) {
            const CheckDef& c = def.checks[i];
            const int column = checkColumn[i];
            if (c.kind == CheckKind::Required) {
                if (column < 0 || plan.value(row, size_t(column)).isEmpty()) row.reason = c.message;
                continue;
            }
            if (column < 0) continue;
            const QString key = typedKey(plan.value(row, size_t(column)));
            if (key.isEmpty()) continue;
            if (i < 64 && (inBook[k] >> i & 1)) {
                row.reason = refusal(c, key);
            } else if (const auto first = fileKeys[i].constFind(key);
                       first != fileKeys[i].constEnd()) {
                row.reason =
                    refusal(c, key) + QStringLiteral(" (as row %1 of this file)").arg(*first);
            }
        }
        if (row.added()) row.reason = std::move(fieldReason);
        if (row.added()) {
            // What New would store becomes a key the next rows meet.
            for (size_t i = 0; i < def.checks.size(); ++i) {
                if (def.checks[i].kind != CheckKind::Unique || checkColumn[i] < 0) continue;
                const QString key = trimSpaces(plan.value(row, size_t(checkColumn[i]))).toUpper();
                if (!key.isEmpty() && !fileKeys[i].contains(key))
                    fileKeys[i].insert(key, row.rowNumber);
            }
        }
    }
    return plan;
}

ImportResult applyImport(FileSystem& fs, const QDir& folder, const BookDefinition& def,
                         const ImportPlan& plan, const ListLinesOf& listLines,
                         const std::function<void(int written)>& written) {
    ImportResult result;
    const QString dataPath = folder.filePath(def.dataFile);
    std::vector<const ImportRow*> added;
    for (const ImportRow& row : plan.rows)
        if (row.added()) added.push_back(&row);
    result.added = int(added.size());
    // The list lines of every row, file by file in the order New writes them.
    // A hook only reads the form, so the rows' lines are made on a few
    // threads, a run of rows each, and the runs joined in order.
    const RowForms forms(def, plan.columns);
    std::vector<ListBytes> runs;
    if (listLines) {
        runs = partsInOrder(qint64(added.size()), 1000, [&](qint64 begin, qint64 end) {
            ListBytes run;
            for (qint64 k = begin; k < end; ++k)
                for (const ListAppend& a :
                     listLines(RowForms::Form(forms, plan, *added[size_t(k)])))
                    appendListLinesTo(run.of(a.file), a.lines);
            return run;
        });
    }
    ListBytes lines;
    for (const ListBytes& run : runs) lines.append(run);
    QStringList listFiles;
    for (const auto& file : lines.files()) listFiles << file.first;
    // Writes of earlier actions that a crash cut short come first; the undo
    // note records the files as they then stand. An import cut short is the
    // book's to take back as it opens: a note still standing stops this one.
    if (fs.exists(undoNotePath(dataPath)))
        throw FileError(FileErrorKind::Io, undoNotePath(dataPath),
                        "an import cut short is not taken back yet");
    if (fs.exists(RedoJournal::pathFor(dataPath))) DataFile(fs, dataPath).flush();
    for (const QString& name : listFiles) completeListAppend(fs, folder.filePath(name));

    // Where New would put the first record: on the empty record at the end.
    int start = 0;
    BookRecord buffer;
    {
        std::unique_ptr<File> data = fs.open(dataPath, OpenMode::ReadWrite);
        const int count = recordCountFromLength(data->size());
        auto read = [&](int n) {
            const qint64 got = data->readAt(qint64(n - 1) * kRecordLen, buffer.data(), kRecordLen);
            if (got < kRecordLen) std::memset(buffer.data() + got, 0, size_t(kRecordLen - got));
        };
        read(count);
        const bool lastIsEmpty = std::all_of(
            def.fields.begin(), def.fields.end(),
            [&](const FieldDef& f) { return trimSpaces(buffer.text(f.member)).isEmpty(); });
        start = lastIsEmpty ? count : count + 1;
        if (!lastIsEmpty) read(start);
    }
    result.firstRecord = start;
    if (result.added == 0) return result;

    // The records and the empty record; each list's lines and a line end
    // that its last line may lack.
    std::vector<BatchAppend::Target> targets = {
        {dataPath, qint64(start - 1) * kRecordLen, qint64(added.size() + 1) * kRecordLen}};
    for (int i = 0; i < listFiles.size(); ++i)
        targets.push_back({folder.filePath(listFiles[i]), -1,
                           qint64(lines.files()[size_t(i)].second.size()) + 2});
    BatchAppend change(fs, undoNotePath(dataPath), targets);

    // The records, New's bytes, written in large pieces. The next piece is
    // made on other threads while one is written: 10,000 records are 138 MB,
    // and making them on this thread took a third of the import.
    std::vector<const MemberInfo*> members;
    for (const CsvColumn& c : plan.columns) members.push_back(&member(c.member));
    const BookRecord base = buffer;
    constexpr size_t kRecordsAPiece = 512;
    auto make = [&](size_t first, QByteArray& piece) {
        const size_t count = std::min(kRecordsAPiece, added.size() - first);
        piece.resize(qsizetype(count) * kRecordLen);
        inParts(qint64(count), 128, [&](qint64 begin, qint64 end) {
            BookRecord record = base;
            for (qint64 k = begin; k < end; ++k) {
                const ImportRow& row = *added[first + size_t(k)];
                for (size_t f = 0; f < members.size(); ++f)
                    record.store(*members[f], plan.value(row, f));
                std::memcpy(piece.data() + k * kRecordLen, record.data(), kRecordLen);
            }
        });
    };
    QByteArray piece, next;
    make(0, piece);
    for (size_t first = 0; first < added.size(); first += kRecordsAPiece) {
        std::future<void> making;
        if (first + kRecordsAPiece < added.size())
            making = std::async(std::launch::async, make, first + kRecordsAPiece, std::ref(next));
        change.write(0, piece);
        if (making.valid()) making.get();
        std::swap(piece, next);
        if (written) written(int(std::min(added.size(), first + kRecordsAPiece)));
    }
    // The empty record New leaves at the end.
    for (const FieldDef& f : def.fields) buffer.blank(f.member);
    change.write(0, buffer.data(), kRecordLen);

    for (int i = 0; i < listFiles.size(); ++i)
        change.write(i + 1, listAppendBytes(change.file(i + 1), lines.files()[size_t(i)].second));
    change.commit();
    return result;
}

void writeRefusedRows(FileSystem& fs, const QStringList& header, const ImportPlan& plan,
                      const QString& target) {
    CsvFile out(fs, target);
    out.row(QStringList(header) << QStringLiteral("Reason"));
    for (const ImportRow& row : plan.rows) {
        if (row.added()) continue;
        QStringList cells;
        // As read: the file's guard goes on again as it is written.
        for (const QString& c : plan.cells(row)) cells << formulaUnguarded(c);
        while (cells.size() < header.size()) cells << QString();
        out.row(cells << row.reason);
    }
    out.commit();
}

}  // namespace tolvern
