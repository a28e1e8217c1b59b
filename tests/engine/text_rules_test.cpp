/*
 * Runs the text helpers of engine/text_rules.h over small tables of inputs and expected results:
 * trimming, key comparison, cutting text into pieces, reading and writing numbers, date stamps and
 * natural ordering. No state is shared between the tests, so they can run in any order. In the key
 * tests the typed side first goes through typedKey, and its result is handed to storedKeyEquals,
 * which has one form for decoded text and one for raw bytes.
 */
#include "engine/text_rules.h"

#include <gtest/gtest.h>

#include "store/cp1252.h"

namespace tolvern {
namespace {

TEST(TextRules, TrimRemovesSpacesOnly) {
    EXPECT_EQ(trimSpaces("  a b  "), "a b");
    // Only the last blank goes: the tab in front and the line end behind are no spaces, and they
    // stop the trimming.
    EXPECT_EQ(trimSpaces("\ta\r\n "), "\ta\r\n");
    EXPECT_EQ(trimSpaces("    "), "");
}

// A blank around the typed key counts, so " valve" can never equal a stored key, whose own blanks
// are dropped. Case does not count.
TEST(TextRules, StoredKeysAreTrimmedTypedKeysAreNot) {
    EXPECT_TRUE(storedKeyEquals("  valve  ", typedKey("Valve")));
    EXPECT_FALSE(storedKeyEquals("valve", typedKey(" valve")));
    EXPECT_FALSE(storedKeyEquals("valve", typedKey("valve ")));
}

// The key scans compare a member's bytes without decoding them where the key
// is plain ASCII: they must give what the rule gives on the decoded text.
TEST(TextRules, KeyBytesCompareAsTheirDecodedText) {
    const struct {
        // Rows with a zero byte give their length outright, since a QByteArray made from a plain
        // literal ends at the first zero.
        QByteArray member;  // as the record holds it
        QString typed;
        bool equal;
    } cases[] = {
        {"  valve  ", "Valve", true},
        {QByteArray("valve").leftJustified(50, ' '), "VALVE", true},
        {QByteArray("valve\0junk", 10), "valve", true},
        {QByteArray(50, '\0'), "", true},
        {QByteArray(50, ' '), "", true},
        {"valve", "valve ", false},
        {"valve", " valve", false},
        {"valves", "valve", false},
        {"valve", "valves", false},
        {"a\tb\r\n", "A\tB\r\n", true},
        {"P-1/2\"", "p-1/2\"", true},
        {QByteArray(50, 'x'), QString(50, u'X'), true},
        {"caf\xe9", QString::fromUtf8("CAFÉ"), true},
        {"Stra\xdf"
         "e",
         "STRASSE", true},
        {"\x80 \x9f\xff", QString::fromUtf8("€ ŸŸ"), true},
        {"\x81", QString(QChar(0x81)), true},
        {"caf\xe9", "CAFE", false},
    };
    for (const auto& c : cases) {
        const QString typedUpper = typedKey(c.typed);
        // A member's text ends at its first zero byte: in "valve\0junk" that is at index 5, which
        // leaves "valve". Without one, indexOf gives -1 and the whole member is taken.
        const QByteArray upToZero =
            c.member.left(c.member.indexOf('\0') < 0 ? c.member.size() : c.member.indexOf('\0'));
        const bool decoded = storedKeyEquals(cp1252::decode(upToZero), typedUpper);
        // This form gets the full width, the zero byte and what follows it included, so it has to
        // find the end of the text itself.
        const bool bytes = storedKeyEquals(c.member.constData(), c.member.size(), typedUpper);
        // Two checks, because both forms could agree on a wrong answer.
        EXPECT_EQ(bytes, decoded) << c.member.constData();
        EXPECT_EQ(bytes, c.equal) << c.member.constData();
    }
}

// A length that is a multiple of 40 ends in an empty piece, so there are length / 40 + 1 pieces:
// 80 gives 3, and 0 gives one empty piece.
TEST(TextRules, PiecesOf40) {
    const struct {
        int length;
        QList<int> pieces;
    } cases[] = {{0, {0}},      {1, {1}},          {40, {40, 0}},
                 {41, {40, 1}}, {80, {40, 40, 0}}, {95, {40, 40, 15}}};
    for (const auto& c : cases) {
        QString text;
        // The alphabet repeats every 26 letters, so the second piece starts with "o", not "a", and
        // the join below shows pieces that are swapped or repeated.
        for (int i = 0; i < c.length; ++i) text += QChar(u'a' + i % 26);
        const QStringList pieces = piecesOf40(text);
        QList<int> sizes;
        for (const QString& p : pieces) sizes.append(int(p.size()));
        EXPECT_EQ(sizes, c.pieces) << c.length;
        EXPECT_EQ(pieces.join(QString()), text);
    }
}

TEST(TextRules, GeneralNumericForm) {
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        double value;
        QLocale locale;
        const char* text;
    } cases[] = {
        {7.5, c, "7.5"},
        {2 * 19.99, c, "39.98"},
        {10 * 0.1, c, "1"},
        {-7.5, c, "-7.5"},
        {1234567.25, c, "1234567.25"},
        {7.5, german, "7,5"},
        {0.1 + 0.2, c, "0.3"},
        {1e20, c, "1e+20"},
        {-0.0, c, "0"},
    };
    for (const auto& k : cases) EXPECT_EQ(generalNumber(k.locale, k.value), k.text) << k.value;
}

// A half goes to the even neighbour: 2.5 gives 2, but 3.5 gives 4. Empty text, text that is no
// number and values outside -32768 to 32767 give no value.
TEST(TextRules, WholeNumbersRoundHalfToEvenWithinSixteenBits) {
    const QLocale c = QLocale::c();
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"3", 3},           {"2.5", 2},
                 {"3.5", 4},         {"-2.5", -2},
                 {"", std::nullopt}, {"abc", std::nullopt},
                 {"32767", 32767},   {"32768", std::nullopt},
                 {"-32768", -32768}, {" 7 ", 7}};
    for (const auto& k : cases) EXPECT_EQ(toWholeNumber16(c, k.text), k.value) << k.text;
}

// The stamp begins with a blank, and the day has no leading zero.
TEST(TextRules, DateStamp) {
    EXPECT_EQ(dateStamp(QLocale::c(), QDate(2026, 3, 7)), " Mar 7 2026");
}

// Runs of digits compare by value, so 9 comes before 10 and "007" equals "7": a result of 0 does
// not mean identical texts.
TEST(TextRules, NaturalCompareReadsDigitRunsAsNumbers) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"P-9", "P-10", -1},   {"P-10", "P-9", 1}, {"P-10", "P-10", 0},
        {"p-10", "P-10", 0},   {"A", "b", -1},     {"B", "a", 1},
        {"007", "7", 0},       {"0", "00", 0},     {"x2y", "x10y", -1},
        {"x2y3", "x2y10", -1}, {"", "", 0},        {"", "a", -1},
        {"ab", "a", 1},        {"9", "a", -1},     {"bin 2", "bin 12", -1},
    };
    for (const auto& k : cases) {
        const int c = naturalCompare(QString::fromLatin1(k.a), QString::fromLatin1(k.b));
        // Reduces the result to -1, 0 or 1, as only its sign matters here.
        EXPECT_EQ((c > 0) - (c < 0), k.sign) << k.a << " vs " << k.b;
    }
}

}  // namespace
}  // namespace tolvern
