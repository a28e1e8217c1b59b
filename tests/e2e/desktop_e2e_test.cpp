// The built program as a user meets it: copied into a folder of its own,
// started on a private Xvfb, and driven with real key presses and mouse
// clicks (xdotool), and once with the keyboard alone. Toolbar buttons are found on the screen by
// their pictures, as a user finds them. Screenshots of every window are kept in the build tree
// (screenshots/).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QLockFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

#include "platform/qt/icons.h"
#include "store/book_record.h"
#include "tests/e2e/e2e_support.h"

namespace tolvern {
namespace {

using test::waitFor;

const QString kScreenshots = QStringLiteral(TOLVERN_SCREENSHOT_DIR);

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user's own folders (runtime, settings, data), private to a test; two
// runs given the same one are the same user's.
struct UserFolders {
    QTemporaryDir runtime, config, data;
    QString settingsFile() const { return config.filePath(QStringLiteral("tolvern/tolvern.conf")); }
};

// The program copied into a temporary folder (or the one given, as the test
// left it), so that folder is its program folder.
class ProgramRun {
  public:
    explicit ProgramRun(const test::VirtualScreen& screen, double scale = 1.0,
                        const QString& folder = {}, const QStringList& args = {},
                        std::shared_ptr<UserFolders> user = {},
                        const QProcessEnvironment& extra = {})
        : screen_(screen),
          dir_(folder.isEmpty() ? folder_.path() : folder),
          user_(user ? std::move(user) : std::make_shared<UserFolders>()) {
        const QString binary = path(QStringLiteral("tolvern"));
        if (!QFile::exists(binary)) QFile::copy(QStringLiteral(TOLVERN_BINARY), binary);
        QProcessEnvironment env = screen.env();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), user_->runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), user_->config.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), user_->data.path());
        env.insert(QStringLiteral("CUPS_SERVER"),
                   user_->runtime.filePath(QStringLiteral("no-printing.sock")));
        if (scale != 1.0) env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        env.insert(extra);
        QFile::setPermissions(user_->runtime.path(), QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QDir::rootPath());  // the program moves to its own folder
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(binary, args);
    }
    ~ProgramRun() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();  // SIGTERM to exactly this process
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QString path(const QString& name) const { return QDir(dir_).filePath(name); }
    QProcess& process() { return process_; }

    // The X window of a visible top-level window whose title matches.
    std::optional<QString> window(const QString& titlePattern, int timeoutMs = 60000) {
        std::optional<QString> id;
        waitFor(
            [&] {
                const auto found = screen_.xdo({"search", "--onlyvisible", "--name", titlePattern});
                if (found && !found->trimmed().isEmpty())
                    id = found->split(u'\n').first().trimmed();
                return id.has_value();
            },
            timeoutMs);
        return id;
    }
    std::optional<QString> title(const QString& id) const {
        const auto name = screen_.xdo({"getwindowname", id});
        return name ? std::optional<QString>(name->chopped(name->endsWith(u'\n') ? 1 : 0))
                    : std::nullopt;
    }
    bool waitForTitle(const QString& id, const QString& wanted) {
        return waitFor([&] { return title(id) == wanted; });
    }
    // The keyboard goes to this window (there is no window manager to give it).
    void focus(const QString& id) {
        screen_.xdo({"windowraise", id});
        screen_.xdo({"windowfocus", "--sync", id});
        QTest::qWait(150);
    }
    void keys(const QStringList& keys) {
        for (const QString& k : keys) {
            screen_.xdo({"key", k});
            // A menu takes a moment to open; the next key is for the menu.
            QTest::qWait(k.startsWith(QLatin1String("alt+")) ? 500 : 120);
        }
    }
    void type(const QString& text) {
        screen_.xdo({"type", "--delay", "20", text});
        QTest::qWait(150);
    }
    void click(QPoint at) {
        screen_.xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(100);
        screen_.xdo({"click", "1"});
        QTest::qWait(250);
    }
    // Once no visible window has a title that matches.
    bool waitUntilGone(const QString& titlePattern) {
        return waitFor([&] {
            const auto left = screen_.xdo({"search", "--onlyvisible", "--name", titlePattern});
            return !left || left->trimmed().isEmpty();
        });
    }
    // Utilities > Printer Setup...: print to the PDF file `pdf`; `whenTyped`
    // runs before Return. True once the dialog has closed.
    bool choosePdfInPrinterSetup(const QString& frame, const QString& pdf,
                                 const std::function<void()>& whenTyped = {}) {
        focus(frame);
        keys({"alt+u", "u"});
        const auto setup = window(QStringLiteral("^Printer Setup$"));
        if (!setup) return false;
        focus(*setup);
        keys({"alt+f", "ctrl+a"});  // "Output file:"
        type(pdf);
        if (whenTyped) whenTyped();
        keys({"Return"});
        return waitUntilGone(QStringLiteral("^Printer Setup$"));
    }
    // In the open Search window: "Part Description", the first letters of an
    // entry, "Go To:". True when the window closes after it.
    bool goToPartDescription(const QString& searchWindow, const QString& letters,
                             const std::function<void()>& whenTyped) {
        focus(searchWindow);
        keys({"Tab", "space"});  // from the search box to "Part Description", chosen
        type(letters);
        whenTyped();
        keys({"Tab", "Tab", "space"});  // past the options to "Go To:"
        return waitUntilGone(QStringLiteral("^Search Vozederizuz Idororeru$"));
    }
    // Clicks the toolbar button that shows the picture of a key (the topmost
    // such button), once the screen shows it.
    bool clickButton(const QString& key, int size, double scale = 1.0) {
        const int device = qRound(size * scale);
        const QImage picture = toolbarIcon(key).pixmap(QSize(device, device)).toImage();
        std::optional<QPoint> at;
        waitFor([&] {
            const QImage screen = screen_.shot();
            at = test::findPicture(screen, picture,
                                   QRect(0, 0, screen.width(), qRound(160 * scale)));
            return at.has_value();
        });
        if (!at) return false;
        click(*at);
        return true;
    }

  private:
    const test::VirtualScreen& screen_;
    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/tolvern-e2e-XXXXXX")};
    QString dir_;
    std::shared_ptr<UserFolders> user_;
    QProcess process_;
};

// A pattern for xdotool (POSIX extended) that matches exactly this title.
QString exactTitle(const QString& title) {
    QString out;
    for (QChar c : title) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c)) out += u'\\';
        out += c;
    }
    return out;
}

std::optional<QString> missingTool() {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!test::haveTool(QString::fromLatin1(tool)))
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
    return std::nullopt;
}

// The Parts block of a record: every member of the book padded with spaces,
// the other books' members zero bytes, as a window over a new file writes it.
QByteArray partsRecord(const std::vector<std::pair<int, QByteArray>>& texts) {
    QByteArray record(13860, '\0');
    record.replace(0, 2610, QByteArray(2610, ' '));
    for (const auto& [offset, text] : texts) record.replace(offset, text.size(), text);
    return record;
}

class DesktopRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (auto why = missingTool()) GTEST_SKIP() << why->toStdString();
        if (auto why = screen_.start(QSize(1280, 1024))) GTEST_SKIP() << why->toStdString();
        QDir().mkpath(kScreenshots);
    }
    QString shotPath(const QString& name) const {
        return kScreenshots + u'/' + name + QStringLiteral(".png");
    }

    test::VirtualScreen screen_;
};

// A session bus and the accessibility bus of the test's own, for the
// program and a screen reader's reading of it; each process stopped by its
// own id when done.
class ScreenReaderBus {
  public:
    ~ScreenReaderBus() {
        for (QProcess* p : {&launcher_, &bus_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(5000);
        }
    }
    // The reason when it cannot start.
    std::optional<QString> start() {
        const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
        if (!test::haveTool(QStringLiteral("dbus-daemon")) || !QFile::exists(launcher))
            return QStringLiteral("dbus-daemon or the AT-SPI bus launcher is not installed");
        const auto probe = test::run(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Atspi', '2.0')")},
            QProcessEnvironment::systemEnvironment());
        if (!probe) return QStringLiteral("python3 with the AT-SPI bindings is not installed");
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
        if (!waitFor([&] { return bus_.canReadLine() || bus_.state() == QProcess::NotRunning; }))
            return QStringLiteral("the session bus did not start");
        address_ = QString::fromLocal8Bit(bus_.readLine()).trimmed();
        if (address_.isEmpty()) return QStringLiteral("the session bus gave no address");
        // Its bus socket in a folder of its own, never a running desktop's.
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        QProcessEnvironment launcherEnv = env(QProcessEnvironment::systemEnvironment());
        launcherEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        launcher_.setProcessEnvironment(launcherEnv);
        launcher_.start(launcher, {});
        if (!launcher_.waitForStarted(60000))
            return QStringLiteral("the bus launcher did not start");
        return std::nullopt;
    }
    // `base` on this session bus, with the program's accessibility always on.
    QProcessEnvironment env(QProcessEnvironment base) const {
        base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        base.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        base.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        return base;
    }
    // "role<TAB>name" of every named object of every program on the bus,
    // as a screen reader walks them.
    QStringList names() const {
        static const char* walk = R"(
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
def walk(node, depth):
    if node is None or depth > 40:
        return
    try:
        name = node.get_name()
        if name:
            print(node.get_role_name() + '\t' + name)
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), depth + 1)
    except Exception:
        pass
walk(Atspi.get_desktop(0), 0)
)";
        const auto out = test::run(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral("-c"), QString::fromLatin1(walk)},
                                   env(QProcessEnvironment::systemEnvironment()));
        return out ? out->split(u'\n', Qt::SkipEmptyParts) : QStringList{};
    }

  private:
    QTemporaryDir runtime_;
    QProcess bus_, launcher_;
    QString address_;
};

// What a screen reader reads from outside the program, over AT-SPI: the
// book window's modified mark coming and going, the frame's title with it,
// a labelled text box, a calculator key by what it does.
TEST_F(DesktopRun, AScreenReaderReadsTheNamesFromOutside) {
    ScreenReaderBus bus;
    if (auto why = bus.start()) GTEST_SKIP() << why->toStdString();
    ProgramRun program(screen_, 1.0, {}, {}, {}, bus.env(QProcessEnvironment()));
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame) << "the main window shows";
    program.focus(*frame);
    const auto hears = [&](const QStringList& wanted) {
        QStringList names;
        const bool all = waitFor([&] {
            names = bus.names();
            for (const QString& w : wanted)
                if (!names.contains(w)) return false;
            return true;
        });
        return all ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "heard:\n"
                                                   << names.join(u'\n').toStdString();
    };

    program.keys({"alt+f", "p"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory]")));
    EXPECT_TRUE(
        hears({QStringLiteral("frame\tParts Inventory"), QStringLiteral("text\tPart Number:"),
               QStringLiteral("text\tSupplier telephone")}));
    program.type(QStringLiteral("P-1"));
    EXPECT_TRUE(hears({QStringLiteral("frame\tParts Inventory*"),
                       QStringLiteral("frame\tTolvern  - [Parts Inventory*]")}))
        << "the book's name carries the mark";
    program.keys({"Tab", "Tab", "Tab"});
    program.type(QStringLiteral("Ball valve"));
    program.keys({"ctrl+n"});  // New writes the record and shows an empty one: the mark goes
    EXPECT_TRUE(hears({QStringLiteral("frame\tParts Inventory"),
                       QStringLiteral("frame\tTolvern  - [Parts Inventory]")}));

    program.keys({"alt+t", "c"});
    ASSERT_TRUE(program.window(QStringLiteral("^Calculator")));
    EXPECT_TRUE(hears(
        {QStringLiteral("push button\tMultiply"), QStringLiteral("push button\tClear Entry")}));
}

