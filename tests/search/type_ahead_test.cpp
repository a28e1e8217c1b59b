// The type-ahead on its own: key sequences over a small sorted list, the
// prefix look-up against a plain scan and against the look-up on decoded
// text, and the list's order against a sort of the decoded text.
#include "search/type_ahead.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <algorithm>

#include "search/entry_fold.h"
#include "store/cp1252.h"
#include "store/list_file.h"
#include "tests/search/type_ahead_cases.h"

namespace tolvern {
namespace {

// A search box and a list as the window has them: typing replaces the
// selection, and every change is reported back as the window reports it.
class FakeSearch : public TypeAheadView {
  public:
    // The reference is kept, so the TypeAhead passed in has to outlive this object. The entries
    // are sorted in the constructor, so row numbers in a test mean sorted rows, whatever order the
    // lines were given in.
    FakeSearch(TypeAhead& t, const QStringList& entries)
        : ta(t), list(ListEntries::fromLines(entries)) {
        list.sortForSearch();
    }

    // The user's input, in the order the window feeds it.
    void focus() { ta.searchGotFocus(*this); }
    // The key and the character are reported while the box still holds its old text. The edit
    // comes last and reports the new text itself, so swapping these calls would give the
    // type-ahead a change before the key that caused it.
    void type(const QString& c) {
        ta.searchKeyDown(*this, TypeAhead::EditKey::Other);
        ta.searchCharacter(*this);
        edit(c);
    }
    // With nothing selected, the character before the cursor is made a one-character selection for
    // edit() to remove: "Aprx" with the cursor at 4 selects from 3 and leaves "Apr". An existing
    // selection is removed as it stands, so "Apple" with "ple" highlighted becomes "Ap". At the
    // start of the text nothing changes and no text change is reported.
    void backspace() {
        ta.searchKeyDown(*this, TypeAhead::EditKey::Backspace);
        ta.searchCharacter(*this);  // Backspace types a control character
        if (selLength == 0 && cursor > 0) {
            selStart = cursor - 1;
            selLength = 1;
        }
        edit({});
    }
    // Unlike Backspace, Delete reports no character, just the key. In "Apricot" with "icot"
    // highlighted it removes that part; with no selection it takes the character after the cursor,
    // and at the end of the text it changes nothing.
    void del() {
        ta.searchKeyDown(*this, TypeAhead::EditKey::Delete);
        if (selLength == 0 && cursor < text.size()) {
            selStart = cursor;
            selLength = 1;
        }
        edit({});
    }
    void selectAll() {
        ta.searchKeyDown(*this, TypeAhead::EditKey::Other);
        ta.searchCharacter(*this);  // Ctrl+A types a control character
        selectSearchText(0, static_cast<int>(text.size()));
    }
    // The press is reported before the row changes, because selectEntry() calls back into the
    // type-ahead at once and the source must already be the list by then. A click on the row that
    // is already selected reports the press alone.
    void click(int row) {
        ta.listPressed();
        selectEntry(row);
    }
    // With no row selected (-1) this goes to row 0, and on the last row it stays there. On an
    // empty list the minimum of 0 and -1 is -1, which equals the current value, so no selection
    // change is reported.
    void down() {
        ta.listPressed();
        selectEntry(std::min(selected + 1, static_cast<int>(list.size()) - 1));
    }

    QString searchText() const override { return text; }
    // Setting the text it already has leaves cursor and selection alone and reports nothing.
    // Otherwise the box is brought fully up to date before the report, since searchTextChanged()
    // runs inside this call and may read the box or change it again. A completion therefore
    // re-enters the type-ahead from here.
    void setSearchText(const QString& t) override {
        if (t == text) return;
        text = t;
        cursor = static_cast<int>(t.size());
        selLength = 0;
        ta.searchTextChanged(*this);
    }
    // Moves the highlight without reporting anything, as the text stays the same. The cursor ends
    // up behind the selection.
    void selectSearchText(int start, int length) override {
        selStart = start;
        selLength = length;
        cursor = start + length;
    }
    const ListEntries& entries() const override { return list; }
    int selectedEntry() const override { return selected; }
    // The new row is stored before the callback so that selectedEntry() already returns it there.
    // Selecting the current row again is silent, which also ends any chain of calls that keeps
    // setting the same row.
    void selectEntry(int index) override {
        if (index == selected) return;
        selected = index;
        ta.listSelectionChanged(*this);
    }
    QString highlighted() const { return text.mid(selStart, selLength); }

