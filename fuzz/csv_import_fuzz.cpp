// CSV files of arbitrary bytes: the reader, then the import's plan for the
// Parts book against keys already in the book. Every row the plan takes is
// one New would take (its key not in the book nor on an earlier row, every
// field storable whole).
#include <QSet>

#include "books/parts_book.h"
#include "engine/new_rules.h"
#include "fuzz/support/memory_file_system.h"
#include "reports/csv_import.h"
#include "reports/csv_reader.h"
#include "store/book_record.h"

namespace tolvern {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString encoding;
    const QString text = decodeCsvBytes(bytes, &encoding);
    FUZZ_CHECK(!encoding.isEmpty());
    const CsvTable table = parseCsv(text);
    FUZZ_CHECK(table.rows.size() == table.rowNumbers.size());
    for (size_t r = 1; r < table.rowNumbers.size(); ++r)
        FUZZ_CHECK(table.rowNumbers[r] > table.rowNumbers[r - 1]);

    // The plan, against a book that holds the part "P-1", "Valve".
    const BookDefinition& def = partsDefinition();
    fuzz::MemoryFileSystem fs;
    const QString dataPath = QStringLiteral("/program/part.dat");
    BookRecord record;
    record.store("Partnum", QStringLiteral("P-1"));
    record.store("Description", QStringLiteral("Valve"));
    fs.put(dataPath, QByteArray(record.data(), kRecordLen));
    const BookKeys keys = readBookKeys(fs, def, dataPath);
    const auto columns = csvColumns(def);
    const auto mapping = mapByHeader(columns, table.header);
    FUZZ_CHECK(mapping.size() == columns.size());
    const ImportPlan plan = planImport(def, table, mapping, keys);
    FUZZ_CHECK(plan.addedCount() + plan.refusedCount() == int(plan.rows.size()));
    FUZZ_CHECK(plan.rows.size() <= table.rows.size());

    std::vector<QSet<QString>> taken(def.checks.size());
    for (size_t i = 0; i < def.checks.size(); ++i)
        if (def.checks[i].kind == CheckKind::Unique)
            taken[i] = {storedKey(record.text(def.checks[i].field))};
    for (const ImportRow& row : plan.rows) {
        if (!row.added()) continue;
        for (size_t f = 0; f < columns.size(); ++f)
            FUZZ_CHECK(
                !fieldRefusal(columns[f].header, plan.value(row, f), member(columns[f].member)));
        for (size_t i = 0; i < def.checks.size(); ++i) {
            const CheckDef& c = def.checks[i];
            qsizetype at = -1;
            for (size_t f = 0; f < columns.size(); ++f)
                if (std::string_view(columns[f].member) == c.field) at = qsizetype(f);
            const QString value = at < 0 ? QString() : plan.value(row, size_t(at));
            const auto why = checkRefusal(c, value, [&](const QString& key) {
                return taken[i].contains(key) ? std::optional<QString>(QString()) : std::nullopt;
            });
            FUZZ_CHECK(!why);
            if (c.kind == CheckKind::Unique && !value.isEmpty()) taken[i].insert(storedKey(value));
        }
    }
    return 0;
}

}  // namespace tolvern