TEST_F(DesktopRun, AddAPartAndFindItAgainWithTheSearchWindow) {
    ProgramRun program(screen_);
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame) << "the main window shows";
    EXPECT_TRUE(waitFor([&] { return QFileInfo(program.path(QStringLiteral("Backup"))).isDir(); }))
        << "start-up makes Backup in the program folder";
    screen_.shot(shotPath(QStringLiteral("01-frame")));

    // File menu by its access keys, then "&Parts In Stock".
    program.focus(*frame);
    program.keys({"alt+f"});
    screen_.shot(shotPath(QStringLiteral("02-file-menu")));
    program.keys({"p"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory]")))
        << program.title(*frame).value_or("?").toStdString();
    EXPECT_TRUE(QFileInfo::exists(program.path(QStringLiteral("part.dat"))));

    // A part, field by field with Tab in reading order (the focus starts on the part number).
    const QStringList typed = {
        "P-100",    "Dana",          "7",           "Gate valve",  "A-12",
        "2",        "Harbor Supply", "555-0100",    "Boiler room", "Acme Valves",
        "555-0199", "B-7",           "Spare seals", "Left side"};
    for (const QString& text : typed) {
        program.type(text);
        program.keys({"Tab"});
    }
    screen_.shot(shotPath(QStringLiteral("03-parts-typed")));

    ASSERT_TRUE(program.clickButton(QStringLiteral("New"), 24))
        << "the New button is on the screen";
    const QString data = program.path(QStringLiteral("part.dat"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(data).size() == 2 * 13860; }))
        << QFileInfo(data).size();
    screen_.shot(shotPath(QStringLiteral("04-parts-after-new")));

    const QByteArray first = partsRecord({{0, "P-100"},
                                          {50, "Gate valve"},
                                          {100, "Harbor Supply"},
                                          {150, "Acme Valves"},
                                          {200, "Spare seals"},
                                          {1200, "Dana"},
                                          {1250, "A-12"},
                                          {1300, "555-0100"},
                                          {1350, "555-0199"},
                                          {1400, "7"},
                                          {1450, "2"},
                                          {1500, "Boiler room"},
                                          {1550, "B-7"},
                                          {1600, "Left side"}});
    const QByteArray written = readFile(data);
    EXPECT_TRUE(written.left(13860) == first) << "record 1 holds the part, byte for byte";
    EXPECT_TRUE(written.mid(13860) == partsRecord({})) << "record 2 is the empty record";
    EXPECT_EQ(readFile(program.path(QStringLiteral("parts.lst"))), QByteArray("Gate valve\r\n"));
    EXPECT_EQ(
        readFile(program.path(QStringLiteral("parts.mdl"))),
        QByteArray("Part Number: P-100\r\nDescription: Gate valve\r\nSupplier: Harbor Supply\r\n"
                   "Telephone: 555-0100\r\n\r\n"));

    // The Search window: "Part Description", the first letters, "Go To:".
    ASSERT_TRUE(program.clickButton(QStringLiteral("Search2"), 28))
        << "the Search button is on the screen";
    const auto search = program.window(QStringLiteral("^Search Vozederizuz Idororeru$"));
    ASSERT_TRUE(search) << "the Search window opens";
    EXPECT_TRUE(program.goToPartDescription(*search, QStringLiteral("ga"), [&] {
        screen_.shot(shotPath(QStringLiteral("05-search-typed")));
    })) << "the Search window closes after Go To";

    program.focus(*frame);
    screen_.shot(shotPath(QStringLiteral("06-parts-found")));
    if (test::haveTool(QStringLiteral("xclip"))) {
        // The part number box shows record 1 again: copy its text and read the clipboard.
        program.keys({"ctrl+a", "ctrl+c"});
        const auto copied =
            test::run(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"}, screen_.env());
        EXPECT_EQ(copied.value_or(QString()), QStringLiteral("P-100"));
    }
    EXPECT_EQ(readFile(data).left(13860), first) << "the look-up leaves the record as it was";

    // Exit from the File menu ends the program.
    program.keys({"alt+f"});
    screen_.shot(shotPath(QStringLiteral("07-file-menu-for-exit")));
    program.keys({"x"});
    // (Events run while waiting, so the end may already have been seen.)
    ASSERT_TRUE(waitFor([&] { return program.process().state() == QProcess::NotRunning; }))
        << "Exit ends the program";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

// The same road by keyboard alone: not one mouse event. The menus by their
// access keys, the Record menu's shortcuts, Tools > Search Lists...,
// Utilities > Printer Setup... to a PDF file, and Window > Tile.
TEST_F(DesktopRun, KeyboardOnlyAddFindPrintTileAndExit) {
    ProgramRun program(screen_);
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame) << "the main window shows";
    program.focus(*frame);  // the window system's keyboard focus, no pointer

    program.keys({"alt+f", "p"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory]")))
        << program.title(*frame).value_or("?").toStdString();
    // The focus starts on the part number; Contact, Quantity, then Description.
    program.type(QStringLiteral("P-200"));
    EXPECT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory*]")))
        << "typing marks the record modified: "
        << program.title(*frame).value_or("?").toStdString();
    program.keys({"Tab", "Tab", "Tab"});
    program.type(QStringLiteral("Ball valve"));
    program.keys({"ctrl+n"});
    const QString data = program.path(QStringLiteral("part.dat"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(data).size() == 2 * 13860; }))
        << "Ctrl+N adds the part: " << QFileInfo(data).size();
    EXPECT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory]")));
    EXPECT_EQ(readFile(program.path(QStringLiteral("parts.lst"))), QByteArray("Ball valve\r\n"));

    // The Record menu, with the book's commands and their shortcuts.
    program.keys({"alt+o"});
    screen_.shot(shotPath(QStringLiteral("kb-01-record-menu")));
    program.keys({"Escape", "Escape"});

    // Tools > Search Lists...: "Part Description", the first letters, "Go To:".
    program.keys({"alt+t", "s"});
    const auto search = program.window(QStringLiteral("^Search Vozederizuz Idororeru$"));
    ASSERT_TRUE(search) << "Tools > Search Lists... opens the Search window";
    EXPECT_TRUE(program.goToPartDescription(*search, QStringLiteral("ba"), [&] {
        screen_.shot(shotPath(QStringLiteral("kb-02-search-typed")));
    })) << "the Search window closes after Go To";

    // Utilities > Printer Setup...: print to a PDF file of our choosing.
    ASSERT_TRUE(program.choosePdfInPrinterSetup(
        *frame, program.path(QStringLiteral("record.pdf")),
        [&] { screen_.shot(shotPath(QStringLiteral("kb-03-printer-setup"))); }))
        << "Utilities > Printer Setup... opens the dialog, which closes on Return";

    // Record > Print: the save dialog proposes a file named after the book
    // and the record, in the folder chosen in Printer Setup; Enter takes it.
    program.focus(*frame);
    program.keys({"alt+o", "i"});
    const auto save = program.window(QStringLiteral("^Save Print-out as PDF$"));
    ASSERT_TRUE(save) << "Record > Print asks for the PDF file's name";
    program.focus(*save);
    program.keys({"Return"});
    const QString printed = program.path(QStringLiteral("Parts Inventory - P-200.pdf"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(printed).size() > 0; }))
        << "the print-out reaches the proposed PDF file";
    if (test::haveTool(QStringLiteral("pdftotext"))) {
        QTest::qWait(500);  // the file is complete when the document ends
        const auto text = test::run(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->contains(QStringLiteral("P-200"))) << text->toStdString();
        EXPECT_TRUE(text->contains(QStringLiteral("Ball valve"))) << text->toStdString();
    }

    // A second book, then Window > Tile: one above the other, full width.
    EXPECT_TRUE(program.waitUntilGone(QStringLiteral("^Save Print-out as PDF$")));
    program.focus(*frame);
    program.keys({"alt+f", "a"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Address Book]")));
    program.keys({"alt+w", "t"});
    QTest::qWait(400);
    screen_.shot(shotPath(QStringLiteral("kb-04-tiled")));
    EXPECT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern ")))
        << "no child maximized: " << program.title(*frame).value_or("?").toStdString();

    program.keys({"alt+f", "x"});
    ASSERT_TRUE(waitFor([&] { return program.process().state() == QProcess::NotRunning; }))
        << "File > Exit ends the program";
    EXPECT_EQ(program.process().exitCode(), 0);
}

