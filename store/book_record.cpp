/*
 * Reads and writes single text members in place within the record's byte array, with the name
 * overloads of text and store resolving the name first and passing on to the MemberInfo ones.
 */
#include "store/book_record.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "store/cp1252.h"

namespace tolvern {

// A linear search, so loops over many records do better to keep the reference, which stays valid
// throughout.
const MemberInfo& member(std::string_view name) {
    const int i = memberIndex(name);
    if (i < 0) throw std::out_of_range("unknown record member: " + std::string(name));
    return kMembers[static_cast<std::size_t>(i)];
}

QString BookRecord::text(std::string_view name) const {
    return text(member(name));
}

QString BookRecord::text(const MemberInfo& m) const {
    const char* begin = bytes_.data() + m.offset;
    // A member filled to its width has no zero byte, so the search stops at the width. Padding is
    // kept: "AB" stored in Partnum reads back as 50 characters.
    const void* zero = std::memchr(begin, 0, static_cast<std::size_t>(m.width));
    const int len = zero ? static_cast<int>(static_cast<const char*>(zero) - begin) : m.width;
    return cp1252::decode(begin, len);
}

void BookRecord::store(std::string_view name, const QString& text) {
    store(member(name), text);
}

// Cutting first bounds the encoder, which writes at most one byte per UTF-16 unit, to this member.
void BookRecord::store(const MemberInfo& m, const QString& text) {
    char* begin = bytes_.data() + m.offset;
    // Encoded in place: an import stores 150,000 texts, and a copy of each
    // cost as much as the rest of the store.
    const qsizetype n = cp1252::encodeInto(
        QStringView(text).first(std::min<qsizetype>(text.size(), m.width)), begin);
    std::memset(begin + n, ' ', static_cast<std::size_t>(m.width - n));
}

// Blanked text reads as spaces, whereas a never stored member reads as empty.
void BookRecord::blank(std::string_view name) {
    const MemberInfo& m = member(name);
    std::memset(bytes_.data() + m.offset, ' ', static_cast<std::size_t>(m.width));
}

}  // namespace tolvern
