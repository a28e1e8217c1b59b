// Damaged and foreign files: a data file of odd length, one full of 0xFF,
// zero bytes inside members, bytes that Windows-1252 leaves undefined; list
// files with NUL bytes, lone carriage returns, a 10 MB line. Each opens,
// shows what it holds, and a save writes back every byte it did not touch.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "books/address_book.h"
#include "books/machine_records_book.h"
#include "books/parts_book.h"
#include "books/purchase_orders_book.h"
#include "books/scratch_pad_book.h"
#include "books/work_orders_book.h"
#include "engine/text_rules.h"
#include "store/cp1252.h"
#include "store/list_file.h"
#include "tests/reliability/core_books.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

using test::BookCase;
using test::kBooks;

// Bytes 0x21 to 0xFF at random: neither blanks nor zeros, every one of them
// (0x81, 0x8D, 0x8F, 0x90 and 0x9D too) a character that comes back as it was.
QByteArray foreign(qint64 n, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (char& c : out) c = static_cast<char>(0x21 + rng() % (0x100 - 0x21));
    return out;
}

struct DataCase {
    const char* name;
    QByteArray (*bytes)();
};

const DataCase kDataFiles[] = {
    {"OddLength", [] { return foreign(kRecordLen + kRecordLen / 2 + 3, 1); }},
    {"AllFF", [] { return QByteArray(2 * kRecordLen, '\xFF'); }},
    {"ZerosInsideMembers",
     [] {
         QByteArray b = foreign(2 * kRecordLen, 2);
         for (int r = 0; r < 2; ++r)
             for (const MemberInfo& m : kMembers) b[r * kRecordLen + m.offset + m.width / 2] = 0;
         return b;
     }},
    {"UndefinedBytes",
     [] {
         QByteArray b;
         while (b.size() < 2 * kRecordLen) b += "\x81\x8D\x8F\x90\x9D";
         return b.left(2 * kRecordLen);
     }},
};

QByteArray recordAt(const QByteArray& file, int n) {
    QByteArray r = file.mid(qint64(n - 1) * kRecordLen, kRecordLen);
    return r + QByteArray(kRecordLen - r.size(), '\0');  // past the end: zero bytes
}

// What a field shows of a member: its text up to the first zero byte,
// without the blanks around it.
QString shown(const QByteArray& record, const MemberInfo& m) {
    const QByteArray raw = record.mid(m.offset, m.width);
    const qsizetype zero = raw.indexOf('\0');
    return trimSpaces(cp1252::decode(zero < 0 ? raw : raw.left(zero)));
}

class DamagedDataFile : public ::testing::TestWithParam<std::tuple<BookCase, DataCase>> {};

TEST_P(DamagedDataFile, OpensShowsItAndASaveKeepsTheBytesItDidNotTouch) {
    const BookCase& book = std::get<0>(GetParam());
    const BookDefinition& def = book.definition();
    test::TempFolder folder;
    const QByteArray original = std::get<1>(GetParam()).bytes();
    folder.write(def.dataFile, original);
    test::MapForm form(def);
    test::ScriptedPlatform platform;
    auto engine = book.make(form, platform, PosixFileSystem::instance(), folder.dir());
    engine->load();

    EXPECT_EQ(engine->recordCount(), recordCountFromLength(original.size()));
    std::set<int> fieldBytes;
    for (const FieldDef& f : def.fields) {
        const MemberInfo& m = member(f.member);
        EXPECT_EQ(form.fieldText(f.member), shown(recordAt(original, 1), m)) << f.member;
        for (int i = 0; i < m.width; ++i) fieldBytes.insert(m.offset + i);
    }

    // Record 1 saved with one field changed (Next), then record 2 (Prev).
    const MemberName edited = def.fields.front().member;
    form.setFieldText(edited, QStringLiteral("changed"));
    engine->dispatch("Next");
    ASSERT_EQ(engine->currentRecord(), 2);
    for (const FieldDef& f : def.fields)
        EXPECT_EQ(form.fieldText(f.member), shown(recordAt(original, 2), member(f.member)));
    engine->dispatch("Prev");
    engine.reset();

    const QByteArray after = folder.read(def.dataFile);
    ASSERT_EQ(after.size(), 2 * kRecordLen) << "two whole records now";
    for (int n = 1; n <= 2; ++n) {
        const QByteArray was = recordAt(original, n), now = recordAt(after, n);
        BookRecord expected;
        std::memcpy(expected.data(), was.constData(), kRecordLen);
        // Only the field the user changed is stored anew; every other one
        // keeps its bytes, zero bytes and blanks around its text included.
        if (n == 1) expected.store(member(edited), QStringLiteral("changed"));
        EXPECT_EQ(now, QByteArray(expected.data(), kRecordLen)) << "record " << n;
        // Every byte outside the book's fields is as it was.
        int differ = 0;
        for (int i = 0; i < kRecordLen; ++i)
            if (!fieldBytes.count(i) && now[i] != was[i]) ++differ;
        EXPECT_EQ(differ, 0) << "record " << n << ": foreign bytes changed";
    }
    const std::string name = std::get<1>(GetParam()).name;
    if (name == "ZerosInsideMembers") {
        // A field shows its member up to the zero byte; saved unchanged, the
        // member keeps what follows the zero byte too.
        const MemberInfo& m = member(def.fields.back().member);
        const QByteArray saved = recordAt(after, 2).mid(m.offset, m.width);
        EXPECT_EQ(saved, recordAt(original, 2).mid(m.offset, m.width));
    }
    if (name == "AllFF" || name == "UndefinedBytes") {
        EXPECT_EQ(after.mid(kRecordLen), original.mid(kRecordLen))
            << "record 2, saved unchanged, is byte for byte as it was";
    }
}

