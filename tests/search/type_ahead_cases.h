#pragma once
// Key sequences over the entries Apple, Apricot and Banana and the state they
// must end in. Run against the type-ahead alone and against the real window.
//
// Steps: a letter types it; <BS> Backspace; <DEL> Delete; <ALL> Ctrl+A
// (select the whole text); <FOCUS> the search box gets the focus;
// <CLICK:n> a click on entry n; <DOWN> the down arrow in the list.

#include <QString>
#include <QStringList>
#include <ostream>
#include <variant>
#include <vector>

namespace tolvern::test {

struct TypeAheadCase {
    const char* name;
    bool emptyList;  // no list loaded (no option chosen)
    const char* steps;
    const char* text;      // the search box at the end
    const char* selected;  // its highlighted part
    int entry;             // the selected list entry, -1 for none
};

inline void PrintTo(const TypeAheadCase& c, std::ostream* os) {
    *os << c.name;
}

inline const QStringList kFruit = {"Apple", "Apricot", "Banana"};

inline const TypeAheadCase kTypeAheadCases[] = {
    {"FirstLetterCompletesApple", false, "a", "Apple", "pple", 0},
    {"SecondLetterKeepsApple", false, "ap", "Apple", "ple", 0},
    {"ThirdLetterMovesToApricot", false, "apr", "Apricot", "icot", 1},
    {"NoMatchClearsSelectionKeepsText", false, "aprx", "Aprx", "", -1},
    {"BackspaceRemovesAndDoesNotComplete", false, "aprx<BS>", "Apr", "", -1},
    {"TypingAfterBackspaceCompletesAgain", false, "aprx<BS>i", "Apricot", "cot", 1},
    {"BackspaceOverCompletionClearsSelection", false, "ap<BS>", "Ap", "", -1},
    {"TypingAfterBackspaceOverCompletion", false, "ap<BS>p", "Apple", "le", 0},
    {"DeleteRemovesCompletionKeepsEntry", false, "apr<DEL>", "Apr", "", 1},
    {"UpperCaseMatchesShowsEntrysCase", false, "AP", "Apple", "ple", 0},
    {"MixedCaseMatches", false, "aPR", "Apricot", "icot", 1},
    {"LaterEntry", false, "b", "Banana", "anana", 2},
    {"NothingStartsWithIt", false, "c", "c", "", -1},
    {"SelectAllAndTypeKeepsCurrentEntry", false, "apr<ALL>a", "Apricot", "pricot", 1},
    {"SelectAllAndTypeMovesWhenCurrentFails", false, "apr<ALL>b", "Banana", "anana", 2},
    {"SelectAllAndTypeGoesBackToFirstMatch", false, "b<ALL>a", "Apple", "pple", 0},
    {"ClickPutsEntryInBox", false, "<CLICK:2>", "Banana", "", 2},
    {"ArrowPutsEachEntryInBox", false, "<CLICK:0><DOWN>", "Apricot", "", 1},
    {"TypingAfterClickStartsFresh", false, "<CLICK:2><FOCUS>a", "Apple", "pple", 0},
    {"FocusSelectsWholeText", false, "<CLICK:1><FOCUS>", "Apricot", "Apricot", 1},
    {"TypingWithEmptyList", true, "ab", "ab", "", -1},
    {"BackspaceWithEmptyList", true, "ab<BS>", "a", "", -1},
};

// Splits a step string into its steps: single letters and <...> tokens.
inline QStringList splitSteps(const char* steps) {
    QStringList out;
    const QString s = QString::fromLatin1(steps);
    for (qsizetype i = 0; i < s.size();) {
        if (s[i] == u'<') {
            const qsizetype end = s.indexOf(u'>', i);
            out << s.mid(i, end - i + 1);
            i = end + 1;
        } else {
            out << s.mid(i, 1);
            ++i;
        }
    }
    return out;
}

}  // namespace tolvern::test
