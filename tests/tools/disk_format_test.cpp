// Disk formatting: centring a window by its title (the arithmetic over the
// platform's window calls) and starting the desktop's formatter.
#include "app/disk_format.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

// Tests centring a window by title and starting the disk formatter, with no real windows or
// programs. WindowsPlatform answers the window calls from a map of made-up windows and records
// each lookup and move, so the tests can check both the arithmetic and the number of calls. The
// formatter tests point PATH at a temporary folder, place a small script there or leave it out,
// call formatDisk() and then read what the platform was asked to start, move or show.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tolvern {
namespace {

// Other programs' windows, made up: titles with their rectangles.
class WindowsPlatform : public test::ScriptedPlatform {
  public:
    // Records the title before searching, so failed lookups are counted too. The title must match
    // exactly; among equal titles the lowest handle wins, because QMap iterates in key order.
    std::optional<ForeignWindow> findWindowByTitle(const QString& title) override {
        lookedFor << title;
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            if (it.value().title == title) return it.key();
        return std::nullopt;
    }
    // An unknown handle has no rectangle, as with a window that has closed.
    std::optional<QRect> windowRect(ForeignWindow w) override {
        if (!windows.contains(w)) return std::nullopt;
        return windows[w].rect;
    }
    QRect desktopRect() override { return desktop; }
    // The request is recorded even for an unknown handle. For a known one the rectangle moves and
    // keeps its size, so a later lookup sees the new place.
    void moveWindow(ForeignWindow w, int x, int y) override {
        moves.push_back({w, QPoint(x, y)});
        if (windows.contains(w)) windows[w].rect.moveTopLeft(QPoint(x, y));
    }
    void processEvents() override { ++eventsProcessed; }

    struct Window {
        QString title;
        QRect rect;
    };
    QMap<ForeignWindow, Window> windows;
    // The centring arithmetic in the formatter tests rests on this default size.
    QRect desktop{0, 0, 1024, 768};
    QStringList lookedFor;
    struct Move {
        ForeignWindow window;
        QPoint to;
    };
    std::vector<Move> moves;
    int eventsProcessed = 0;
};

struct CentreCase {
    const char* name;
    QRect desktop;
    QRect window;
    QPoint expected;
};

void PrintTo(const CentreCase& c, std::ostream* os) {
    *os << c.name;
}

// The position is the desktop's origin plus half the difference in size: (1024 - 300) / 2 = 362.
// Halves go to the even number, so 348.5 becomes 348 and 349.5 becomes 350. A width that doesn't
// fit a signed 16-bit number counts as zero: a 40000 wide window lands at 1024 / 2 = 512, and a
// 70000 wide desktop gives (0 - 300) / 2 = -150. With the origin at 1280, x is 1280 + 362 = 1642.
const CentreCase kCentring[] = {
    {"EvenSizes", {0, 0, 1024, 768}, {5, 7, 300, 200}, {362, 284}},
    {"HalfRoundsDownToEven", {0, 0, 1000, 700}, {0, 0, 303, 201}, {348, 250}},
    {"HalfRoundsUpToEven", {0, 0, 1000, 700}, {0, 0, 301, 199}, {350, 250}},
    {"WiderThanTheDesktop", {0, 0, 1024, 768}, {100, 100, 2000, 100}, {-488, 334}},
    {"WindowTooWideFor16BitsCountsAsZero", {0, 0, 1024, 768}, {0, 0, 40000, 100}, {512, 334}},
    {"DesktopTooWideFor16BitsCountsAsZero", {0, 0, 70000, 768}, {0, 0, 300, 100}, {-150, 334}},
    {"PrimaryMonitorRightOfAnother", {1280, 0, 1024, 768}, {0, 0, 300, 200}, {1642, 284}},
};

class CentreWindow : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CentreWindow, MovesTheWindowOfThatTitleToTheMiddle) {
    const CentreCase& c = GetParam();
    WindowsPlatform platform;
    platform.desktop = c.desktop;
    // A second window with a lower handle, which would be moved if the title were not compared.
    platform.windows[41] = {"Another Window", QRect(1, 2, 30, 40)};
    platform.windows[42] = {"Format Volume", c.window};
    CenterWindowByTitle(platform, "Format Volume");
    // Must hold before moves[0] is read, hence ASSERT.
    ASSERT_EQ(platform.moves.size(), 1u);
    EXPECT_EQ(platform.moves[0].window, 42u);
    EXPECT_EQ(platform.moves[0].to, c.expected);
    EXPECT_EQ(platform.eventsProcessed, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CentreWindow, ::testing::ValuesIn(kCentring),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CentreWindowByTitle, MovesNothingWhenNoWindowHasTheTitle) {
    WindowsPlatform platform;
    // Begins with the wanted title but is longer, so a match on the beginning would wrongly move
    // it.
    platform.windows[7] = {"Format Volume - old", QRect(0, 0, 100, 100)};
    CenterWindowByTitle(platform, "Format Volume");
    EXPECT_EQ(platform.lookedFor, QStringList{"Format Volume"});
    EXPECT_TRUE(platform.moves.empty());
    EXPECT_EQ(platform.windows[7].rect, QRect(0, 0, 100, 100));
    // Events are processed once even when no window is found.
    EXPECT_EQ(platform.eventsProcessed, 1);
}

TEST(CentreWindowByTitle, WindowWithoutRectangleGoesToHalfTheDesktop) {
    // The window went away between finding it and asking for its rectangle.
    struct Vanishing : WindowsPlatform {
        // The window is still found by title, but its size is unknown and counts as zero, so it
        // goes to 1024 / 2 = 512 and 768 / 2 = 384.
        std::optional<QRect> windowRect(ForeignWindow) override { return std::nullopt; }
    } platform;
    platform.windows[9] = {"Gone", QRect()};
    CenterWindowByTitle(platform, "Gone");
    ASSERT_EQ(platform.moves.size(), 1u);
    EXPECT_EQ(platform.moves[0].to, QPoint(512, 384));
}

// A PATH of one folder, put back afterwards; the program folder is another.
class FormatDiskTest : public ::testing::Test {
  protected:
    // The old PATH is saved in the initializer list, before the body replaces it. PATH belongs to
    // the whole process, so the destructor must put it back for later tests.
    FormatDiskTest() : savedPath(qgetenv("PATH")) { qputenv("PATH", folder.dir().path().toUtf8()); }
    ~FormatDiskTest() override { qputenv("PATH", savedPath); }

