#pragma once
// A record as the form holds it, read from the window once: what New checks
// and writes, and what its list lines and a print-out show, all come from
// this one reading, so they agree and the window is asked once.

#include <QHash>
#include <QString>
#include <vector>

#include "engine/book_definition.h"
#include "engine/book_form.h"

namespace tolvern {

class RecordDraft : public FormValues {
  public:
    // Reads the text and the label caption of every bound field.
    RecordDraft(const FormValues& form, const std::vector<FieldDef>& fields);

    // A member that is no bound field reads as empty.
    QString fieldText(MemberName field) const override;
    QString labelCaption(MemberName field) const override;

  private:
    struct Field {
        QString text, caption;
    };
    QHash<QString, Field> fields_;  // by member name
};

}  // namespace tolvern