// The visible top-level windows whose title matches, in the order X lists them.
QStringList visibleWindows(const test::VirtualScreen& screen, const QString& titlePattern) {
    const auto found = screen.xdo({"search", "--onlyvisible", "--name", titlePattern});
    return found ? found->split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// By keyboard alone: the Calculator's "Can't divide by zero" is answered with
// Enter, and the next keys go on into the Calculator, not into the Parts book
// open in the frame beside it.
TEST_F(DesktopRun, KeyboardOnlyTheCalculatorsMessageGivesItsKeysBack) {
    ProgramRun program(screen_);
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame);
    program.focus(*frame);
    program.keys({"alt+f", "p"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory]")));
    program.keys({"alt+t", "c"});
    const auto calc = program.window(QStringLiteral("^Calculator$"));
    ASSERT_TRUE(calc) << "Tools > Calculator opens it";
    program.focus(*calc);

    program.keys({"7", "slash", "0", "equal"});
    QStringList shown;
    ASSERT_TRUE(waitFor([&] {
        shown = visibleWindows(screen_, QStringLiteral("^Calculator$"));
        return shown.size() == 2;
    })) << "the message box, titled Calculator, shows";
    shown.removeAll(*calc);
    ASSERT_EQ(shown.size(), 1);
    if (test::haveTool(QStringLiteral("xprop"))) {
        // The box is the Calculator's own: a window manager gives the
        // keyboard back to the window the box is transient for.
        const auto transient = test::run(QStringLiteral("xprop"),
                                         {"-id", shown.first(), "WM_TRANSIENT_FOR"}, screen_.env());
        ASSERT_TRUE(transient);
        const QString hex = transient->section(u'#', 1).trimmed();
        EXPECT_EQ(hex.toULongLong(nullptr, 16), calc->toULongLong())
            << transient->toStdString() << " (the Calculator is " << calc->toStdString() << ")";
    }
    // A window manager gives a new window the keyboard; here the test does.
    program.focus(shown.first());
    screen_.shot(shotPath(QStringLiteral("kb-10-divide-by-zero")));
    program.keys({"Return"});
    ASSERT_TRUE(waitFor([&] {
        return visibleWindows(screen_, QStringLiteral("^Calculator$")).size() == 1;
    })) << "Enter answers it";

    // No focusing now: the keys go where the box left the keyboard.
    program.type(QStringLiteral("123"));
    QTest::qWait(300);
    const QImage after = screen_.shot(shotPath(QStringLiteral("kb-11-calculator-123")), *calc);
    EXPECT_EQ(program.title(*frame), QStringLiteral("Tolvern  - [Parts Inventory]"))
        << "nothing was typed into the book";
    EXPECT_EQ(readFile(program.path(QStringLiteral("part.dat"))), QByteArray());

    // The same display made on purpose: Escape clears, then 1 2 3.
    program.focus(*calc);
    program.keys({"Escape", "1", "2", "3"});
    QTest::qWait(300);
    const QImage typed = screen_.shot({}, *calc);
    ASSERT_FALSE(typed.isNull());
    EXPECT_TRUE(after == typed) << "the Calculator shows 123 after the message";

    program.focus(*frame);
    program.keys({"alt+f", "x"});
    ASSERT_TRUE(waitFor([&] { return program.process().state() == QProcess::NotRunning; }));
}

// By keyboard alone: records with lone line breaks and a full note, paged
// through with the Record menu, stay byte for byte as they were (cmp); and
// Back Up proposes the Backup folder, so Enter makes a real copy there.
TEST_F(DesktopRun, KeyboardOnlyPagingKeepsEveryByteAndBackUpGoesToTheBackupFolder) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tolvern-e2e-XXXXXX"));
    QByteArray full;  // 1,000 characters, a lone LF ending each 40
    for (int i = 0; i < 25; ++i) full += QByteArray(39, char('a' + i)) + '\n';
    const QByteArray book = partsRecord({{50, "Lone LF"}, {200, "first\nsecond"}}) +
                            partsRecord({{50, "Full note"}, {200, full}, {1600, "left\rright"}}) +
                            partsRecord({{50, "Lone CR"}, {200, "top\rbottom\r"}});
    const QString original = folder.filePath(QStringLiteral("original.dat"));
    {
        QFile f(original);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(book);
    }
    QFile::copy(original, folder.filePath(QStringLiteral("part.dat")));
    ProgramRun program(screen_, 1.0, folder.path());
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame);
    program.focus(*frame);
    program.keys({"alt+f", "p"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory]")));

    // Record > Next, Next, Previous, Previous, Last, First, Next: each by its access key.
    for (const char* item : {"x", "x", "p", "p", "l", "f", "x"}) {
        program.keys({"alt+o", QString::fromLatin1(item)});
        QTest::qWait(200);
    }
    screen_.shot(shotPath(QStringLiteral("kb-12-full-note")));
    const QString data = program.path(QStringLiteral("part.dat"));
    const auto compared = test::run(QStringLiteral("cmp"), {original, data});
    EXPECT_TRUE(compared.has_value()) << "cmp finds the data file changed";

    // Record > Back Up...: Enter takes the proposed name in the Backup folder.
    program.keys({"alt+o", "b"});
    const auto dialog = program.window(QStringLiteral("^Backup To:$"));
    ASSERT_TRUE(dialog) << "the backup dialog opens";
    program.focus(*dialog);
    program.keys({"Return"});
    const QString copy = program.path(QStringLiteral("Backup/part.dat"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(copy).size() == book.size(); }))
        << "the backup is made in the Backup folder";
    EXPECT_TRUE(test::run(QStringLiteral("cmp"), {original, copy}).has_value());
    screen_.shot(shotPath(QStringLiteral("kb-13-backed-up")));

    program.focus(*frame);
    program.keys({"alt+f", "x"});
    ASSERT_TRUE(waitFor([&] { return program.process().state() == QProcess::NotRunning; }));
}

// Printer Setup's PDF choice and Window > Tile are still there after a
// restart: Record > Print asks for a PDF file in the folder chosen, and a book
// opens tiled.
TEST_F(DesktopRun, ChoicesSurviveARestart) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tolvern-e2e-XXXXXX"));
    const auto user = std::make_shared<UserFolders>();
    const QString out = folder.filePath(QStringLiteral("print-outs"));
    QDir().mkpath(out);
    {
        ProgramRun program(screen_, 1.0, folder.path(), {}, user);
        const auto frame = program.window(QStringLiteral("^Tolvern"));
        ASSERT_TRUE(frame);
        ASSERT_TRUE(program.choosePdfInPrinterSetup(*frame, out + QStringLiteral("/chosen.pdf")));
        program.focus(*frame);
        program.keys({"alt+w", "t", "alt+f", "x"});
        ASSERT_TRUE(
            waitFor([&] { return program.process().state() == QProcess::NotRunning; }, 60000));
    }
    ASSERT_TRUE(QFileInfo::exists(user->settingsFile())) << "kept in ~/.config/tolvern";

    ProgramRun program(screen_, 1.0, folder.path(), {}, user);
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame);
    program.focus(*frame);
    program.keys({"alt+f", "p"});
    ASSERT_TRUE(program.window(QStringLiteral("^Tolvern $"), 60000));
    QTest::qWait(500);
    EXPECT_EQ(program.title(*frame), QStringLiteral("Tolvern ")) << "the book opened tiled";
    program.focus(*frame);
    program.keys({"alt+o", "i"});
    const auto save = program.window(QStringLiteral("^Save Print-out as PDF$"), 60000);
    ASSERT_TRUE(save) << "the PDF choice stands: no \"No printer is available\"";
    EXPECT_FALSE(program.window(QStringLiteral("^Tolvern$"), 500));
    program.focus(*save);
    program.keys({"Return"});
    EXPECT_TRUE(waitFor(
        [&] { return QFileInfo(out + QStringLiteral("/Parts Inventory.pdf")).size() > 0; }, 60000))
        << "in the folder chosen before the restart";
}

