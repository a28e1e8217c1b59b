/*
 * Brings a stored key to its compared form and tests it against a typed key that is already
 * upper-cased. Text is handled as whole strings; record bytes are upper-cased in place as ASCII
 * and decoded only when a byte of 0x80 or above turns up. Both routes must agree, or the same key
 * would match in one look-up and not in another.
 */
#include "store/key_rule.h"

#include <algorithm>
#include <cstring>

#include "store/cp1252.h"

namespace tolvern {
namespace {

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

QString storedKey(const QString& stored) {
    qsizetype begin = 0, end = stored.size();
    while (begin < end && stored[begin] == u' ') ++begin;
    while (end > begin && stored[end - 1] == u' ') --end;
    return stored.mid(begin, end - begin).toUpper();
}

bool storedKeyOf(const char* member, qsizetype width, std::string& ascii, QString& other) {
    const void* zero = std::memchr(member, 0, size_t(width));
    qsizetype end = zero ? static_cast<const char*>(zero) - member : width;
    qsizetype begin = 0;
    while (begin < end && member[begin] == ' ') ++begin;
    while (end > begin && member[end - 1] == ' ') --end;
    // What the buffer held before belongs to the caller; only bytes from here on are changed or
    // dropped.
    const size_t at = ascii.size();
    ascii.append(member + begin, size_t(end - begin));
    for (size_t i = at; i < ascii.size(); ++i) {
        char& c = ascii[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii.resize(at);
            // Upper case can make plain ASCII ("ß" is "SS"), which a typed
            // key then finds among the bytes.
            QString upper = cp1252::decode(member + begin, end - begin).toUpper();
            // "é" becomes "É", still outside ASCII, so the key goes to other and the buffer ends
            // as it began.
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
    // storedKeyOf appends, so the previous record's key would otherwise stay in front.
    ascii.clear();
    QString other;
    if (!storedKeyOf(member, width, ascii, other)) return other == typedUpper;
    // The buffer is pure ASCII here, so bytes and UTF-16 units count alike.
    if (qsizetype(ascii.size()) != typedUpper.size()) return false;
    const QChar* typed = typedUpper.constData();
    for (size_t i = 0; i < ascii.size(); ++i)
        if (typed[i].unicode() != static_cast<char16_t>(ascii[i])) return false;
    return true;
}

}  // namespace tolvern
