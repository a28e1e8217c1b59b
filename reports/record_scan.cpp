/*
 * Reads one contiguous stretch out of fixed-length records, the smallest that covers the members
 * asked for. The constructor works that stretch out and opens the file; record n then starts at
 * byte (n - 1) * kRecordLen, and both reads add first_ to it.
 */
#include "reports/record_scan.h"

#include <algorithm>
#include <cstring>

#include "store/data_file.h"

namespace tolvern {

RecordScan::RecordScan(FileSystem& fs, const QString& path,
                       const std::vector<std::string_view>& members) {
    // With no members begin stays above end, length_ stays 0 and both reads fetch nothing.
    int begin = kRecordLen, end = 0;
    for (std::string_view name : members) {
        const MemberInfo& m = member(name);
        begin = std::min(begin, m.offset);
        end = std::max(end, m.offset + m.width);
    }
    if (end > begin) {
        first_ = begin;
        length_ = end - begin;
    }
    if (!fs.exists(path)) return;
    file_ = fs.open(path, OpenMode::Read);
    count_ = recordCountFromLength(file_->size());
}

void RecordScan::read(int n, BookRecord& buffer) {
    if (!file_ || length_ == 0) return;
    char* at = buffer.data() + first_;
    const qint64 got = file_->readAt(qint64(n - 1) * kRecordLen + first_, at, length_);
    if (got < length_) std::memset(at + got, 0, static_cast<size_t>(length_ - got));
}

QByteArray RecordScan::readSpans(int first, int count) {
    QByteArray spans(qsizetype(count) * length_, '\0');
    if (file_ && count > 0 && length_ > 0)
        file_->readSpans(qint64(first - 1) * kRecordLen + first_, kRecordLen, length_, count,
                         spans.data());
    return spans;
}

}  // namespace tolvern