// The AppStream screenshot: the main window with a part in the Parts
// Inventory, at the size the metadata declares. The shot is kept in the build
// tree (screenshots/appstream-main-window.png) to replace the shipped one
// whenever the windows change; the shipped one has its size.
TEST(AppStreamScreenshot, IsTakenAtTheSizeTheMetadataDeclares) {
    if (auto why = missingTool()) GTEST_SKIP() << why->toStdString();
    const QSize size(1280, 800);
    test::VirtualScreen screen;
    if (auto why = screen.start(size)) GTEST_SKIP() << why->toStdString();
    QDir().mkpath(kScreenshots);
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tolvern-e2e-XXXXXX"));
    {
        QFile data(folder.filePath(QStringLiteral("part.dat")));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(partsRecord({{0, "P-100"},
                                {50, "Gate valve, 2 in. bronze"},
                                {100, "Harbor Industrial Supply"},
                                {150, "Acme Valves"},
                                {200, "Keep two spare seals for the boiler feed line."},
                                {1200, "Dana Whitfield"},
                                {1250, "A-12"},
                                {1300, "555-0100"},
                                {1350, "555-0199"},
                                {1400, "7"},
                                {1450, "2"},
                                {1500, "Boiler room"},
                                {1550, "B-7"},
                                {1600, "Left side"}}));
    }
    ProgramRun program(screen, 1.0, folder.path());
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame);
    program.focus(*frame);
    program.keys({"alt+f", "p"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory]")));
    QTest::qWait(300);
    const QString shot = kScreenshots + QStringLiteral("/appstream-main-window.png");
    screen.shot(shot);
    EXPECT_EQ(QImage(shot).size(), size);
    EXPECT_EQ(QImage(QStringLiteral(TOLVERN_SHIPPED_SCREENSHOT)).size(), size)
        << "the shipped screenshot, as the metadata declares it";
}

// The member of record n of a data file.
QString memberOf(const QByteArray& file, int n, const char* member) {
    BookRecord r;
    const qsizetype at = qsizetype(n - 1) * kRecordLen;
    if (file.size() < at + kRecordLen) return QStringLiteral("(no record %1)").arg(n);
    std::copy_n(file.constData() + at, kRecordLen, r.data());
    return r.text(member).trimmed();
}

