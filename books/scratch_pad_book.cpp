/*
 * Describes the scratch pad to the shared engine as two fields, a long text and a title, and
 * supplies its list line and printed page. The title serves as the key throughout: it is required
 * and unique, it is what a search looks up, and it is the line added to the list.
 */
#include "books/scratch_pad_book.h"

#include "engine/text_rules.h"

namespace tolvern {

namespace {

// The list files New adds a line to, named once for the definition and the lines.
constexpr char kScratchList[] = "scratch.lst";

}  // namespace

// Built once, on the first call, and valid until the program ends. The CSV columns put the title
// before the note, the reverse of the field order, so changing one order does not change the
// other.
const BookDefinition& scratchPadDefinition() {
    static const BookDefinition def{
        .formName = "Form5",
        .caption = "Scratch Pad",
        .dataFile = "idea.dat",
        .tempFile = "idea.tmp",
        .listFiles = {kScratchList},
        .restoreNotFoundMessage = "File Not Found. Please Find A Location That Has a Scratch List.",
        // The text first, then the title: the order they are shown and saved.
        .fields =
            {
                {"rich1", "", true},
                {"rich2", "Title:"},
            },
        .checks =
            {
                {CheckKind::Required, "rich2", "Must enter a Title!"},
                {CheckKind::Unique, "rich2", "  Already In Use! You must choose another Title.",
                 true},
            },
        .searchKey = "Search",
        .tips = {"Add: Fill out form then click this button", "Delete", "First Record", "Previous",
                 "Next", "Last Record + 1", "Backup To Disk or Other Target", "Restore Backup",
                 "Search By Title", "Print", "Exit"},
        .focusAfterNew = "rich1",
        .focusAfterDeleteYes = "rich1",
        .focusAfterDeleteNo = "rich1",
        .last = LastTarget::RecordCount,
        .searchMember = "rich2",
        .searchPrompt = "Enter Title",
        .searchTitle = "Search By Title",
        .searchFocusWhenEmpty = "rich2",
        .searchFocusAfter = "rich2",
        .searchFocusAfterFailure = true,
        .findFocus = "rich2",
        .csvColumns = {{"rich2", "Title"}, {"rich1", "Note"}},
    };
    return def;
}

// Only the title goes into the list, never the note's text.
std::vector<ListAppend> ScratchPadBook::listLines(const FormValues& f) const {
    return {{kScratchList, {f.fieldText("rich2")}}};
}

PrintDocument ScratchPadBook::printRecord(const FormValues& f) const {
    PrintDocument doc;
    // Bold without underline. No later call changes the font, so the note prints bold like its
    // title.
    doc.font({"Arial", 12, true, false});
    doc.text("Title:").blanks(1).line(f.fieldText("rich2"));
    // Each piece of the note starts at the next print zone, on its own line; an empty title still
    // leaves its caption above.
    for (const QString& piece : piecesOf40(f.fieldText("rich1"))) doc.nextZone().line(piece);
    return doc;
}

}  // namespace tolvern
