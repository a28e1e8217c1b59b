#pragma once
// The Search window's type-ahead: as the user types into the search box, the
// first list entry that starts with the typed text is selected and the box is
// completed with it, the completion highlighted so the next key replaces it.
// A plain class fed by the window's events; its state lives for the whole run.

#include <QStringList>
#include <optional>

#include "search/list_entries.h"

namespace tolvern {

// The one comparison of the Search window: the list's order and every match.
// Ignores the case of letters; otherwise compares character by character.
int compareEntries(QStringView a, QStringView b);

// The search box and the sorted list as the type-ahead sees them.
class TypeAheadView {
  public:
    virtual ~TypeAheadView() = default;
    virtual QString searchText() const = 0;
    // Replaces the box's text. The window reports the change back through
    // TypeAhead::searchTextChanged, as it does for every change.
    virtual void setSearchText(const QString& text) = 0;
    virtual void selectSearchText(int start, int length) = 0;
    // Sorted with compareEntries.
    virtual const ListEntries& entries() const = 0;
    // The selected entry, or -1 for none.
    virtual int selectedEntry() const = 0;
    // Selects an entry (-1 clears); the window reports the change back
    // through TypeAhead::listSelectionChanged.
    virtual void selectEntry(int index) = 0;
};

class TypeAhead {
  public:
    enum class EditKey { Backspace, Delete, Clear, Other };

    // The state the window uses, shared by every opening of it during the run.
    static TypeAhead& shared();

    // The search box got the focus: nothing typed yet, the whole text selected.
    void searchGotFocus(TypeAheadView& view);
    // A key went down in the search box, before any character reaches the text.
    void searchKeyDown(TypeAheadView& view, EditKey key);
    // A character was typed in the search box, before the text changes.
    void searchCharacter(TypeAheadView& view);
    // The search box's text changed, whatever changed it: completes typed text.
    void searchTextChanged(TypeAheadView& view);
    // A key or a mouse button went down in the list.
    void listPressed();
    // The list's selection changed: a picked entry fills the search box.
    void listSelectionChanged(TypeAheadView& view);

    // The entry whose first n characters equal the n characters of s, or none.
    // The selected entry stays the match while it still matches; otherwise the
    // first matching entry in the list's order.
    static std::optional<int> FindPrefixMatch(const ListEntries& entries, int selected,
                                              const QString& s);

    // Where the last input came from.
    enum class Source : qint16 {
        None = 0,       // neither yet
        SearchBox = 1,  // a character typed in the search box
        List = 2,       // a key or mouse button in the list
    };
    Source KeySource = Source::None;
    // How many leading characters of the search box were typed; the rest is completion.
    qint16 TypedLength = 0;
    // True while the type-ahead itself changes the box and the list.
    bool Completing = false;
    // False after Backspace, Delete or Clear in the search box, true after any other key.
    bool AutoComplete = false;
};

}  // namespace tolvern
