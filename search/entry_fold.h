#pragma once
// The Search window's comparison on the bytes of a list file. Each
// Windows-1252 byte has a rank: bytes whose characters fold to the same
// character (QChar::toCaseFolded) share one, and the ranks rise as the folded
// characters do. Comparing two entries rank by rank, a shorter one first when
// one begins the other, gives the sign of compareEntries on their decoded
// text, without decoding either.

#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace tolvern::entry_fold {

// Ranks run from 1; 0 stands for "past the end" in a sort key.
inline constexpr int kMaxRank = 255;

// The rank of each byte.
const std::array<std::uint8_t, 256>& ranks();
// How many different ranks there are (characters that differ after folding).
int rankCount();

inline std::uint8_t rankOf(char byte) {
    return ranks()[static_cast<unsigned char>(byte)];
}

// Negative, zero or positive as a sorts before, with or after b.
int compare(QByteArrayView a, QByteArrayView b);

// Eight ranks of the entry from byte `from` on, the first in the highest
// byte, 0 past its end: comparing two such keys as numbers compares those
// eight characters of both entries.
inline std::uint64_t key(QByteArrayView entry, qsizetype from) {
    std::uint64_t k = 0;
    const auto& r = ranks();
    const qsizetype n = entry.size();
    for (qsizetype i = from; i < from + 8; ++i)
        k = (k << 8) | (i < n ? r[static_cast<unsigned char>(entry[i])] : 0u);
    return k;
}

// A search text folded once for many comparisons with entries. A character
// the code page lacks still falls between the ranks where its folded form
// does, so it compares with every entry as compareEntries compares it.
class Query {
  public:
    explicit Query(const QString& text);
    qsizetype size() const { return static_cast<qsizetype>(codes_.size()); }
    // The sign of compareEntries(text, the entry's first size() characters).
    int compareWithPrefixOf(QByteArrayView entry) const;

  private:
    std::vector<std::uint16_t> codes_;  // twice the rank; odd between ranks
};

}  // namespace tolvern::entry_fold
