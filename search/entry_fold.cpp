/*
 * Gives every code-page byte a small rank, so that entries are ordered by table lookups alone. The
 * table is built on first use and shared by compare(), Query and the header's key(). A Query keeps
 * its characters on a doubled scale, which leaves room between two ranks for a character the table
 * lacks.
 */
#include "search/entry_fold.h"

#include <algorithm>

#include "store/cp1252.h"

namespace tolvern::entry_fold {
namespace {

struct Table {
    std::array<std::uint8_t, 256> rank{};
    // The folded character of each rank, rising; rank r at index r - 1.
    std::vector<char16_t> folded;
};

char16_t foldedCharOf(int byte) {
    const char c = static_cast<char>(byte);
    return QChar::toCaseFolded(cp1252::decode(&c, 1).at(0).unicode());
}

const Table& table() {
    static const Table t = [] {
        Table t;
        for (int b = 0; b < 256; ++b) t.folded.push_back(foldedCharOf(b));
        std::sort(t.folded.begin(), t.folded.end());
        t.folded.erase(std::unique(t.folded.begin(), t.folded.end()), t.folded.end());
        for (int b = 0; b < 256; ++b) {
            const auto at = std::lower_bound(t.folded.begin(), t.folded.end(), foldedCharOf(b));
            // Counting from 1 leaves 0 free for key(). The cast fits because "A" to "Z" share
            // ranks with "a" to "z", so there are at most 230 different ones.
            t.rank[b] = static_cast<std::uint8_t>(1 + (at - t.folded.begin()));
        }
        return t;
    }();
    return t;
}

}  // namespace

const std::array<std::uint8_t, 256>& ranks() {
    return table().rank;
}

int rankCount() {
    return static_cast<int>(table().folded.size());
}

int compare(QByteArrayView a, QByteArrayView b) {
    const auto& r = ranks();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d =
            int(r[static_cast<unsigned char>(a[i])]) - int(r[static_cast<unsigned char>(b[i])]);
        if (d) return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

Query::Query(const QString& text) {
    const std::vector<char16_t>& folded = table().folded;
    codes_.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char16_t f = QChar::toCaseFolded(c.unicode());
        const auto at = std::lower_bound(folded.begin(), folded.end(), f);
        const auto rank = static_cast<std::uint16_t>(1 + (at - folded.begin()));
        // A character found at rank 5 gets 10; one missing that would stand just before rank 5
        // gets 9. Entries double their rank in compareWithPrefixOf(), so 9 falls between 8 and 10
        // and equals none of them.
        codes_.push_back(at != folded.end() && *at == f ? 2 * rank : 2 * rank - 1);
    }
}

int Query::compareWithPrefixOf(QByteArrayView entry) const {
    const auto& r = ranks();
    const qsizetype n = size();
    const qsizetype m = std::min(n, entry.size());
    for (qsizetype i = 0; i < m; ++i) {
        const int d =
            int(codes_[std::size_t(i)]) - 2 * int(r[static_cast<unsigned char>(entry[i])]);
        if (d) return d;
    }
    // The prefix is the whole entry when the entry is the shorter.
    return m == n ? 0 : 1;
}

}  // namespace tolvern::entry_fold
