#include "search/list_entries.h"

#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>

#include "platform/work_pool.h"
#include "search/entry_fold.h"
#include "store/cp1252.h"
#include "store/list_file.h"

namespace tolvern {
namespace {

// ---- Running pieces of work on several threads ------------------------------

// Calls task(i) for every i below `count`, on the pool's threads and this
// one where `parallel`, else here in order.
void runTasks(int count, const std::function<void(int)>& task, bool parallel) {
    if (!parallel || count < 2) {
        for (int i = 0; i < count; ++i) task(i);
        return;
    }
    tolvern::runTasks(
        count, [&](qint64 i) { task(int(i)); }, 8);
}

// Below this many lines one thread sorts faster than several start.
constexpr qsizetype kParallelFrom = 50000;
// Below this many lines a plain sort is quicker than the buckets.
constexpr std::size_t kBucketsFrom = 4096;

// ---- The sort -------------------------------------------------------------

// Eight folded characters of a line from some depth on, and the line.
struct Element {
    std::uint64_t key;
    std::uint32_t line;
};

bool before(const Element& a, const Element& b) {
    return a.key != b.key ? a.key < b.key : a.line < b.line;
}

// The first two folded characters: the bucket of the first pass.
constexpr int kRanks = entry_fold::kMaxRank + 1;
constexpr int kBuckets = kRanks * kRanks;

template <class LineOf>
class Sorter {
  public:
    explicit Sorter(LineOf line) : line_(line) {}

    // Sorts elements whose keys hold the characters from `depth` on: by key,
    // then runs of equal keys by the characters after, then by line.
    void sort(Element* first, std::size_t count, qsizetype depth) const {
        struct Run {
            Element* first;
            std::size_t count;
            qsizetype depth;
        };
        // An explicit stack: two equal lines of many megabytes go through
        // one level per eight characters.
        std::vector<Run> runs{{first, count, depth}};
        while (!runs.empty()) {
            Run r = runs.back();
            runs.pop_back();
            // Lines that share a long beginning: on to the next eight
            // characters without sorting what is equal.
            while (r.count > 2 && (r.first[0].key & 0xff) != 0 && allKeysEqual(r.first, r.count)) {
                r.depth += 8;
                rekey(r.first, r.count, r.depth);
            }
            std::sort(r.first, r.first + r.count, before);
            for (std::size_t i = 0; i < r.count;) {
                std::size_t j = i + 1;
                while (j < r.count && r.first[j].key == r.first[i].key) ++j;
                // A key that ends with a character: the lines go on past it.
                if (j - i > 1 && (r.first[i].key & 0xff) != 0) {
                    Element* run = r.first + i;
                    if (j - i == 2)
                        orderPair(run, r.depth + 8);
                    else {
                        rekey(run, j - i, r.depth + 8);
                        runs.push_back({run, j - i, r.depth + 8});
                    }
                }
                i = j;
            }
        }
    }

  private:
    // Two lines equal up to `depth`: the rest decides, then the line.
    void orderPair(Element* pair, qsizetype depth) const {
        const QByteArrayView a = line_(pair[0].line), b = line_(pair[1].line);
        const int c = entry_fold::compare(a.sliced(std::min(depth, a.size())),
                                          b.sliced(std::min(depth, b.size())));
        if (c > 0 || (c == 0 && pair[0].line > pair[1].line)) std::swap(pair[0], pair[1]);
    }

    void rekey(Element* first, std::size_t count, qsizetype depth) const {
        for (std::size_t k = 0; k < count; ++k)
            first[k].key = entry_fold::key(line_(first[k].line), depth);
    }
    static bool allKeysEqual(const Element* first, std::size_t count) {
        for (std::size_t k = 1; k < count; ++k)
            if (first[k].key != first[0].key) return false;
        return true;
    }

