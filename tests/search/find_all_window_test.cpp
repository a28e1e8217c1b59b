// The Find in All Books window in the real frame, offscreen: Ctrl+Shift+F,
// typing, hits grouped by book, Enter opening the record by its number,
// what a screen reader hears, and Esc stopping a search.
#include "search/find_all_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "app/main_window.h"
#include "books/book_table.h"
#include "books/book_window.h"
#include "store/book_record.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

BookRecord record(std::initializer_list<std::pair<const char*, const char*>> members) {
    BookRecord r;
    for (const auto& [m, text] : members) r.store(m, QString::fromUtf8(text));
    return r;
}

QByteArray file(std::initializer_list<BookRecord> records) {
    QByteArray bytes;
    for (const BookRecord& r : records) bytes.append(r.data(), BookRecord::size());
    return bytes;
}

class FindAllWindowTest : public ::testing::Test {
  protected:
    FindAllWindowTest() {
        // Two parts under one number: the second is found by its record number.
        folder.write("part.dat", file({record({{"Partnum", "P-100"}, {"Description", "Valve"}}),
                                       record({{"Partnum", "P-100"},
                                               {"Description", "Pump"},
                                               {"Notes", "Replace the pump's Gasket yearly"}}),
                                       record({})}));
        folder.write(
            "record.dat",
            file({record({{"rec11", "R7"}, {"rec2", "Press"}, {"rec10", "New gasket fitted"}})}));
        frame = std::make_unique<MainWindow>(platform, PosixFileSystem::instance(), folder.dir());
        frame->resize(1024, 768);
        frame->show();
        QApplication::setActiveWindow(frame.get());
    }
    ~FindAllWindowTest() override {
        if (auto* w = window()) w->close();
        frame->mdiArea()->closeAllSubWindows();
        frame.reset();
    }
    FindAllWindow* window() {
        return qobject_cast<FindAllWindow*>(frame->registry().window("frmFindAll"));
    }
    FindAllWindow* openByKey() {
        QTest::keyClick(frame.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        FindAllWindow* w = window();
        if (w) {
            QApplication::setActiveWindow(w);
            (void)QTest::qWaitFor([w] { return w->isActiveWindow(); }, 60000);
        }
        return w;
    }
    // Types into the box and waits for the search to end.
    void find(FindAllWindow* w, const QString& text) {
        QSignalSpy finished(w, &FindAllWindow::finished);
        auto* box = w->findChild<QLineEdit*>("txtFind");
        box->clear();
        box->setFocus();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() >= 1; }, 60000));
    }

    test::TempFolder folder;
    test::ScriptedPlatform platform;
    std::unique_ptr<MainWindow> frame;
};

TEST_F(FindAllWindowTest, CtrlShiftFOpensItAndHitsStandUnderTheirBooks) {
    FindAllWindow* w = openByKey();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    find(w, QString::fromUtf8("GASKÉT"));
    FindResultsModel* m = w->results();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 0).data().toString(), "Parts Inventory (1)");
    EXPECT_EQ(m->index(1, 0).data().toString(), "Machine Records (1)");
    const QModelIndex hit = m->index(0, 0, m->index(0, 0));
    EXPECT_EQ(hit.data().toString(), "P-100");
    EXPECT_EQ(m->index(0, 1, m->index(0, 0)).data().toString(), "Notes");
    EXPECT_EQ(m->index(0, 2, m->index(0, 0)).data().toString(), "Replace the pump's Gasket yearly");
    // What a screen reader reads for a hit, and the count it is told.
    EXPECT_EQ(hit.data(Qt::AccessibleTextRole).toString(),
              "Parts Inventory, P-100, Notes: Replace the pump's Gasket yearly");
    auto* status = w->findChild<QLabel*>("lblStatus");
    EXPECT_EQ(status->text(), "2 matches in 2 books.");
    EXPECT_EQ(status->accessibleName(), status->text());
}

TEST_F(FindAllWindowTest, EnterOpensTheRecordByItsNumber) {
    FindAllWindow* w = openByKey();
    ASSERT_TRUE(w);
    find(w, "pump");
    FindResultsModel* m = w->results();
    ASSERT_EQ(m->rowCount(), 1);
    ASSERT_EQ(m->rowCount(m->index(0, 0)), 2);  // the description and the notes
    // Enter in the box goes down to the first hit; Enter there opens it.
    QTest::keyClick(w->findChild<QLineEdit*>("txtFind"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->view()->hasFocus(); }, 60000));
    QTest::keyClick(w->view(), Qt::Key_Return);
    auto* parts = qobject_cast<BookWindow*>(frame->registry().window("Form1"));
    ASSERT_TRUE(parts);
    // Record 2, though record 1 has the same part number.
    EXPECT_EQ(parts->engine().currentRecord(), 2);
    EXPECT_EQ(parts->fieldText("Description"), "Pump");
    // A double click on the Machine Records hit opens that book.
    find(w, "fitted");
    const QModelIndex hit = m->index(0, 0, m->index(0, 0));
    ASSERT_TRUE(hit.isValid());
    w->view()->scrollTo(hit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->view()->visualRect(hit).isValid(); }, 60000));
    const QRect r = w->view()->visualRect(hit);
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {},
                      r.center());  // a user presses first
    QTest::mouseDClick(w->view()->viewport(), Qt::LeftButton, {}, r.center());
    auto* records = qobject_cast<BookWindow*>(frame->registry().window("Form3"));
    ASSERT_TRUE(records);
    EXPECT_EQ(records->fieldText("rec11"), "R7");
}

TEST_F(FindAllWindowTest, EscStopsASearchAndANewKeyReplacesIt) {
    // A book large enough that the search is still running when Esc comes.
    QByteArray big;
    const BookRecord r = record({{"Partnum", "P-1"}, {"Description", "Spring"}});
    for (int i = 0; i < 40000; ++i) big.append(r.data(), BookRecord::size());
    folder.write("part.dat", big);
    FindAllWindow* w = openByKey();
    ASSERT_TRUE(w);
    auto* box = w->findChild<QLineEdit*>("txtFind");
    box->setText("spring");
    w->search();
    ASSERT_TRUE(w->searching());
    QSignalSpy finished(w, &FindAllWindow::finished);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(w->searching());
    EXPECT_TRUE(w->findChild<QLabel*>("lblStatus")->text().startsWith("Stopped: "));
    const int shown = w->results()->hitCount();
    QTest::qWait(100);  // nothing more arrives after the stop
    EXPECT_EQ(w->results()->hitCount(), shown);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(w->isVisible());
    // Esc with no search running closes the window.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

}  // namespace
}  // namespace tolvern
