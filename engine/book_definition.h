#pragma once
// The parameters that tell one book from another. Everything a book does the
// same way as the others is the engine's; what differs is data here, and the
// few hooks of BookEngine.

#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

#include "store/book_record.h"

namespace tolvern {

// A member's name as Qt text: the key of its control and of its CSV column.
inline QString memberName(std::string_view member) {
    return QString::fromLatin1(member);
}

struct FieldDef {
    MemberName member;  // also the control's objectName
    QString label;      // caption of the label beside it; empty for none
    bool multiLine = false;
};

// A column of the book's CSV file: a field under the caption a user knows
// it by.
struct CsvColumn {
    MemberName member;
    QString header;
};

enum class CheckKind { Required, Unique };

struct CheckDef {
    CheckKind kind;
    MemberName field;
    QString message;         // without the line break the engine adds
    bool keyPrefix = false;  // the upper-cased key stands before the message
};

enum class LastTarget { RecordCount, RecordCountMinusOne };

// How a not-found look-up speaks.
enum class NotFoundStyle {
    Standard,  // KEY + "  NOT FOUND" + CR LF, title "Tolvern"
    Plain,     // KEY + "Not found", the application's title
};

struct BookDefinition {
    QString formName;  // objectName of the window, "Form1"
    QString caption;   // "Parts Inventory"
    QString dataFile;  // "part.dat", in the program folder
    QString tempFile;  // "part.tmp", Delete's
    // The list files New adds lines to, in its order ("parts.lst",
    // "parts.mdl"); with the data file, the only files a New or an import
    // changes, so start-up can take an interrupted one back without an engine.
    QStringList listFiles;
    QString restoreNotFoundMessage;
    std::vector<FieldDef> fields;  // every bound field, in save order
    std::vector<CheckDef> checks;  // the checks of New, in order

    // Toolbar: tips for the eleven keys in order (New ... Exit).
    QString searchKey;  // "Search1" or "Search"
    QStringList tips;

    // Focus targets; an empty name leaves the focus where it is.
    MemberName focusAfterNew;
    MemberName focusAfterDeleteYes;
    MemberName focusAfterDeleteNo;

    LastTarget last = LastTarget::RecordCount;

    // The toolbar search.
    MemberName searchMember;
    QString searchPrompt;
    QString searchTitle;
    MemberName searchFocusWhenEmpty;
    MemberName searchFocusAfter;
    // The focus goes to searchFocusAfter even when reading the file failed.
    bool searchFocusAfterFailure = false;
    NotFoundStyle searchNotFound = NotFoundStyle::Standard;

    // The Search window's look-up: where the focus goes afterwards (also for
    // an empty key), and whether a file failure reaches the caller.
    MemberName findFocus;
    bool findReportsFailure = false;

    // A failure while appending list lines does not stop New.
    bool ignoreListFailures = false;

    // The window's top stands at (screen - window) / this.
    int topDivisor = 2;

    // The CSV file's columns: every field once, left to right and top to
    // bottom as the window shows them; captions without their colon, told
    // apart where two fields share one ("Address 1", "Supplier Telephone").
    // Empty: the fields in save order under their captions.
    std::vector<CsvColumn> csvColumns;

    // The data file and the list files.
    QStringList ownFiles() const { return QStringList{dataFile} + listFiles; }

    QString dialogFilter() const { return dataFile + u'|' + dataFile; }
};

// The eleven toolbar keys of a book, with the search key in ninth place.
QStringList bookToolbarKeys(const BookDefinition& def);

}  // namespace tolvern