    LineOf line_;
};

// Elements [first, first + count) whose keys hold the characters from depth on.
struct Range {
    std::size_t first;
    std::size_t count;
    qsizetype depth;
};

// Splits a range into ranges of at most about `limit` elements, in order, by
// the first byte of the key in which its elements differ (an in-place
// counting sort), taking the next eight characters where they all agree.
// Ranges of lines that are equal all through stay whole.
template <class LineOf>
void splitRange(Element* elements, Range r, std::size_t limit, const LineOf& lineOf,
                std::vector<Range>& out, bool parallel) {
    Element* e = elements + r.first;
    std::uint64_t differ = 0;
    for (;;) {
        differ = 0;
        for (std::size_t i = 1; i < r.count; ++i) differ |= e[i].key ^ e[0].key;
        if (differ != 0 || (e[0].key & 0xff) == 0) break;
        r.depth += 8;
        const int parts = parallel ? 8 : 1;
        runTasks(
            parts,
            [&](int p) {
                const std::size_t from = r.count * std::size_t(p) / std::size_t(parts);
                const std::size_t to = r.count * std::size_t(p + 1) / std::size_t(parts);
                for (std::size_t i = from; i < to; ++i)
                    e[i].key = entry_fold::key(lineOf(e[i].line), r.depth);
            },
            parallel);
    }
    if (differ == 0) {
        out.push_back(r);
        return;
    }
    const int shift = 56 - (std::countl_zero(differ) / 8) * 8;
    auto digit = [shift](const Element& x) { return std::size_t((x.key >> shift) & 0xff); };
    std::array<std::size_t, 257> start{};
    for (std::size_t i = 0; i < r.count; ++i) ++start[digit(e[i]) + 1];
    for (int d = 0; d < 256; ++d) start[std::size_t(d) + 1] += start[std::size_t(d)];
    std::array<std::size_t, 256> next{};
    std::copy(start.begin(), start.begin() + 256, next.begin());
    for (int d = 0; d < 256; ++d) {
        while (next[std::size_t(d)] < start[std::size_t(d) + 1]) {
            Element x = e[next[std::size_t(d)]];
            std::size_t to = digit(x);
            while (to != std::size_t(d)) {
                std::swap(x, e[next[to]++]);
                to = digit(x);
            }
            e[next[std::size_t(d)]++] = x;
        }
    }
    for (int d = 0; d < 256; ++d) {
        const std::size_t count = start[std::size_t(d) + 1] - start[std::size_t(d)];
        if (count == 0) continue;
        const Range sub{r.first + start[std::size_t(d)], count, r.depth};
        if (count > 2 * limit)
            splitRange(elements, sub, limit, lineOf, out, parallel);
        else
            out.push_back(sub);
    }
}

}  // namespace

ListEntries::ListEntries(QByteArray bytes) : bytes_(std::move(bytes)) {
    forEachListLine(bytes_.constData(), bytes_.size(),
                    [&](qsizetype start, qsizetype) { starts_.push_back(start); });
    starts_.push_back(bytes_.size());
    rows_.resize(starts_.size() - 1);
    std::iota(rows_.begin(), rows_.end(), 0u);
}

ListEntries ListEntries::fromLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) bytes += cp1252::encode(l) + "\r\n";
    return ListEntries(std::move(bytes));
}

QString ListEntries::textAt(qsizetype row) const {
    const QByteArrayView b = bytesAt(row);
    return cp1252::decode(b.data(), b.size());
}

QString ListEntries::shownTextAt(qsizetype row, qsizetype maxChars) const {
    const QByteArrayView b = bytesAt(row);
    if (b.size() <= maxChars) return cp1252::decode(b.data(), b.size());
    return cp1252::decode(b.data(), maxChars) + QChar(0x2026);
}

QStringList ListEntries::texts() const {
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) out.append(textAt(i));
    return out;
}

void ListEntries::removeAt(qsizetype row) {
    if (row < 0 || row >= size()) return;
    rows_.erase(rows_.begin() + row);
    asWritten_ = false;
}

std::pair<qint64, qint64> ListEntries::removeWritten(qsizetype row) {
    Q_ASSERT(asWritten_ && row >= 0 && row < size());
    const qint64 from = starts_[std::size_t(row)], to = starts_[std::size_t(row) + 1];
    bytes_.remove(from, to - from);
    starts_.erase(starts_.begin() + row);
    for (auto it = starts_.begin() + row; it != starts_.end(); ++it) *it -= to - from;
    rows_.pop_back();  // the rows stay the lines in order
    return {from, to};
}

ListEntries ListEntries::inListOrder() const {
    const qsizetype n = size();
    ListEntries out;
    out.starts_.resize(std::size_t(n) + 1);
    out.rows_.resize(std::size_t(n));
    std::iota(out.rows_.begin(), out.rows_.end(), 0u);
    // The entries lie scattered over the buffer in sorted order: a few
    // threads each measure, then copy, a run of them into its own stretch.
    struct Run {
        qint64 begin, end, bytes;
    };
    const std::vector<Run> runs = partsInOrder(n, 65536, [&](qint64 begin, qint64 end) {
        qint64 at = 0;
        for (qint64 i = begin; i < end; ++i) {
            out.starts_[std::size_t(i)] = at;
            at += bytesAt(i).size() + 2;
        }
        return Run{begin, end, at};
    });
    std::vector<qint64> offsets(runs.size() + 1, 0);
    for (std::size_t r = 0; r < runs.size(); ++r) offsets[r + 1] = offsets[r] + runs[r].bytes;
    out.bytes_ = QByteArray(offsets.back(), Qt::Uninitialized);
    char* to = out.bytes_.data();
    runTasks(
        int(runs.size()),
        [&](int r) {
            for (qint64 i = runs[std::size_t(r)].begin; i < runs[std::size_t(r)].end; ++i) {
                qint64& start = out.starts_[std::size_t(i)];
                start += offsets[std::size_t(r)];
                const QByteArrayView entry = bytesAt(i);
                if (!entry.isEmpty())
                    std::memcpy(to + start, entry.data(), std::size_t(entry.size()));
                to[start + entry.size()] = '\r';
                to[start + entry.size() + 1] = '\n';
            }
        },
        runs.size() > 1);
    out.starts_[std::size_t(n)] = out.bytes_.size();
    out.asWritten_ = true;
    return out;
}

