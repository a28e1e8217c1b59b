#pragma once
// The key rules that the Address Book, Work Orders and Scratch Pad books share
// in their own wording: a required and unique key checked in that order, the
// key list line written as typed, the look-ups and where the focus goes.
// Each book's test instantiates these with its own names and messages.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/book_engine.h"
#include "store/data_file.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_failures.h"

namespace tolvern::test {

struct KeyedBook {
    const char* name;
    const BookDefinition& (*definition)();
    std::unique_ptr<BookEngine> (*make)(BookForm&, Platform&, FileSystem&, const QDir&);
    const char* key;    // the key member
    const char* other;  // another member of the book
    const char* dataFile;
    const char* keyList;     // the list file that holds one key a record
    const char* required;    // the message of an empty key
    const char* duplicate;   // the message of a key in use
    bool duplicateAfterKey;  // the upper-cased key stands before it
    const char* searchPrompt;
    const char* searchTitle;
    // Where the focus goes; empty: it stays where it was.
    const char* focusAfterNew;
    const char* focusAfterDelete;
    const char* focusAfterSearch;
    const char* focusAfterFind;
};

inline void PrintTo(const KeyedBook& book, std::ostream* os) {
    *os << book.name;
}

inline std::string keyedBookName(const ::testing::TestParamInfo<KeyedBook>& info) {
    return info.param.name;
}

class KeyRules : public ::testing::TestWithParam<KeyedBook> {
  protected:
    KeyRules() : book_(GetParam()), form(book_.definition()) { reopen(); }

    void reopen() {
        book.reset();
        book = book_.make(form, platform, fs, folder.dir());
        book->load();
    }
    // Fills the key (and the other field) of the shown record and presses New.
    void add(const QString& key, const QString& other = QStringLiteral("x")) {
        form.fields[member(book_.key)] = key;
        form.fields[member(book_.other)] = other;
        book->dispatch("New");
    }
    QString& key() { return form.fields[member(book_.key)]; }
    QString& other() { return form.fields[member(book_.other)]; }
    QString duplicateMessage(const QString& upperKey) const {
        return (book_.duplicateAfterKey ? upperKey : QString()) +
               QString::fromLatin1(book_.duplicate) + "\r\n";
    }
    std::vector<ShownMessage> one(const QString& text) const { return {{text, 0, "Tolvern"}}; }
    QByteArray dataBytes() const { return folder.read(book_.dataFile); }
    QByteArray keyListBytes() const { return folder.read(book_.keyList); }
    // The key member of record n as the file holds it (padded).
    QString storedKey(int n) {
        DataFile f(PosixFileSystem::instance(), folder.path(book_.dataFile));
        BookRecord r;
        f.read(n, r);
        return r.text(book_.key);
    }
    static QString member(const char* m) { return QString::fromLatin1(m); }

