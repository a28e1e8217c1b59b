// Centring another program's window on a real X server. The test starts a
// private Xvfb and a helper window of a known title, then runs itself again as
// a client of that server, where the X11 platform finds and moves the window.
// It stops the server and the helper by their process ids.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "app/disk_format.h"
#include "platform/qt/qt_platform.h"
#include "tests/support/virtual_screen.h"

void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace tolvern {
namespace {

const QString kTitle = QStringLiteral("Tolvern Centring Probe");
const QSize kDesktop(1000, 700);
const QRect kStart(10, 20, 303, 201);
// (1000 - 303) / 2 = 348.5 and (700 - 201) / 2 = 249.5: halves go to the even number.
const QPoint kCentre(348, 250);
const char* const kChildVariable = "TOLVERN_CENTRING_CHILD";

// A program this test started; stopped by its own process id when it goes.
class StartedProgram {
  public:
    ~StartedProgram() { stop(); }
    QProcess process;

    void stop() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

QProcessEnvironment clientEnvironment(const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

TEST(CentreWindowUnderXvfb, CentresTheWindowOfThatTitleAndMovesNothingElse) {
    if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "this is the client run";
    if (!test::haveTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";

    test::VirtualScreen server;
    const auto failed = server.start(kDesktop);
    ASSERT_FALSE(failed) << failed->toStdString();
    const QString display = server.display();

    StartedProgram probe;
    probe.process.setProcessEnvironment(clientEnvironment(display));
    probe.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.process.start(QStringLiteral(TITLE_WINDOW),
                        {kTitle, QString::number(kStart.x()), QString::number(kStart.y()),
                         QString::number(kStart.width()), QString::number(kStart.height())});
    ASSERT_TRUE(probe.process.waitForStarted(60000));

    QProcess client;
    QProcessEnvironment env = clientEnvironment(display);
    env.insert(kChildVariable, "1");
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CentreWindowClient.*"});
    ASSERT_TRUE(client.waitForStarted(60000));
    if (!client.waitForFinished(120000)) {
        client.kill();
        client.waitForFinished(5000);
    }
    const QByteArray output = client.readAll();
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[       OK ] CentreWindowClient.CentresTheProbe"))
        << output.toStdString();
    EXPECT_EQ(probe.process.state(), QProcess::Running) << "the probe stayed up";
}

// The position of the probe window, once it stands where it should.
std::optional<QRect> waitForRect(QtPlatform& platform, ForeignWindow w, const QPoint& at) {
    std::optional<QRect> rect;
    QDeadlineTimer deadline(60000);
    do {
        rect = platform.windowRect(w);
        if (rect && rect->topLeft() == at) break;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return rect;
}

TEST(CentreWindowClient, CentresTheProbe) {
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs as a client of the test's own Xvfb";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QtPlatform platform;

    std::optional<ForeignWindow> probe;
    QDeadlineTimer deadline(60000);
    while (!(probe = platform.findWindowByTitle(kTitle)) && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(probe) << "the probe window never showed";
    EXPECT_EQ(waitForRect(platform, *probe, kStart.topLeft()), kStart);
    EXPECT_EQ(platform.desktopRect(), QRect(QPoint(0, 0), kDesktop));

    // No window of that title: nothing moves.
    EXPECT_FALSE(platform.findWindowByTitle(kTitle + " (closed)"));
    CenterWindowByTitle(platform, kTitle + " (closed)");
    CenterWindowByTitle(platform, "Tolvern Centring");
    QThread::msleep(300);
    EXPECT_EQ(platform.windowRect(*probe), kStart);

    CenterWindowByTitle(platform, kTitle);
    EXPECT_EQ(waitForRect(platform, *probe, kCentre), QRect(kCentre, kStart.size()));
}

TEST(CentreWindowOffscreen, FindsAndMovesNothingWithoutX11) {
    if (QGuiApplication::platformName() == u"xcb") GTEST_SKIP() << "needs a platform without X11";
    QtPlatform platform;
    EXPECT_FALSE(platform.findWindowByTitle(kTitle));
    EXPECT_FALSE(platform.windowRect(1));
    platform.moveWindow(1, 10, 10);
    EXPECT_FALSE(platform.desktopRect().isEmpty());
}

}  // namespace
}  // namespace tolvern