    TypeAhead& ta;
    ListEntries list;
    QString text;
    // While selLength is above 0 an edit starts at selStart and the cursor is ignored; with no
    // selection the cursor alone decides. All of these count UTF-16 units in text.
    int cursor = 0, selStart = 0, selLength = 0;
    int selected = -1;

  private:
    // Replaces the selection, or inserts at the cursor if there is none. Typing "p" into "Apple"
    // with "pple" highlighted starts at 1, cuts the text to "A", makes it "Ap" and puts the cursor
    // at 2.
    void edit(const QString& insert) {
        const int at = selLength > 0 ? selStart : cursor;
        const QString before = text;
        text.remove(at, selLength);
        text.insert(at, insert);
        cursor = at + static_cast<int>(insert.size());
        selLength = 0;
        // This has to stay the last step: the callback may complete the text and highlight the
        // added part, and clearing the selection afterwards would lose that. An edit that leaves
        // the text as it was, such as typing "a" over a selected "a", is not reported.
        if (text != before) ta.searchTextChanged(*this);
    }
};

// A step that matches no token is typed as text, so a misspelt token ends up in the box. For
// "<CLICK:2>" the prefix takes 7 characters and the bracket one more, so mid(7, 9 - 8) yields "2".
void run(FakeSearch& s, const QString& step) {
    if (step == u"<BS>")
        s.backspace();
    else if (step == u"<DEL>")
        s.del();
    else if (step == u"<ALL>")
        s.selectAll();
    else if (step == u"<FOCUS>")
        s.focus();
    else if (step == u"<DOWN>")
        s.down();
    else if (step.startsWith(u"<CLICK:"))
        s.click(step.mid(7, step.size() - 8).toInt());
    else
        s.type(step);
}

class TypeAheadKeys : public ::testing::TestWithParam<test::TypeAheadCase> {};

TEST_P(TypeAheadKeys, EndsInExpectedState) {
    const test::TypeAheadCase& c = GetParam();
    TypeAhead ta;  // a fresh state: these cases do not depend on what ran before
    FakeSearch s(ta, c.emptyList ? QStringList{} : test::kFruit);
    // The box has the focus before the first step of every case; <FOCUS> in a step string stands
    // for coming back to it later.
    s.focus();
    for (const QString& step : test::splitSteps(c.steps)) run(s, step);
    EXPECT_EQ(s.text, QString::fromLatin1(c.text));
    EXPECT_EQ(s.highlighted(), QString::fromLatin1(c.selected));
    EXPECT_EQ(s.selected, c.entry);
    EXPECT_FALSE(ta.Completing);
}

// The case name becomes part of the test name, so names in the table must be unique and consist of
// letters, digits and underscores, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(Fruit, TypeAheadKeys, ::testing::ValuesIn(test::kTypeAheadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TypeAheadState, StartsAsAtProgramStartAndIsShared) {
    const TypeAhead fresh;
    EXPECT_EQ(fresh.KeySource, TypeAhead::Source::None);
    EXPECT_EQ(fresh.TypedLength, 0);
    EXPECT_FALSE(fresh.Completing);
    EXPECT_FALSE(fresh.AutoComplete);
    EXPECT_EQ(&TypeAhead::shared(), &TypeAhead::shared());
}

TEST(TypeAheadState, StepsSetTheirValues) {
    TypeAhead ta;
    FakeSearch s(ta, test::kFruit);
    s.type("a");
    EXPECT_EQ(ta.KeySource, TypeAhead::Source::SearchBox);
    // The box already reads "Apple" here, so this shows that the length counts what was typed and
    // leaves out the completed part.
    EXPECT_EQ(ta.TypedLength, 1);
    EXPECT_TRUE(ta.AutoComplete);
    s.backspace();
    EXPECT_FALSE(ta.AutoComplete);
    s.click(2);
    EXPECT_EQ(ta.KeySource, TypeAhead::Source::List);
    EXPECT_EQ(ta.TypedLength, 0);
    s.type("x");
    EXPECT_EQ(ta.KeySource, TypeAhead::Source::SearchBox);
}

TEST(TypeAheadState, ChangesFromOutsideCompleteOnlyAfterTyping) {
    TypeAhead ta;
    FakeSearch s(ta, test::kFruit);
    // Right after a click in the list the box's text is the entry's and no
    // change starts a completion.
    s.click(0);
    s.setSearchText("b");
    EXPECT_EQ(s.text, "b");
    EXPECT_EQ(s.selected, 0);
    // After typing, a change by other means (a paste) is completed too.
    s.focus();
    s.type("a");
    // This goes through setSearchText() with no key before it; the state left by typing "a" is
    // what lets the change be completed.
    s.setSearchText("ban");
    EXPECT_EQ(s.text, "Banana");
    EXPECT_EQ(s.selected, 2);
}

// ---- References on decoded text ---------------------------------------------

// The list's order as a stable sort of the decoded entries.
QStringList sortedTexts(QStringList lines) {
    // The sort must be stable: entries that differ in case alone compare equal and have to keep
    // their file order for the result to serve as a reference.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString& a, const QString& b) { return compareEntries(a, b) < 0; });
    return lines;
}

// The look-up as a plain scan, step by step.
std::optional<int> scan(const QStringList& entries, int selected, const QString& s) {
    if (entries.isEmpty()) return std::nullopt;
    const qsizetype n = s.size();
    // The entry is cut to the length of s, so 0 means that it begins with s, ignoring case. A
    // shorter entry is compared whole and cannot match.
    auto cmp = [&](int i) { return compareEntries(s, QStringView(entries[i]).left(n)); };
    int i = (selected >= 0 && selected < entries.size()) ? selected : 0;
    const int first = cmp(i);
    if (first == 0) return i;
    // The entries are sorted, so a negative result means that a match can only lie before the
    // current entry, and a positive one that it lies after. With Banana selected, "a" restarts at
    // 0; with Apple selected, "b" goes on from 1 and stops at 2.
    i = first < 0 ? 0 : i + 1;
    for (; i < entries.size(); ++i) {
        const int c = cmp(i);
        if (c == 0) return i;
        // Once s sorts before an entry's beginning it sorts before all later ones too, so the scan
        // can give up.
        if (c < 0) return std::nullopt;
    }
    return std::nullopt;
}

// The look-up by halving over decoded entries, compared with compareEntries.
std::optional<int> halvingOnText(const QStringList& entries, int selected, const QString& s) {
    const int count = static_cast<int>(entries.size());
    if (count == 0) return std::nullopt;
    const qsizetype n = s.size();
    auto prefix = [&](int i) { return QStringView(entries[i]).left(n); };
    const int start = (selected >= 0 && selected < count) ? selected : 0;
    const int atStart = compareEntries(s, prefix(start));
    if (atStart == 0) return start;
    // Finds the first entry whose beginning is not less than s. For "b" with Apple selected, lo is
    // 1 and hi is 3: mid 2 is not less, so hi becomes 2; mid 1 is less, so lo becomes 2, which is
    // Banana.
    int lo = atStart < 0 ? 0 : start + 1;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareEntries(prefix(mid), s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The halving yields a position, not a match: lo may equal count, or stand at an entry that
    // begins differently.
    if (lo < count && compareEntries(prefix(lo), s) == 0) return lo;
    return std::nullopt;
}

// Comparisons promise a sign and no particular size, so results of two different functions are
// reduced to -1, 0 or 1 before they are compared.
int sign(int v) {
    return (v > 0) - (v < 0);
}

QString decoded(const QByteArray& b) {
    return cp1252::decode(b);
}

// Random list lines over bytes that fold in interesting ways: letters in
// both cases, accented ones, the 0x80 to 0x9F letters, blanks and controls,
// often sharing a long beginning.
class LineMaker {
  public:
    // With a fixed seed the same lines come out on every run, so a failing round can be repeated.
    explicit LineMaker(quint32 seed) : rng_(seed) {}
    QByteArray line(int maxLen) {
        static const QByteArray alphabet =
            "aAbBzZ 0-~\t\n\x01\x7f"
            "\x8a\x9a\x8c\x9c\x8e\x9e\x9f\xff\x80\x81\x83\x99"
            "\xb5\xc0\xe0\xc9\xe9\xd6\xf6\xdf\xd7\xf7\xde\xfe\xaa\xba";
        QByteArray l;
        // The shared beginning is 19 bytes and comes on top of maxLen, which limits just the
        // random part: a maxLen of 12 can give 31 bytes.
        if (rng_.bounded(3) == 0) l = "Bearing M10 sealed ";  // a long shared beginning
        const int len = rng_.bounded(maxLen + 1);
        for (int i = 0; i < len; ++i) l += alphabet[rng_.bounded(int(alphabet.size()))];
        // Case-only twins of an earlier line.
        if (!made_.isEmpty() && rng_.bounded(4) == 0) {
            // The twin replaces the line just made. It is decoded first because the case of the
            // accented letters can be switched on characters, not on raw bytes.
            QString twin = decoded(made_[rng_.bounded(int(made_.size()))]);
            for (QChar& c : twin)
                if (rng_.bounded(2)) c = c.isUpper() ? c.toLower() : c.toUpper();
            l = cp1252::encode(twin);
        }
        made_.append(l);
        // Twins are drawn from the latest 64 lines, which also keeps removeFirst() and memory
        // small for the long files.
        if (made_.size() > 64) made_.removeFirst();
        return l;
    }
    QByteArray file(int lines, int maxLen) {
        QByteArray f;
        for (int i = 0; i < lines; ++i) f += line(maxLen) + "\r\n";
        return f;
    }
    // Tests draw their sizes and picks from this same generator, so one seed fixes a whole run; an
    // added draw shifts everything after it.
    QRandomGenerator& rng() { return rng_; }

  private:
    QRandomGenerator rng_;
    QList<QByteArray> made_;
};

// ---- The order ------------------------------------------------------------------

TEST(EntryFold, EveryBytePairComparesAsTheDecodedCharacters) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const QByteArray x(1, char(a)), y(1, char(b));
            ASSERT_EQ(sign(entry_fold::compare(x, y)), sign(compareEntries(decoded(x), decoded(y))))
                << a << " " << b;
            // Longer texts too: the pair decides before the common tail.
            ASSERT_EQ(sign(entry_fold::compare(x + "q", y)),
                      sign(compareEntries(decoded(x + "q"), decoded(y))))
                << a << " " << b;
        }
    }
}

