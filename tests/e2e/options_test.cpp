// The built program's command line: --help, --version and a wrong option
// answered without a display; --folder and TOLVERN_FOLDER choose the folder of
// the books; a folder that cannot serve stops the start with a clear error, on
// standard error without a display and in a message box with one.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/e2e/e2e_support.h"
#include "tests/support/program_process.h"
#include "tests/support/unprivileged.h"
#include "tolvern_version.h"

namespace tolvern {
namespace {

using test::waitFor;

// Mode 0755: the owner may also write, others may read and enter. QTemporaryDir makes its folder
// for its owner alone (0700), so without this widening a program started as another user could not
// even reach its own binary.
constexpr QFileDevice::Permissions kOpen =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// The suite shares one copy of the program, and the tests check that its folder still holds
// nothing but "tolvern". A test that let the program write there would also fail the ones after
// it. The runtime folder is new for each test, as gtest builds a new fixture object every time.
class OptionsTest : public ::testing::Test {
  protected:
    // The program in a folder of its own that every user may run it from, so
    // that its own folder would be its program folder.
    static void SetUpTestSuite() {
        home_ = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tolvern-options-XXXXXX"));
        QFile::setPermissions(home_->path(), kOpen);
        // The result is left to SetUp, whose check for an executable file fails the test when the
        // copy did not come about.
        QFile::copy(QStringLiteral(TOLVERN_BINARY), binary());
    }
    static void TearDownTestSuite() {
        // Deleting the object removes the folder with the copied program in it; binary() and
        // besideTheProgram() must not be called after that.
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(binary()).isExecutable());
        // Mode 0700 is what the XDG rules ask of a runtime folder. Qt warns on standard error
        // about wider permissions, and the tests compare that stream as a whole or expect it
        // empty.
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
    }

