/*
 * Describes work orders to the shared engine: nine fields keyed by the order number, with the
 * checks, prompts and CSV columns that go with them. The same number is the line added to the list
 * and the heading in the corner of the print-out. The printed page is built from passed-in values
 * by two small local helpers, one for rows of paired short fields and one for the long texts.
 */
#include "books/work_orders_book.h"

#include "engine/text_rules.h"

namespace tolvern {

namespace {

// The list files New adds a line to, named once for the definition and the lines.
constexpr char kWorkOrderList[] = "worder.lst";

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The
// member names here must match those used by listLines and printRecord below, which look the
// values up by name.
const BookDefinition& workOrdersDefinition() {
    static const BookDefinition def{
        .formName = "Form6",
        .caption = "Work Orders",
        .dataFile = "worder.dat",
        .tempFile = "worder.tmp",
        .listFiles = {kWorkOrderList},
        .restoreNotFoundMessage = "File Not Found.",
        .fields =
            {
                {"order1", "Work Order #"},
                {"order2", "Req By:"},
                {"order3", "Department:"},
                {"order4", "Date Req:"},
                {"order5", "Date Needed:"},
                {"order6", "Work Requested:", true},
                {"order7", "Purpose Of Work Requested:", true},
                {"order8", "Assigned To:"},
                {"order9", "Date Completed:"},
            },
        .checks =
            {
                {CheckKind::Required, "order1", "Must enter Work Order Number!"},
                {CheckKind::Unique, "order1", "  Already In Use! You must choose another Number.",
                 true},
            },
        .searchKey = "Search",
        .tips = {"Add: Fill out form then click this button", "Delete", "First Record", "Previous",
                 "Next", "Last Record", "Backup To Disk or Other Target", "Restore Backup",
                 "Search By Work Order Number", "Print", "Exit"},
        .focusAfterNew = "order1",
        .focusAfterDeleteYes = "order1",
        .focusAfterDeleteNo = "order1",
        .last = LastTarget::RecordCount,
        .searchMember = "order1",
        .searchPrompt = "Enter Work Order Number",
        .searchTitle = "Search By Work Order Number",
        .searchFocusWhenEmpty = "order1",
        .searchFocusAfter = "order1",
        // Also for an empty key.
        .findFocus = "order1",
        .csvColumns = {{"order1", "Work Order #"},
                       {"order2", "Req By"},
                       {"order3", "Department"},
                       {"order4", "Date Req"},
                       {"order5", "Date Needed"},
                       {"order6", "Work Requested"},
                       {"order7", "Purpose Of Work Requested"},
                       {"order8", "Assigned To"},
                       {"order9", "Date Completed"}},
    };
    return def;
}

// Only the order number goes into the list, taken from the values passed in.
std::vector<ListAppend> WorkOrdersBook::listLines(const FormValues& f) const {
    return {{kWorkOrderList, {f.fieldText("order1")}}};
}

PrintDocument WorkOrdersBook::printRecord(const FormValues& f) const {
    PrintDocument doc;
    doc.font({"Arial", 12, true, true});
    // The number keeps column 75 on every page size: a narrower page prints the
    // whole order smaller rather than moving it.
    const QString number = u'#' + f.fieldText("order1");
    // The room needed is stated before the number is placed, and both calls use the same text, "#"
    // included, so order 120 is measured and printed as "#120".
    doc.reach(75, number).tab(75).line(number);
    doc.lineEnd();
    // The title is larger and not underlined, but still bold, since bold is not touched after the
    // first font call. Underline comes back on after the title and size 12 just before the rows.
    doc.fontSize(20).underline(false);
    doc.tab(25).line("Work Order");
    doc.underline(true).lineEnd();
    doc.fontSize(12);
    // Two labelled values a row, the second at column 50; the tab to column 0
    // opens the next line, so the line end leaves an empty line under the row.
    auto row = [&](const char* leftCaption, MemberName left, const char* rightCaption,
                   MemberName right) {
        doc.blanks(1).text(QString::fromLatin1(leftCaption)).blanks(1).text(f.fieldText(left));
        doc.tab(50).text(QString::fromLatin1(rightCaption)).blanks(1).text(f.fieldText(right));
        doc.tab(0).lineEnd();
        // Two more empty lines on top of the one left by the line end, so three separate a row
        // from what follows.
        doc.emptyLines(2);
    };
    // The pairs follow the layout on paper and not the field numbers: order2 stands beside order4,
    // order3 beside order5, and order8 beside order9.
    row("Requested By:", "order2", "Date Requested:", "order4");
    row("Department:", "order3", "Date Needed:", "order5");
    row("Assigned To:", "order8", "Date Completed:", "order9");
    // Shared by the two long texts: each piece starts at the next print zone and ends its line. A
    // text with no pieces leaves its caption standing alone.
    auto pieces = [&](MemberName field) {
        for (const QString& piece : piecesOf40(f.fieldText(field))) doc.nextZone().line(piece);
    };
    doc.blanks(1).line("Work Requested:");
    // Only the caption is underlined, so underline goes off before the text. It stays off until
    // switched on again, which is why it is turned back on ahead of "Purpose:".
    doc.underline(false);
    pieces("order6");
    doc.underline(true).emptyLines(2);
    doc.blanks(1).line("Purpose:");
    doc.underline(false);
    pieces("order7");
    doc.emptyLines(2);
    return doc;
}

}  // namespace tolvern