TEST(EntryFold, EqualRanksAreExactlyTheCaseFoldedClasses) {
    const auto& rank = entry_fold::ranks();
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const QChar ca = decoded(QByteArray(1, char(a))).at(0);
            const QChar cb = decoded(QByteArray(1, char(b))).at(0);
            ASSERT_EQ(rank[a] == rank[b], ca.toCaseFolded() == cb.toCaseFolded()) << a << " " << b;
        }
    }
    // In code page 1252, 60 pairs of bytes differ in case alone: 26 plain letters, 30 accented
    // ones from 0xC0 to 0xDE without 0xD7, and four that involve 0x80 to 0x9F. 256 - 60 = 196.
    EXPECT_EQ(entry_fold::rankCount(), 196);
}

TEST(ListEntriesOrder, RandomListsSortAsTheDecodedText) {
    LineMaker make(20261220);
    for (int round = 0; round < 400; ++round) {
        const QByteArray file = make.file(make.rng().bounded(40), 12);
        ListEntries entries(file);
        entries.sortForSearch();
        // The expected entries are split from the same bytes, so a line break drawn from the
        // alphabet inside a line does not upset the count.
        ASSERT_EQ(entries.texts(), sortedTexts(splitListLines(file))) << round;
    }
}

TEST(ListEntriesOrder, LongerListsInBucketsAndOnSeveralThreads) {
    LineMaker make(7);
    for (const int lines : {20000, 120000}) {
        const QByteArray file = make.file(lines, 30);
        ListEntries entries(file);
        entries.sortForSearch();
        ASSERT_EQ(entries.texts(), sortedTexts(splitListLines(file))) << lines;
    }
}

