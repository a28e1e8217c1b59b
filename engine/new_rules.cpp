#include "engine/new_rules.h"

#include <algorithm>
#include <cstring>

#include "engine/text_rules.h"
#include "store/cp1252.h"

namespace tolvern {
namespace {

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

std::optional<QString> checkRefusal(const CheckDef& c, const QString& text, const KeyTaken& taken) {
    if (c.kind == CheckKind::Required) {
        if (text.isEmpty()) return c.message;
        return std::nullopt;
    }
    if (text.isEmpty()) return std::nullopt;  // the required check speaks for an empty key
    const QString key = typedKey(text);
    const auto where = taken(key);
    if (!where) return std::nullopt;
    return (c.keyPrefix ? key + c.message : c.message) + *where;
}

std::optional<QString> firstForeignCharacter(const QString& text) {
    if (isAscii(text)) return std::nullopt;
    const QString back = cp1252::decode(cp1252::encode(text));
    if (back == text) return std::nullopt;
    // Compared by code points, so a character outside the BMP shows whole.
    const auto ours = text.toUcs4();
    const auto theirs = back.toUcs4();
    for (qsizetype i = 0; i < ours.size(); ++i)
        if (i >= theirs.size() || ours[i] != theirs[i]) {
            const char32_t c = ours[i];
            return QString::fromUcs4(&c, 1);
        }
    return QString();
}

std::optional<QString> fieldRefusal(const QString& caption, const QString& text,
                                    const MemberInfo& m) {
    // A record's text ends at its first zero byte: what came after it would
    // be stored and never shown.
    if (text.contains(QChar(0)))
        return QStringLiteral("%1 holds a NUL character, which a record cannot keep").arg(caption);
    if (const auto foreign = firstForeignCharacter(text))
        return QStringLiteral("%1 holds \"%2\", which Windows-1252 cannot store")
            .arg(caption, *foreign);
    if (text.size() > m.width)
        return QStringLiteral("%1 is %2 characters; at most %3 fit")
            .arg(caption)
            .arg(text.size())
            .arg(m.width);
    return std::nullopt;
}

}  // namespace tolvern
