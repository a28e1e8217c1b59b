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

QString storedKey(const QString& stored) {
    return trimSpaces(stored).toUpper();
}

bool storedKeyOf(const char* member, qsizetype width, std::string& ascii, QString& other) {
    const void* zero = std::memchr(member, 0, size_t(width));
    qsizetype end = zero ? static_cast<const char*>(zero) - member : width;
    qsizetype begin = 0;
    while (begin < end && member[begin] == ' ') ++begin;
    while (end > begin && member[end - 1] == ' ') --end;
    const size_t at = ascii.size();
    ascii.append(member + begin, size_t(end - begin));
    for (size_t i = at; i < ascii.size(); ++i) {
        char& c = ascii[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii.resize(at);
            // Upper case can make plain ASCII ("ß" is "SS"), which a typed
            // key then finds among the bytes.
            QString upper = cp1252::decode(member + begin, end - begin).toUpper();
            if (!isAscii(upper)) {
                other = std::move(upper);
                return false;
            }
            ascii += upper.toLatin1().toStdString();
            return true;
        }
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return true;
}

bool storedKeyEquals(const QString& stored, const QString& typedUpper) {
    return storedKey(stored) == typedUpper;
}

bool storedKeyEquals(const char* member, qsizetype width, const QString& typedUpper) {
    // One buffer per thread: a scan compares every record's key.
    thread_local std::string ascii;
    ascii.clear();
    QString other;
    if (!storedKeyOf(member, width, ascii, other)) return other == typedUpper;
    if (qsizetype(ascii.size()) != typedUpper.size()) return false;
    const QChar* typed = typedUpper.constData();
    for (size_t i = 0; i < ascii.size(); ++i)
        if (typed[i].unicode() != static_cast<char16_t>(ascii[i])) return false;
    return true;
}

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