TEST(ListEntriesOrder, ALargeListWhoseLinesAllBeginAlike) {
    QRandomGenerator rng(11);
    QByteArray file;
    // With case ignored, all lines share "part number 00", as the numbers stay below 30000 and are
    // padded to seven digits. 100000 lines over 30000 numbers also give many ties, which must keep
    // file order.
    for (int i = 0; i < 100000; ++i) {
        file += rng.bounded(2) ? "Part number " : "PART NUMBER ";
        file += QByteArray::number(rng.bounded(30000)).rightJustified(7, '0');
        file += rng.bounded(3) ? " bearing\r\n" : "\r\n";
    }
    ListEntries entries(file);
    entries.sortForSearch();
    ASSERT_EQ(entries.texts(), sortedTexts(splitListLines(file)));
}

// The list as written again: the same entries in the same order over bytes
// of their own, which read back as that list, sorted as it stands.
TEST(ListEntriesOrder, InListOrderHoldsTheSameEntriesOverBytesOfTheirOwn) {
    LineMaker make(20261221);
    for (const int lines : {0, 1, 2, 37, 200000}) {
        SCOPED_TRACE(lines);
        // The last line has no line end, so even a count of 0 gives one entry. It still gets
        // "\r\n" in the expected bytes below.
        ListEntries entries(make.file(lines, 20) + "no line end");
        entries.sortForSearch();
        // Taking entries from the middle first checks that removed lines do not come back in the
        // new bytes.
        for (int r = 0; r < 3 && entries.size() > 1; ++r) entries.removeAt(entries.size() / 2);
        const ListEntries out = entries.inListOrder();
        ASSERT_TRUE(out.holdsEveryLine());
        ASSERT_EQ(out.size(), entries.size());
        QByteArray expected;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(out.bytesAt(i), entries.bytesAt(i)) << i;
            expected += entries.bytesAt(i).toByteArray() + "\r\n";
        }
        // Compared inside ASSERT_TRUE so that a failure does not print both byte arrays, which run
        // to megabytes for the longest list.
        ASSERT_TRUE(out.sourceBytes() == expected);
        ListEntries again(out.sourceBytes());
        again.sortForSearch();
        EXPECT_EQ(again.texts(), entries.texts());
    }
}

