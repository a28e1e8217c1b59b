// The real QPainter surface: a short document printed to PDF and read back.
#include "platform/qt/painter_surface.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// Returns what pdftotext writes for the file; the "-" sends its output to stdout instead of a
// file. The wait ends after 60 seconds, and a tool that cannot start gives an empty string, so
// callers check for it first.
QString pdfText(const QString& pdf, const QString& mode) {
    QProcess p;
    p.start("pdftotext", {mode, pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The column check in the next test counts in widths of Arial, so the machine must map Arial to a
// font with the same widths.
TEST(PainterSurface, ArialResolvesToAMetricCompatibleFont) {
    const QFontInfo info(QFont(QStringLiteral("Arial")));
    EXPECT_EQ(info.family(), "Liberation Sans");
}

TEST(PainterSurface, PrintsLabelsAtTheirColumnsAndBreaksPages) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "no pdftotext";
    test::TempFolder folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.path("out.pdf"));

    PrintDocument doc;
    doc.font({"Arial", 12, true, false});
    doc.text("Date:")
        .blanks(1)
        .text("Mar 7")
        .tab(50)
        .text("Contact:")
        .blanks(1)
        .text("Joe")
        .lineEnd();
    // Eighty lines of 12 points need at least 960 points, more than the 842 of an A4 page, so the
    // document must break.
    for (int i = 0; i < 80; ++i) doc.line(QStringLiteral("line %1").arg(i));
    doc.line("LAST");
    ASSERT_TRUE(paintDocument(doc, printer));

    const QString text = pdfText(folder.path("out.pdf"), "-layout");
    // pdftotext ends a page with a form feed.
    const QStringList pages = text.split(u'\f');
    ASSERT_GE(pages.size(), 2);
    const QString first = pages[0].split(u'\n').first();
    EXPECT_TRUE(first.startsWith("Date: Mar 7")) << first.toStdString();
    EXPECT_TRUE(first.contains("Contact: Joe")) << "the tab stays on the line";
    // Column 50: 49 average widths of bold 12-point Arial (about 6.7 points each) in from the left.
    const QString boxes = pdfText(folder.path("out.pdf"), "-bbox");
    const QRegularExpression word(R"re(<word xMin="([\d.]+)"[^>]*>(Date:|Contact:)</word>)re");
    QHash<QString, double> x;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        // Keeps the first match of each word.
        if (!x.contains(m.captured(2))) x[m.captured(2)] = m.captured(1).toDouble();
    }
    ASSERT_TRUE(x.contains("Date:") && x.contains("Contact:"));
    // Column 50 lies 49 columns right of "Date:" at column 1, about 328 points. The tolerance of 5
    // columns is some 34 points.
    const double columns = (x["Contact:"] - x["Date:"]) / 6.7;
    EXPECT_NEAR(columns, 49, 5) << columns;
    EXPECT_TRUE(pages[1].contains("line 7")) << "the second page goes on";
    EXPECT_TRUE(text.contains("LAST"));
}

}  // namespace
}  // namespace tolvern
