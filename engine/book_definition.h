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

    QString dialogFilter() const { return dataFile + u'|' + dataFile; }
};

// The eleven toolbar keys of a book, with the search key in ninth place.
QStringList bookToolbarKeys(const BookDefinition& def);

}  // namespace tolvern
