/*
 * Searches the books by comparing folded bytes, decoding text only for the hits. The constructor
 * folds the search text, plans which bytes of each book's records to read and cuts the books into
 * pieces; workers then take pieces from a shared counter until none is left. Each worker reads a
 * piece, folds it, looks for the text field by field and hands hits over in batches under one
 * mutex. The last worker to finish reports the total.
 */
#include "search/find_all.h"

#include <QChar>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "books/book_table.h"
#include "store/cp1252.h"
#include "store/data_file.h"

namespace tolvern {

namespace find_fold {
namespace {

// The character with its case folded and its accent taken off.
QChar plainFolded(QChar c) {
    QString s(c);
    // Decomposition puts the base letter first: "É" becomes "E" and a combining accent, and the
    // "E" then folds to "e".
    const QString parts = s.normalized(QString::NormalizationForm_D);
    const QChar base = parts.isEmpty() ? c : parts.at(0);
    return QChar(char16_t(QChar::toCaseFolded(base.unicode())));
}

}  // namespace

const std::array<char, 256>& table() {
    static const std::array<char, 256> t = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QChar folded = plainFolded(cp1252::decode(&byte, 1).at(0));
            const QByteArray back = cp1252::encode(QString(folded));
            // A character the code page lacks unaccented keeps its own byte, folded.
            if (back.size() == 1 && (back[0] != '?' || folded == u'?')) {
                t[std::size_t(b)] = back[0];
            } else {
                const QByteArray own = cp1252::encode(QString(QChar(
                    char16_t(QChar::toCaseFolded(cp1252::decode(&byte, 1).at(0).unicode())))));
                t[std::size_t(b)] = own.size() == 1 ? own[0] : byte;
            }
        }
        return t;
    }();
    return t;
}

std::optional<QByteArray> query(const QString& text) {
    const std::array<char, 256>& t = table();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QByteArray b = cp1252::encode(QString(c));
        // A "?" that did not come from a "?" is taken as the sign that the code page lacks the
        // character.
        if (b.size() != 1 || (b[0] == '?' && c != u'?')) {
            // Not in the code page; its plain folded form may be.
            const QByteArray plain = cp1252::encode(QString(plainFolded(c)));
            // So "ā" is searched as "a", while a Cyrillic letter ends the whole query. Each
            // character kept adds one byte, which lets the needle's size serve as the match length
            // later.
            if (plain.size() != 1 || plain[0] == '?') return std::nullopt;
            out += t[static_cast<unsigned char>(plain[0])];
            continue;
        }
        out += t[static_cast<unsigned char>(b[0])];
    }
    return out;
}

}  // namespace find_fold

namespace {

constexpr int kPiece = 64;  // records read at a time by a worker
constexpr int kSnippetBefore = 30, kSnippetAfter = 50;
using Clock = std::chrono::steady_clock;

struct FieldInfo {
    MemberInfo member;
    QString caption;
};

struct BookPlan {
    int book = 0;
    QString path;
    std::vector<FieldInfo> fields;
    MemberInfo key;
    int spanStart = kRecordLen, spanEnd = 0;  // the bytes of a record that hold them
    // Widens the span to take in one more member. Starting from the inverted range, members at 10
    // (width 20) and 50 (width 5) give 10 to 55, and the gap between them is read as well.
    void cover(const MemberInfo& m) {
        spanStart = std::min(spanStart, m.offset);
        spanEnd = std::max(spanEnd, m.offset + m.width);
    }
};

// A run of records of one book: the index into the plans, the first record's number from 1, and
// how many.
struct Piece {
    int plan;
    int first;
    int count;
};

// "&Notes :" gives "Notes": the mnemonic mark goes, then the colon, then the blank before it. A
// label with nothing left falls back to the member's name.
QString captionOf(const FieldDef& f) {
    QString c = QString(f.label).remove(u'&').trimmed();
    while (c.endsWith(u':')) c.chop(1);
    c = c.trimmed();
    return c.isEmpty() ? memberName(f.member) : c;
}

// Where a member's shown text lies: up to its first zero byte, blanks off both ends.
// Folds n bytes through the table. Plain ASCII, most of what the books hold,
// goes sixteen bytes at a time; a block with a byte above 0x7F takes the table.
void foldBytes(const unsigned char* in, char* out, qsizetype n, const std::array<char, 256>& fold) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8('A');
    // SSE2 has only signed byte comparisons, so both sides are shifted by 128. "C" minus "A" is 2,
    // flipped to -126, which is below the limit of -102, so 0x20 is added. "[" gives 26, flipped
    // to exactly -102, and stays; "@" wraps round to 127 and stays too.
    const __m128i limit = _mm_set1_epi8(char(26 - 128));
    const __m128i flip = _mm_set1_epi8(char(0x80));
    const __m128i lower = _mm_set1_epi8(0x20);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(v) != 0) {
            for (qsizetype k = i; k < i + 16; ++k) out[k] = fold[in[k]];
            continue;
        }
        // Upper-case letters are 'A' + 0 to 25: compared unsigned through the flip.
        const __m128i upper = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(v, a), flip), limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_add_epi8(v, _mm_and_si128(upper, lower)));
    }