void ListEntries::sortForSearch() {
    asWritten_ = false;
    const std::size_t n = rows_.size();
    if (n < 2) return;
    const auto lineOf = [this](std::uint32_t l) { return line(l); };
    if (n < kBucketsFrom) {
        // A short list: the buckets would cost more than they save.
        std::vector<Element> elements(n);
        for (std::size_t i = 0; i < n; ++i)
            elements[i] = {entry_fold::key(line(rows_[i]), 0), rows_[i]};
        Sorter<decltype(lineOf)>(lineOf).sort(elements.data(), n, 0);
        for (std::size_t i = 0; i < n; ++i) rows_[i] = elements[i].line;
        return;
    }
    const bool parallel = qsizetype(n) >= kParallelFrom;
    const int chunks = parallel ? int(std::min(poolThreads(), 7u)) + 1 : 1;
    auto chunkBegin = [&](int c) { return n * std::size_t(c) / std::size_t(chunks); };
    auto bucketOf = [&](std::uint32_t l) {
        const QByteArrayView e = line(l);
        const int r0 = e.size() > 0 ? entry_fold::rankOf(e[0]) : 0;
        const int r1 = e.size() > 1 ? entry_fold::rankOf(e[1]) : 0;
        return r0 * kRanks + r1;
    };

    // First pass: a stable counting sort on the first two folded characters,
    // each thread counting and then placing its own share of the lines.
    std::vector<std::vector<std::uint32_t>> counts(static_cast<std::size_t>(chunks));
    runTasks(
        chunks,
        [&](int c) {
            std::vector<std::uint32_t>& count = counts[std::size_t(c)];
            count.assign(kBuckets, 0);
            for (std::size_t i = chunkBegin(c); i < chunkBegin(c + 1); ++i)
                ++count[bucketOf(rows_[i])];
        },
        parallel);
    std::vector<std::size_t> bucketStart(kBuckets + 1);
    std::size_t at = 0;
    for (int b = 0; b < kBuckets; ++b) {
        bucketStart[std::size_t(b)] = at;
        for (int c = 0; c < chunks; ++c) {
            const std::uint32_t k = counts[std::size_t(c)][std::size_t(b)];
            counts[std::size_t(c)][std::size_t(b)] = std::uint32_t(at);
            at += k;
        }
    }
    bucketStart[kBuckets] = at;
    const std::unique_ptr<Element[]> elements(new Element[n]);
    runTasks(
        chunks,
        [&](int c) {
            std::vector<std::uint32_t>& next = counts[std::size_t(c)];
            for (std::size_t i = chunkBegin(c); i < chunkBegin(c + 1); ++i) {
                const std::uint32_t l = rows_[i];
                // Within a bucket the first two characters are the same: the
                // key starts after them.
                elements[next[bucketOf(l)]++] = {entry_fold::key(line(l), 2), l};
            }
        },
        parallel);
    counts.clear();

    // A bucket too large for one thread (many lines that begin alike) is
    // split further on the characters after, in place.
    const std::size_t groupSize = std::max<std::size_t>(n / std::size_t(chunks * 8), 1);
    std::vector<Range> ranges;
    for (int b = 0; b < kBuckets; ++b) {
        const std::size_t first = bucketStart[std::size_t(b)];
        const std::size_t count = bucketStart[std::size_t(b) + 1] - first;
        if (count == 0) continue;
        const Range r{first, count, 2};
        if (parallel && count > 2 * groupSize)
            splitRange(elements.get(), r, groupSize, lineOf, ranges, parallel);
        else
            ranges.push_back(r);
    }

    // Then each range on its own, in groups of about equal size.
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // ranges [first, last)
    for (std::size_t g = 0; g < ranges.size();) {
        std::size_t e = g + 1, size = ranges[g].count;
        while (e < ranges.size() && size + ranges[e].count <= groupSize) size += ranges[e++].count;
        groups.emplace_back(g, e);
        g = e;
    }
    const Sorter<decltype(lineOf)> sorter(lineOf);
    runTasks(
        int(groups.size()),
        [&](int g) {
            for (std::size_t i = groups[std::size_t(g)].first; i < groups[std::size_t(g)].second;
                 ++i) {
                const Range& r = ranges[i];
                if (r.count > 1) sorter.sort(elements.get() + r.first, r.count, r.depth);
            }
        },
        parallel);
    for (std::size_t i = 0; i < n; ++i) rows_[i] = elements[i].line;
}

}  // namespace tolvern
