/*
 * Lays out print documents on a character grid and checks the lines, pages and items that come
 * out, with no printer involved. A test builds a PrintDocument from chained calls; renderGrid then
 * turns it into pages of plain text lines, while layoutDocument with a GridMetrics gives the
 * placed items where their number or font matters. Columns count from 1, so text at column n has n
 * - 1 blanks before it. The wrapping tests keep their cases in tables of WrapCase, which
 * expectLines runs one by one.
 */
#include "platform/print_layout.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>
#include <ostream>

// Lines show as text when a comparison fails.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tolvern {
namespace {

// Gives the lines of the first page alone, or an empty list if the document has no pages; what
// runs past `rows` is not seen by the caller.
QStringList firstPage(const PrintDocument& doc, int columns = 80, int rows = 60) {
    const auto pages = renderGrid(doc, columns, rows);
    return pages.empty() ? QStringList() : pages.front();
}

TEST(PrintLayout, TabMovesToItsColumnOrToTheNextLine) {
    PrintDocument doc;
    doc.text("Date:").tab(10).text("X").lineEnd();
    // Twelve letters end past column 10, and a tab never moves back on its line, so "Y" goes to
    // column 10 of the next one.
    doc.text(QString(12, u'a')).tab(10).text("Y").lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{"Date:    X", QString(12, u'a'), "         Y"}));
}

// After text, tab(0) has already begun a new line, so the lineEnd behind it ends an empty one:
// that is the "" between "row" and "next".
TEST(PrintLayout, TabToColumnZeroAfterTextStartsANewLine) {
    PrintDocument doc;
    doc.text("row").tab(0).lineEnd().text("next").lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{"row", "", "next"}));
    PrintDocument fresh;
    fresh.tab(0).text("at start").lineEnd();
    EXPECT_EQ(firstPage(fresh), QStringList{"at start"}) << "no text yet: stays on the line";
}

// Zones start at columns 1, 15 and 29: from "b" in the first, nextZone goes to 15, and from "c"
// there to 29.
TEST(PrintLayout, ZonesAreFourteenColumns) {
    PrintDocument doc;
    doc.nextZone().text("a").lineEnd();
    doc.text("b").nextZone().text("c").nextZone().text("d").lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{QString(14, u' ') + "a", "b" + QString(13, u' ') + "c" +
                                                                        QString(13, u' ') + "d"}));
}

TEST(PrintLayout, BlanksAndEmptyLines) {
    PrintDocument doc;
    // The second lineEnd finds nothing on its line and still makes one, the "" at the end.
    doc.emptyLines(2).blanks(3).text("x").lineEnd().lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{"", "", "   x", ""}));
}

// Seven lines on pages of three rows make pages of 3, 3 and 1.
TEST(PrintLayout, FullPageGoesOnOnTheNext) {
    PrintDocument doc;
    for (int i = 0; i < 7; ++i) doc.line(QString::number(i));
    const auto pages = renderGrid(doc, 80, 3);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (QStringList{"0", "1", "2"}));
    EXPECT_EQ(pages[2], QStringList{"6"});
}

TEST(PrintLayout, WideTextWrapsAtTheRightMargin) {
    PrintDocument doc;
    doc.line(QString(25, u'w'));
    EXPECT_EQ(firstPage(doc, 10),
              (QStringList{QString(10, u'w'), QString(10, u'w'), QString(5, u'w')}));
}

// Ops on a page `columns` wide and the lines they give.
struct WrapCase {
    const char* name;
    int columns;
    // Adds the ops to the empty document that expectLines makes for this row.
    std::function<void(PrintDocument&)> build;
    QStringList lines;
};

// Taking the array by reference lets the compiler find N. Only the first page is compared, so a
// case must stay within 60 lines.
template <std::size_t N>
void expectLines(const WrapCase (&cases)[N]) {
    for (const WrapCase& c : cases) {
        PrintDocument doc;
        c.build(doc);
        EXPECT_EQ(firstPage(doc, c.columns), c.lines) << c.name;
    }
}

// Puts `text` at `column` of an empty line. Joined behind other text, the column counts from the
// end of that text instead.
QString pad(int column, const QString& text) {
    return QString(column - 1, u' ') + text;
}

