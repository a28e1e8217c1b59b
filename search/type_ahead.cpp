#include "search/type_ahead.h"

#include <algorithm>
#include <limits>

#include "search/entry_fold.h"

namespace tolvern {
namespace {

qint16 clamp16(qsizetype n) {
    return static_cast<qint16>(std::min<qsizetype>(n, std::numeric_limits<qint16>::max()));
}

}  // namespace

int compareEntries(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive);
}

TypeAhead& TypeAhead::shared() {
    static TypeAhead state;
    return state;
}

std::optional<int> TypeAhead::FindPrefixMatch(const ListEntries& entries, int selected,
                                              const QString& s) {
    const int count = static_cast<int>(entries.size());
    if (count == 0) return std::nullopt;
    // The text folded once; each entry is compared on its bytes, and only
    // on its first s.size() characters (the prefix).
    const entry_fold::Query query(s);
    auto compareAt = [&](int row) { return query.compareWithPrefixOf(entries.bytesAt(row)); };
    const int start = (selected >= 0 && selected < count) ? selected : 0;
    const int atStart = compareAt(start);
    if (atStart == 0) return start;

    // The scan goes forward from the first entry (s sorts before the start's
    // prefix) or from the next one (s sorts after it) and ends at the first
    // prefix that s does not sort after. The list being sorted, the prefixes
    // rise with it, so that entry is found by halving.
    int lo = atStart < 0 ? 0 : start + 1;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareAt(mid) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < count && compareAt(lo) == 0) return lo;
    return std::nullopt;
}

void TypeAhead::searchGotFocus(TypeAheadView& view) {
    TypedLength = 0;
    view.selectSearchText(0, static_cast<int>(view.searchText().size()));
}

void TypeAhead::searchKeyDown(TypeAheadView& view, EditKey key) {
    if (key == EditKey::Other) {
        AutoComplete = true;
        return;
    }
    AutoComplete = false;
    if (key == EditKey::Backspace) view.selectEntry(-1);
}

void TypeAhead::searchCharacter(TypeAheadView& view) {
    KeySource = Source::SearchBox;
    if (AutoComplete) TypedLength = clamp16(view.searchText().size() + 1);
}

void TypeAhead::searchTextChanged(TypeAheadView& view) {
    if (KeySource != Source::SearchBox || !AutoComplete || Completing) return;
    const QString text = view.searchText();
    const qsizetype n = text.size();
    if (n == 0) return;
    TypedLength = clamp16(std::min<qsizetype>(TypedLength, n));
    const std::optional<int> match = FindPrefixMatch(view.entries(), view.selectedEntry(), text);

    // Our own changes of the box and the list must not start another round.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } completing(Completing);

    if (!match) {
        view.selectEntry(-1);
        return;
    }
    view.selectEntry(*match);
    const QString entry = view.entries().textAt(*match);
    view.setSearchText(entry);
    view.selectSearchText(TypedLength, static_cast<int>(entry.size()) - TypedLength);
}

void TypeAhead::listPressed() {
    KeySource = Source::List;
    TypedLength = 0;
}

void TypeAhead::listSelectionChanged(TypeAheadView& view) {
    const int selected = view.selectedEntry();
    if (selected < 0 || KeySource != Source::List) return;
    if (selected >= view.entries().size()) return;
    view.setSearchText(view.entries().textAt(selected));
}

}  // namespace tolvern
