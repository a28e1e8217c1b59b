#include "store/key_index.h"

#include <algorithm>
#include <cstring>

#include "store/data_file.h"
#include "store/key_rule.h"

namespace tolvern {
namespace {

// FNV-1a over the UTF-16 units, then a final mix, so that the low bits that
// pick a slot depend on every character.
struct Hasher {
    quint64 h = 14695981039346656037ull;
    void add(char16_t unit) {
        h ^= unit;
        h *= 1099511628211ull;
    }
    quint64 done() const {
        quint64 x = h;
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ull;
        x ^= x >> 33;
        return x == 0 ? 1 : x;  // 0 is the empty key's
    }
};

// Records read at a time by one thread while building: large sequential
// reads keep the disk streaming where the file is not in memory.
constexpr int kPieceRecords = 64;

struct Cancelled {};

}  // namespace

quint64 keyHash(QStringView upperKey) {
    if (upperKey.isEmpty()) return 0;
    Hasher h;
    for (const QChar c : upperKey) h.add(c.unicode());
    return h.done();
}

quint64 storedKeyHash(const char* member, qsizetype width) {
    // The key as the look-up rule compares it; one buffer per thread, as the
    // threaded read hashes every record's key.
    thread_local std::string ascii;
    ascii.clear();
    QString other;
    if (!storedKeyOf(member, width, ascii, other)) return keyHash(other);
    if (ascii.empty()) return 0;
    Hasher h;
    for (const char c : ascii) h.add(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return h.done();
}

// ---- MemberKeys ---------------------------------------------------------

MemberKeys::MemberKeys(std::vector<quint64> hashes)
    : hash_(std::move(hashes)), next_(hash_.size(), 0) {
    size_t keyed = 0;
    for (const quint64 h : hash_) keyed += h != 0;
    size_t capacity = 16;
    while (capacity < 2 * keyed) capacity *= 2;
    slots_.assign(capacity, 0);
    // From the last record down, each one put in front of its hash's list,
    // so that every list runs from the lowest record up.
    for (int n = size(); n >= 1; --n) {
        const quint64 h = hash_[size_t(n - 1)];
        if (h == 0) continue;
        size_t s = home(h);
        while (slots_[s] != 0 && hashOf(int(slots_[s])) != h) s = (s + 1) & (slots_.size() - 1);
        if (slots_[s] == 0) ++used_;
        next_[size_t(n - 1)] = slots_[s];
        slots_[s] = quint32(n);
    }
}

std::optional<size_t> MemberKeys::slotOf(quint64 hash) const {
    for (size_t s = home(hash); slots_[s] != 0; s = (s + 1) & (slots_.size() - 1))
        if (hashOf(int(slots_[s])) == hash) return s;
    return std::nullopt;
}

std::vector<int> MemberKeys::records(quint64 hash) const {
    std::vector<int> out;
    if (hash == 0) return out;
    if (const auto s = slotOf(hash))
        for (quint32 n = slots_[*s]; n != 0; n = next_[n - 1]) out.push_back(int(n));
    return out;
}

void MemberKeys::link(int n) {
    const quint64 h = hashOf(n);
    if (h == 0) return;
    if (2 * (used_ + 1) > slots_.size()) rehash(slots_.size() * 2);
    size_t s = home(h);
    while (slots_[s] != 0 && hashOf(int(slots_[s])) != h) s = (s + 1) & (slots_.size() - 1);
    if (slots_[s] == 0) {
        slots_[s] = quint32(n);
        next_[size_t(n - 1)] = 0;
        ++used_;
        return;
    }
    // Into its place in the list, which stays in ascending order.
    quint32* at = &slots_[s];
    while (*at != 0 && *at < quint32(n)) at = &next_[*at - 1];
    next_[size_t(n - 1)] = *at;
    *at = quint32(n);
}

void MemberKeys::unlink(int n) {
    const quint64 h = hashOf(n);
    if (h == 0) return;
    const auto s = slotOf(h);
    if (!s) return;
    if (slots_[*s] == quint32(n)) {
        const quint32 rest = next_[size_t(n - 1)];
        if (rest != 0)
            slots_[*s] = rest;
        else
            removeSlot(*s);
    } else {
        quint32* at = &slots_[*s];
        while (*at != 0 && *at != quint32(n)) at = &next_[*at - 1];
        if (*at != 0) *at = next_[size_t(n - 1)];
    }
    next_[size_t(n - 1)] = 0;
}

void MemberKeys::removeSlot(size_t s) {
    // Linear probing without tombstones: the entries after the freed slot
    // that could stand in it move back, so that every search still reaches
    // its entry before a free slot.
    const size_t mask = slots_.size() - 1;
    slots_[s] = 0;
    --used_;
    for (size_t j = (s + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
        const size_t want = home(hashOf(int(slots_[j])));
        // The entry at j may move to s where s lies cyclically in [want, j).
        if (((j - want) & mask) >= ((j - s) & mask)) {
            slots_[s] = slots_[j];
            slots_[j] = 0;
            s = j;
        }
    }
}

void MemberKeys::rehash(size_t capacity) {
    std::vector<quint32> old;
    old.swap(slots_);
    slots_.assign(capacity, 0);
    for (const quint32 head : old) {
        if (head == 0) continue;
        size_t s = home(hashOf(int(head)));
        while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
        slots_[s] = head;
    }
}

void MemberKeys::set(int n, quint64 hash) {
    if (n > size()) resize(n);
    if (hashOf(n) == hash) return;
    unlink(n);
    hash_[size_t(n - 1)] = hash;
    link(n);
}

void MemberKeys::erase(int n) {
    if (n < 1 || n > size()) return;
    unlink(n);
    hash_.erase(hash_.begin() + (n - 1));
    next_.erase(next_.begin() + (n - 1));
    const quint32 gone = quint32(n);
    for (quint32& v : slots_)
        if (v > gone) --v;
    for (quint32& v : next_)
        if (v > gone) --v;
}

void MemberKeys::resize(int count) {
    while (size() > count) {
        unlink(size());
        hash_.pop_back();
        next_.pop_back();
    }
    hash_.resize(size_t(count), 0);
    next_.resize(size_t(count), 0);
}

size_t MemberKeys::bytes() const {
    return hash_.capacity() * sizeof(quint64) + next_.capacity() * sizeof(quint32) +
           slots_.capacity() * sizeof(quint32);
}

// ---- KeyIndex -----------------------------------------------------------

struct KeyIndex::Build {
    std::vector<const MemberInfo*> members;
    std::atomic<bool> cancel{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::optional<int> records;  // none: as many as the file holds
    PoolTask<Keys> result;       // none: read when it is waited for
};

namespace {

// The keys of `members` in records 1 to records of the file (all of them,
// as the book counts them, for none), read in large pieces on a few
// threads.
std::map<const MemberInfo*, MemberKeys> readKeys(FileSystem& fs, const QString& path,
                                                 std::optional<int> records,
                                                 const std::vector<const MemberInfo*>& members,
                                                 const std::atomic<bool>& cancel,
                                                 std::atomic<qint64>& done,
                                                 std::atomic<qint64>* total = nullptr) {
    const auto file = fs.open(path, OpenMode::Read);
    const int count = records ? *records : recordCountFromLength(file->size());
    if (total) *total = count;
    std::vector<std::vector<quint64>> hashes(members.size(),
                                             std::vector<quint64>(size_t(count), 0));
    if (count > 0 && !members.empty()) {
        file->readPieces(0, qint64(count) * kRecordLen, qint64(kPieceRecords) * kRecordLen,
                         [&](qint64 at, const char* bytes, qint64 length) {
                             if (cancel.load(std::memory_order_relaxed)) throw Cancelled{};
                             const int first = int(at / kRecordLen);
                             const int inPiece = int(length / kRecordLen);
                             for (size_t m = 0; m < members.size(); ++m) {
                                 const MemberInfo& info = *members[m];
                                 quint64* out = hashes[m].data() + first;
                                 for (int r = 0; r < inPiece; ++r)
                                     out[r] = storedKeyHash(
                                         bytes + qint64(r) * kRecordLen + info.offset, info.width);
                             }
                             done.fetch_add(inPiece, std::memory_order_relaxed);
                         });
    }
    std::map<const MemberInfo*, MemberKeys> keys;
    for (size_t m = 0; m < members.size(); ++m)
        keys.emplace(members[m], MemberKeys(std::move(hashes[m])));
    return keys;
}

}  // namespace

KeyIndex::KeyIndex() = default;

KeyIndex::~KeyIndex() {
    stopBuild();
}

void KeyIndex::stopBuild() {
    if (!build_) return;
    build_->cancel = true;
    if (build_->result.valid()) {
        try {
            build_->result.get();
        } catch (...) {
            // Stopped on purpose: what it read, or why it failed, is not wanted.
        }
    }
    build_.reset();
    pending_.clear();
}

void KeyIndex::invalidate() {
    stopBuild();
    keys_.clear();
    valid_ = false;
}

void KeyIndex::rebuild(FileSystem& fs, const QString& path,
                       std::vector<const MemberInfo*> members) {
    invalidate();
    fs_ = &fs;
    path_ = path;
    records_ = 0;
    valid_ = true;
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    startBuild(std::move(members), std::nullopt);
}

void KeyIndex::startBuild(std::vector<const MemberInfo*> members, std::optional<int> records) {
    build_ = std::make_unique<Build>();
    Build* b = build_.get();
    b->members = std::move(members);
    b->records = records;
    if (!fs_->allowsThreads()) return;  // read when it is waited for
    b->result = PoolTask<Keys>([b, fs = fs_, path = path_] {
        return readKeys(*fs, path, b->records, b->members, b->cancel, b->done, &b->total);
    });
}

void KeyIndex::finishBuild(const std::function<void(qint64, qint64)>& progress) {
    Build& b = *build_;
    try {
        Keys read;
        if (!b.result.valid()) {
            // Read here, on this thread and its helpers.
            read = readKeys(*fs_, path_, b.records, b.members, b.cancel, b.done, &b.total);
        } else {
            bool told = false;
            const auto since = std::chrono::steady_clock::now();
            while (!b.result.waitFor(std::chrono::milliseconds(20))) {
                // Where no pool thread has begun it for a while (every one
                // busy), it is read here, without a display of its progress.
                if (!b.result.begun() &&
                    std::chrono::steady_clock::now() - since > std::chrono::seconds(1))
                    break;
                if (!progress || b.total.load() == 0) continue;
                progress(b.done.load(), b.total.load());
                told = true;
            }
            if (told) progress(b.total.load(), b.total.load());
            // Every thread of the read has stopped here; its failure comes now.
            read = b.result.get();
        }
        if (keys_.empty()) records_ = int(b.total.load());
        for (auto& [m, keys] : read) keys_.insert_or_assign(m, std::move(keys));
    } catch (const FileError&) {
        // The reads failed: nothing is known until the next rebuild.
        invalidate();
        return;
    }
    // What was written meanwhile, in order.
    for (const Change& c : pending_) {
        if (c.erased && c.record <= records_) --records_;
        if (!c.erased) records_ = std::max(records_, c.record);
        for (size_t m = 0; m < b.members.size(); ++m) {
            MemberKeys& keys = keys_.at(b.members[m]);
            if (c.erased)
                keys.erase(c.record);
            else
                keys.set(c.record, c.hashes[m]);
        }
    }
    build_.reset();
    pending_.clear();
}

void KeyIndex::recordWritten(int n, const BookRecord& record) {
    if (!valid_) return;
    if (build_) {
        Change c{n, false, {}};
        for (const MemberInfo* m : build_->members)
            c.hashes.push_back(storedKeyHash(record.data() + m->offset, m->width));
        pending_.push_back(std::move(c));
        return;
    }
    records_ = std::max(records_, n);
    for (auto& [m, keys] : keys_) keys.set(n, storedKeyHash(record.data() + m->offset, m->width));
}

void KeyIndex::recordErased(int n) {
    if (!valid_) return;
    if (build_) return pending_.push_back({n, true, {}});
    if (n <= records_) --records_;
    for (auto& [m, keys] : keys_) keys.erase(n);
}

std::optional<std::vector<int>> KeyIndex::candidates(
    const MemberInfo& m, const QString& typedUpper,
    const std::function<void(qint64, qint64)>& progress) {
    if (!valid_) return std::nullopt;
    if (build_) finishBuild(progress);
    if (!valid_) return std::nullopt;
    if (!keys_.count(&m)) {
        // A member first asked for now (a Go To on another field).
        startBuild({&m}, records_);
        finishBuild(progress);
        if (!valid_) return std::nullopt;
    }
    return keys_.at(&m).records(keyHash(typedUpper));
}

size_t KeyIndex::bytes() const {
    size_t total = 0;
    for (const auto& [m, keys] : keys_) total += keys.bytes();
    return total;
}

}  // namespace tolvern
