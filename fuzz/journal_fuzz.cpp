// Redo journals: arbitrary bytes as a journal, and journals of real entries
// cut at any point, as a crash leaves them.
#include "fuzz/support/memory_file_system.h"
#include "store/data_file.h"
#include "store/list_file.h"
#include "store/redo_journal.h"

namespace tolvern {
namespace {

// The whole entries of a journal's bytes, read as a recovery reads them.
std::vector<JournalEntry> entriesOf(const QByteArray& journal) {
    fuzz::MemoryFileSystem fs;
    fs.put("/p/journal", journal);
    std::vector<JournalEntry> entries;
    scanJournal(*fs.open("/p/journal", OpenMode::Read), JournalKind::Appends,
                [&](const JournalEntry& e) { entries.push_back(e); });
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::MemoryFileSystem fs;

    // As found: whatever parses is whole and re-encodes to its own bytes.
    qint64 at = 0;
    for (const JournalEntry& e : entriesOf(input)) {
        FUZZ_CHECK(e.offset >= 0);
        const QByteArray again = encodeJournalEntry(e.offset, e.bytes.constData(), e.bytes.size());
        FUZZ_CHECK(input.mid(at, again.size()) == again);
        at += again.size();
    }
    // Recovered over a list file and over a data file.
    fs.put("/p/parts.lst", "Valve\r\n");
    fs.put("/p/.parts.lst.journal", input);
    loadListFile(fs, "/p/parts.lst");
    FUZZ_CHECK(!fs.exists("/p/.parts.lst.journal"));
    fs.put("/p/.part.dat.journal", input);
    { DataFile f(fs, "/p/part.dat"); }
    FUZZ_CHECK(fs.get("/p/part.dat").size() <= fuzz::kDiskSize);

    // Entries made from the input (offset, length, bytes), then cut where
    // the input's first byte says: exactly the whole entries before the cut
    // (up to the first empty one, which no journal of ours holds).
    if (size < 2) return 0;
    std::vector<JournalEntry> made;
    QByteArray journal;
    for (size_t i = 1; i + 3 <= size;) {
        const qint64 offset = data[i] | (data[i + 1] << 8);
        const size_t n = std::min<size_t>(data[i + 2], size - i - 3);
        made.push_back(
            {offset, QByteArray(reinterpret_cast<const char*>(data + i + 3), qsizetype(n))});
        journal += encodeJournalEntry(offset, made.back().bytes.constData(), qint64(n));
        i += 3 + n;
    }
    const qsizetype cut = journal.isEmpty() ? 0 : qsizetype(data[0] * journal.size() / 255);
    const auto parsed = entriesOf(journal.left(cut));
    qint64 whole = 0;
    size_t expected = 0;
    for (const JournalEntry& e : made) {
        whole += 24 + e.bytes.size();
        if (e.bytes.isEmpty() || whole > cut) break;
        ++expected;
    }
    FUZZ_CHECK(parsed.size() == expected);
    for (size_t k = 0; k < parsed.size(); ++k) {
        FUZZ_CHECK(parsed[k].offset == made[k].offset);
        FUZZ_CHECK(parsed[k].bytes == made[k].bytes);
    }
    return 0;
}

}  // namespace tolvern