std::string dataCaseName(const ::testing::TestParamInfo<std::tuple<BookCase, DataCase>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Books, DamagedDataFile,
                         ::testing::Combine(::testing::ValuesIn(kBooks),
                                            ::testing::ValuesIn(kDataFiles)),
                         dataCaseName);

// ---- List files ---------------------------------------------------------------

QString latin(const QByteArray& bytes) {
    return cp1252::decode(bytes);
}

TEST(DamagedListFile, EachOpensShowsItsLinesAndKeepsItsBytes) {
    const QByteArray tenMegabytes(10 * 1024 * 1024, 'x');
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
        QByteArray rewritten;  // the file written back from its lines
    } cases[] = {
        {"nul bytes",
         QByteArray("a\0b\r\n\0\r\n", 8),
         {latin(QByteArray("a\0b", 3)), latin(QByteArray("\0", 1))},
         QByteArray("a\0b\r\n\0\r\n", 8)},
        {"lone carriage returns",
         "one\rtwo\r\nthree\r",
         {"one", "two", "three"},
         "one\r\ntwo\r\nthree\r\n"},
        {"a 10 MB line",
         tenMegabytes + "\r\nshort\r\n",
         {QString(tenMegabytes.size(), u'x'), "short"},
         tenMegabytes + "\r\nshort\r\n"},
        {"undefined bytes",
         "\x81\x8D\x8F\x90\x9D\r\nz\x81\r\n",
         {latin("\x81\x8D\x8F\x90\x9D"), latin("z\x81")},
         "\x81\x8D\x8F\x90\x9D\r\nz\x81\r\n"},
        {"no final line end", "abc\r\nlast", {"abc", "last"}, "abc\r\nlast\r\n"},
    };
    FileSystem& fs = PosixFileSystem::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        folder.write("parts.lst", c.bytes);
        const QStringList lines = loadListFile(fs, folder.path("parts.lst"));
        EXPECT_EQ(lines, c.lines);

        // An append leaves every byte before it as it was.
        appendListLines(fs, folder.path("parts.lst"), {"new"});
        const QByteArray appended = folder.read("parts.lst");
        EXPECT_TRUE(appended.startsWith(c.bytes));
        EXPECT_EQ(loadListFile(fs, folder.path("parts.lst")), c.lines + QStringList{"new"});

        // Written back from its lines (the Search window's removal of nothing),
        // the file keeps every byte but the line ends it normalizes.
        rewriteListFile(fs, folder.path("parts.lst"), lines);
        EXPECT_EQ(folder.read("parts.lst"), c.rewritten);
    }
}

// A book appends to a foreign list file without touching what is there.
TEST(DamagedListFile, ABooksNewAppendsAfterForeignBytes) {
    test::TempFolder folder;
    const QByteArray foreignLines("\x81\x00\x9D\r\nopen", 9);
    folder.write("mann.lst", foreignLines);
    test::MapForm form(addressDefinition());
    test::ScriptedPlatform platform;
    AddressBook book(form, platform, PosixFileSystem::instance(), folder.dir());
    book.load();
    form["Tet1"] = "ACME";
    book.dispatch("New");
    EXPECT_EQ(folder.read("mann.lst"), foreignLines + "\r\nACME\r\n");
}

}  // namespace
}  // namespace tolvern