TEST(PrintLayout, LinesBreakAtBlanks) {
    const WrapCase cases[] = {
        {"words that fit stay, the rest goes on at column 1",
         10,
         [](PrintDocument& d) { d.line("the quick brown fox jumps"); },
         {"the quick", "brown fox", "jumps"}},
        {"a text that does not fit in the rest of the line goes whole",
         10,
         [](PrintDocument& d) { d.text("abcdefgh").text("ijklmn").lineEnd(); },
         {"abcdefgh", "ijklmn"}},
        {"the blank at the break is not printed",
         10,
         [](PrintDocument& d) { d.text("abcdefgh").text(" ij").lineEnd(); },
         {"abcdefgh", "ij"}},
        {"a value that fits on a line goes there whole, not split from itself",
         12,
         [](PrintDocument& d) { d.text("Label:").blanks(1).text("alpha beta").lineEnd(); },
         {"Label:", "alpha beta"}},
        {"at a tab stop it goes on under that column",
         30,
         [](PrintDocument& d) {
             // "Date:" ends at column 24, and after the blank the 11 characters of the date would
             // run to 36. Under column 20 they end at 30, just inside the margin.
             d.text("Requested By: Ann").tab(20).text("Date:").blanks(1).text("Dec 20 2026");
             d.lineEnd();
         },
         {"Requested By: Ann  Date:", pad(20, "Dec 20 2026")}},
        {"a text longer than the rest of its column goes on word by word under it",
         30,
         [](PrintDocument& d) {
             // "Gate valve, 2 in." ends at column 26, and "bronze," would pass 30. The remaining
             // 21 characters fill columns 10 to 30 exactly. The tab(0) then starts the empty last
             // line.
             d.blanks(1).text("2").tab(10).text("Gate valve, 2 in. bronze, threaded ends");
             d.tab(0).lineEnd();
         },
         {" 2       Gate valve, 2 in.", pad(10, "bronze, threaded ends"), ""}},
        {"a word that does not fit under its column goes on at column 1",
         20,
         [](PrintDocument& d) { d.tab(12).line("ab " + QString(15, u'w')); },
         {pad(12, "ab"), QString(15, u'w')}},
        {"a word shorter than a line is never broken",
         20,
         [](PrintDocument& d) { d.text("abcdefgh ").line(QString(15, u'w')); },
         {"abcdefgh", QString(15, u'w')}},
        {"blanks past the margin make no line of their own",
         10,
         [](PrintDocument& d) { d.text(QString(10, u'a')).blanks(3).text("next").lineEnd(); },
         {QString(10, u'a'), "next"}},
        {"a word longer than a line is broken, on a line of its own",
         10,
         [](PrintDocument& d) { d.text("ab").blanks(1).text(QString(25, u'x')).lineEnd(); },
         {"ab", QString(10, u'x'), QString(10, u'x'), QString(5, u'x')}},
        {"the rest of a broken word goes on with the next words",
         10,
         [](PrintDocument& d) { d.line(QString(12, u'x') + " yy zz"); },
         {QString(10, u'x'), "xx yy zz"}},
        {"an indented piece goes on under its zone",
         24,
         [](PrintDocument& d) { d.nextZone().line("aaaa bbbb cccc"); },
         {pad(15, "aaaa bbbb"), pad(15, "cccc")}},
    };
    expectLines(cases);
}

