#pragma once
// One open data file of BookRecords. Records are numbered from 1.

#include "store/book_record.h"
#include "store/file_system.h"

#include <memory>

namespace tolvern {

// length / 13,860 as a real number, rounded half to even, at least 1.
int recordCountFromLength(qint64 length);

class DataFile {
public:
    DataFile() = default;
    // Opens (creating when missing) the data file. Throws FileError.
    DataFile(FileSystem& fs, const QString& path);

    bool isOpen() const { return file_ != nullptr; }
    const QString& path() const { return path_; }

    // Record n into buffer; a record past the end reads as zero bytes.
    // Throws FileError, or when the file is closed.
    void read(int n, BookRecord& buffer);
    // The whole buffer as record n, in one positioned write.
    void write(int n, const BookRecord& buffer);
    // The record count from the file's current length.
    int recordCount();
    // Makes the writes so far durable.
    void flush();
    // Closing twice does nothing.
    void close() { file_.reset(); }

private:
    File& file();
    std::unique_ptr<File> file_;
    QString path_;
};

}  // namespace tolvern
