// Records of arbitrary bytes and data files of arbitrary length: member
// decoding, the key comparison, record counting and reading, and a book
// window stepping through such a file and saving into it.
#include <cstring>

#include "books/parts_book.h"
#include "engine/text_rules.h"
#include "fuzz/support/memory_file_system.h"
#include "store/cp1252.h"
#include "store/data_file.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"

namespace tolvern {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Every member of the first record: its text, stored back, reads the same.
    BookRecord record;
    std::memcpy(record.data(), bytes.constData(), std::min<size_t>(size, kRecordLen));
    const QString key = cp1252::decode(bytes.left(12)).toUpper();
    BookRecord stored = record;
    for (const MemberInfo& m : kMembers) {
        const QString text = record.text(m);
        FUZZ_CHECK(text.size() <= m.width && !text.contains(QChar(0)));
        FUZZ_CHECK(storedKeyEquals(record.data() + m.offset, m.width, key) ==
                   storedKeyEquals(text, key));
        stored.store(m, text);
        FUZZ_CHECK(QByteArray(stored.data() + m.offset, int(text.size())) == cp1252::encode(text));
        FUZZ_CHECK(stored.text(m) == text + QString(m.width - text.size(), u' '));
    }

    // The whole input as a data file.
    fuzz::MemoryFileSystem fs;
    const QString path = QStringLiteral("/program/part.dat");
    fs.put(path, bytes);
    {
        DataFile file(fs, path);
        const int count = file.recordCount();
        FUZZ_CHECK(count == recordCountFromLength(qint64(size)));
        for (int n = 1; n <= count + 1; ++n) {
            BookRecord r;
            file.read(n, r);
            QByteArray expected = bytes.mid(qint64(n - 1) * kRecordLen, kRecordLen);
            expected += QByteArray(kRecordLen - expected.size(), '\0');
            FUZZ_CHECK(QByteArray(r.data(), kRecordLen) == expected);
        }
    }

    // A book window over it: steps, saves an edit, adds and deletes a record.
    test::MapForm form(partsDefinition());
    test::ScriptedPlatform platform;
    PartsBook book(form, platform, fs, QDir(QStringLiteral("/program")));
    book.load();
    const int count = book.recordCount();
    form["Notes"] = key;
    book.dispatch("Next");
    book.dispatch("Prev");
    book.dispatch("Last");
    form["Partnum"] = QStringLiteral("NEW-1");
    form["Description"] = QStringLiteral("Fuzzed part");
    book.dispatch("New");
    book.dispatch("First");
    book.dispatch("Delete");
    FUZZ_CHECK(book.recordCount() >= 1 && book.recordCount() <= count + 1);
    FUZZ_CHECK(fs.get(path).size() % kRecordLen == 0 || fs.get(path) == bytes);
    return 0;
}

}  // namespace tolvern
