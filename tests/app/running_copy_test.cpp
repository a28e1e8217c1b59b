// A second launch hands over to the copy that runs on the folder: the copy
// answers on its socket in the user's runtime folder and comes to the front.
#include "app/running_copy.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QTest>
#include <cstring>
#include <future>

#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

// The hand-over blocks, as a second launch does; the server answers from
// this thread's event loop meanwhile.
bool handOver(const QString& socket, int timeoutMs = 60000) {
    // Runs on a thread of its own, because a blocking call here would stop the event loop that the
    // server needs to answer. The references it captures stay valid, as get() below waits for the
    // thread before this function returns.
    auto asked =
        std::async(std::launch::async, [&] { return handOverToRunningCopy(socket, timeoutMs); });
    // qWaitFor() handles events between its looks at the future, and a wait of 0 seconds reads the
    // state without blocking.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60000));
    return asked.get();
}

sockaddr_un addressOf(const QString& socket) {
    // The braces zero the structure, and those zeros end the path copied in below without its
    // terminator.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    // Copies without a length check, so callers pass names shorter than sun_path.
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return address;
}

// A client that is no copy of ours: connects and sends `bytes`.
int connectAndSend(const QString& socket, const QByteArray& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(socket);
    // Succeeds before the server has accepted: a listening socket queues the connection, so this
    // thread can connect to a server that it also runs.
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // MSG_NOSIGNAL turns a hang-up by the other side into an error return instead of a SIGPIPE
    // that would end the test program.
    EXPECT_EQ(::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL),
              ssize_t(bytes.size()));
    // The caller owns the descriptor and closes it.
    return fd;
}

TEST(RunningCopy, ASecondLaunchRaisesTheListeningCopy) {
    test::TempFolder runtime;
    const QString socket = runtime.path("tolvern-copy");
    int raised = 0;
    RunningCopyServer server(socket, [&] { ++raised; });
    ASSERT_TRUE(server.listening());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(socket).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask keeps the bits of group and others: mode 0600 gives 0, while 0755 would leave 055.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "only its owner reaches the socket";

    EXPECT_TRUE(handOver(socket));
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(handOver(socket)) << "a later launch is answered too";
    EXPECT_EQ(raised, 2);
}

TEST(RunningCopy, NoCopyListeningIsNoHandOver) {
    test::TempFolder runtime;
    // Called directly, without the helper thread: no server has to answer, so nothing needs the
    // event loop.
    EXPECT_FALSE(handOverToRunningCopy(runtime.path("tolvern-none"), 60000));
    EXPECT_FALSE(handOverToRunningCopy(QString(), 60000)) << "no runtime folder";
    {
        // The block ends the server's life, so its destructor runs before the checks below.
        RunningCopyServer server(runtime.path("tolvern-gone"), [] {});
        ASSERT_TRUE(server.listening());
    }
    EXPECT_FALSE(runtime.exists("tolvern-gone")) << "a copy that ends takes its socket away";
    EXPECT_FALSE(handOverToRunningCopy(runtime.path("tolvern-gone"), 60000));
}

TEST(RunningCopy, ASocketLeftByAKilledCopyIsReplaced) {
    test::TempFolder runtime;
    const QString socket = runtime.path("tolvern-left");
    // Bound and closed without removing its file, as a killed copy leaves it.
    const int old = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(socket);
    ASSERT_EQ(::bind(old, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(old);
    // The file exists but nobody listens on it, so the connection is refused. This confirms the
    // set-up before the server meets it.
    ASSERT_FALSE(handOverToRunningCopy(socket, 60000));

    bool raised = false;
    // Binding to a path that already exists fails, so the server can listen here only if it clears
    // the old file away.
    RunningCopyServer server(socket, [&] { raised = true; });
    ASSERT_TRUE(server.listening());
    EXPECT_TRUE(handOver(socket));
    EXPECT_TRUE(raised);
}

TEST(RunningCopy, OtherTalkRaisesNothing) {
    test::TempFolder runtime;
    const QString socket = runtime.path("tolvern-talk");
    int raised = 0;
    RunningCopyServer server(socket, [&] { ++raised; });
    ASSERT_TRUE(server.listening());
    // Two of the messages begin with "raise" but go on differently, so a server that compared only
    // the beginning would count them.
    for (const QByteArray& talk :
         {QByteArray("raise please\n"), QByteArray("raiseraiseraise"), QByteArray("hello\n")}) {
        const int fd = connectAndSend(socket, talk);
        // The copy hangs up on it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // recv() gives 0 only when the other side has closed. With nothing to read yet it
                // gives -1 and the wait goes on.
                char byte;
                return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
            },
            60000))
            << talk.constData();
        ::close(fd);
    }
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(handOver(socket)) << "and goes on answering its own";
    EXPECT_EQ(raised, 1);
}

TEST(RunningCopy, ANameTooLongForASocketIsNoListener) {
    // The 200 letters alone are more than sun_path holds, whatever the temporary folder is called.
    const QString socket = QDir::tempPath() + "/" + QString(200, 'x');
    RunningCopyServer server(socket, [] {});
    EXPECT_FALSE(server.listening());
    EXPECT_FALSE(handOverToRunningCopy(socket, 60000));
}

// The socket is made before the event loop runs, and a copy launched then
// waits in its queue until the server takes the socket over and answers.
TEST(RunningCopy, ASocketMadeBeforeItsServerAnswersOnceTakenOver) {
    test::TempFolder runtime;
    const QString socket = runtime.path("tolvern-early");
    ListeningSocket early(socket);
    ASSERT_TRUE(early.listening());
    auto asked =
        std::async(std::launch::async, [&] { return handOverToRunningCopy(socket, 60000); });
    // The wait blocks this thread for 200 ms, and an early answer in that time would fail the
    // test.
    EXPECT_NE(asked.wait_for(std::chrono::milliseconds(200)), std::future_status::ready)
        << "no answer before a server takes the socket";

    ListeningSocket moved = std::move(early);
    // Reads the moved-from object on purpose: it must report that it no longer holds the socket.
    EXPECT_FALSE(early.listening());
    int raised = 0;
    // Takes over the same open socket, so the connection already in its queue is kept and can be
    // answered.
    RunningCopyServer server(std::move(moved), [&] { ++raised; });
    ASSERT_TRUE(server.listening());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60000));
    EXPECT_TRUE(asked.get()) << "the launch that waited is answered";
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(handOver(socket)) << "and the later ones";
    EXPECT_EQ(raised, 2);
}

TEST(RunningCopy, ASocketNeverTakenOverLeavesNothingBehind) {
    test::TempFolder runtime;
    const QString socket = runtime.path("tolvern-unused");
    {
        ListeningSocket early(socket);
        ASSERT_TRUE(early.listening());
        ASSERT_TRUE(runtime.exists("tolvern-unused"));
        ListeningSocket moved(std::move(early));
        ASSERT_TRUE(moved.listening());
        // Assigning drops whatever the target still holds. If the move had left it the path, the
        // file would vanish here although "moved" is using it.
        early = ListeningSocket();  // what was moved from closes nothing
        EXPECT_TRUE(runtime.exists("tolvern-unused"));
    }
    // "moved" went out of scope with the block and, as the last owner, removed the file.
    EXPECT_FALSE(runtime.exists("tolvern-unused"));
    EXPECT_FALSE(handOverToRunningCopy(socket, 60000));
    // Hidden entries are listed too, so a leftover whose name starts with a dot would be seen.
    EXPECT_EQ(QDir(runtime.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "nor its staging folder";
}

}  // namespace
}  // namespace tolvern
