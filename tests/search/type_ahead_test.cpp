// The type-ahead on its own: key sequences over a small sorted list, the
// prefix look-up against a plain scan, and the list's order.
#include "search/type_ahead.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "tests/search/type_ahead_cases.h"

namespace tolvern {
namespace {

// A search box and a list as the window has them: typing replaces the
// selection, and every change is reported back as the window reports it.
class FakeSearch : public TypeAheadView {
  public:
    FakeSearch(TypeAhead& t, QStringList entries) : ta(t), list(std::move(entries)) {}

    // The user's input, in the order the window feeds it.
    void focus() { ta.searchGotFocus(*this); }
    void type(const QString& c) {
        ta.searchKeyDown(*this, TypeAhead::EditKey::Other);
        ta.searchCharacter(*this);
        edit(c);
    }
    void backspace() {
        ta.searchKeyDown(*this, TypeAhead::EditKey::Backspace);
        ta.searchCharacter(*this);  // Backspace types a control character
        if (selLength == 0 && cursor > 0) {
            selStart = cursor - 1;
            selLength = 1;
        }
        edit({});
    }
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
    void click(int row) {
        ta.listPressed();
        selectEntry(row);
    }
    void down() {
        ta.listPressed();
        selectEntry(std::min(selected + 1, static_cast<int>(list.size()) - 1));
    }

    QString searchText() const override { return text; }
    void setSearchText(const QString& t) override {
        if (t == text) return;
        text = t;
        cursor = static_cast<int>(t.size());
        selLength = 0;
        ta.searchTextChanged(*this);
    }
    void selectSearchText(int start, int length) override {
        selStart = start;
        selLength = length;
        cursor = start + length;
    }
    const QStringList& entries() const override { return list; }
    int selectedEntry() const override { return selected; }
    void selectEntry(int index) override {
        if (index == selected) return;
        selected = index;
        ta.listSelectionChanged(*this);
    }
    QString highlighted() const { return text.mid(selStart, selLength); }

    TypeAhead& ta;
    QStringList list;
    QString text;
    int cursor = 0, selStart = 0, selLength = 0;
    int selected = -1;

  private:
    void edit(const QString& insert) {
        const int at = selLength > 0 ? selStart : cursor;
        const QString before = text;
        text.remove(at, selLength);
        text.insert(at, insert);
        cursor = at + static_cast<int>(insert.size());
        selLength = 0;
        if (text != before) ta.searchTextChanged(*this);
    }
};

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
    s.focus();
    for (const QString& step : test::splitSteps(c.steps)) run(s, step);
    EXPECT_EQ(s.text, QString::fromLatin1(c.text));
    EXPECT_EQ(s.highlighted(), QString::fromLatin1(c.selected));
    EXPECT_EQ(s.selected, c.entry);
    EXPECT_FALSE(ta.Completing);
}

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
    s.setSearchText("ban");
    EXPECT_EQ(s.text, "Banana");
    EXPECT_EQ(s.selected, 2);
}

// The look-up as a plain scan, step by step.
std::optional<int> scan(const QStringList& entries, int selected, const QString& s) {
    if (entries.isEmpty()) return std::nullopt;
    const qsizetype n = s.size();
    auto cmp = [&](int i) { return compareEntries(s, QStringView(entries[i]).left(n)); };
    int i = (selected >= 0 && selected < entries.size()) ? selected : 0;
    const int first = cmp(i);
    if (first == 0) return i;
    i = first < 0 ? 0 : i + 1;
    for (; i < entries.size(); ++i) {
        const int c = cmp(i);
        if (c == 0) return i;
        if (c < 0) return std::nullopt;
    }
    return std::nullopt;
}

TEST(FindPrefixMatch, SameMatchAsTheScan) {
    QRandomGenerator rng(20261220);
    const QString letters = QStringLiteral("aAbB c\u00e9\u00c9");
    auto word = [&](int maxLen) {
        QString w;
        const int len = rng.bounded(maxLen + 1);
        for (int i = 0; i < len; ++i) w += letters[rng.bounded(int(letters.size()))];
        return w;
    };
    for (int round = 0; round < 3000; ++round) {
        QStringList raw;
        const int count = rng.bounded(12);
        for (int i = 0; i < count; ++i) raw << word(4);
        const QStringList entries = sortedEntries(raw);
        const int selected = rng.bounded(-1, count + 1);
        const QString s = word(3);
        ASSERT_EQ(TypeAhead::FindPrefixMatch(entries, selected, s), scan(entries, selected, s))
            << entries.join(u'|').toStdString() << " selected " << selected << " s '"
            << s.toStdString() << "'";
    }
}

TEST(FindPrefixMatch, CurrentEntryStaysWhileItMatches) {
    const QStringList entries = {"Apple", "Apricot", "Banana"};
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, 1, "a"), 1);
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, -1, "a"), 0);
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, 2, "a"), 0);
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, 0, "ban"), 2);
    EXPECT_EQ(TypeAhead::FindPrefixMatch(entries, 0, "bananas"), std::nullopt);
    EXPECT_EQ(TypeAhead::FindPrefixMatch({}, -1, "a"), std::nullopt);
}

TEST(SortedEntries, BlanksFirstCaseIgnoredTiesInFileOrder) {
    const QStringList file = {"banana", "", "Apricot", "APPLE", "  pad", "apple", "", "Zed"};
    EXPECT_EQ(sortedEntries(file),
              (QStringList{"", "", "  pad", "APPLE", "apple", "Apricot", "banana", "Zed"}));
}

TEST(CompareEntries, IgnoresCaseOfAccentedLettersToo) {
    EXPECT_EQ(compareEntries(u"\u00e9cru", u"\u00c9CRU"), 0);
    EXPECT_LT(compareEntries(u"apple", u"Banana"), 0);
    EXPECT_LT(compareEntries(u"Ap", u"apple"), 0);
    EXPECT_LT(compareEntries(u"", u" "), 0);
    EXPECT_EQ(sortedEntries({QStringLiteral("\u00dcber"), QStringLiteral("ulme"),
                             QStringLiteral("\u00fcbel")}),
              (QStringList{QStringLiteral("ulme"), QStringLiteral("\u00fcbel"),
                           QStringLiteral("\u00dcber")}));
}

}  // namespace
}  // namespace tolvern