// By keyboard alone again: the focus stays in its field across 18 switches
// between two books (Ctrl+Tab, the Window menu, the File menu); the text
// boxes keep Ctrl+Delete and Ctrl+Home while Alt+Home and Alt+End move; the
// save question before Last and Exit, answered Cancel, Save and Discard; and
// opening an open book after Window > Tile leaves the children tiled.
TEST_F(DesktopRun, KeyboardOnlyFocusRecordKeysSaveQuestionAndArrangement) {
    ProgramRun program(screen_);
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame) << "the main window shows";
    program.focus(*frame);
    const QString parts = program.path(QStringLiteral("part.dat"));
    const QString notes = program.path(QStringLiteral("note.dat"));
    const auto records = [&](const QString& file, int n) {
        return waitFor([&] { return QFileInfo(file).size() == n * kRecordLen; });
    };
    // The save question: shown, answered by `key`, gone.
    const auto answer = [&](const QString& key, const QString& shotName = {}) {
        const auto box = program.window(QStringLiteral("^Tolvern$"));
        if (!box) return false;
        if (!shotName.isEmpty()) screen_.shot(shotPath(shotName), *box);
        program.focus(*box);
        program.keys({key});
        return program.waitUntilGone(QStringLiteral("^Tolvern$"));
    };
    const auto noQuestion = [&] { return !program.window(QStringLiteral("^Tolvern$"), 700); };

    program.keys({"alt+f", "p"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory]")));
    for (const char* part : {"P-1", "P-2"}) {
        program.type(QString::fromLatin1(part));
        program.keys({"Tab", "Tab", "Tab"});
        program.type(part == std::string_view("P-1") ? QStringLiteral("Gate valve")
                                                     : QStringLiteral("Ball valve"));
        program.keys({"ctrl+n"});
    }
    ASSERT_TRUE(records(parts, 3)) << QFileInfo(parts).size();
    // The empty record; the focus back on the part number. Leave it on the description.
    program.keys({"Tab", "Tab", "Tab"});

    program.keys({"alt+f", "a"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Address Book]")));
    program.keys({"Tab", "Tab"});  // from the company name to the address

    // 18 switches, each ending where it began: Ctrl+Tab, the Window menu's
    // list, the File menu.
    const QString titles[] = {QStringLiteral("Tolvern  - [Parts Inventory]"),
                              QStringLiteral("Tolvern  - [Address Book]")};
    const QStringList ways[][2] = {{{"ctrl+Tab"}, {"ctrl+Tab"}},
                                   {{"alt+w", "1"}, {"alt+w", "2"}},
                                   {{"alt+f", "p"}, {"alt+f", "a"}}};
    for (const auto& way : ways)
        for (int i = 0; i < 6; ++i) {
            program.keys(way[i % 2]);
            EXPECT_TRUE(program.waitForTitle(*frame, titles[i % 2]))
                << way[i % 2].join(u' ').toStdString() << ", switch " << i + 1;
        }
    screen_.shot(shotPath(QStringLiteral("kb-10-after-switches")));

    // Typed now, the text goes where the focus was left: the address, then
    // (after Alt+End asks and Save answers) into the file.
    program.type(QStringLiteral("1 Mill Road"));
    program.keys({"alt+End"});
    ASSERT_TRUE(answer(QStringLiteral("s"), QStringLiteral("kb-11-save-question")))
        << "Last asks before it gives the edit up";
    EXPECT_TRUE(records(notes, 1));
    EXPECT_TRUE(waitFor([&] { return memberOf(readFile(notes), 1, "Tet3") == "1 Mill Road"; }))
        << memberOf(readFile(notes), 1, "Tet3").toStdString();
    EXPECT_EQ(memberOf(readFile(notes), 1, "Tet1"), "");

    program.focus(*frame);
    program.keys({"alt+f", "p"});
    ASSERT_TRUE(program.waitForTitle(*frame, titles[0]));
    program.type(QStringLiteral("Globe valve"));  // the description of the empty record
    program.keys({"ctrl+n"});
    ASSERT_TRUE(records(parts, 4)) << "New took the description: " << QFileInfo(parts).size();
    EXPECT_EQ(memberOf(readFile(parts), 3, "Description"), "Globe valve");

    // The part number of record 1: Ctrl+Delete deletes a word and asks
    // nothing; Page Down, Ctrl+End and Ctrl+Home only move the cursor.
    program.keys({"alt+Home"});
    program.keys({"ctrl+Delete"});
    EXPECT_TRUE(noQuestion()) << "Ctrl+Delete is the text box's";
    program.keys({"Next", "ctrl+End", "ctrl+Home"});
    EXPECT_TRUE(noQuestion()) << "the cursor keys move no record";
    program.type(QStringLiteral("Q"));
    // Alt+End asks; Cancel keeps the edit and the focus; then Save.
    program.keys({"alt+End"});
    ASSERT_TRUE(answer(QStringLiteral("Escape"))) << "Last asks";
    // No window manager gives the frame the keyboard back; inside it, the
    // focus is still in the part number.
    program.focus(*frame);
    program.type(QStringLiteral("Z"));
    EXPECT_EQ(memberOf(readFile(parts), 1, "Partnum"), "P-1") << "Cancel saved nothing";
    program.keys({"alt+End"});
    ASSERT_TRUE(answer(QStringLiteral("s"))) << "Last asks again";
    EXPECT_TRUE(waitFor([&] { return memberOf(readFile(parts), 1, "Partnum") == "QZ-1"; }))
        << memberOf(readFile(parts), 1, "Partnum").toStdString();
    EXPECT_EQ(QFileInfo(parts).size(), 4 * kRecordLen);

    // Window > Tile, then the Parts book from the File menu: still tiled.
    program.focus(*frame);
    program.keys({"alt+w", "t"});
    EXPECT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern ")));
    program.keys({"alt+f", "a", "alt+f", "p"});
    QTest::qWait(400);
    screen_.shot(shotPath(QStringLiteral("kb-12-still-tiled")));
    EXPECT_EQ(program.title(*frame).value_or("?"), QStringLiteral("Tolvern "))
        << "no child maximized again";
    // Tile and the switches left the focus in the part number of the empty
    // record: Alt+Page Up saves it there.
    program.type(QStringLiteral("P-4"));
    program.keys({"alt+Prior"});
    EXPECT_TRUE(waitFor([&] { return memberOf(readFile(parts), 4, "Partnum") == "P-4"; }))
        << memberOf(readFile(parts), 4, "Partnum").toStdString() << " / "
        << memberOf(readFile(parts), 4, "Contact").toStdString();

    // An edit, then Exit: Cancel keeps the program, Discard ends it unsaved.
    const QByteArray before = readFile(parts);
    program.type(QStringLiteral("X"));
    program.keys({"alt+f", "x"});
    ASSERT_TRUE(answer(QStringLiteral("Escape"))) << "Exit asks";
    QTest::qWait(300);
    EXPECT_EQ(program.process().state(), QProcess::Running) << "Cancel keeps the program";
    program.focus(*frame);
    program.keys({"alt+f", "x"});
    ASSERT_TRUE(answer(QStringLiteral("d"))) << "Exit asks again, once";
    ASSERT_TRUE(waitFor([&] { return program.process().state() == QProcess::NotRunning; }))
        << "Discard ends the program";
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_EQ(readFile(parts), before) << "nothing saved of the discarded edit";
}

// Every window, opened as a user would, at two screen sizes and at twice the
// scale: the screenshots are for looking at; each window must show.
struct ScreenSetup {
    const char* name;
    QSize screen;
    double scale;
};

class EveryWindow : public ::testing::TestWithParam<ScreenSetup> {};

TEST_P(EveryWindow, OpensAndIsPhotographed) {
    if (auto why = missingTool()) GTEST_SKIP() << why->toStdString();
    const ScreenSetup setup = GetParam();
    test::VirtualScreen screen;
    if (auto why = screen.start(setup.screen)) GTEST_SKIP() << why->toStdString();
    QDir().mkpath(kScreenshots);
    ProgramRun program(screen, setup.scale);
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame);
    const auto shot = [&](const QString& name, const QString& window = QStringLiteral("root")) {
        screen.shot(
            QStringLiteral("%1/%2-%3.png").arg(kScreenshots, QString::fromLatin1(setup.name), name),
            window);
    };
    shot(QStringLiteral("frame"));

    // Child windows: from the menus by their access keys; each fills the frame.
    const struct {
        const char* menuKeys;
        const char* itemKey;
        const char* caption;
        const char* shotName;
    } children[] = {
        {"alt+f", "p", "Parts Inventory", "parts"},
        {"alt+f", "a", "Address Book", "address"},
        {"alt+f", "o", "Purchase Orders", "purchase-orders"},
        {"alt+f", "m", "Machine Records", "machine-records"},
        {"alt+f", "w", "Work Orders", "work-orders"},
        {"alt+f", "c", "Scratch Pad", "scratch-pad"},
        {"alt+t", "t", "Tap And Drill Sizes", "tap-chart"},
        {"alt+r", "r", "Reorder Report", "reorder-report"},
    };
    for (const auto& c : children) {
        program.focus(*frame);
        program.keys({QString::fromLatin1(c.menuKeys), QString::fromLatin1(c.itemKey)});
        const QString wanted =
            QStringLiteral("Tolvern  - [%1]").arg(QString::fromLatin1(c.caption));
        EXPECT_TRUE(program.waitForTitle(*frame, wanted)) << c.caption;
        QTest::qWait(200);
        shot(QString::fromLatin1(c.shotName));
    }

    // Windows of their own: from the menus, or the toolbar where no menu item leads.
    const struct {
        const char* menuKeys;  // keys in turn, apart by spaces
        const char* itemKey;   // none: the toolbar button of `button`
        const char* button;
        const char* title;
        const char* shotName;
        const char* messageFirst;  // the title of a message the window's load shows
        bool modal = false;        // closed again (Escape), since it holds the frame
    } own[] = {
        {"alt+t", "o", nullptr, "Ohm's Law Chart", "ohm-chart", nullptr},
        {"alt+t", "c", nullptr, "Calculator", "calculator", nullptr},
        {"alt+w", "a", nullptr, "About Tolvern", "about", "For Your Info"},
        // The preview of the active book's record: Parts first.
        {"alt+f p alt+r", "v", nullptr, "Print Preview - Parts Inventory", "print-preview", nullptr,
         true},
        {nullptr, nullptr, "Search2", "Search Vozederizuz Idororeru", "search", nullptr},
        {nullptr, nullptr, "Print", "Print", "print", nullptr},
    };
    for (const auto& w : own) {
        program.focus(*frame);
        if (w.menuKeys)
            program.keys(QString::fromLatin1(w.menuKeys).split(u' ')
                         << QString::fromLatin1(w.itemKey));
        else
            ASSERT_TRUE(program.clickButton(QString::fromLatin1(w.button), 28, setup.scale))
                << w.button;
        if (w.messageFirst) {
            const auto message = program.window(
                QStringLiteral("^%1$").arg(exactTitle(QString::fromLatin1(w.messageFirst))));
            EXPECT_TRUE(message) << w.messageFirst;
            if (message) {
                program.focus(*message);
                shot(QString::fromLatin1(w.shotName) + QStringLiteral("-message"), *message);
                program.keys({"Return"});
            }
        }
        const auto id =
            program.window(QStringLiteral("^%1$").arg(exactTitle(QString::fromLatin1(w.title))));
        EXPECT_TRUE(id) << w.title;
        if (!id) continue;
        program.focus(*id);
        QTest::qWait(200);
        shot(QString::fromLatin1(w.shotName), *id);
        if (w.modal) {
            program.keys({"Escape"});
            EXPECT_TRUE(waitFor([&] {
                const auto left =
                    screen.xdo({"search", "--onlyvisible", "--name",
                                "^" + exactTitle(QString::fromLatin1(w.title)) + "$"});
                return !left || left->trimmed().isEmpty();
            })) << w.title
                << " closes with Escape";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EveryWindow,
                         ::testing::Values(ScreenSetup{"1024x768", {1024, 768}, 1.0},
                                           ScreenSetup{"1920x1080", {1920, 1080}, 1.0},
                                           ScreenSetup{"1920x1080-2x", {1920, 1080}, 2.0}),
                         [](const auto& info) {
                             QString n = QString::fromLatin1(info.param.name);
                             return n.replace(u'-', u'_').toStdString();
                         });

// ---- One copy per folder --------------------------------------------------

// Everything in a folder, with each file's size and time, to see that nothing
// was written.
QString snapshot(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        out << (info.isDir() ? name + u'/'
                             : QStringLiteral("%1 %2 %3")
                                   .arg(name)
                                   .arg(info.size())
                                   .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    out.sort();
    return out.join(QStringLiteral(", "));
}

qint64 lockHolder(const QString& folder) {
    const QList<QByteArray> lines = readFile(folder + QStringLiteral("/.tolvern.lock")).split('\n');
    return lines.isEmpty() ? 0 : lines.first().toLongLong();
}

// A folder with the program in it, which this test holds as the copy that
// has it open; the message a second copy shows there.
struct HeldFolder {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tolvern-e2e-XXXXXX")};
    QLockFile held{dir.filePath(QStringLiteral(".tolvern.lock"))};
    HeldFolder() {
        QFile::copy(QStringLiteral(TOLVERN_BINARY), dir.filePath(QStringLiteral("tolvern")));
        held.tryLock(0);
    }
    QString path() const { return dir.path(); }
    static std::optional<QString> inUseBox(ProgramRun& second) {
        const auto box = second.window(QStringLiteral("^Tolvern$"));
        if (box) second.focus(*box);
        return box;
    }
};

TEST_F(DesktopRun, ASecondCopyOnALockedFolderSaysSoAndWritesNothing) {
    HeldFolder folder;
    const QString before = snapshot(folder.path());

    ProgramRun second(screen_, 1.0, folder.path());
    const auto box = HeldFolder::inUseBox(second);
    ASSERT_TRUE(box) << "the second copy says that the folder is in use";
    screen_.shot(shotPath(QStringLiteral("20-folder-in-use")), *box);
    EXPECT_FALSE(second.window(QStringLiteral("^Tolvern "), 500)) << "no main window";
    second.keys({"Escape"});  // Quit
    ASSERT_TRUE(waitFor([&] { return second.process().state() == QProcess::NotRunning; }))
        << "the second copy ends once the message is answered";
    EXPECT_EQ(second.process().exitCode(), 1);
    EXPECT_EQ(snapshot(folder.path()).toStdString(), before.toStdString())
        << "no Backup folder, no file touched";
    EXPECT_EQ(lockHolder(folder.path()), QCoreApplication::applicationPid());
}

// A second launch by the same user brings the running copy's frame to the
// front and ends with status 0, having written nothing.
TEST_F(DesktopRun, ASecondLaunchRaisesTheRunningCopy) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tolvern-e2e-XXXXXX"));
    const auto user = std::make_shared<UserFolders>();
    ProgramRun first(screen_, 1.0, folder.path(), {}, user);
    const auto frame = first.window(QStringLiteral("^Tolvern "));
    ASSERT_TRUE(frame);
    // Another window has the keyboard: the Ohm's law chart, a top-level of its own.
    first.focus(*frame);
    first.keys({"alt+t", "o"});
    const auto chart = first.window(QStringLiteral("^Ohm's Law Chart$"));
    ASSERT_TRUE(chart);
    first.focus(*chart);
    const auto focused = [&] {
        const auto id = screen_.xdo({"getwindowfocus"});
        return id ? id->trimmed() : QString();
    };
    ASSERT_NE(focused(), *frame);
    const QString before = snapshot(folder.path());

    ProgramRun second(screen_, 1.0, folder.path(), {}, user);
    ASSERT_TRUE(waitFor([&] { return second.process().state() == QProcess::NotRunning; }, 60000))
        << "the second copy ends by itself";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return focused() == *frame; }, 60000))
        << "the running copy's frame is active";
    EXPECT_FALSE(first.window(QStringLiteral("^Tolvern$"), 500)) << "no message";
    EXPECT_EQ(snapshot(folder.path()).toStdString(), before.toStdString()) << "nothing written";
    EXPECT_EQ(lockHolder(folder.path()), first.process().processId());
}

