// The tool windows as the frame opens them: the Ohm's law chart, the tap and
// drill chart and the About window with its resolution message.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "store/file_system.h"
#include "tests/support/scripted_platform.h"
#include "tolvern_version.h"
#include "tools/about_window.h"
#include "tools/tap_drill_chart.h"
#include "tools/tool_registration.h"

// Opens the tool windows through the registry, as the frame does, and checks what the user would
// see. The fixture builds a frame with an MDI area, a registry and a context on a scripted
// platform, registers the tools, and each test then opens one by name. Some tools are windows of
// their own, while the tap and drill chart is a child of the MDI area. Closing a window deletes it
// later, so tests that expect the registry to forget it must first run the deferred deletions.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tolvern {
namespace {

// The chart exactly as the box must hold it.
const char* const kExpectedChart[] = {
    "               Coarse Thread ",
    "1-64             .0595             No. 53 ",
    "2-56             .0700             No. 50 ",
    "3-48             .0785             No. 47 ",
    "4-40             .0890             No. 43 ",
    "5-40             .1015             No. 38 ",
    "6-32             .1065             No. 36 ",
    "8-32             .1360             No. 29 ",
    "10-24            .1495             No. 25 ",
    "12-24            .1770             No. 16 ",
    "1/4-20           .2010             No. 7 ",
    "5/16-18          .2570             'F' ",
    "3/8-16           .3125             5/16 ",
    "7/16-14          .3680             'U' ",
    "1/2-13           .4219             27/64 ",
    "9/16-12          .4844             31/64 ",
    "5/8-11           .5312             17/32 ",
    "3/4-10           .6562             21/32 ",
    "7/8-9            .7656             49/64 ",
    "1\"-8             .8750             7/8 ",
    "                Fine Thread ",
    " 0-80            .0469             3/64 ",
    " 1-72            .0595             No. 53 ",
    " 2-64            .0700             No. 50 ",
    " 3-56            .0820             No. 45 ",
    " 4-48            .0935             No. 42 ",
    " 5-44            .1040             No. 37 ",
    " 6-40            .1130             No. 33 ",
    " 8-36            .1360             No. 29 ",
    " 10-32           .1590             No. 21 ",
    " 12-28           .1820             No. 14 ",
    " 1/4-28          .2130             No. 3 ",
    " 5/16-24         .2720             'I' ",
    " 3/8-24          .3320             'Q' ",
    " 7/16-20         .3906             25/64 ",
    " 1/2-20          .4531             29/64 ",
    " 9/16-18         .5156             33/64 ",
    " 5/8-18          .5781             37/64 ",
    " 3/4-16          .6875             11/16 ",
    " 7/8-14          .8125             13/16 ",
    " 1\"-14           .9375             59/64 ",
};

// Puts the line end after each row, the last one included. The ending is a parameter because the
// chart function returns "\r\n", while the text box gives its lines back with "\n".
QString expectedChart(const QString& lineEnd) {
    QString text;
    for (const char* line : kExpectedChart) text += QString::fromUtf8(line) + lineEnd;
    return text;
}

TEST(TapDrillChartText, HoldsBothSectionsLineForLine) {
    EXPECT_EQ(tapDrillChartText(), expectedChart(QStringLiteral("\r\n")));
}

// The width has a blank in front of it, which the line after the empty one shows. The wording is
// the same when the screen is exactly 640 x 480.
TEST(AboutMessage, WritesTheScreenSizeWithSignBlanks) {
    EXPECT_EQ(screenResolutionMessage(QSize(1024, 768)),
              "This Program runs best in 640 x 480. Your Screen Resolution is.:\r\n\r\n"
              " 1024 x 768");
    EXPECT_EQ(screenResolutionMessage(QSize(640, 480)),
              "This Program runs best in 640 x 480. Your Screen Resolution is.:\r\n\r\n"
              " 640 x 480");
}

// A frame with its registry, as the main window sets it up.
class ToolWindowsTest : public ::testing::Test {
  protected:
    // The members are built in the order they are declared: the area needs the frame, the registry
    // needs the area, and the context refers to the platform, the file system and the registry.
    // Registration comes last because it takes the finished context.
    ToolWindowsTest()
        : area(new QMdiArea(&frame)),
          registry(area, &frame),
          context{platform, fs, QDir::temp(), registry, &frame} {
        frame.setCentralWidget(area);
        frame.resize(900, 700);
        frame.show();
        registerToolWindows(context);
    }
    // Closes what a test left open and runs the pending deletions while the registry and the
    // platform still exist; the members are destroyed after this body.
    ~ToolWindowsTest() override {
        area->closeAllSubWindows();
        QApplication::closeAllWindows();
        // A null receiver means the deferred deletions of all objects. No event loop runs between
        // the tests to do this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds a descendant by object name, of type QWidget unless the caller asks for another. A
    // miss is reported with its name and gives null, so callers check the result before using it.
    template <typename W = QWidget>
    W* child(QWidget* window, const char* name) {
        auto* w = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Equal limits alone would not show that the window has taken that size, so the current size
    // is compared too.
    static bool isFixed(const QWidget* w) {
        return w->minimumSize() == w->maximumSize() && w->minimumSize() == w->size();
    }
    // Measured against the scripted platform's screen, not the real one, with whole-number
    // division: an odd difference loses its half.
    void expectCentred(const QWidget* w) {
        EXPECT_EQ(w->pos(), QPoint((platform.screen.width() - w->width()) / 2,
                                   (platform.screen.height() - w->height()) / 2));
    }

    test::ScriptedPlatform platform;
    PosixFileSystem fs;
    QMainWindow frame;
    QMdiArea* area;
    WindowRegistry registry;
    AppContext context;
};

TEST_F(ToolWindowsTest, RegistersEachToolOfTheFrame) {
    for (const char* name : {"Calculator", "Form8", "Form9", "Form15"})
        EXPECT_TRUE(registry.knows(QString::fromLatin1(name))) << name;
}

// A second open returns the same window instead of making another. The empty sub-window list shows
// that the calculator stands outside the MDI area.
TEST_F(ToolWindowsTest, CalculatorOpensOnItsOwnOnce) {
    QWidget* calc = registry.open("Calculator");
    ASSERT_NE(calc, nullptr);
    EXPECT_TRUE(calc->isWindow());
    EXPECT_TRUE(calc->isVisible());
    EXPECT_EQ(registry.open("Calculator"), calc);
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

TEST_F(ToolWindowsTest, OhmsLawChartIsASmallFixedCentredWindow) {
    QWidget* chart = registry.open("Form8");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->objectName(), "Form8");
    EXPECT_EQ(chart->windowTitle(), "Ohm's Law Chart");
    EXPECT_TRUE(chart->isWindow());
    EXPECT_FALSE(chart->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(isFixed(chart));
    expectCentred(chart);

    QWidget* picture = child(chart, "Picture1");
    ASSERT_NE(picture, nullptr);
    // Renders the widget into an image, which works without reading the real screen.
    const QImage shot = picture->grab().toImage();
    // The wheel's colours: yellow sectors, red lettering, blue dividers, brown rim.
    int yellow = 0, red = 0, blue = 0, brown = 0;
    // Counts exact colour matches; pixels blended at smoothed edges are not counted.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == QColor(0xff, 0xff, 0)) ++yellow;
            if (c == QColor(0xc0, 0, 0)) ++red;
            if (c == QColor(0, 0, 0xc0)) ++blue;
            if (c == QColor(0x80, 0x40, 0)) ++brown;
        }
    // Hides the fixture's MDI area of the same name inside this test.
    const int area = shot.width() * shot.height();
    // The limits are loose lower bounds that show each colour is present, with yellow covering
    // more than a fifth; they don't fix the exact drawing.
    EXPECT_GT(yellow, area / 5);
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);
    EXPECT_GT(brown, 200);
}

TEST_F(ToolWindowsTest, EscapeClosesTheOhmsLawChart) {
    QWidget* chart = registry.open("Form8");
    ASSERT_NE(chart, nullptr);
    chart->activateWindow();
    // Qt delivers shortcuts to the active window, so the test waits for activation before it sends
    // Escape.
    ASSERT_TRUE(QTest::qWaitForWindowActive(chart, 60000));
    QTest::keyClick(chart, Qt::Key_Escape);
    EXPECT_FALSE(chart->isVisible());
}

TEST_F(ToolWindowsTest, TapChartIsAMaximizedChildWithReadOnlyText) {
    QWidget* chart = registry.open("Form9");
    ASSERT_NE(chart, nullptr);
    // The registry returns the chart itself, while the title and the maximized state belong to the
    // sub-window around it. The cast gives null if the chart was opened outside the MDI area.
    auto* sub = qobject_cast<QMdiSubWindow*>(chart->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->windowTitle(), "Tap And Drill Sizes");
    EXPECT_EQ(chart->palette().color(QPalette::Window), QColor(0, 0, 128));

    // Gathers the label texts first, so the check doesn't depend on the labels' order or object
    // names.
    QStringList captions;
    for (QLabel* label : chart->findChildren<QLabel*>()) captions << label->text();
    for (const char* text : {"Tap and Drill Size Chart", "THREAD SIZE", "DRILL DIAMETER",
                             "TAP DRILL SIZE", "Click Bolt To Close"})
        EXPECT_TRUE(captions.contains(QString::fromLatin1(text))) << text;

    auto* text = child<QPlainTextEdit>(chart, "Text1");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The box turns "\r\n" into its own line breaks, so the same rows are compared with "\n".
    EXPECT_EQ(text->toPlainText(), expectedChart(QStringLiteral("\n")));
    const QString before = text->toPlainText();
    // Sends typing, Delete and Backspace to the box itself, so the read-only rule is tried out and
    // not just read from the flag.
    text->setFocus();
    QTest::keyClicks(text, "typed");
    QTest::keyClick(text, Qt::Key_Delete);
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->toPlainText(), before);
}

TEST_F(ToolWindowsTest, TapChartScrollsToTheLastFineThreadRow) {
    // Made small before the chart opens, so that the text can't fit and must scroll.
    frame.resize(640, 480);
    QWidget* chart = registry.open("Form9");
    auto* text = child<QPlainTextEdit>(chart, "Text1");
    ASSERT_NE(text, nullptr);
    QScrollBar* bar = text->verticalScrollBar();
    // Without anything to scroll, the check of the last row would prove nothing about scrolling.
    ASSERT_GT(bar->maximum(), 0) << "the chart is taller than the box";
    bar->setValue(bar->maximum());
    // The lowest line with text in view is the last fine-thread row.
    QString lowest;
    // Walks up from the bottom of the view one pixel at a time and stops at the first line with
    // text. The text ends in a line break, which leaves an empty last line that has to be passed
    // over.
    for (int y = text->viewport()->height() - 1; y >= 0 && lowest.isEmpty(); --y)
        lowest = text->cursorForPosition(QPoint(4, y)).block().text();
    EXPECT_EQ(lowest, kExpectedChart[std::size(kExpectedChart) - 1]);
}

TEST_F(ToolWindowsTest, ClickOnTheBoltClosesTheChart) {
    QWidget* chart = registry.open("Form9");
    QWidget* bolt = child(chart, "Image1");
    ASSERT_NE(bolt, nullptr);
    QTest::mouseClick(bolt, Qt::LeftButton);
    // The click closes the chart, but the object goes away just when its deferred deletion runs;
    // after that the registry has no window of this name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(registry.window("Form9"), nullptr);
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// Follows the About window through two loads. The message belongs to loading: opening it again
// while it is still up adds none, and opening it after OK has closed it shows a new one.
TEST_F(ToolWindowsTest, AboutWindowShowsTheResolutionMessageOnEachLoad) {
    QWidget* about = registry.open("Form15");
    ASSERT_NE(about, nullptr);
    const test::ShownMessage info{
        "This Program runs best in 640 x 480. Your Screen Resolution is.:\r\n\r\n 1024 x 768",
        style::kInformation, "For Your Info"};
    // Checked before the first message is read, and shows that one load gives one message.
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0], info);