#endif
    // The last bytes short of a block, or all of them where SSE2 is not there.
    for (; i < n; ++i) out[i] = fold[in[i]];
}

// Gives a half-open range. Two blanks, "ab", a blank and a zero byte give {2, 4}, whatever follows
// the zero; a blank member gives an empty range.
std::pair<int, int> shownRange(const char* bytes, int width) {
    const void* zero = std::memchr(bytes, 0, std::size_t(width));
    int to = zero ? int(static_cast<const char*>(zero) - bytes) : width;
    int from = 0;
    while (from < to && bytes[from] == ' ') ++from;
    while (to > from && bytes[to - 1] == ' ') --to;
    return {from, to};
}

}  // namespace

// What the workers share. The needle, plans and pieces are filled before the first worker starts
// and only read afterwards; what changes later is atomic, and the callbacks run under the mutex.
// The file system is held by reference and must outlive the search.
struct FindAllSearch::Work {
    FileSystem& fs;
    QByteArray needle;
    OnHits onHits;
    OnDone onDone;
    std::vector<BookPlan> plans;
    std::vector<Piece> pieces;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> matches{0};
    std::atomic<int> handed{0};
    std::atomic<int> running{0};
    std::mutex deliver;

    Work(FileSystem& f) : fs(f) {}

    // Hands a batch over unless cancelled; cancel() waits for one in progress.
    void hand(std::vector<FindHit>& batch) {
        if (batch.empty()) return;
        // The flag is tested under the lock that cancel() takes after setting it, so no batch can
        // slip out once cancel() has returned. The callback runs with the lock held and must not
        // call cancel() itself.
        const std::lock_guard<std::mutex> hold(deliver);
        if (!cancelled) onHits(std::move(batch));
        batch.clear();
    }

    void run() {
        std::map<int, std::unique_ptr<File>> files;  // this thread's own open files
        std::vector<FindHit> batch;
        QByteArray folded;
        const std::array<char, 256>& fold = find_fold::table();
        auto lastHand = Clock::now();
        bool handedAny = false;
        while (!cancelled) {
            // Each number is given out once, so no two workers search the same piece.
            const std::size_t at = next.fetch_add(1);
            if (at >= pieces.size()) break;
            const Piece& piece = pieces[at];
            const BookPlan& plan = plans[std::size_t(piece.plan)];
            const int span = plan.spanEnd - plan.spanStart, start = plan.spanStart;
            QByteArray spans(qsizetype(piece.count) * span, '\0');
            try {
                // If opening fails, the entry stays null and the next piece of that book tries
                // again.
                auto& file = files[piece.plan];
                if (!file) file = fs.open(plan.path, OpenMode::Read);
                // Record 65 starts after 64 whole records. From each record only the planned span
                // is fetched, and the spans land one behind the other in the buffer.
                file->readSpans(qint64(piece.first - 1) * kRecordLen + start, kRecordLen, span,
                                piece.count, spans.data());
            } catch (const FileError&) {
                continue;  // a file that cannot be read is passed over
            }
            // Folding keeps one byte for one byte, so an offset in the folded copy is the same
            // offset in the raw one.
            folded.resize(spans.size());
            foldBytes(reinterpret_cast<const unsigned char*>(spans.constData()), folded.data(),
                      spans.size(), fold);
            for (int r = 0; r < piece.count; ++r) {
                const char* raw = spans.constData() + qsizetype(r) * span;
                const char* low = folded.constData() + qsizetype(r) * span;
                // Most records hold no match anywhere: one look at the whole span first.
                if (!memmem(low, std::size_t(span), needle.constData(), std::size_t(needle.size())))
                    continue;
                // The look at the whole span may have matched across two members or behind a zero
                // byte, so each field is checked within its shown text.
                for (const FieldInfo& f : plan.fields) {
                    const int offset = f.member.offset - start;
                    const auto [from, to] = shownRange(raw + offset, f.member.width);
                    if (to - from < needle.size()) continue;
                    const void* hit = memmem(low + offset + from, std::size_t(to - from),
                                             needle.constData(), std::size_t(needle.size()));
                    if (!hit) continue;
                    // A field counts once, for its first match, however often the text occurs in
                    // it. The count comes before the cap, so the total stays right beyond it.
                    matches.fetch_add(1);
                    // fetch_add gives the value before adding, so 0 to 9999 pass and the hits stop
                    // at exactly kMostHits across all workers.
                    if (handed.fetch_add(1) >= kMostHits) continue;
                    const int pos = int(static_cast<const char*>(hit) - (low + offset + from));
                    batch.push_back(makeHit(plan, piece.first + r, f, raw + offset + from,
                                            to - from, pos, start, raw));
                }
            }
            // The first hit at once, then batches: the list fills while it is read.
            const auto now = Clock::now();
            if (!batch.empty() && (!handedAny || batch.size() >= 256 ||
                                   now - lastHand > std::chrono::milliseconds(30))) {
                hand(batch);
                handedAny = true;
                lastHand = now;
            }
        }
        hand(batch);
        // The old value is 1 for the last worker alone. Each one hands over its remaining hits
        // before counting itself out, so onDone comes after the last batch.
        if (running.fetch_sub(1) == 1) {
            const std::lock_guard<std::mutex> hold(deliver);
            if (!cancelled && onDone) onDone(matches.load());
        }
    }

