#pragma once
// Find in All Books: every field of every record of the six books searched
// for a text, case and accents aside. The files are read in pieces on a few
// the pool's threads, so memory stays the same however large the books are, and
// hits are handed over in batches as they are found.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/work_pool.h"
#include "store/file_system.h"

namespace tolvern {

namespace find_fold {
// Each Windows-1252 byte as the byte of its character with the case folded
// as the Search window folds it and any accent taken off ("É" and "é" as
// "e"); a character without an unaccented form in the code page stays as it is.
const std::array<char, 256>& table();
// The text folded the same way; none when it holds a character the code
// page cannot hold (no record can then match).
std::optional<QByteArray> query(const QString& text);
}  // namespace find_fold

struct FindHit {
    int book = 0;                         // index into bookTable()
    int record = 0;                       // from 1
    QString key;                          // the book's key member as shown
    QString field;                        // the caption of the field's label ("Notes")
    QString snippet;                      // the text around the match, line breaks as blanks
    int matchStart = 0, matchLength = 0;  // within the snippet
};

class FindAllSearch {
  public:
    // Batches of hits, in no fixed order between books and pieces; called on
    // worker threads, never after cancel() or the destructor return.
    using OnHits = std::function<void(std::vector<FindHit>)>;
    // Called once on a worker thread when every record was searched (not
    // after a cancel): how many fields matched.
    using OnDone = std::function<void(qint64 matches)>;

    // Starts at once on the pool's threads; an empty or unmatchable text
    // finds nothing and is done. Files that cannot be read are passed over.
    FindAllSearch(FileSystem& fs, const QDir& folder, const QString& text, OnHits onHits,
                  OnDone onDone, int threads = 0);
    // Cancels and waits for the workers, which stop within one piece.
    ~FindAllSearch();
    FindAllSearch(const FindAllSearch&) = delete;
    FindAllSearch& operator=(const FindAllSearch&) = delete;

    void cancel();

    // At most this many hits are handed over; the count goes on.
    static constexpr int kMostHits = 10000;

  private:
    struct Work;
    std::shared_ptr<Work> work_;
    std::vector<PoolTask<void>> workers_;
};

}  // namespace tolvern
