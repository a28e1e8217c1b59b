#include "books/address_book.h"

namespace tolvern {

namespace {

// The list files New adds a line to, named once for the definition and the lines.
constexpr char kNameList[] = "man.lst";
constexpr char kShortNameList[] = "mann.lst";

}  // namespace

const BookDefinition& addressDefinition() {
    static const BookDefinition def{
        .formName = "Form4",
        .caption = "Address Book",
        .dataFile = "note.dat",
        .tempFile = "note.tmp",
        .listFiles = {kNameList, kShortNameList},
        .restoreNotFoundMessage =
            "File Not Found. Please Find A Location That Has an Address List.",
        .fields =
            {
                {"Tet1", "Company Name:"},
                {"Tet2", "Contact:"},
                {"Tet3", "Address:"},
                {"Tet4", "Address:"},
                {"Tet5", "City:"},
                {"Tet6", "State:"},
                {"Tet7", "Country:"},
                {"Tet8", "Zip:"},
                {"Tet9", "Telephone:"},
                {"Tet10", "Fax:"},
                {"Tet11", "Email Address:"},
                {"Tet12", "Internet Address:"},
            },
        .checks =
            {
                {CheckKind::Required, "Tet1", "Must enter a manufacturer's name!"},
                {CheckKind::Unique, "Tet1", "This manufacturer is already listed."},
            },
        .searchKey = "Search",
        .tips = {"Add: Fill out form then click this button", "Delete", "First Record", "Previous",
                 "Next", "Last Record + 1", "Backup To Disk or Other Target", "Restore Backup",
                 "Search By Company Name", "Print", "Exit"},
        .focusAfterNew = "Tet1",
        .focusAfterDeleteYes = "Tet1",
        .focusAfterDeleteNo = "Tet1",
        .last = LastTarget::RecordCount,
        .searchMember = "Tet1",
        .searchPrompt = "Enter Company Name",
        .searchTitle = "Search By Company Name",
        .searchFocusWhenEmpty = "Tet1",
        .searchFocusAfter = "Tet1",
        // The Search window's look-up leaves the focus where it is.
        .findFocus = {},
        .csvColumns = {{"Tet1", "Company Name"},
                       {"Tet2", "Contact"},
                       {"Tet3", "Address 1"},
                       {"Tet4", "Address 2"},
                       {"Tet5", "City"},
                       {"Tet6", "State"},
                       {"Tet7", "Country"},
                       {"Tet8", "Zip"},
                       {"Tet9", "Telephone"},
                       {"Tet10", "Fax"},
                       {"Tet11", "Email Address"},
                       {"Tet12", "Internet Address"}},
    };
    return def;
}

std::vector<ListAppend> AddressBook::listLines(const FormValues& f) const {
    // The telephone line is written even when the box is empty, so the
    // summary keeps its two lines a company.
    return {
        {kNameList, {f.fieldText("Tet1"), f.fieldText("Tet9")}},
        {kShortNameList, {f.fieldText("Tet1")}},
    };
}

PrintDocument AddressBook::printRecord(const FormValues& f) const {
    auto labelled = [&](const char* caption, MemberName field) {
        return QString::fromLatin1(caption) + u' ' + f.fieldText(field);
    };
    PrintDocument doc;
    doc.font({"Arial", 12, true, true});
    doc.lineEnd().fontSize(12);
    doc.line(labelled("Company Name:", "Tet1")).lineEnd();
    doc.line(labelled("Contact:", "Tet2")).lineEnd();
    doc.line(labelled("Address:", "Tet3"));
    doc.blanks(10).line(f.fieldText("Tet4"));
    doc.lineEnd();
    // The second item of a row starts at column 20, or there on the next line
    // when the first one reaches past it; the row then ends with an empty line.
    auto pair = [&](const char* leftCaption, MemberName left, const char* rightCaption,
                    MemberName right) {
        doc.text(labelled(leftCaption, left)).tab(20).text(labelled(rightCaption, right));
        doc.tab(0).lineEnd();
    };
    pair("City:", "Tet5", "State:", "Tet6");
    doc.lineEnd();
    pair("Country:", "Tet7", "Zip:", "Tet8");
    doc.lineEnd();
    doc.line(labelled("Telephone:", "Tet9")).lineEnd();
    doc.line(labelled("Fax:", "Tet10")).lineEnd();
    doc.line(labelled("Email Address:", "Tet11")).lineEnd();
    doc.line(labelled("Internet Address:", "Tet12"));
    return doc;
}

}  // namespace tolvern
