#pragma once
// Reads a book's data file record by record and never writes it: reports and
// exports look at a book, they do not change it.

#include <memory>
#include <string_view>
#include <vector>

#include "store/book_record.h"
#include "store/file_system.h"

namespace tolvern {

class RecordScan {
  public:
    // Opens the file for reading only. A missing file holds no records (and
    // is not created); any other failure throws FileError. Only the bytes that
    // hold `members` are read from each record; the rest of the buffer is left
    // as it is.
    RecordScan(FileSystem& fs, const QString& path, const std::vector<std::string_view>& members);

    // As the book counts them: the length in records, rounded half to even,
    // at least 1; 0 for a missing file.
    int recordCount() const { return count_; }
    // Record n (from 1) into buffer; bytes past the end of the file read as
    // zero. Throws FileError.
    void read(int n, BookRecord& buffer);
    // The bytes that hold `members` in records first to first + count - 1,
    // span() bytes a record one after the other, read many at a time
    // (bytes past the end read as zero). Byte `offset` of a record is at
    // offset - spanStart() in its span. Throws FileError.
    QByteArray readSpans(int first, int count);
    int spanStart() const { return first_; }
    int span() const { return length_; }

  private:
    std::unique_ptr<File> file_;
    int count_ = 0;
    int first_ = 0;  // the span of the record that holds the members
    int length_ = 0;
};

}  // namespace tolvern