    EXPECT_EQ(about->objectName(), "Form15");
    EXPECT_EQ(about->windowTitle(), "About Tolvern");
    EXPECT_TRUE(about->isWindow());
    EXPECT_FALSE(about->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(isFixed(about));
    expectCentred(about);
    EXPECT_EQ(about->palette().color(QPalette::Window), QColor(Qt::white));
    QStringList captions;
    // Leaves out labels without text, such as one that holds a picture. The rest are compared as a
    // list, so their order counts as well.
    for (QLabel* label : about->findChildren<QLabel*>())
        if (!label->text().isEmpty()) captions << label->text();
    EXPECT_EQ(captions, (QStringList{"Tolvern ", "1998", "Version " + QString(kVersion)}))
        << "the version from the build, below the window's own texts";
    auto* name = about->findChild<QLabel*>("Label1");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->font().pointSize(), 12);
    auto* icon = about->findChild<QLabel*>("Image1");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    // Asking again while it is open brings it to the front without a load.
    EXPECT_EQ(registry.open("Form15"), about);
    EXPECT_EQ(platform.messages.size(), 1u);

    auto* ok = about->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    QTest::mouseClick(ok, Qt::LeftButton);
    // Finishes the closing, so that the next open builds a new window instead of bringing up the
    // old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(registry.window("Form15"), nullptr);

    // Changed between the loads, so the second message shows that the size is read afresh each
    // time and not kept from the first.
    platform.screen = QSize(1280, 1024);
    ASSERT_NE(registry.open("Form15"), nullptr);
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_TRUE(platform.messages[1].text.endsWith("\r\n\r\n 1280 x 1024"));
}

}  // namespace
}  // namespace tolvern
