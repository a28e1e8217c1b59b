#pragma once
// The rules of New in one place: how keys compare, and what refuses a
// record. New in the window, the look-ups, the CSV import and its key sets
// all ask here, so that a row the import takes is one New would take.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "engine/book_definition.h"
#include "store/book_record.h"
#include "store/key_rule.h"

namespace tolvern {

// What check c says about the text typed into its field, or none where it
// passes. A required field must not be empty. A unique key passes when
// empty; otherwise `taken(typedKey)` says whether it is in use already:
// none where it is not, else what to add to the message (empty for the
// book itself). It is asked only when needed, in the order of the checks.
using KeyTaken = std::function<std::optional<QString>(const QString& typedKey)>;
std::optional<QString> checkRefusal(const CheckDef& c, const QString& text, const KeyTaken& taken);

// The first character of the text that Windows-1252 cannot hold, if any.
std::optional<QString> firstForeignCharacter(const QString& text);
// Why a field's text cannot be stored whole (the import refuses it where a
// form would not take it): a character the code page cannot hold, or more
// characters than the member's width. `caption` names the field.
std::optional<QString> fieldRefusal(const QString& caption, const QString& text,
                                    const MemberInfo& m);

}  // namespace tolvern
