/*
 * Describes the repair log to the shared book engine and supplies what is particular to it: the
 * lines appended to two list files, the printed page and the date stamp. The member names rec1 to
 * rec11 tie everything together, since the form, the checks, the CSV columns, the list lines and
 * the print layout reach a box through them. The list lines and the page are built from the values
 * handed in, while the date stamp writes to the live form.
 */
#include "books/machine_records_book.h"

#include "engine/text_rules.h"

namespace tolvern {
namespace {

// Used twice in each block of rec.lst: behind the caption of rec10, and again below its text.
const QString kRule = QString(55, u'_');

}  // namespace

namespace {

// The list files New adds a line to, named once for the definition and the lines.
constexpr char kRecordList[] = "record.lst";
constexpr char kRecordBlocks[] = "rec.lst";

}  // namespace

// Built at the first call and the same object from then on, so the reference handed to the engine
// and the window stays valid. rec11 acts as the key: it is required, must be unique and is what
// the search asks for.
const BookDefinition& machineRecordsDefinition() {
    static const BookDefinition def{
        .formName = "Form3",
        .caption = "Machine Records",
        .dataFile = "record.dat",
        .tempFile = "record.tmp",
        .listFiles = {kRecordList, kRecordBlocks},
        .restoreNotFoundMessage = "file Not Found. Please Find A Location That Has a Part List.",
        .fields =
            {
                {"rec1", "Department:"},
                {"rec2", "Machine Name:"},
                {"rec3", "Repaired By:"},
                {"rec4", "Enter Date :"},
                {"rec5", "Time Started:"},
                {"rec6", "Time Finished:"},
                {"rec7", "Total Down Time:"},
                {"rec8", "Problem Analysis:", true},
                {"rec9", "Solution:", true},
                {"rec10", "Work Done:", true},
                {"rec11", "Record#:"},
            },
        .checks =
            {
                {CheckKind::Required, "rec11", "Must enter a Record Number!"},
                {CheckKind::Unique, "rec11",
                 "  Already In Use! You must choose another Record Number.", true},
            },
        .searchKey = "Search",
        .tips = {"Add: Fill out form then click this button", "Delete", "First Record", "Previous",
                 "Next", "Last Record + 1", "Backup To Disk or Other Target", "Restore Backup",
                 "Search By Record Number", "Print", "Exit"},
        .focusAfterNew = "rec1",
        .focusAfterDeleteYes = "rec1",
        .focusAfterDeleteNo = "rec1",
        .last = LastTarget::RecordCountMinusOne,
        // The search and the look-up leave the focus where it is.
        .searchMember = "rec11",
        .searchPrompt = "Enter Record Number",
        .searchTitle = "Search By Record Number",
        // The Search window abandons its "Go To:" when the file cannot be read.
        .findReportsFailure = true,
        // The repair log keeps the record even when a list file cannot be written.
        .ignoreListFailures = true,
        .csvColumns = {{"rec1", "Department"},
                       {"rec11", "Record#"},
                       {"rec2", "Machine Name"},
                       {"rec4", "Enter Date"},
                       {"rec3", "Repaired By"},
                       {"rec5", "Time Started"},
                       {"rec6", "Time Finished"},
                       {"rec7", "Total Down Time"},
                       {"rec8", "Problem Analysis"},
                       {"rec9", "Solution"},
                       {"rec10", "Work Done"}},
    };
    return def;
}

// Replaces whatever rec4 holds. Both the day and the locale that formats it come from the platform
// object.
void MachineRecordsBook::stampDate() {
    form().setFieldText("rec4", dateStamp(platform().locale(), platform().today()));
}

// Writes nothing itself; it returns which lines go to which file. record.lst gets the bare record
// number, rec.lst a readable block for the whole job, in which rec10 is the only one of the three
// long texts.
std::vector<ListAppend> MachineRecordsBook::listLines(const FormValues& f) const {
    // Caption, two spaces, text: "Department:" and "Paint" become "Department:  Paint".
    auto labelled = [&](MemberName field) {
        return f.labelCaption(field) + QStringLiteral("  ") + f.fieldText(field);
    };
    QStringList block = {
        labelled("rec1"), labelled("rec2"), labelled("rec4"), labelled("rec3"),
        labelled("rec5"), labelled("rec6"), labelled("rec7"), f.labelCaption("rec10") + kRule,
    };
    block += piecesOf40(f.fieldText("rec10"));
    // The empty last line keeps this block apart from the next one appended to the file.
    block += {kRule, {}};
    return {
        {kRecordList, {f.fieldText("rec11")}},
        {kRecordBlocks, block},
    };
}

// Font settings carry over from one call to the next until changed, so the order of the calls
// decides how each line looks. The captions are literals of the printed page, not the form's
// labels: rec4 prints as "Date:" though its label is "Enter Date :".
PrintDocument MachineRecordsBook::printRecord(const FormValues& f) const {
    PrintDocument doc;
    doc.font({"Arial", 12, true, true});
    doc.emptyLines(1);
    // Only the title is size 20 and without underline; both settings are put back before the rows.
    doc.fontSize(20).underline(false);
    doc.tab(25).line("Machine Records");
    doc.underline(true).emptyLines(1);
    // From here size 12, bold and underline on: the rows are underlined.
    doc.fontSize(12);

    struct Row {
        const char* left;
        MemberName leftBox;
        const char* right;
        MemberName rightBox;
    };
    static const Row rows[] = {
        {"Department:", "rec1", "Machine Name:", "rec2"},
        {"Date:", "rec4", "Repaired By:", "rec3"},
        {"Time Started:", "rec5", "Time Finished:", "rec6"},
    };
    for (const Row& r : rows) {
        doc.blanks(1).text(QString::fromLatin1(r.left)).blanks(1).text(f.fieldText(r.leftBox));
        doc.tab(50).text(QString::fromLatin1(r.right)).blanks(1).text(f.fieldText(r.rightBox));
        // The tab to column 0 starts a new line, so the line end leaves an empty one.
        doc.tab(0).lineEnd().emptyLines(2);
    }
    doc.blanks(1).text("Total Down Time:").blanks(1).text(f.fieldText("rec7")).lineEnd();
    doc.emptyLines(2);

    // Prints a long text one piece to a line. It leaves underline off, so each heading that
    // follows has to switch it on again first.
    auto pieces = [&](MemberName field) {
        doc.underline(false);
        for (const QString& piece : piecesOf40(f.fieldText(field)))
            doc.nextZone().text(piece).lineEnd();
    };
    doc.blanks(1).line("Problem Analysis:");
    pieces("rec8");
    doc.underline(true).emptyLines(2);
    doc.blanks(1).line("Solution:");
    pieces("rec9");
    doc.emptyLines(2).underline(true);
    doc.blanks(1).line("Work Done:");
    pieces("rec10");
    return doc;
}

}  // namespace tolvern