// The literal is broken after \xc9 and \xe9 because the "c" or "C" that follows would otherwise be
// read as another hex digit of the escape.
TEST(ListEntriesOrder, EqualEntriesKeepFileOrder) {
    // Case-only twins and long equal beginnings, told apart by their tails.
    const QByteArray file =
        "apple\r\nAPPLE\r\nApple\r\n\xc9"
        "cru\r\n\xe9"
        "CRU\r\n"
        "same long beginning of a line 2\r\nSAME LONG BEGINNING OF A LINE 1\r\n"
        "same long beginning of a line 1\r\n\r\n\r\n";
    ListEntries entries(file);
    entries.sortForSearch();
    EXPECT_EQ(entries.texts(),
              (QStringList{"", "", "apple", "APPLE", "Apple", "SAME LONG BEGINNING OF A LINE 1",
                           "same long beginning of a line 1", "same long beginning of a line 2",
                           QStringLiteral("\u00c9cru"), QStringLiteral("\u00e9CRU")}));
}

TEST(ListEntriesOrder, TwoEqualLongLinesAndManyEqualOnes) {
    // The two long lines differ in their last byte alone, and "b" comes first in the file, so they
    // must swap. The 20 shorter lines are beginnings of both and sort before them, which puts the
    // long ones at 20 and 21.
    const QByteArray longLine(3'000'000, 'k');
    QByteArray file = longLine + "b\r\n" + longLine + "a\r\n";
    for (int i = 0; i < 20; ++i) file += longLine.left(100000) + "\r\n";
    ListEntries entries(file);
    entries.sortForSearch();
    ASSERT_EQ(entries.size(), 22);
    EXPECT_EQ(entries.bytesAt(20), longLine + "a");
    EXPECT_EQ(entries.bytesAt(21), longLine + "b");
}