    // Writes a tiny script and marks it executable for its owner, since a lookup of programs on
    // PATH passes over files that can't be run. The folder is created first because the name may
    // contain one, as in "bin/gnome-disks".
    static QString installFormatter(const test::TempFolder& where,
                                    const QString& name = "gnome-disks") {
        const QString path = where.path(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("#!/bin/sh\nexit 0\n");
        f.close();
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }
    QString installFormatter() { return installFormatter(folder); }
    void format() { formatDisk(platform, programFolder.dir()); }

    test::TempFolder folder;
    test::TempFolder programFolder;
    QByteArray savedPath;
    WindowsPlatform platform;
};

const QString kNoFormatter = QStringLiteral(
    "Format A Disk needs the program \"gnome-disks\", which is not installed.\r\n"
    "Install the package \"gnome-disk-utility\" to format disks from here.");

TEST_F(FormatDiskTest, StartsTheFormatterForTheFirstFloppyDriveAndCentresIt) {
    const QString program = installFormatter();
    platform.windows[5] = {"Format Volume", QRect(0, 0, 600, 400)};
    format();
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0], (QStringList{program, "--format-device", "/dev/fd0"}));
    // The title is looked up twice when the program starts, and each lookup that finds the window
    // moves it. The second move goes to the same place: (1024 - 600) / 2 = 212 and (768 - 400) / 2
    // = 184.
    EXPECT_EQ(platform.lookedFor, (QStringList{"Format Volume", "Format Volume"}));
    ASSERT_EQ(platform.moves.size(), 2u);
    EXPECT_EQ(platform.moves[1].to, QPoint(212, 184));
    EXPECT_TRUE(platform.messages.empty());
}

// PATH names just the fixture's empty folder, so the search finds nothing and the message takes
// the place of a start.
TEST_F(FormatDiskTest, MissingFormatterIsNamedInAMessage) {
    format();
    EXPECT_TRUE(platform.started.empty());
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, kNoFormatter);
    EXPECT_EQ(platform.messages[0].style, style::kExclamation);
    EXPECT_EQ(platform.messages[0].title, "Tolvern");
    EXPECT_TRUE(platform.moves.empty());
}

// The attempt is still recorded in started, but the title is looked up once instead of twice and
// no message appears.
TEST_F(FormatDiskTest, FormatterThatCannotStartEndsSilently) {
    installFormatter();
    platform.canStartPrograms = false;
    format();
    EXPECT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.lookedFor, QStringList{"Format Volume"});
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FormatDiskTest, AFormatterPlantedInTheProgramFolderOrARelativePathIsNotStarted) {
    // The program folder is the current directory while the program runs.
    const QString before = QDir::currentPath();
    // Makes relative PATH entries lead to the planted copies, so a search that accepted them would
    // find a program.
    QDir::setCurrent(programFolder.dir().path());
    installFormatter(programFolder);
    // A second copy for the "bin" and "./bin" entries; it also creates the bin folder that the
    // "/bin/.." spelling passes through.
    installFormatter(programFolder, "bin/gnome-disks");
    // An empty PATH entry traditionally means the current directory, whether at the start or the
    // end, so it must be refused like ".". The last two rows are absolute but still name the
    // program folder, the second in a form that differs as text.
    const struct {
        const char* name;
        QString path;
    } paths[] = {
        {"dot entry", "."},
        {"empty entry", ":/nonexistent"},
        {"empty entry at the end", "/nonexistent:"},
        {"relative entry", "bin"},
        {"relative entry with dot", "./bin"},
        {"the program folder itself", programFolder.dir().path()},
        {"the program folder by another spelling", programFolder.dir().path() + "/bin/.."},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        qputenv("PATH", p.path.toUtf8());
        // The platform is shared by the rows, so the records are emptied before each one.
        platform.started.clear();
        platform.messages.clear();
        format();
        EXPECT_TRUE(platform.started.empty());
        EXPECT_EQ(platform.messageTexts(), QStringList{kNoFormatter});
    }
    // An absolute folder elsewhere on PATH still supplies it.
    const QString program = installFormatter();
    // The refused entries come first, which shows that they are skipped and the search goes on to
    // the absolute folder.
    qputenv("PATH", (QStringLiteral(".:bin::") + folder.dir().path()).toUtf8());
    platform.started.clear();
    format();
    ASSERT_EQ(platform.started.size(), 1u);
    EXPECT_EQ(platform.started[0].first(), program);
    // The current directory belongs to the whole process; PATH is restored by the fixture.
    QDir::setCurrent(before);
}

}  // namespace
}  // namespace tolvern