    FindHit makeHit(const BookPlan& plan, int record, const FieldInfo& f, const char* text,
                    int length, int pos, int spanStart, const char* raw) const {
        FindHit h;
        h.book = plan.book;
        h.record = record;
        // The key can be read from the same span because the constructor covers the key member
        // too, even where it is not among the fields.
        const auto [kf, kt] = shownRange(raw + (plan.key.offset - spanStart), plan.key.width);
        h.key = cp1252::decode(raw + (plan.key.offset - spanStart) + kf, kt - kf);
        h.field = f.caption;
        // With a match of 5 at 100 in a text of 400, the snippet runs from 70 to 155. The match
        // starts at 30 in it, or 31 once the ellipsis stands in front. The raw bytes are decoded,
        // so case and accents show as stored.
        const int from = std::max(0, pos - kSnippetBefore);
        const int to = std::min(length, pos + int(needle.size()) + kSnippetAfter);
        QString s = cp1252::decode(text + from, to - from);
        for (QChar& c : s)
            if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
        h.matchStart = pos - from;
        h.matchLength = int(needle.size());
        if (from > 0) {
            s.prepend(QChar(0x2026));
            ++h.matchStart;
        }
        if (to < length) s.append(QChar(0x2026));
        h.snippet = s;
        return h;
    }
};

FindAllSearch::FindAllSearch(FileSystem& fs, const QDir& folder, const QString& text, OnHits onHits,
                             OnDone onDone, int threads)
    : work_(std::make_shared<Work>(fs)) {
    Work& w = *work_;
    w.onHits = std::move(onHits);
    w.onDone = std::move(onDone);
    // Shown text has its outer blanks cut off, so blanks around the search text are dropped as
    // well.
    const auto needle = find_fold::query(text.trimmed());
    if (needle && !needle->isEmpty()) {
        w.needle = *needle;
        const auto& books = bookTable();
        for (std::size_t b = 0; b < books.size(); ++b) {
            const BookDefinition& def = books[b].definition();
            BookPlan plan;
            plan.book = int(b);
            plan.path = folder.filePath(def.dataFile);
            for (const FieldDef& f : def.fields) {
                plan.fields.push_back({member(f.member), captionOf(f)});
                plan.cover(member(f.member));
            }
            plan.key = member(def.searchMember);
            plan.cover(plan.key);
            int count = 0;
            try {
                if (fs.exists(plan.path)) count = recordCountFromLength(fs.length(plan.path));
            } catch (const FileError&) {
                count = 0;
            }
            const int index = int(w.plans.size());
            w.plans.push_back(std::move(plan));
            // 150 records make pieces of 64, 64 and 22, starting at 1, 65 and 129.
            for (int first = 1; first <= count; first += kPiece)
                w.pieces.push_back({index, first, std::min(kPiece, count - first + 1)});
        }
    }
    const int n = threads > 0 ? threads : int(std::clamp(poolThreads() + 1, 1u, 8u));
    // No more workers than pieces, but at least one: with nothing to search it finds no piece and
    // still reports the search done with 0 matches.
    const int workers = std::max(1, std::min<int>(n, int(w.pieces.size())));
    // Set before any worker starts; a quick one could otherwise count down from too low a number
    // and miss being the last.
    w.running = workers;
    workers_.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i) workers_.emplace_back([work = work_] { work->run(); });
}

FindAllSearch::~FindAllSearch() {
    cancel();
    // Each worker waited for; one no pool thread has begun ends at once here.
    workers_.clear();
}

void FindAllSearch::cancel() {
    // The flag goes up before the lock is taken, so a worker that gets the lock afterwards sees it
    // and drops its batch.
    work_->cancelled = true;
    // One batch being handed over finishes before this returns.
    const std::lock_guard<std::mutex> hold(work_->deliver);
}

}  // namespace tolvern
