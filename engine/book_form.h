#pragma once
// What the engine asks of a book's window. The Qt window implements it with
// its text boxes; tests with a map.

#include <QString>
#include <string_view>

#include "store/book_record.h"

namespace tolvern {

// What a record's list lines and print-out are made of: the text of each
// field and the caption beside it. The window is one; a record's draft (read
// from the window once) and an imported row are others.
class FormValues {
  public:
    virtual ~FormValues() = default;
    // The text of the field bound to a member (for `Od`: its label's caption).
    virtual QString fieldText(MemberName field) const = 0;
    // The caption of the label that stands beside a field.
    virtual QString labelCaption(MemberName field) const = 0;
};

class BookForm : public FormValues {
  public:
    virtual void setFieldText(MemberName field, const QString& text) = 0;
    virtual void focusField(MemberName field) = 0;
    // Closes the window (Exit); its unload closes the data file.
    virtual void closeForm() = 0;
    // Brings the window to the front (a look-up from the Search window).
    virtual void showInFront() {}
    // The fields now hold the record as the file does (after ShowRecord or
    // SaveRecord): nothing is left unsaved.
    virtual void matchesStoredRecord() {}
    // The user changed a field since the record was shown or saved.
    virtual bool hasUnsavedEdits() const { return false; }
};

}  // namespace tolvern
