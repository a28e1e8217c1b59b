// Long work on the screen: a busy cursor after half a second, a progress
// dialog with the record count after two, the window repainting under it,
// and no click reaching the window meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "platform/long_work.h"
#include "platform/qt/qt_platform.h"

namespace tolvern {
namespace {

// Runs LongWork against real elapsed time over a shown window and samples what is on the screen at
// chosen moments. The fixture makes that window the platform's dialog parent, so dialogOf can look
// for the progress dialog among its children. The window counts its own clicks and paints, which
// tells the tests whether input got through and whether painting went on. Each LongWork sits in an
// inner block, because its destructor has to run before the checks that cursor and dialog are
// gone.
class Window : public QWidget {
  public:
    Window() {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("New"), this);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        resize(400, 300);
    }
    QPushButton* button;
    int clicks = 0;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Null means no dialog exists. One that exists but is hidden is still found, so visibility is
// checked apart.
QProgressDialog* dialogOf(QWidget& window) {
    return window.findChild<QProgressDialog*>(QStringLiteral("frmProgress"));
}

// A click as the window system delivers it, so a modal dialog can stop it.
void clickAsTheUser(QWidget* button) {
    // The click goes to the top-level QWindow, so the position must be in that window's
    // coordinates; Qt then finds the widget under it.
    const QPoint at = button->mapTo(button->window(), button->rect().center());
    QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

bool busyCursor() {
    // Null when no override cursor is set. An override of another shape does not count as busy.
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

class LongWorkOnScreen : public ::testing::Test {
  protected:
    LongWorkOnScreen() {
        window.show();
        // A window not yet exposed gets no paint events. EXPECT rather than ASSERT, since ASSERT
        // returns from the function and a constructor cannot do that.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 60000));
        platform.setDialogParent(&window);
    }
    // Declared before the platform, so the platform goes first and its dialog parent outlives it.
    Window window;
    QtPlatform platform;
};

TEST_F(LongWorkOnScreen, BusyCursorThenADialogWithTheCountAndTheWindowRepaints) {
    const qint64 total = 1'000'000;
    QElapsedTimer clock;
    clock.start();
    bool updateAsked = false;
    int paintsWhenAsked = 0;
    bool checkedEarly = false, checkedBusy = false, checkedDialog = false;
    {
        LongWork work(platform, QStringLiteral("Looking through the records"), total);
        while (clock.elapsed() < 2700) {
            const qint64 ms = clock.elapsed();
            // Progress follows the clock: 2000 ms gives 200'000 and 2700 ms gives 270'000, well
            // short of the total, so the work never looks finished.
            const qint64 done = ms * 100;
            work.step(done);
            // Each check has a band of time clear of the half-second and two-second marks. A stall
            // that jumps a whole band leaves its flag false, and the test fails at the end instead
            // of passing unchecked.
            if (ms >= 100 && ms < 400 && !checkedEarly) {
                checkedEarly = true;
                EXPECT_FALSE(busyCursor()) << "nothing shows for short work";
                EXPECT_EQ(dialogOf(window), nullptr);
            }
            if (ms >= 800 && ms < 1800 && !checkedBusy) {
                checkedBusy = true;
                EXPECT_TRUE(busyCursor());
                EXPECT_EQ(dialogOf(window), nullptr) << "no dialog before two seconds";
            }
            if (ms >= 2200 && !updateAsked) {
                updateAsked = true;
                // update() only schedules a paint, so the count rises above this one only if
                // events are handled later.
                paintsWhenAsked = window.paints;
                window.update();
            }
            if (ms >= 2500 && !checkedDialog) {
                checkedDialog = true;
                QProgressDialog* dialog = dialogOf(window);
                ASSERT_NE(dialog, nullptr);
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
                EXPECT_EQ(dialog->windowTitle(), "Looking through the records - Tolvern");
                auto* bar = dialog->findChild<QProgressBar*>();
                ASSERT_TRUE(bar);
                EXPECT_EQ(bar->accessibleName(), "Looking through the records");
                EXPECT_EQ(dialog->maximum(), total);
                // The step just made passed at least 250'000 (2500 ms times 100); the lower bound
                // allows for a bar that lags a little.
                EXPECT_GE(dialog->value(), 200'000);
                EXPECT_TRUE(dialog->labelText().startsWith("Looking through the records\nRecord "));
                EXPECT_TRUE(dialog->labelText().endsWith(" of " + QLocale().toString(total)))
                    << dialog->labelText().toStdString();
                EXPECT_TRUE(busyCursor());
                // Neither closed nor cancelled, and the window takes no click.
                dialog->close();
                dialog->reject();
                QTest::keyClick(dialog, Qt::Key_Escape);
                EXPECT_TRUE(dialog->isVisible());
                clickAsTheUser(window.button);
                EXPECT_EQ(window.clicks, 0);
            }
            QTest::qSleep(1);
        }
    }
    EXPECT_TRUE(checkedEarly && checkedBusy && checkedDialog);
    EXPECT_GT(window.paints, paintsWhenAsked) << "the window repainted during the work";
    EXPECT_EQ(dialogOf(window), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    clickAsTheUser(window.button);
    EXPECT_EQ(window.clicks, 1) << "the window works again";
}

TEST_F(LongWorkOnScreen, ShortWorkShowsNothing) {
    // A tenth of a second of work. A busy machine may stall a run past the
    // half second after which a busy cursor is right: such a run is tried again.
    bool checked = false;
    for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        bool busy = false, dialog = false;
        {
            LongWork work(platform, QStringLiteral("Deleting the record"), 1000);
            for (int i = 1; i <= 1000; ++i) {
                work.step(i);
                if (i % 100 == 0) QTest::qSleep(10);
            }
            // Sampled while the work still lives, but judged only once the run's length is known.
            busy = busyCursor();
            dialog = dialogOf(window) != nullptr;
        }
        // 400 ms keeps a margin below the half second. A slower run proves nothing either way, so
        // it is dropped without a verdict.
        if (clock.elapsed() >= 400) continue;
        checked = true;
        EXPECT_FALSE(busy);
        EXPECT_FALSE(dialog);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(checked) << "no run of a tenth of a second took under 0.4 s";
}

}  // namespace
}  // namespace tolvern
