/*
 * Pins the byte layout of a stored record and the text conversion in and out of it. The cases
 * store text into a member, look at the raw bytes through data() and take the text back with
 * text(), so the two directions are checked apart and not only against each other. The last case
 * calls the cp1252 functions directly, without a record.
 */
#include "store/book_record.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include "store/cp1252.h"

namespace tolvern {
namespace {

// Neighbouring rows check each other: rich1 starts at 7660 and is 3000 wide, so it ends at 10660,
// where rich2 begins. A moved offset would make existing files read wrongly.
TEST(BookRecord, BlocksStartWhereTheFilesHaveThem) {
    const struct {
        const char* member;
        int offset;
        int width;
    } cases[] = {
        {"Partnum", 0, 50},  {"Od", 2600, 10},      {"Text1", 2610, 50},  {"Text61", 6260, 500},
        {"Tet1", 7060, 50},  {"rich1", 7660, 3000}, {"rich2", 10660, 50}, {"order1", 10710, 50},
        {"rec1", 12060, 40}, {"rec11", 13840, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(member(c.member).offset, c.offset) << c.member;
        EXPECT_EQ(member(c.member).width, c.width) << c.member;
    }
}

TEST(BookRecord, UnknownMemberIsAnError) {
    EXPECT_THROW(member("Nothing"), std::out_of_range);
}

struct StoreCase {
    const char* name;
    QString stored;
    QByteArray bytes;  // the member's bytes after storing
    QString taken;
};

class StoreAndTake : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreAndTake, PadsCutsAndDecodes) {
    const StoreCase& c = GetParam();
    BookRecord r;
    r.store("Partnum", c.stored);
    // The explicit length copies all 50 bytes, zeros included, so padding that was not written
    // would show.
    const QByteArray bytes(r.data() + member("Partnum").offset, 50);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(r.text("Partnum"), c.taken);
    // Bytes 50 to 59 are still zero from construction; the 60-character case would spill into them
    // if store() did not cut.
    EXPECT_EQ(QByteArray(r.data() + 50, 10), QByteArray(10, '\0')) << "neighbour untouched";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreAndTake,
    ::testing::Values(
        StoreCase{"pad", "abc", QByteArray("abc") + QByteArray(47, ' '), "abc" + QString(47, ' ')},
        StoreCase{"cut", QString(60, u'x'), QByteArray(50, 'x'), QString(50, u'x')},
        StoreCase{"empty", "", QByteArray(50, ' '), QString(50, u' ')},
        StoreCase{"cp1252", QString::fromUtf8("é€ß"),
                  QByteArray("\xE9\x80\xDF") + QByteArray(47, ' '),
                  QString::fromUtf8("é€ß") + QString(47, u' ')},
        StoreCase{"unmappable", QString::fromUtf8("日本"), QByteArray("??") + QByteArray(48, ' '),
                  "??" + QString(48, u' ')},
        StoreCase{"line break counts", "a\r\nb", QByteArray("a\r\nb") + QByteArray(46, ' '),
                  "a\r\nb" + QString(46, u' ')}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "line break counts" becomes
        // line_break_counts.
        QString n = QString::fromLatin1(info.param.name);
        n.replace(u' ', u'_');
        return n.toStdString();
    });

TEST(BookRecord, TextStopsAtTheFirstZeroByte) {
    BookRecord r;
    EXPECT_EQ(r.text("Partnum"), QString()) << "never stored: empty";
    // The length 5 carries the inner zero and "cd" across; only what precedes the zero may come
    // back.
    std::memcpy(r.data(), "ab\0cd", 5);
    EXPECT_EQ(r.text("Partnum"), "ab");
}

TEST(BookRecord, UndefinedCp1252BytesSurviveARoundTrip) {
    BookRecord r;
    const char foreign[] = "\x81\x8D\x8F\x90\x9D";
    std::memcpy(r.data(), foreign, 5);
    const QString text = r.text("Partnum");
    BookRecord back;
    // Storing pads with spaces after the five characters, so only the first five bytes are
    // compared.
    back.store("Partnum", text.left(5));
    EXPECT_EQ(QByteArray(back.data(), 5), QByteArray(foreign, 5));
}

// Every byte but zero, in one text long enough for the wide loops and again
// alone: each decodes to its Windows-1252 character and encodes back.
TEST(BookRecord, EveryByteDecodesAsWindows1252AndBack) {
    QByteArray all;
    for (int b = 1; b < 256; ++b) all += char(b);
    const QString text = cp1252::decode(all);
    ASSERT_EQ(text.size(), 255);
    // The text begins with byte 1, so byte b sits at index b - 1.
    EXPECT_EQ(text[0x41 - 1], u'A');
    EXPECT_EQ(text[0x80 - 1], QChar(0x20AC));
    EXPECT_EQ(text[0x9F - 1], QChar(0x0178));
    EXPECT_EQ(text[0xA0 - 1], QChar(0x00A0));
    EXPECT_EQ(text[0xFF - 1], QChar(0x00FF));
    EXPECT_EQ(cp1252::encode(text), all);
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(cp1252::decode(all.mid(b - 1, 1)), text.mid(b - 1, 1)) << b;
}

}  // namespace
}  // namespace tolvern