TEST_F(DesktopRun, ACopyOnAHeldFolderOpensItReadOnly) {
    HeldFolder folder;
    const QString before = snapshot(folder.path());

    ProgramRun second(screen_, 1.0, folder.path());
    ASSERT_TRUE(HeldFolder::inUseBox(second));
    second.keys({"Return"});  // Open Read-Only, the default
    const auto frame = second.window(QStringLiteral("^Tolvern \\(read-only\\)$"));
    ASSERT_TRUE(frame) << "the frame says it is read-only";
    second.focus(*frame);
    second.keys({"alt+f", "p"});  // File > Parts In Stock
    EXPECT_TRUE(
        second.waitForTitle(*frame, QStringLiteral("Tolvern - [Parts Inventory] (read-only)")))
        << second.title(*frame).value_or(QString()).toStdString();
    screen_.shot(shotPath(QStringLiteral("21-read-only")), *frame);
    EXPECT_EQ(snapshot(folder.path()).toStdString(), before.toStdString())
        << "no lock, no Backup folder, no data file made";
    EXPECT_EQ(lockHolder(folder.path()), QCoreApplication::applicationPid());
}

TEST_F(DesktopRun, ReadOnlyOnTheCommandLineTakesNoLock) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tolvern-e2e-XXXXXX"));
    QFile::copy(QStringLiteral(TOLVERN_BINARY), folder.filePath(QStringLiteral("tolvern")));
    const QString before = snapshot(folder.path());
    ProgramRun reader(screen_, 1.0, folder.path(), {QStringLiteral("--read-only")});
    const auto frame = reader.window(QStringLiteral("^Tolvern \\(read-only\\)$"));
    ASSERT_TRUE(frame) << "without a question, the folder being free";
    EXPECT_EQ(snapshot(folder.path()).toStdString(), before.toStdString());

    // A copy that edits can start beside it.
    ProgramRun writer(screen_, 1.0, folder.path());
    EXPECT_TRUE(writer.window(QStringLiteral("^Tolvern $")));
    EXPECT_EQ(lockHolder(folder.path()), writer.process().processId());
}

