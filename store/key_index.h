#pragma once
// The book's keys by hash, kept by the engine while it holds the folder (so
// nobody else writes the book): for each key member, the 8-byte hash of each
// record's key as the look-up rule compares it (trimmed, upper case) and the
// records that share it, lowest first. A hit is only a candidate: the caller
// reads the record and compares the key itself, so a look-up finds exactly
// what a pass over every record would find, without reading every record.

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/work_pool.h"
#include "store/book_record.h"
#include "store/file_system.h"

namespace tolvern {

// The hash of a key in its compared form (typed: upper-cased; stored:
// trimmed and upper-cased). 0 stands for the empty key, which no typed key
// matches.
quint64 keyHash(QStringView upperKey);
// The hash of a stored member's key (Windows-1252, ending at a zero byte or
// the width): the same number as keyHash of its trimmed, upper-cased text.
quint64 storedKeyHash(const char* member, qsizetype width);

// One member's keys: per record its hash and the next record with the same
// hash; an open-addressed table holds the lowest record of each hash.
class MemberKeys {
  public:
    explicit MemberKeys(std::vector<quint64> hashes = {});
    int size() const { return int(hash_.size()); }
    // Records whose key has this hash, in ascending order.
    std::vector<int> records(quint64 hash) const;
    // Record n (from 1) now has this hash; n may be one past the end.
    void set(int n, quint64 hash);
    // Record n is gone; those after it move down by one.
    void erase(int n);
    // Records past count go; missing ones up to count have no key.
    void resize(int count);
    quint64 hashOf(int n) const { return hash_[size_t(n - 1)]; }
    // The bytes held, for the memory a book costs.
    size_t bytes() const;

  private:
    size_t home(quint64 hash) const { return size_t(hash) & (slots_.size() - 1); }
    // The slot that holds the lowest record of the hash, or none.
    std::optional<size_t> slotOf(quint64 hash) const;
    void link(int n);
    void unlink(int n);
    void removeSlot(size_t s);
    void rehash(size_t capacity);
    std::vector<quint64> hash_;   // by record - 1; 0: no key
    std::vector<quint32> next_;   // by record - 1; 0: the last of its hash
    std::vector<quint32> slots_;  // a record number; 0 is free
    size_t used_ = 0;
};

class KeyIndex {
  public:
    KeyIndex();
    ~KeyIndex();
    KeyIndex(const KeyIndex&) = delete;
    KeyIndex& operator=(const KeyIndex&) = delete;

    // Forgets everything and reads the keys of `members` from the data file
    // at path anew (every record, as the book counts them): on a thread of
    // its own where the file system allows calls from several threads,
    // otherwise at the first look-up. A member asked for later is read when
    // first asked for.
    void rebuild(FileSystem& fs, const QString& path, std::vector<const MemberInfo*> members);
    // The file may no longer hold what the index says (a failed write, a
    // file replaced): nothing is answered until rebuild().
    void invalidate();
    bool valid() const { return valid_; }

    // Record n (from 1; one past the end adds it) now holds `record`.
    void recordWritten(int n, const BookRecord& record);
    // Record n was deleted; those after it move down by one.
    void recordErased(int n);

    // The records whose member m may equal the typed key, lowest first;
    // none where the index cannot answer (the caller then reads every
    // record). Waits for a build under way; `progress` hears how much of a
    // build is done (done, total) while it waits. Reading a member for the
    // first time happens here. Reading failures are not thrown: the index
    // then cannot answer, and the caller's own reads tell what is wrong.
    std::optional<std::vector<int>> candidates(
        const MemberInfo& m, const QString& typedUpper,
        const std::function<void(qint64 done, qint64 total)>& progress = {});

    // The bytes the index holds.
    size_t bytes() const;

  private:
    struct Build;
    using Keys = std::map<const MemberInfo*, MemberKeys>;
    // A change made while a build runs: applied once it is done.
    struct Change {
        int record;
        bool erased;
        std::vector<quint64> hashes;  // one per member of the build
    };
    void startBuild(std::vector<const MemberInfo*> members, std::optional<int> records);
    void finishBuild(const std::function<void(qint64, qint64)>& progress);
    void stopBuild();

    FileSystem* fs_ = nullptr;
    QString path_;
    int records_ = 0;
    bool valid_ = false;
    Keys keys_;
    std::unique_ptr<Build> build_;
    std::vector<Change> pending_;
};

}  // namespace tolvern