    const KeyedBook& book_;
    TempFolder folder;
    ScriptedPlatform platform;
    FaultyFileSystem fs;
    MapForm form;
    std::unique_ptr<BookEngine> book;
};

TEST_P(KeyRules, EmptyKeyIsRefusedBeforeAnyRecordIsRead) {
    add("K1");
    const QByteArray before = dataBytes();
    fs.failPath(QString::fromLatin1(book_.dataFile), FileErrorKind::Io);

    add("");
    EXPECT_EQ(platform.messages, one(QString::fromLatin1(book_.required) + "\r\n"));

    // A key given: the uniqueness scan is the first to touch the file, and
    // its failure ends New, saying that the record was not saved.
    platform.messages.clear();
    add("K2");
    EXPECT_EQ(platform.messages, notSaved("the disk could not be read or written"));
    EXPECT_EQ(keyListBytes(), QByteArray("K1\r\n"));
    EXPECT_EQ(dataBytes(), before);
}

TEST_P(KeyRules, KeyInUseIsRefusedWhateverItsCaseAndStoredBlanks) {
    add(" wo5 ");  // stored with its blanks; compared trimmed
    ASSERT_TRUE(platform.messages.empty());
    const QByteArray data = dataBytes(), list = keyListBytes();
    for (const char* typed : {"WO5", "wo5", "Wo5"}) {
        platform.messages.clear();
        add(typed);
        EXPECT_EQ(platform.messages, one(duplicateMessage("WO5"))) << typed;
        EXPECT_EQ(dataBytes(), data) << "nothing saved";
        EXPECT_EQ(keyListBytes(), list) << "nothing listed";
        EXPECT_EQ(book->recordCount(), 2);
    }
}

TEST_P(KeyRules, KeyWithATrailingBlankIsAcceptedAndListedWithIt) {
    add("Ideas");
    add("Ideas ");
    add("ideas");  // the stored keys are trimmed: this one is taken
    EXPECT_EQ(platform.messages, one(duplicateMessage("IDEAS")));
    EXPECT_EQ(keyListBytes(), QByteArray("Ideas\r\nIdeas \r\n"));
    ASSERT_EQ(book->recordCount(), 3);
    book->dispatch("First");
    EXPECT_EQ(key(), "Ideas");
    book->dispatch("Next");
    EXPECT_EQ(key(), "Ideas");

    // Both look-ups reach the first of the two.
    other() = "edited";
    platform.inputs = {"ideas"};
    book->dispatch(GetParam().definition().searchKey);
    EXPECT_EQ(book->currentRecord(), 1);
    book->dispatch("Last");
    book->findByKey(book_.key, "IDEAS");
    EXPECT_EQ(book->currentRecord(), 1);
}

TEST_P(KeyRules, KeyOfBlanksPassesAndIsShownEmpty) {
    add("   ");
    add("   ");  // stored as empty, which the typed blanks never equal
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(keyListBytes(), QByteArray("   \r\n   \r\n"));
    EXPECT_EQ(book->recordCount(), 3);
    book->dispatch("First");
    EXPECT_EQ(key(), "");
}

TEST_P(KeyRules, OverLongKeyIsStoredCutButListedWhole) {
    const QString longKey = QString("K%1").arg(QString(59, u'7'));
    add(longKey);
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_EQ(keyListBytes(), longKey.toLatin1() + "\r\n");
    EXPECT_EQ(storedKey(1), longKey.left(50));

    // The whole list entry finds nothing; the stored 50 characters do.
    book->findByKey(book_.key, longKey.toLower());
    EXPECT_EQ(platform.messages, one(longKey + "  NOT FOUND\r\n"));
    EXPECT_EQ(book->currentRecord(), 2);
    book->findByKey(book_.key, longKey.left(50));
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_EQ(key(), longKey.left(50));
}

TEST_P(KeyRules, ShownRecordRefusesItsOwnKey) {
    add("A1");
    add("B2");
    book->dispatch("First");
    const QByteArray data = dataBytes();
    platform.messages.clear();
    book->dispatch("New");
    EXPECT_EQ(platform.messages, one(duplicateMessage("A1")));
    EXPECT_EQ(dataBytes(), data);
    EXPECT_EQ(book->currentRecord(), 1);
}

TEST_P(KeyRules, FocusGoesWhereTheBookSays) {
    const KeyedBook& b = GetParam();
    const auto expectFocus = [&](const char* where, const char* after) {
        EXPECT_EQ(form.focused, *where ? QString::fromLatin1(where) : QStringLiteral("before"))
            << after;
        form.focused = "before";
    };
    form.focused = "before";
    add("A1");
    expectFocus(b.focusAfterNew, "New");
    platform.buttons = {Button::No};
    book->dispatch("Delete");
    expectFocus(b.focusAfterDelete, "Delete, No");
    book->dispatch("Delete");
    expectFocus(b.focusAfterDelete, "Delete, Yes");

    const QString searchKey = b.definition().searchKey;
    platform.inputs = {"", "A1", "nothing"};
    for (const char* answer : {"empty", "found", "not found"}) {
        book->dispatch(searchKey);
        expectFocus(b.focusAfterSearch, answer);
    }
    for (const char* k : {"", "A1", "nothing"}) {
        book->findByKey(book_.key, k);
        expectFocus(b.focusAfterFind, k);
    }
}

TEST_P(KeyRules, ToolbarSearchSavesTheShownRecordBeforeItMoves) {
    add("First one", "a");
    add("Second one", "b");
    book->dispatch("Next");  // ends: nothing moves
    book->dispatch("Prev");
    ASSERT_EQ(book->currentRecord(), 2);
    other() = "b edited";
    platform.messages.clear();
    platform.inputs = {"first ONE", "third"};
    book->dispatch(GetParam().definition().searchKey);
    ASSERT_EQ(platform.inputPrompts.size(), 1u);
    EXPECT_EQ(platform.inputPrompts[0].prompt, GetParam().searchPrompt);
    EXPECT_EQ(platform.inputPrompts[0].title, GetParam().searchTitle);
    EXPECT_EQ(book->currentRecord(), 1);
    EXPECT_EQ(key(), "First one");
    book->dispatch("Next");
    EXPECT_EQ(other(), "b edited");

    // Not found: the upper-cased answer, and the record stays.
    book->dispatch(GetParam().definition().searchKey);
    EXPECT_EQ(platform.messages, one("THIRD  NOT FOUND\r\n"));
    EXPECT_EQ(book->currentRecord(), 2);
}

TEST_P(KeyRules, LastShowsTheEmptyRecordAtTheEnd) {
    for (const char* k : {"1", "2", "3", "4"}) add(k);
    book->dispatch("First");
    book->dispatch("Last");
    EXPECT_EQ(book->currentRecord(), 5);
    EXPECT_EQ(book->recordCount(), 5);
    EXPECT_EQ(key(), "");
}

}  // namespace tolvern::test
