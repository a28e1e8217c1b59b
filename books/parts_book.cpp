/*
 * Describes the parts inventory to the shared book engine and adds the rule that puts parts
 * running low on an order list. The definition names the fields, checks, files and CSV columns,
 * and the other methods use the same member names to reach the boxes. The reorder rule reads and
 * changes the live form, while the list lines and the printed page are built only from the values
 * handed to them.
 */
#include "books/parts_book.h"

#include "engine/text_rules.h"
#include "store/list_file.h"

namespace tolvern {

namespace {

// The list files New adds a line to, named once for the definition and the lines.
constexpr char kPartsList[] = "parts.lst";
constexpr char kModelList[] = "parts.mdl";

}  // namespace

// Several member names do not tell what their box holds: dat is the minimum quantity, manum the
// department, mnum the machine number and Supply the manufacturer. The two telephones share one
// label on the form; te is the supplier's and te2 the manufacturer's, as the CSV headings spell
// out.
const BookDefinition& partsDefinition() {
    static const BookDefinition def{
        .formName = "Form1",
        .caption = "Parts Inventory",
        .dataFile = "part.dat",
        .tempFile = "part.tmp",
        .listFiles = {kPartsList, kModelList},
        .restoreNotFoundMessage = "File Not Found. Please Find A Location That Has a Part List.",
        .fields =
            {
                {"Partnum", "Part Number:"},
                {"Description", "Description:"},
                {"Dealer", "Supplier:"},
                {"Supply", "Manufacturer:"},
                {"Notes", "Notes:", true},
                {"Contact", "Contact:"},
                {"txtbin", "Bin#:"},
                {"te", "Telephone:"},
                {"te2", "Telephone:"},
                {"qty", "Quantity:"},
                {"dat", "Min Qty:"},
                {"manum", "Department:"},
                {"mnum", "Machine #:"},
                {"locate", "Location On Machine:", true},
                {"Od", ""},
            },
        .checks =
            {
                {CheckKind::Unique, "Partnum", "  This Part Number already exists!", true},
                {CheckKind::Unique, "Description",
                 "  Already In Use! You must choose another Description.", true},
                {CheckKind::Required, "Description", "Must enter a description!"},
            },
        .searchKey = "Search1",
        .tips = {"Add: Fill out form then click this button", "Delete", "Go To First Record",
                 "Previous", "Next", "Go To Last Record + 1", "Backup To Disk or Other Target",
                 "Restore Backup", "Search By Part Number", "Print", "Exit"},
        .focusAfterNew = "Partnum",
        .focusAfterDeleteYes = "Partnum",
        .focusAfterDeleteNo = "Partnum",
        .last = LastTarget::RecordCount,
        .searchMember = "Partnum",
        .searchPrompt = "Enter Part Number",
        .searchTitle = "Search By Part Number",
        .searchFocusWhenEmpty = "Partnum",
        .searchFocusAfter = "Partnum",
        .csvColumns = {{"Partnum", "Part Number"},
                       {"Contact", "Contact"},
                       {"qty", "Quantity"},
                       {"Description", "Description"},
                       {"txtbin", "Bin#"},
                       {"dat", "Min Qty"},
                       {"Dealer", "Supplier"},
                       {"te", "Supplier Telephone"},
                       {"manum", "Department"},
                       {"Supply", "Manufacturer"},
                       {"te2", "Manufacturer Telephone"},
                       {"mnum", "Machine #"},
                       {"Notes", "Notes"},
                       {"locate", "Location On Machine"},
                       {"Od", "On Order"}},
    };
    return def;
}

// parts.lst gets the bare description; parts.mdl gets four labelled lines and an empty one that
// parts this block from the next. Here one space follows the caption, where the machine records
// use two.
std::vector<ListAppend> PartsBook::listLines(const FormValues& f) const {
    auto labelled = [&](MemberName field) {
        return f.labelCaption(field) + u' ' + f.fieldText(field);
    };
    return {
        {kPartsList, {f.fieldText("Description")}},
        {kModelList,
         {labelled("Partnum"), labelled("Description"), labelled("Dealer"), labelled("te"), {}}},
    };
}

// The marker "****" in Od remembers that the part is already on the order list, so repeated runs
// add it once. With a minimum of 5, a quantity of 3 sets the marker and adds the part; a later run
// at 2 does nothing; 5 clears the marker; and 4 after that adds the part again.
void PartsBook::CheckReorder() {
    // The order list is the editing copy's to keep.
    if (readOnly()) return;
    try {
        const QLocale locale = platform().locale();
        const auto quantity = toWholeNumber16(locale, form().fieldText("qty"));
        const auto minimum = toWholeNumber16(locale, form().fieldText("dat"));
        // When either text gives no number there is nothing to compare, and the marker stays as it
        // is.
        if (!quantity || !minimum) return;
        // Has to come before the marker test below, which would otherwise return with the old
        // marker still standing after the stock was refilled. A quantity equal to the minimum
        // counts as enough.
        if (*quantity >= *minimum) form().setFieldText("Od", {});
        if (form().fieldText("Od") == u"****") return;
        if (*quantity < *minimum) {
            form().setFieldText("Od", QStringLiteral("****"));
            // The order list takes the part number alone, one line for each time the part falls
            // short.
            appendListLines(fileSystem(), filePath("order.txt"), {form().fieldText("Partnum")});
            platform().messageBox(QStringLiteral("This Item Has Been Added To Your Order List\r\n"),
                                  style::kOk, QStringLiteral("Parts To Order"));
        }
    } catch (const FileError&) {
        // The rule never fails the action that ran it.
    }
}

// The page carries the part, its two sources with their telephones, the department, the machine
// and the notes; quantities, bin, contact and location are not printed. The font is set once, bold
// without underline, and holds for the whole page.
PrintDocument PartsBook::printRecord(const FormValues& f) const {
    PrintDocument doc;
    doc.font({"Arial", 12, true, false});
    struct Line {
        const char* label;
        MemberName field;
        // False only for te, whose text then follows its label without the extra blank.
        bool spaced;
    };
    static const Line lines[] = {
        {"Part number:", "Partnum", true}, {"Description:", "Description", true},
        {"Supplier:", "Dealer", true},     {"Telephone:", "te", false},
        {"Manufacturer:", "Supply", true}, {"Telephone:", "te2", true},
        {"Department:", "manum", true},    {"Machine #:", "mnum", true},
    };
    // The rows print in table order, and that order alone tells the two "Telephone:" rows apart:
    // each follows the firm it belongs to.
    for (const Line& l : lines) {
        doc.blanks(1).text(QString::fromLatin1(l.label));
        if (l.spaced) doc.blanks(1);
        doc.text(f.fieldText(l.field)).tab(0).lineEnd().emptyLines(2);
    }
    doc.line("Notes:");
    // Notes can be long, so they print in pieces, each on a line of its own and starting at the
    // next print zone.
    for (const QString& piece : piecesOf40(f.fieldText("Notes")))
        doc.nextZone().text(piece).lineEnd();
    return doc;
}

}  // namespace tolvern