TEST_F(DesktopRun, AKilledCopyDoesNotStopTheNextStart) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tolvern-e2e-XXXXXX"));
    auto first = std::make_unique<ProgramRun>(screen_, 1.0, folder.path());
    ASSERT_TRUE(first->window(QStringLiteral("^Tolvern ")));
    const qint64 firstPid = first->process().processId();
    EXPECT_EQ(lockHolder(folder.path()), firstPid);
    first->process().kill();  // SIGKILL to exactly this process: no clean-up runs
    first->process().waitForFinished();
    ASSERT_EQ(lockHolder(folder.path()), firstPid) << "its lock file stays behind";
    first.reset();

    ProgramRun next(screen_, 1.0, folder.path());
    EXPECT_TRUE(next.window(QStringLiteral("^Tolvern "))) << "the next start takes the folder over";
    EXPECT_FALSE(next.window(QStringLiteral("^Tolvern$"), 500)) << "without a message";
    EXPECT_EQ(lockHolder(folder.path()), next.process().processId());
}

// ---- A full disk ----------------------------------------------------------

// A small tmpfs of its own, unmounted at the end.
class SmallDisk {
  public:
    ~SmallDisk() {
        if (mounted_) test::run(QStringLiteral("umount"), {dir_.path()});
    }
    // The reason when it cannot be had.
    std::optional<QString> mount(qint64 bytes) {
        if (::geteuid() != 0) return QStringLiteral("mounting a tmpfs needs root");
        if (!test::haveTool(QStringLiteral("mount"))) return QStringLiteral("no mount");
        const QString size = QStringLiteral("size=%1k").arg((bytes + 1023) / 1024);
        if (!test::run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", size, "tmpfs", dir_.path()}))
            return QStringLiteral("mount -t tmpfs fails here (no privilege in this container?)");
        mounted_ = true;
        return std::nullopt;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString folder() const { return dir_.path(); }

    // Fills the disk to its last byte: unbuffered writes, smaller and smaller,
    // until not even one byte fits.
    bool fill() {
        filler_ = ::open(QFile::encodeName(path(QStringLiteral("filler"))).constData(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (filler_ < 0) return false;
        std::vector<char> block(1 << 20, 'f');
        for (size_t n = block.size(); n > 0; n /= 2)
            while (::write(filler_, block.data(), n) == static_cast<ssize_t>(n)) {
            }
        ::close(filler_);
        char one = 'f';
        const int fd = ::open(QFile::encodeName(path(QStringLiteral("probe"))).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool full = fd >= 0 && ::write(fd, &one, 1) < 0 && errno == ENOSPC;
        if (fd >= 0) ::close(fd);
        QFile::remove(path(QStringLiteral("probe")));
        return full;
    }
    void free() { QFile::remove(path(QStringLiteral("filler"))); }

  private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    int filler_ = -1;
};

TEST_F(DesktopRun, OnAFullDiskNewAndBackSaySoAndNothingChanges) {
    SmallDisk disk;
    const qint64 binary = QFileInfo(QStringLiteral(TOLVERN_BINARY)).size();
    if (auto why = disk.mount(binary + (2 << 20))) GTEST_SKIP() << why->toStdString();
    QFile::copy(QStringLiteral(TOLVERN_BINARY), disk.path(QStringLiteral("tolvern")));
    // One part and the empty record after it.
    const QByteArray book = partsRecord({{0, "P-1"}, {50, "Valve"}}) + partsRecord({});
    {
        QFile f(disk.path(QStringLiteral("part.dat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(book);
    }

    ProgramRun program(screen_, 1.0, disk.folder());
    const auto frame = program.window(QStringLiteral("^Tolvern"));
    ASSERT_TRUE(frame);
    program.focus(*frame);
    program.keys({"alt+f", "p"});
    ASSERT_TRUE(program.waitForTitle(*frame, QStringLiteral("Tolvern  - [Parts Inventory]")));
    program.keys({"alt+End"});  // the empty record; the focus stays on the part number
    program.type(QStringLiteral("P-2"));
    program.keys({"Tab", "Tab", "Tab"});
    program.type(QStringLiteral("Hose"));

    ASSERT_TRUE(disk.fill()) << "the disk is full to the last byte";
    const QString before = snapshot(disk.folder());
    const auto answer = [&](const QString& shotName) {
        const auto box = program.window(QStringLiteral("^Tolvern$"));
        if (!box) return false;
        program.focus(*box);
        screen_.shot(shotPath(shotName), *box);
        program.keys({"Return"});
        return waitFor([&] {
            const auto left = screen_.xdo({"search", "--onlyvisible", "--name", "^Tolvern$"});
            return !left || left->trimmed().isEmpty();
        });
    };

    ASSERT_TRUE(program.clickButton(QStringLiteral("New"), 24));
    EXPECT_TRUE(answer(QStringLiteral("21-full-disk-new"))) << "New says the record was not saved";
    EXPECT_EQ(snapshot(disk.folder()).toStdString(), before.toStdString()) << "New changed nothing";
    screen_.shot(shotPath(QStringLiteral("22-full-disk-after-new")));

    ASSERT_TRUE(program.clickButton(QStringLiteral("Back"), 24));
    // What was typed is still unsaved: Back asks first; Discard goes on.
    const auto question = program.window(QStringLiteral("^Tolvern$"));
    ASSERT_TRUE(question) << "Back asks about the typed edit";
    program.focus(*question);
    program.keys({"d"});
    const auto dialog = program.window(QStringLiteral("^Backup To:$"));
    ASSERT_TRUE(dialog) << "the backup dialog opens";
    program.focus(*dialog);
    program.keys({"ctrl+a"});
    program.type(disk.path(QStringLiteral("Backup/copy.dat")));
    program.keys({"Return"});
    EXPECT_TRUE(answer(QStringLiteral("23-full-disk-back"))) << "Back says the backup was not made";
    EXPECT_EQ(snapshot(disk.folder()).toStdString(), before.toStdString())
        << "Back changed nothing";
    EXPECT_EQ(readFile(disk.path(QStringLiteral("part.dat"))), book);

    // Space again: the same New, with what was typed, now works.
    disk.free();
    program.focus(*frame);
    ASSERT_TRUE(program.clickButton(QStringLiteral("New"), 24));
    EXPECT_TRUE(waitFor([&] {
        return QFileInfo(disk.path(QStringLiteral("part.dat"))).size() == 3 * 13860;
    })) << "the record and a new empty one are written";
    EXPECT_EQ(readFile(disk.path(QStringLiteral("parts.lst"))), QByteArray("Hose\r\n"));
    EXPECT_EQ(readFile(disk.path(QStringLiteral("part.dat"))).mid(13860, 13860),
              partsRecord({{0, "P-2"}, {50, "Hose"}}));
    EXPECT_FALSE(program.window(QStringLiteral("^Tolvern$"), 500)) << "no message this time";
}

}  // namespace
}  // namespace tolvern
