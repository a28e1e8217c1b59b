/*
 * Makes the input files for the benchmark: part books, key lists and repair summaries. Their text
 * comes from word tables through a small seeded generator, so the arguments of a call decide the
 * content. Each writer opens an OutFile, gathers its data in memory to keep system calls few, and
 * must end with finish(), which flushes to disk. Failures are thrown as std::runtime_error.
 */
#include "bench/bench_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <stdexcept>
#include <vector>

#include "books/parts_book.h"
#include "store/book_record.h"

namespace tolvern::bench {
namespace {

// splitmix64: small, fast and the same everywhere.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        // The state moves by a fixed odd step and only the copy z is mixed, so neighbouring seeds
        // such as n and n + 1, and a seed of 0, still give scattered values.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must not be 0.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

// The order and number of the words decide what each draw yields, so a change here alters the
// generated files and typingWord() alike.
const char* const kWords[] = {
    "Bearing",  "Bolt",   "Bushing", "Belt",      "Cable",  "Chain",      "Clamp",   "Coupling",
    "Cylinder", "Filter", "Fitting", "Flange",    "Fuse",   "Gasket",     "Gear",    "Hose",
    "Impeller", "Key",    "Lamp",    "Motor",     "Nozzle", "Nut",        "O-ring",  "Pin",
    "Piston",   "Pulley", "Pump",    "Relay",     "Ring",   "Rod",        "Screw",   "Seal",
    "Sensor",   "Shaft",  "Spring",  "Sprocket",  "Switch", "Thermostat", "Valve",   "Washer",
    "Wheel",    "Wire",   "bracket", "contactor", "damper", "elbow",      "grommet", "hinge",
};
constexpr std::uint64_t kWordCount = std::size(kWords);

const char* const kSizes[] = {"M6",       "M8",  "M10",  "1/4\"", "3/8\"", "1/2\"",
                              "6204-2RS", "24V", "230V", "DN25",  "DN50",  "#12",
                              "10x1.5",   "SKF", "NBR",  "PTFE"};

// write() may take fewer bytes than asked, so the loop goes on from where it stopped.
void writeAll(int fd, const char* data, std::size_t n, const QString& path) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) throw std::runtime_error("cannot write " + path.toStdString());
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Owns the descriptor. When an exception cuts a writer short, the destructor closes the file
// without flushing it.
class OutFile {
  public:
    explicit OutFile(const QString& path) : path_(path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                     0644);
        if (fd_ < 0) throw std::runtime_error("cannot create " + path.toStdString());
    }
    ~OutFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    void write(const char* data, std::size_t n) { writeAll(fd_, data, n, path_); }
    void write(const std::string& s) { write(s.data(), s.size()); }
    void finish() {
        if (::fdatasync(fd_) != 0) throw std::runtime_error("cannot flush " + path_.toStdString());
        ::close(fd_);
        // Keeps the destructor from closing the same descriptor number again.
        fd_ = -1;
    }

  private:
    QString path_;
    int fd_ = -1;
};

// Takes four draws from r, one per statement, so their order is fixed.
std::string describe(Random& r) {
    std::string s = kWords[r.below(kWordCount)];
    s += ' ';
    s += kSizes[r.below(std::size(kSizes))];
    s += ' ';
    s += kWords[r.below(kWordCount)];
    s += ' ';
    s += std::to_string(r.below(100000));
    return s;
}

}  // namespace

QString partNumberOf(int n) {
    return QString::asprintf("P%07d", n);
}

// Seeded with n alone, so a caller can work out the description of record n without reading the
// book; the number at the end keeps descriptions distinct.
QString descriptionOf(int n) {
    Random r{static_cast<std::uint64_t>(n)};
    return QString::fromStdString(describe(r)) + QString::asprintf(" #%d", n);
}

void writePartsBook(const QString& path, int records) {
    OutFile out(path);
    constexpr int kBatch = 64;
    std::vector<char> batch;
    batch.reserve(std::size_t(kBatch) * kRecordLen);
    BookRecord record;
    for (int n = 1; n <= records; ++n) {
        if (n < records) {
            // A seed other than the one descriptionOf() uses, so the suppliers do not simply
            // repeat the words of the description.
            Random r{static_cast<std::uint64_t>(n) * 7919};
            record.store("Partnum", partNumberOf(n));
            record.store("Description", descriptionOf(n));
            record.store("Dealer", QString::fromLatin1(kWords[r.below(kWordCount)]) + " Supply");
            record.store("Supply", QString::fromLatin1(kWords[r.below(kWordCount)]) + " Works");
            record.store("te", QString::asprintf("555-%04d", int(r.below(10000))));
            record.store("txtbin", QString::asprintf("B%03d", int(r.below(1000))));
            record.store("manum", "Maintenance");
        } else {
            // The empty record New leaves at the end of a book.
            for (const FieldDef& f : partsDefinition().fields) record.blank(f.member);
        }
        batch.insert(batch.end(), record.data(), record.data() + kRecordLen);
        // With room for exactly 64 records, a book of 130 goes out as 64, 64 and 2.
        if (batch.size() == batch.capacity() || n == records) {
            out.write(batch.data(), batch.size());
            batch.clear();
        }
    }
    out.finish();
}

void writeKeyList(const QString& path, int lines, std::uint64_t seed) {
    OutFile out(path);
    Random r{seed};
    std::string chunk;
    for (int i = 0; i < lines; ++i) {
        chunk += describe(r);
        chunk += "\r\n";
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    // Writes what is left below the 1 MiB mark; an empty chunk writes nothing.
    out.write(chunk);
    out.finish();
}

void writeRepairSummaries(const QString& path, int lines, std::uint64_t seed) {
    OutFile out(path);
    Random r{seed};
    const std::string rule(55, '_');
    std::string chunk;
    int written = 0;
    auto line = [&](const std::string& text) {
        // Drops everything past the limit, so the last block may end in the middle.
        if (written == lines) return;
        chunk += text;
        chunk += "\r\n";
        ++written;
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    };
    while (written < lines) {
        line("Department:  Maintenance " + std::to_string(r.below(20)));
        line(std::string("Machine Name:  ") + kWords[r.below(kWordCount)] + " press " +
             std::to_string(r.below(300)));
        line("Enter Date :  Jan " + std::to_string(1 + r.below(28)) + " 2025");
        line("Repaired By:  Technician " + std::to_string(r.below(40)));
        line("Time Started:  " + std::to_string(6 + r.below(10)) + ":00");
        line("Time Finished:  " + std::to_string(8 + r.below(10)) + ":30");
        line("Total Down Time:  " + std::to_string(1 + r.below(9)) + " hours");
        line("Work Done:" + rule);
        // The work done, in pieces of 40 characters.
        std::string done = "Replaced the " + describe(r) + " and checked the " + describe(r) +
                           ", ran the machine for an hour.";
        // A text of 100 characters gives pieces of 40, 40 and 20; one of 120 gives three full
        // pieces and an empty line, since substr() accepts a start equal to the size.
        for (std::size_t at = 0; at <= done.size(); at += 40) line(done.substr(at, 40));
        line(rule);
        line("");
    }
    out.write(chunk);
    out.finish();
}

// Wraps round the 48 words: index 50 gives word 2, "Bushing". Entries made by describe() start
// with a word of the same table.
std::string typingWord(std::uint64_t index) {
    return kWords[index % kWordCount];
}

}  // namespace tolvern::bench