// Text right after a tab that would cross the margin moves left until it ends there: the 8
// characters of "#WO-2001" at column 75 would end at 82, so they start at 73. Text of up to a
// zone's 14 columns moves whole; longer text moves only if its first word does not fit, and
// otherwise breaks at blanks. It leaves a blank after earlier text: 70 letters allow a start at
// column 72, but 72 letters send it to the next line.
TEST(PrintLayout, ShortTextAtATabEndsAtTheRightMargin) {
    const WrapCase cases[] = {
        {"a number at column 75 on a page of 80 columns",
         80,
         [](PrintDocument& d) { d.tab(75).line("#WO-2001"); },
         {pad(73, "#WO-2001")}},
        {"where it fits it stays at its column",
         120,
         [](PrintDocument& d) { d.tab(75).line("#WO-2001"); },
         {pad(75, "#WO-2001")}},
        {"a column heading keeps its line",
         80,
         [](PrintDocument& d) {
             // "Item" takes columns 20 to 23. "Unit Cost" is 9 wide and moves from 75 to 72, which
             // leaves 48 blanks between them, hence pad(49) below.
             d.text("Quantity").tab(20).text("Item").tab(75).text("Unit Cost").tab(0).lineEnd();
         },
         {pad(1, "Quantity") + pad(12, "Item") + pad(49, "Unit Cost"), ""}},
        {"it keeps a blank's distance from the text before it",
         80,
         [](PrintDocument& d) { d.text(QString(70, u'a')).tab(75).line("Unit Cost"); },
         {QString(70, u'a') + " Unit Cost"}},
        {"with no room beside that text it goes on at its column of the next line",
         80,
         [](PrintDocument& d) { d.text(QString(72, u'a')).tab(75).line("Unit Cost"); },
         {QString(72, u'a'), pad(72, "Unit Cost")}},
        {"past its column already: the next line, moved left there",
         80,
         [](PrintDocument& d) { d.text(QString(78, u'a')).tab(75).line("1,234.50"); },
         {QString(78, u'a'), pad(73, "1,234.50")}},
        {"a heading whose first word would fit still moves whole",
         79,
         [](PrintDocument& d) { d.tab(75).line("Unit Cost"); },
         {pad(71, "Unit Cost")}},
        {"a longer text moves when its first word does not fit at its column",
         80,
         [](PrintDocument& d) { d.tab(75).line("#WO-2001-REWORK"); },
         {pad(66, "#WO-2001-REWORK")}},
        {"a text wider than a zone keeps its column and breaks at blanks",
         20,
         [](PrintDocument& d) { d.tab(10).line("one two three four five six"); },
         {pad(10, "one two"), pad(10, "three four"), pad(10, "five six")}},
        {"only the text right after the tab moves",
         80,
         [](PrintDocument& d) { d.tab(75).text("#").text("WO-2001").lineEnd(); },
         {pad(75, "#"), "WO-2001"}},
    };
    expectLines(cases);
}

TEST(PrintLayout, AVeryLongLineTakesTimeInProportionToItsLength) {
    // Four megabytes, as a list file's line may be: words, then one long word.
    const QString words = QStringLiteral("valve ").repeated(700'000);  // 4.2 million characters
    // With no blank in it, this word can only be cut at the margin.
    const QString word(4'000'000, u'w');
    QElapsedTimer clock;
    clock.start();
    PrintDocument doc;
    doc.line(words).line(word);
    // A million rows hold all the lines on a single page, so the items can be counted in one
    // place.
    GridMetrics grid(80, 1'000'000);
    const auto pages = layoutDocument(doc, grid);
    // Scanning the rest of the text again for each line would read over 100 billion characters for
    // the words alone; a single pass stays far below the limit.
    EXPECT_LT(clock.elapsed(), 20'000);
    ASSERT_EQ(pages.size(), 1u);
    // Thirteen words a line ("valve " is six columns), then lines of 80 w.
    const qsizetype wordLines = (700'000 + 12) / 13;
    const qsizetype longLines = 4'000'000 / 80;
    // Each line is one item, 53,847 + 50,000 = 103,847 in all.
    EXPECT_EQ(pages[0].items.size(), static_cast<std::size_t>(wordLines + longLines));
    // The blank after the thirteenth word falls at the break and is dropped, which leaves 77
    // characters.
    EXPECT_EQ(pages[0].items.front().text, QStringLiteral("valve ").repeated(13).trimmed());
    EXPECT_EQ(pages[0].items.back().text, QString(80, u'w'));
}

// "\r\n" counts as one break, and the text after it starts at column 1. This differs from text
// that wraps at the margin, which goes on under its zone.
TEST(PrintLayout, LineBreaksInsideTextStartNewLines) {
    PrintDocument doc;
    doc.nextZone().text("one\r\ntwo").lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{QString(14, u' ') + "one", "two"}));
}

// fontSize replaces the size alone, so family and both flags carry over to "B". The two texts stay
// separate items though they share a line, each with its own font.
TEST(PrintLayout, FontSettingsStayInForce) {
    PrintDocument doc;
    doc.font({"Arial", 20, true, true}).text("A").fontSize(12).text("B");
    GridMetrics metrics;
    const auto pages = layoutDocument(doc, metrics);
    ASSERT_EQ(pages[0].items.size(), 2u);
    EXPECT_EQ(pages[0].items[1].font, (PrintFont{"Arial", 12, true, true}));
}

}  // namespace
}  // namespace tolvern
