// The frame's first paint under the program's style: no image plugin is
// loaded and no painting thread started before it shows, and the toolbar
// looks as the desktop style draws it. Its own process, so that nothing ran
// before it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>

#include "app/main_window.h"
#include "platform/qt/app_style.h"
#include "platform/qt/icons.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

QByteArray procFile(const char* name) {
    QFile f(QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Threads of a Qt thread pool, as Qt names them.
int pooledThreads() {
    int n = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)")) ++n;
    }
    return n;
}

// A frame of one toolbar as wide as a screen, painted with a style.
QImage toolbarPainted(QStyle* style) {
    QMainWindow window;
    window.setStyle(style);
    QToolBar* bar = window.addToolBar(QStringLiteral("Toolbar"));
    bar->setStyle(style);
    bar->addAction(QStringLiteral("Parts"));
    window.setCentralWidget(new QWidget);
    window.resize(1600, 200);
    return bar->grab().toImage();
}

TEST(FirstPaint, TheFrameShowsWithoutImagePluginsOrPaintingThreads) {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen") GTEST_SKIP() << "offscreen only";
    QApplication::setStyle(new AppStyle);
    ASSERT_EQ(pooledThreads(), 0);
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    MainWindow frame(platform, PosixFileSystem::instance(), folder.dir());
    frame.resize(1600, 1000);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, 60000));
    frame.repaint();
    EXPECT_FALSE(procFile("/proc/self/maps").contains("/imageformats/"));
    EXPECT_EQ(pooledThreads(), 0);
}

TEST(FirstPaint, TheToolbarLooksAsTheDesktopStyleDrawsIt) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    AppStyle ours(QStyleFactory::create(QStringLiteral("fusion")));
    const QImage expected = toolbarPainted(fusion.get());
    const QImage drawn = toolbarPainted(&ours);
    ASSERT_FALSE(expected.isNull());
    ASSERT_EQ(drawn.size(), expected.size());
    int differ = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != expected.pixel(x, y) && differ++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " differs";
    EXPECT_EQ(differ, 0);
}

TEST(FirstPaint, IconsDrawnAheadLookAsDrawnWhenPainted) {
    const QStringList keys = {"New", "Parts", "Search2", "Print", "Exit"};
    const std::vector<QIcon> ahead = toolbarIcons(keys, QSize(28, 28));
    ASSERT_EQ(ahead.size(), std::size_t(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QImage expected = toolbarIcon(keys[i]).pixmap(28, 28).toImage();
        EXPECT_EQ(ahead[std::size_t(i)].pixmap(28, 28).toImage(), expected)
            << keys[i].toStdString();
        // Other sizes and modes are drawn when asked.
        EXPECT_EQ(ahead[std::size_t(i)].pixmap(40, 40, QIcon::Disabled).toImage(),
                  toolbarIcon(keys[i]).pixmap(40, 40, QIcon::Disabled).toImage());
    }
}

TEST(FirstPaint, OverflowArrowsAreDrawn) {
    AppStyle style;
    for (const auto which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QImage arrow = style.standardIcon(which).pixmap(16, 16).toImage();
        ASSERT_FALSE(arrow.isNull());
        // Something is drawn, not an empty square.
        bool inked = false;
        for (int y = 0; y < arrow.height() && !inked; ++y)
            for (int x = 0; x < arrow.width() && !inked; ++x)
                inked = arrow.pixelColor(x, y).alpha() > 128;
        EXPECT_TRUE(inked);
    }
}

}  // namespace
}  // namespace tolvern
