#include "store/data_file.h"

#include <cmath>
#include <cstring>

namespace tolvern {

int recordCountFromLength(qint64 length) {
    const double exact = static_cast<double>(length) / kRecordLen;
    const double rounded = std::nearbyint(exact);  // default rounding: half to even
    return rounded < 1 ? 1 : static_cast<int>(rounded);
}

DataFile::DataFile(FileSystem& fs, const QString& path)
    : file_(fs.open(path, OpenMode::ReadWrite)), path_(path) {}

File& DataFile::file() {
    if (!file_) throw FileError(FileErrorKind::Io, path_, "data file is closed");
    return *file_;
}

void DataFile::read(int n, BookRecord& buffer) {
    File& f = file();
    const qint64 got = f.readAt(qint64(n - 1) * kRecordLen, buffer.data(), kRecordLen);
    if (got < kRecordLen) std::memset(buffer.data() + got, 0, static_cast<size_t>(kRecordLen - got));
}

void DataFile::write(int n, const BookRecord& buffer) {
    file().writeAt(qint64(n - 1) * kRecordLen, buffer.data(), kRecordLen);
}

int DataFile::recordCount() { return recordCountFromLength(file().size()); }

void DataFile::flush() { file().sync(); }

}  // namespace tolvern
