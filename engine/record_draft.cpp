/*
 * Copies each bound field's text and caption into a hash once; later look-ups answer from that
 * copy, and a member missing from it yields a default, empty Field.
 */
#include "engine/record_draft.h"

namespace tolvern {

RecordDraft::RecordDraft(const FormValues& form, const std::vector<FieldDef>& fields) {
    fields_.reserve(qsizetype(fields.size()));
    for (const FieldDef& f : fields)
        fields_.insert(memberName(f.member),
                       {form.fieldText(f.member), form.labelCaption(f.member)});
}

QString RecordDraft::fieldText(MemberName field) const {
    return fields_.value(memberName(field)).text;
}

QString RecordDraft::labelCaption(MemberName field) const {
    return fields_.value(memberName(field)).caption;
}

}  // namespace tolvern