TEST(SortedEntries, BlanksFirstCaseIgnoredTiesInFileOrder) {
    ListEntries entries =
        ListEntries::fromLines({"banana", "", "Apricot", "APPLE", "  pad", "apple", "", "Zed"});
    entries.sortForSearch();
    EXPECT_EQ(entries.texts(),
              (QStringList{"", "", "  pad", "APPLE", "apple", "Apricot", "banana", "Zed"}));
}

TEST(CompareEntries, IgnoresCaseOfAccentedLettersToo) {
    EXPECT_EQ(compareEntries(u"\u00e9cru", u"\u00c9CRU"), 0);
    EXPECT_LT(compareEntries(u"apple", u"Banana"), 0);
    EXPECT_LT(compareEntries(u"Ap", u"apple"), 0);
    EXPECT_LT(compareEntries(u"", u" "), 0);
    ListEntries entries = ListEntries::fromLines(
        {QStringLiteral("\u00dcber"), QStringLiteral("ulme"), QStringLiteral("\u00fcbel")});
    // The order goes by character code after folding, not by a language's rules: "ulme" comes
    // before both words with u-umlaut, and these two are decided by "l" against "r".
    entries.sortForSearch();
    EXPECT_EQ(entries.texts(), (QStringList{QStringLiteral("ulme"), QStringLiteral("\u00fcbel"),
                                            QStringLiteral("\u00dcber")}));
}

// ---- The look-up ------------------------------------------------------------------

TEST(FindPrefixMatch, SameMatchAsOnTheDecodedText) {
    LineMaker make(20261221);
    // Typed text: characters of the lists, and ones the code page lacks
    // (they fold between its characters), a surrogate pair among them.
    const QString typedChars = QStringLiteral(
        "aAbBzZ 0-~\t\u0160\u0161\u0178\u00ff\u20ac\u00b5\u03bc\u00c9\u00e9"
        "\u00df\u0101\u1e9e\U0001F600");
    for (int round = 0; round < 3000; ++round) {
        const QByteArray file = make.file(make.rng().bounded(14), 5);
        ListEntries entries(file);
        entries.sortForSearch();
        const QStringList texts = entries.texts();
        // The upper bound is excluded, so this runs from -1 to the size itself. Both ends are no
        // valid row, and the look-up then starts at entry 0.
        const int selected = make.rng().bounded(-1, int(texts.size()) + 1);
        QString s;
        // Often the beginning of an entry, so that there is something to find.
        if (!texts.isEmpty() && make.rng().bounded(2))
            s = texts[make.rng().bounded(int(texts.size()))].left(make.rng().bounded(5));
        // Adds up to two single UTF-16 units, so half of the surrogate pair can turn up alone.
        // With none added, s may be empty, which matches the starting entry of a list that has
        // one.
        for (int k = make.rng().bounded(3); k > 0; --k)
            s += typedChars[make.rng().bounded(int(typedChars.size()))];
        const auto expected = halvingOnText(texts, selected, s);
        ASSERT_EQ(TypeAhead::FindPrefixMatch(entries, selected, s), expected)
            << texts.join(u'|').toStdString() << " selected " << selected << " s '"
            << s.toStdString() << "'";
        // Checks the two references against each other, so a mistake in the halving cannot pass as
        // the expected value.
        ASSERT_EQ(scan(texts, selected, s), expected);
    }
}

TEST(FindPrefixMatch, CurrentEntryStaysWhileItMatches) {
    // Nothing sorts the list here, so the entries are written in sorted order, which the look-up
    // relies on.
    const ListEntries entries = ListEntries::fromLines({"Apple", "Apricot", "Banana"});
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, 1, "a"), 1);
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, -1, "a"), 0);
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, 2, "a"), 0);
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, 0, "ban"), 2);
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, 0, "bananas"), std::nullopt);
    EXPECT_EQ(TypeAhead::FindPrefixMatch({}, -1, "a"), std::nullopt);
}

}  // namespace
}  // namespace tolvern
