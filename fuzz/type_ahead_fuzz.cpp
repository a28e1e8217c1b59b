// The Search window's type-ahead over arbitrary entries and key sequences:
// the input's first part gives the list file's lines, the rest the keys.
#include "fuzz/support/memory_file_system.h"
#include "search/type_ahead.h"
#include "store/cp1252.h"
#include "store/list_file.h"

namespace tolvern {
namespace {

// A search box and a list as the window has them: typing replaces the
// selection, and every change is reported back as the window reports it.
class View : public TypeAheadView {
  public:
    View(TypeAhead& t, const ListEntries& entries) : ta_(t), list_(entries) {}

    // Key down, then the character, then the text change that edit() reports. The first two run
    // before edit(), so a selection they change through the view is the one replaced.
    void type(const QString& c) {
        ta_.searchKeyDown(*this, TypeAhead::EditKey::Other);
        ta_.searchCharacter(*this);
        edit(c);
    }
    // Backspace also arrives as a character; Delete and Clear report only the key down. Where
    // Backspace or Delete finds no selection, one character is selected first: with the cursor at
    // 3, Backspace takes index 2 and Delete index 3.
    void erase(TypeAhead::EditKey key) {
        ta_.searchKeyDown(*this, key);
        if (key == TypeAhead::EditKey::Backspace) ta_.searchCharacter(*this);
        if (key == TypeAhead::EditKey::Clear) {
            start_ = 0;
            length_ = int(text_.size());
        } else if (length_ == 0) {
            const bool back = key == TypeAhead::EditKey::Backspace;
            if (back ? cursor_ == 0 : cursor_ == text_.size()) return;
            start_ = back ? cursor_ - 1 : cursor_;
            length_ = 1;
        }
        edit({});
    }
    void focus() { ta_.searchGotFocus(*this); }
    void pick(int row) {
        ta_.listPressed();
        // Wraps the byte into the list, so 7 among three entries picks row 1. An empty list must
        // not reach the modulo and gets -1, no selection.
        selectEntry(list_.isEmpty() ? -1 : row % int(list_.size()));
    }

    QString searchText() const override { return text_; }
    void setSearchText(const QString& t) override {
        // Unchanged text ends here, with cursor and selection kept and nothing reported. Otherwise
        // the state is complete before the report, because the type-ahead may call back into the
        // view from it.
        if (t == text_) return;
        text_ = t;
        cursor_ = int(t.size());
        length_ = 0;
        ta_.searchTextChanged(*this);
    }
    void selectSearchText(int start, int length) override {
        FUZZ_CHECK(start >= 0 && length >= 0 && start + length <= text_.size());
        start_ = start;
        length_ = length;
        cursor_ = start + length;
    }
    const ListEntries& entries() const override { return list_; }
    int selectedEntry() const override { return selected_; }
    void selectEntry(int index) override {
        FUZZ_CHECK(index >= -1 && index < list_.size());
        if (index == selected_) return;
        selected_ = index;
        ta_.listSelectionChanged(*this);
    }

  private:
    void edit(const QString& insert) {
        // With "abcd", start 1 and length 2, inserting "x" gives "axd" and cursor 2. Without a
        // selection length_ is 0, so nothing is removed and the text goes in at the cursor.
        const int at = length_ > 0 ? start_ : cursor_;
        const QString before = text_;
        text_.remove(at, length_);
        text_.insert(at, insert);
        cursor_ = at + int(insert.size());
        length_ = 0;
        if (text_ != before) ta_.searchTextChanged(*this);
    }

    TypeAhead& ta_;
    const ListEntries& list_;
    QString text_;
    int cursor_ = 0, start_ = 0, length_ = 0;
    int selected_ = -1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The first zero byte divides the input; without one everything is list and no keys follow.
    // Later zero bytes are typed as characters.
    const qsizetype split = input.indexOf('\0');
    ListEntries list(split < 0 ? input : input.left(split));
    list.sortForSearch();
    const QStringList entries = list.texts();
    FUZZ_CHECK(entries.size() == splitListLines(list.sourceBytes()).size());
    for (int i = 1; i < entries.size(); ++i)
        FUZZ_CHECK(compareEntries(entries[i - 1], entries[i]) <= 0);
    const QByteArray keys = split < 0 ? QByteArray() : input.mid(split + 1);

    TypeAhead ta;
    View view(ta, list);
    view.focus();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto k = static_cast<unsigned char>(keys[i]);
        switch (k) {
            case 1:
                view.erase(TypeAhead::EditKey::Backspace);
                break;
            case 2:
                view.erase(TypeAhead::EditKey::Delete);
                break;
            case 3:
                view.erase(TypeAhead::EditKey::Clear);
                break;
            case 4:
                view.focus();
                break;
            case 5:
                // The byte after a 5 is the row, consumed here so that it is not played as a key;
                // a 5 at the very end does nothing.
                if (i + 1 < keys.size()) view.pick(static_cast<unsigned char>(keys[++i]));
                break;
            default:
                view.type(cp1252::decode(keys.constData() + i, 1));
                break;
        }
        // The typed length may stand past a box that was cleared since; the
        // type-ahead cuts it to the text before it uses it.
        FUZZ_CHECK(ta.TypedLength >= 0);
        const QString typed = view.searchText().left(ta.TypedLength);
        const auto match = TypeAhead::FindPrefixMatch(list, view.selectedEntry(), typed);
        if (match) {
            FUZZ_CHECK(*match >= 0 && *match < entries.size());
            // Only as many characters as were typed are compared, so a longer entry still matches.
            FUZZ_CHECK(compareEntries(entries[*match].left(typed.size()), typed) == 0);
        }
    }
    return 0;
}

}  // namespace tolvern
