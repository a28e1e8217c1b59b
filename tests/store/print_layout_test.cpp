/*
 * Checks how a document built by chained calls comes out on a grid of characters. The tests render
 * it with renderGrid and compare whole lines, blanks included; the last one looks at the laid-out
 * items instead, since a grid of characters shows no fonts. Columns count from 1, so a tab to 10
 * leaves nine columns before the text.
 */
#include "store/print_layout.h"

#include <gtest/gtest.h>

namespace tolvern {
namespace {

QStringList firstPage(const PrintDocument& doc, int columns = 80, int rows = 60) {
    // front() of an empty result would be undefined, so no pages gives an empty list and the
    // comparison fails instead.
    const auto pages = renderGrid(doc, columns, rows);
    return pages.empty() ? QStringList() : pages.front();
}

TEST(PrintLayout, TabMovesToItsColumnOrToTheNextLine) {
    PrintDocument doc;
    doc.text("Date:").tab(10).text("X").lineEnd();
    // Twelve letters already reach past column 10, so Y goes to column 10 of a new line.
    doc.text(QString(12, u'a')).tab(10).text("Y").lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{"Date:    X", QString(12, u'a'), "         Y"}));
}

TEST(PrintLayout, TabToColumnZeroAfterTextStartsANewLine) {
    PrintDocument doc;
    doc.text("row").tab(0).lineEnd().text("next").lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{"row", "", "next"}));
    PrintDocument fresh;
    fresh.tab(0).text("at start").lineEnd();
    EXPECT_EQ(firstPage(fresh), QStringList{"at start"}) << "no text yet: stays on the line";
}

TEST(PrintLayout, ZonesAreFourteenColumns) {
    PrintDocument doc;
    doc.nextZone().text("a").lineEnd();
    // Zones start at columns 1, 15 and 29: b takes one column, so 13 blanks lead to c.
    doc.text("b").nextZone().text("c").nextZone().text("d").lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{QString(14, u' ') + "a", "b" + QString(13, u' ') + "c" +
                                                                        QString(13, u' ') + "d"}));
}

TEST(PrintLayout, BlanksAndEmptyLines) {
    PrintDocument doc;
    doc.emptyLines(2).blanks(3).text("x").lineEnd().lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{"", "", "   x", ""}));
}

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

TEST(PrintLayout, LineBreaksInsideTextStartNewLines) {
    PrintDocument doc;
    // The "\r\n" is one break, and what follows starts at the left margin, not at the zone.
    doc.nextZone().text("one\r\ntwo").lineEnd();
    EXPECT_EQ(firstPage(doc), (QStringList{QString(14, u' ') + "one", "two"}));
}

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
