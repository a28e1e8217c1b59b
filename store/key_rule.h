#pragma once
// How keys compare, in one place: New, the look-ups, the import's key sets
// and the key index all make a key's compared form here. It lives with the
// storage so that the index, which hashes stored keys, asks the same rule.

#include <QString>
#include <string>

namespace tolvern {

// The key look-up rule: the typed key is upper-cased but not trimmed; the
// stored key is trimmed (spaces only) and upper-cased.
inline QString typedKey(const QString& typed) {
    return typed.toUpper();
}
QString storedKey(const QString& stored);

// The stored key of a member's bytes as the record holds them (Windows-1252,
// ending at the first zero byte), without making strings for a plain key:
// a key that is plain ASCII once upper-cased (nearly every one) is added to
// the end of `ascii` and true returned; any other is put in `other`.
bool storedKeyOf(const char* member, qsizetype width, std::string& ascii, QString& other);

bool storedKeyEquals(const QString& stored, const QString& typedUpper);
bool storedKeyEquals(const char* member, qsizetype width, const QString& typedUpper);

}  // namespace tolvern
