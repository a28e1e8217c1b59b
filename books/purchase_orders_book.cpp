/*
 * Supplies the shared engine with everything particular to a purchase order: one static definition
 * of its fields, checks, prompts and CSV columns, and the hooks that give the list line and the
 * printed page. The boxes of the twelve line items are named in a single table, which the CSV
 * columns, the totals and the print-out all walk, so they agree on what makes a row. A total is
 * worked out by a function that knows nothing of the form; the method around it reads the boxes
 * and writes the result back.
 */
#include "books/purchase_orders_book.h"

#include <cmath>

#include "engine/text_rules.h"

namespace tolvern {

// The CSV columns: the heading fields, then each row's four, then the foot.
static std::vector<CsvColumn> purchaseOrderColumns() {
    // The order follows the window, left box then right box, and not the member numbers: Date
    // (Text1) is followed by Contact (Text6). With 11 heading columns, 12 rows of 4 and 2 at the
    // foot there are 61 columns, one for each field of the definition.
    std::vector<CsvColumn> columns = {
        {"Text1", "Date"},       {"Text6", "Contact"},    {"Text2", "P.O. #"},
        {"Text5", "Telephone"},  {"Text3", "To"},         {"Text7", "Date Req"},
        {"Text4", "Vendor"},     {"Text8", "Ship Via"},   {"Text65", "Ship To 1"},
        {"Text58", "Ship To 2"}, {"Text59", "Ship To 3"},
    };
    int n = 0;
    for (const PurchaseOrderRow& row : purchaseOrderRows()) {
        // Counting up before use makes the numbers start at 1, so the first row gives "Quantity 1"
        // and the last "Total 12". Without the number, twelve columns would share each caption.
        const QString at = QStringLiteral(" %1").arg(++n);
        columns.push_back({row.quantity, QStringLiteral("Quantity") + at});
        columns.push_back({row.item, QStringLiteral("Item") + at});
        columns.push_back({row.unitCost, QStringLiteral("Unit Cost") + at});
        columns.push_back({row.total, QStringLiteral("Total") + at});
    }
    columns.push_back({"Text57", "Ordered By"});
    columns.push_back({"Text61", "Reason For Purchase"});
    return columns;
}

namespace {

// The list files New adds a line to, named once for the definition and the lines.
constexpr char kOrderList[] = "po.lst";

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// CSV columns, and through them the row table, are made during that same first call. Designated
// initialisers must stay in the order in which BookDefinition declares its members, or the code no
// longer compiles.
const BookDefinition& purchaseOrdersDefinition() {
    // Text60, Text62, Text63 and Text64 have no box: they ride along untouched.
    static const BookDefinition def{
        .formName = "Form20",
        .caption = "Purchase Orders",
        .dataFile = "po.dat",
        .tempFile = "po.tmp",
        .listFiles = {kOrderList},
        .restoreNotFoundMessage = "File Not Found. Please Find A Location That Has a Part List.",
        .fields =
            {
                {"Text1", ""},
                {"Text2", "P.O. #:"},
                {"Text3", "To:"},
                {"Text4", "Vendor"},
                {"Text5", "Telephone:"},
                {"Text6", "Contact:"},
                {"Text7", "Date Req:"},
                {"Text8", "Ship Via:"},
                {"Text9", ""},
                {"Text10", ""},
                {"Text11", ""},
                {"Text12", ""},
                {"Text13", ""},
                {"Text14", ""},
                {"Text15", ""},
                {"Text16", ""},
                {"Text17", ""},
                {"Text18", ""},
                {"Text19", ""},
                {"Text20", ""},
                {"Text21", ""},
                {"Text22", ""},
                {"Text23", ""},
                {"Text24", ""},
                {"Text25", ""},
                {"Text26", ""},
                {"Text27", ""},
                {"Text28", ""},
                {"Text29", ""},
                {"Text30", ""},
                {"Text31", ""},
                {"Text32", ""},
                {"Text33", ""},
                {"Text34", ""},
                {"Text35", ""},
                {"Text36", ""},
                {"Text37", ""},
                {"Text38", ""},
                {"Text39", ""},
                {"Text40", ""},
                {"Text41", ""},
                {"Text42", ""},
                {"Text43", ""},
                {"Text44", ""},
                {"Text45", ""},
                {"Text46", ""},
                {"Text47", ""},
                {"Text48", ""},
                {"Text49", ""},
                {"Text50", ""},
                {"Text51", ""},
                {"Text52", ""},
                {"Text53", ""},
                {"Text54", ""},
                {"Text55", ""},
                {"Text56", ""},
                {"Text57", "Ordered By:"},
                {"Text58", ""},
                {"Text59", ""},
                {"Text61", "Reason For Purchase:", true},
                {"Text65", "Ship To:"},
            },
        .checks =
            {
                {CheckKind::Unique, "Text2", "  This PO is Already In Use!", true},
                {CheckKind::Required, "Text2", "Must enter a PO Number!"},
            },
        .searchKey = "Search1",
        .tips = {"Add: Fill out form then click this button", "Delete", "First Record", "Previous",
                 "Next", "Last Record + 1", "Backup To Disk or Other Target", "Restore Backup",
                 "Search By PO Number", "Print", "Exit"},
        // After New and after a deletion the focus stays where it was.
        .focusAfterDeleteNo = "Text1",
        .last = LastTarget::RecordCountMinusOne,
        .searchMember = "Text2",
        .searchPrompt = "Enter Purchase Order Number",
        .searchTitle = "Search By Purchase Order",
        .searchFocusWhenEmpty = "Text1",
        .searchNotFound = NotFoundStyle::Plain,
        .findFocus = "Text2",
        .topDivisor = 15,
        .csvColumns = purchaseOrderColumns(),
    };
    return def;
}

// The member names follow no rule that could be computed: the first row is Text12, Text20, Text28,
// Text10, while the ninth counts down from Text45 to Text42. Within an entry the order is
// quantity, item, unit cost, total, button. An entry's position is also the row number that
// totalRow takes, so moving one changes which boxes a row number means.
const std::array<PurchaseOrderRow, 12>& purchaseOrderRows() {
    static const std::array<PurchaseOrderRow, 12> rows = {{
        {"Text12", "Text20", "Text28", "Text10", "Command7"},
        {"Text13", "Text21", "Text29", "Text11", "Command8"},
        {"Text14", "Text22", "Text30", "Text36", "Command9"},
        {"Text15", "Text23", "Text31", "Text37", "Command10"},
        {"Text16", "Text24", "Text32", "Text38", "Command11"},
        {"Text17", "Text25", "Text33", "Text39", "Command12"},
        {"Text18", "Text26", "Text34", "Text40", "Command13"},
        {"Text19", "Text27", "Text35", "Text41", "Command14"},
        {"Text45", "Text44", "Text43", "Text42", "Command15"},
        {"Text9", "Text46", "Text47", "Text48", "Command17"},
        {"Text49", "Text50", "Text51", "Text52", "Command18"},
        {"Text53", "Text54", "Text55", "Text56", "Command19"},
    }};
    return rows;
}

std::optional<QString> rowTotal(const QLocale& locale, const QString& quantity,
                                const QString& unitCost) {
    const auto q = parseLocaleNumber(locale, quantity);
    const auto c = parseLocaleNumber(locale, unitCost);
    // A missing number is not taken as zero: a quantity of 3 with an empty cost gives no result,
    // not a total of 0.
    if (!q || !c) return std::nullopt;
    const double product = *q * *c;
    // Two finite numbers can still multiply to infinity, as 1e200 times 1e200 does in a double. An
    // ordinary product goes on as it is, with no rounding to cents here: 3 times 0.335 is handed
    // over as about 1.005.
    if (!std::isfinite(product)) return std::nullopt;
    return generalNumber(locale, product);
}

void PurchaseOrdersBook::totalRow(int row) {
    // Valid rows are 0 to 11; for -1 or 12 the call does nothing. The size is cast to int so that
    // a negative row is not compared as a huge unsigned number.
    if (row < 0 || row >= int(purchaseOrderRows().size())) return;
    const PurchaseOrderRow& r = purchaseOrderRows()[row];
    const auto total =
        rowTotal(platform().locale(), form().fieldText(r.quantity), form().fieldText(r.unitCost));
    // Without a result the box is not written at all, so a total typed by hand survives a press of
    // the button.
    if (total) form().setFieldText(r.total, *total);
}

// Replaces whatever the date box holds, without asking. The day and the locale both come from the
// platform object, the same source of the locale that totalRow uses.
void PurchaseOrdersBook::stampDate() {
    form().setFieldText("Text1", dateStamp(platform().locale(), platform().today()));
}

// Gives one line for one list file, holding the P.O. number alone. It is read from the values
// passed in, not from the live form.
std::vector<ListAppend> PurchaseOrdersBook::listLines(const FormValues& f) const {
    return {{kOrderList, {f.fieldText("Text2")}}};
}

// Builds the page from the values passed in and leaves the form alone. The calls are made in the
// order of the print-out, and a font setting holds until the next one changes it.
PrintDocument PurchaseOrdersBook::printRecord(const FormValues& f) const {
    PrintDocument doc;
    // Bold and underline stay on to the end.
    doc.font({"Arial", 20, true, true});
    doc.emptyLines(2).blanks(20).line("Purchase Order").emptyLines(1);
    doc.fontSize(12);

    struct HeaderLine {
        const char* left;
        MemberName leftBox;
        const char* right;
        MemberName rightBox;
    };
    static const HeaderLine header[] = {
        {"Date:", "Text1", "Contact:", "Text6"},
        {"PO#:", "Text2", "Telephone:", "Text5"},
        {"To:", "Text3", "Date Required:", "Text7"},
        {"Vendor:", "Text4", "Ship Via:", "Text8"},
    };
    for (const HeaderLine& h : header) {
        doc.text(QString::fromLatin1(h.left)).blanks(1).text(f.fieldText(h.leftBox));
        // Column 50 gives the right-hand captions one common left edge, however short the
        // left-hand value is.
        doc.tab(50).text(QString::fromLatin1(h.right)).blanks(1).text(f.fieldText(h.rightBox));
        doc.lineEnd().emptyLines(1);
    }

    doc.text("Ship To:").blanks(1).text(f.fieldText("Text65"));
    // Both further address lines are placed at column 11, so they share a left edge.
    doc.tab(11).text(f.fieldText("Text58")).tab(11).text(f.fieldText("Text59"));
    doc.lineEnd().emptyLines(1);

    // The unit costs stand at column 75 in every page size: a narrower page
    // prints the whole order smaller rather than moving them.
    doc.reach(75, "Unit Cost");
    // Each cost is announced before any row is laid out, not just the heading, because a long cost
    // may run further right than the words "Unit Cost".
    for (const PurchaseOrderRow& r : purchaseOrderRows()) doc.reach(75, f.fieldText(r.unitCost));
    // A tab to column 0 starts a new line, so the line end leaves an empty one.
    doc.text("Quantity").tab(20).text("Item Number & Description").tab(75).text("Unit Cost");
    doc.tab(0).lineEnd();
    // Empty rows are not skipped, so the order prints all twelve. The row's total is left out:
    // only quantity, item and unit cost go on paper.
    for (const PurchaseOrderRow& r : purchaseOrderRows()) {
        doc.blanks(1).text(f.fieldText(r.quantity)).tab(20).text(f.fieldText(r.item));
        doc.tab(75).text(f.fieldText(r.unitCost)).tab(0).lineEnd();
    }

    doc.text("Ordered By:").blanks(1).text(f.fieldText("Text57")).tab(0).lineEnd();
    doc.line("Reason For Purchase:");
    // Each piece of the reason gets a line of its own, starting at the next print zone. With no
    // pieces, only the caption above is printed.
    for (const QString& piece : piecesOf40(f.fieldText("Text61")))
        doc.nextZone().text(piece).lineEnd();
    return doc;
}

}  // namespace tolvern