    static QString binary() { return home_->filePath(QStringLiteral("tolvern")); }
    // Hidden entries would need QDir::Hidden and are not in the list.
    static QStringList besideTheProgram() {
        return QDir(home_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // No display at all: a program that made its window system connection
    // here would abort instead of answering.
    QProcessEnvironment headless() const {
        // The rest of the environment, such as PATH, is inherited; only what could change the
        // answers is taken out or replaced.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A TOLVERN_FOLDER set in the shell that runs the tests would otherwise choose the folder
        // wherever a row gives no option.
        env.remove(QStringLiteral("TOLVERN_FOLDER"));
        // Named outright, so that an inherited value such as offscreen cannot let the program
        // connect without being noticed.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        return env;
    }
    QProcessEnvironment offscreen() const {
        QProcessEnvironment env = headless();
        // Replaces the xcb that headless() put in. The offscreen plugin paints into memory, so a
        // full start-up works with no X server.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    static inline QTemporaryDir* home_ = nullptr;
    QTemporaryDir runtime_;
};

TEST_F(OptionsTest, HelpVersionAndWrongOptionsAreAnsweredWithoutADisplay) {
    const QString version = QStringLiteral("Tolvern %1\n").arg(QString::fromLatin1(kVersion));
    // Exit code 0 goes with an answer on standard output, 2 with a wrong command line; the tests
    // further down expect 1 for a folder that cannot serve.
    struct Row {
        QStringList args;
        int exitCode;
        bool onStdout;  // else on standard error
        QString text;
    };
    const Row rows[] = {
        {{"--help"}, 0, true, "--folder <DIR>"},
        {{"-h"}, 0, true, "Usage: tolvern [options]"},
        {{"--version"}, 0, true, version},
        {{"-v"}, 0, true, version},
        {{"--frobnicate"}, 2, false, "tolvern: Unknown option 'frobnicate'."},
        {{"--folder"}, 2, false, "Missing value after '--folder'."},
        {{"part.dat"}, 2, false, "tolvern: unexpected argument 'part.dat'."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        const test::Finished f = test::runToEnd(binary(), r.args, headless());
        ASSERT_TRUE(f.ended) << f.err.toStdString();
        EXPECT_EQ(f.exitCode, r.exitCode);
        // For --frobnicate onStdout is false, so the error stream must hold the text and standard
        // output must be empty. A message on the wrong stream fails both checks.
        const QString& shown = r.onStdout ? f.out : f.err;
        const QString& quiet = r.onStdout ? f.err : f.out;
        EXPECT_TRUE(shown.contains(r.text)) << shown.toStdString();
        EXPECT_TRUE(quiet.isEmpty()) << quiet.toStdString();
        // contains() would let extra lines pass, so here the whole output is compared.
        if (r.args.first() == "--version") {
            EXPECT_EQ(f.out, version);
        }
    }
    // With no folder named, the program's own folder would be the one it starts in, so a start-up
    // in any row would leave entries here.
    EXPECT_EQ(besideTheProgram(), QStringList{"tolvern"}) << "no start-up ran";
}

TEST_F(OptionsTest, FolderOptionAndVariableChooseTheProgramFolder) {
    QTemporaryDir option, variable;
    struct Row {
        const char* name;
        QStringList args;
        QString fromEnv;
        QString chosen;
        QString other;
    };
    const Row rows[] = {
        {"--folder", {"--folder", option.path()}, {}, option.path(), variable.path()},
        {"--folder=DIR", {"--folder=" + option.path()}, {}, option.path(), variable.path()},
        {"TOLVERN_FOLDER", {}, variable.path(), variable.path(), option.path()},
        {"--folder wins",
         {"--folder", option.path()},
         variable.path(),
         option.path(),
         variable.path()},
        // Started where no display is: only the option makes Qt paint off screen.
        {"Qt's -platform reaches Qt",
         {"-platform", "offscreen", "--folder", option.path()},
         {},
         option.path(),
         variable.path()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share the two folders. Without this, the Backup of the first row would satisfy
        // the second at once, and would fail the third, where the option's folder is the one that
        // must stay untouched.
        for (const QString& f : {option.path(), variable.path()})
            QDir(f + QStringLiteral("/Backup")).removeRecursively();
        // In the -platform row QT_QPA_PLATFORM still says xcb, so the program stays up only if the
        // command line wins over the variable.
        QProcessEnvironment env = r.args.contains("-platform") ? headless() : offscreen();
        if (!r.fromEnv.isEmpty()) env.insert(QStringLiteral("TOLVERN_FOLDER"), r.fromEnv);
        test::RunningProgram program(binary(), r.args, env);
        EXPECT_TRUE(
            waitFor([&] { return QFileInfo(r.chosen + QStringLiteral("/Backup")).isDir(); }, 60000))
            << "Backup is made in the folder named";
        // Catches a program that makes Backup and then ends.
        EXPECT_TRUE(program.running()) << "the program goes on";
        // Stopped before the checks for absence, so that they look at folders the program has
        // finished with.
        program.stop();
        EXPECT_FALSE(QFileInfo::exists(r.other + QStringLiteral("/Backup")));
        EXPECT_EQ(besideTheProgram(), QStringList{"tolvern"}) << "nothing beside the program";
    }
}

TEST_F(OptionsTest, AMissingFolderIsAnErrorOnStandardErrorWithoutADisplay) {
    QTemporaryDir place;
    // The parent exists and can be written to, so a program that made missing folders itself would
    // succeed here and be caught below.
    const QString missing = place.filePath(QStringLiteral("missing"));
    struct Row {
        QStringList args;
        QString fromEnv;
        QString source;
    };
    const Row rows[] = {
        {{"--folder", missing}, {}, "--folder"},
        {{}, missing, "TOLVERN_FOLDER"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source.toStdString());
        QProcessEnvironment env = offscreen();
        if (!r.fromEnv.isEmpty()) env.insert(QStringLiteral("TOLVERN_FOLDER"), r.fromEnv);
        // A message box would wait for an answer that nobody gives, so a run that ends also shows
        // that none was opened.
        const test::Finished f = test::runToEnd(binary(), r.args, env);
        ASSERT_TRUE(f.ended);
        EXPECT_EQ(f.exitCode, 1);
        // Both values go in with one arg() call, so a percent sign in the path is not taken for
        // the second marker.
        EXPECT_EQ(f.err, QStringLiteral("tolvern: The folder \"%1\" (from %2) does not exist.\n")
                             .arg(missing, r.source));
        EXPECT_FALSE(QFileInfo::exists(missing)) << "no folder is made in its place";
        EXPECT_EQ(besideTheProgram(), QStringList{"tolvern"}) << "no fallback to another folder";
    }
}

TEST_F(OptionsTest, AReadOnlyFolderIsAnError) {
    QTemporaryDir place;
    test::handOver(place.path());
    const QString books = place.filePath(QStringLiteral("books"));
    const QProcessEnvironment env = offscreen();
    // Root may write to a folder whatever its mode, so the check for a writable folder means
    // something only when run as an ordinary user.
    EXPECT_EQ(test::runUnprivileged([&] {
                  ASSERT_TRUE(QDir().mkdir(books));
                  // Mode 0550: the folder can be entered and listed but not written to, which is
                  // why isEmpty() below can still look inside.
                  QFile::setPermissions(books, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ExeGroup);
                  QProcessEnvironment mine = env;
                  // runtime_ is open only to the user who made it, so the program gets a runtime
                  // folder that the unprivileged user can use.
                  mine.insert(QStringLiteral("XDG_RUNTIME_DIR"), place.path());
                  const test::Finished f = test::runToEnd(binary(), {"--folder", books}, mine);
                  EXPECT_TRUE(f.ended);
                  EXPECT_EQ(f.exitCode, 1);
                  EXPECT_EQ(f.err,
                            QStringLiteral("tolvern: The folder \"%1\" (from --folder) is not "
                                           "writable.\n")
                                .arg(books));
                  EXPECT_TRUE(QDir(books).isEmpty());
                  QFile::setPermissions(books, kOpen);
              }),
              0);
    EXPECT_EQ(besideTheProgram(), QStringList{"tolvern"});
}

TEST_F(OptionsTest, WithADisplayTheErrorIsAMessageBoxAndNoFrame) {
    // Declared before the program, so it is destroyed after it and the display outlasts its
    // client.
    test::VirtualScreen screen;
    if (auto why = screen.start(QSize(1024, 768))) GTEST_SKIP() << why->toStdString();
    QTemporaryDir place;
    const QString missing = place.filePath(QStringLiteral("missing"));
    // Built from the screen's environment and not from headless(), which would take the display
    // away; the other settings are therefore repeated here.
    QProcessEnvironment env = screen.env();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.remove(QStringLiteral("TOLVERN_FOLDER"));
    test::RunningProgram program(binary(), {"--folder", missing}, env);

    std::optional<QString> box;
    // The search prints one window id to a line and the first is kept. The result of waitFor is
    // not needed, as an empty box tells the same.
    waitFor([&] {
        const auto found = screen.xdo({"search", "--onlyvisible", "--name", "^Tolvern$"});
        if (found && !found->trimmed().isEmpty()) box = found->split(u'\n').first().trimmed();
        return box.has_value();
    });
    ASSERT_TRUE(box) << "a message box titled Tolvern";
    EXPECT_TRUE(program.running()) << "it waits for the user";
    // The blank after the name tells the two windows apart: the main window's title goes on after
    // "Tolvern ", the box's title ends at the name.
    const auto frame = screen.xdo({"search", "--onlyvisible", "--name", "^Tolvern "});
    EXPECT_TRUE(!frame || frame->trimmed().isEmpty()) << "the main window does not open";
    QDir().mkpath(QStringLiteral(TOLVERN_SCREENSHOT_DIR));
    screen.shot(QStringLiteral(TOLVERN_SCREENSHOT_DIR "/folder-error.png"));

    // The key goes to the window that has the focus, and --sync waits until the box has it;
    // otherwise Return could be lost.
    screen.xdo({"windowfocus", "--sync", *box});
    screen.xdo({"key", "Return"});
    ASSERT_TRUE(program.process().waitForFinished(60000)) << "OK ends the program";
    EXPECT_EQ(program.process().exitCode(), 1);
    // The error is also written to standard error when a box shows it. Only a part is compared, as
    // other lines may come from the window system.
    EXPECT_TRUE(QString::fromLocal8Bit(program.process().readAllStandardError())
                    .contains(QStringLiteral("(from --folder) does not exist.")));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

}  // namespace
}  // namespace tolvern
