#pragma once
// A frame over a temporary program folder, for the books' widget tests: open
// a book by its toolbar key, type into its boxes, press its toolbar keys.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "app/main_window.h"
#include "books/book_window.h"
#include "store/data_file.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern::test {

class BookWindowTest : public ::testing::Test {
  protected:
    BookWindowTest() : frame(platform, PosixFileSystem::instance(), folder.dir()) {
        frame.resize(1024, 768);
        frame.show();
    }
    ~BookWindowTest() override { frame.mdiArea()->closeAllSubWindows(); }

    // Opens a book through the frame's toolbar key; none if it did not open.
    BookWindow* open(const char* key, const char* formName) {
        frame.dispatch(key);
        return qobject_cast<BookWindow*>(frame.registry().window(formName));
    }
    static void press(BookWindow* book, const char* key) {
        if (auto* action = book->findChild<QAction*>(key)) action->trigger();
    }
    // The boxes in the order Tab reaches them, starting at the first.
    static QStringList tabOrder(BookWindow* book) {
        QStringList order;
        QWidget* first = book->box(book->definition().fields.front().member);
        for (QWidget* w = first; w;) {
            for (const FieldDef& f : book->definition().fields)
                if (book->box(f.member) == w && !order.contains(w->objectName()))
                    order << w->objectName();
            w = w->nextInFocusChain();
            if (w == first) break;
        }
        return order;
    }
    // Every box is named after its member and has its label as buddy.
    static void expectNamedBoxesWithBuddies(BookWindow* book) {
        for (const FieldDef& f : book->definition().fields) {
            const QString member = memberName(f.member);
            QWidget* box = book->findChild<QWidget*>(member);
            ASSERT_TRUE(box) << f.member;
            EXPECT_EQ(box, book->box(f.member)) << f.member;
            if (f.label.isEmpty()) {
                EXPECT_FALSE(box->accessibleName().isEmpty()) << f.member;
                continue;
            }
            QLabel* label = book->label(f.member);
            ASSERT_TRUE(label) << f.member;
            EXPECT_EQ(label->text(), f.label) << f.member;
            EXPECT_EQ(label->buddy(), box) << f.member;
            EXPECT_TRUE(label->isVisibleTo(book)) << f.member;
        }
    }
    BookRecord record(const char* dataFile, int n) {
        DataFile f(PosixFileSystem::instance(), folder.path(dataFile));
        BookRecord r;
        f.read(n, r);
        return r;
    }

    TempFolder folder;
    ScriptedPlatform platform;
    MainWindow frame;
};

}  // namespace tolvern::test
