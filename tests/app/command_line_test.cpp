// What the command line and TOLVERN_FOLDER ask for, read without starting the
// program; the built program's answers are in tests/e2e/options_test.cpp.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"
#include "tolvern_version.h"

namespace tolvern {
namespace {

using Action = CommandLine::Action;

// Starts from an empty QProcessEnvironment, not the system's, so a TOLVERN_FOLDER or DISPLAY set
// on the machine that runs the tests can't change a row's result.
QProcessEnvironment environment(std::initializer_list<std::pair<QString, QString>> vars) {
    QProcessEnvironment env;
    for (const auto& [name, value] : vars) env.insert(name, value);
    return env;
}

// One command line with its environment and what must be read from it. Fields left as {} stand for
// "none": an empty folder means that no folder at all may be set, while an empty inText checks
// nothing.
struct Case {
    const char* name;
    QStringList arguments;  // after the program's name
    QProcessEnvironment env;
    Action action;
    QString folder;  // absolute; empty for none
    QString source;  // where it was named
    QString inText;  // part of the help, the version or the error
};

TEST(CommandLine, ReadsOptionsAndTheEnvironment) {
    // A relative folder must come back absolute: "books" is expected as this path plus "/books",
    // so the row holds wherever the tests are started.
    const QString cwd = QDir::currentPath();
    const QString version = QString::fromLatin1(kVersion);
    const Case cases[] = {
        {"nothing: starts as always", {}, {}, Action::Run, {}, {}, {}},
        {"--help", {"--help"}, {}, Action::Help, {}, {}, "--folder <DIR>"},
        {"-h", {"-h"}, {}, Action::Help, {}, {}, "Usage: tolvern [options]"},
        {"help names the variable", {"--help"}, {}, Action::Help, {}, {}, "TOLVERN_FOLDER"},
        {"--version", {"--version"}, {}, Action::Version, {}, {}, "Tolvern " + version + "\n"},
        {"-v", {"-v"}, {}, Action::Version, {}, {}, version},
        {"unknown option",
         {"--frobnicate"},
         {},
         Action::UsageError,
         {},
         {},
         "tolvern: Unknown option 'frobnicate'."},
        {"unknown single-dash word", {"-xyz"}, {}, Action::UsageError, {}, {}, "'xyz'"},
        {"error points to help",
         {"--bogus"},
         {},
         Action::UsageError,
         {},
         {},
         "Try 'tolvern --help'"},
        {"--folder without its value",
         {"--folder"},
         {},
         Action::UsageError,
         {},
         {},
         "Missing value after '--folder'"},
        {"--folder empty", {"--folder", ""}, {}, Action::UsageError, {}, {}, "names no folder"},
        {"an argument the program does not take",
         {"part.dat"},
         {},
         Action::UsageError,
         {},
         {},
         "unexpected argument 'part.dat'"},
        {"--folder DIR", {"--folder", "/srv/books"}, {}, Action::Run, "/srv/books", "--folder", {}},
        {"--folder=DIR", {"--folder=/srv/books"}, {}, Action::Run, "/srv/books", "--folder", {}},
        {"relative folder from the current directory",
         {"--folder", "books"},
         {},
         Action::Run,
         cwd + "/books",
         "--folder",
         {}},
        {"TOLVERN_FOLDER",
         {},
         environment({{"TOLVERN_FOLDER", "/srv/shared"}}),
         Action::Run,
         "/srv/shared",
         "TOLVERN_FOLDER",
         {}},
        {"--folder wins over TOLVERN_FOLDER",
         {"--folder", "/srv/books"},
         environment({{"TOLVERN_FOLDER", "/srv/shared"}}),
         Action::Run,
         "/srv/books",
         "--folder",
         {}},
        {"empty TOLVERN_FOLDER is unset",
         {},
         environment({{"TOLVERN_FOLDER", ""}}),
         Action::Run,
         {},
         {},
         {}},
        {"Qt's own options pass",
         {"-platform", "offscreen", "-style", "fusion", "-reverse"},
         {},
         Action::Run,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parser takes the whole argument list with the program's name first, so the name is
        // put in front of each row's arguments; without it the first option would stand in the
        // name's place.
        const CommandLine line = parseCommandLine(QStringList{"tolvern"} + c.arguments, c.env);
        EXPECT_EQ(line.action, c.action);
        // Every string contains the empty string, so rows without inText pass here whatever the
        // text is.
        EXPECT_TRUE(line.text.contains(c.inText)) << line.text.toStdString();
        // With no folder asked for, the optional itself must be empty; an optional holding an
        // empty path would fail. This covers help, version and error rows as well as an empty
        // TOLVERN_FOLDER.
        if (c.folder.isEmpty()) {
            EXPECT_FALSE(line.folder.has_value());
        } else {
            // ASSERT, not EXPECT: the next lines look into the optional, so the test must stop
            // here if it is empty.
            ASSERT_TRUE(line.folder.has_value());
            EXPECT_EQ(line.folder->path, c.folder);
            EXPECT_EQ(line.folder->source, c.source);
        }
    }
}

TEST(CommandLine, HelpAndVersionEndInOneLineBreak) {
    for (const char* option : {"--help", "--version"}) {
        const QString text = parseCommandLine({"tolvern", option}, {}).text;
        // Both halves are needed: the first fails on a text without a final line break, the second
        // on one that ends in a blank line.
        EXPECT_TRUE(text.endsWith(u'\n') && !text.endsWith(QStringLiteral("\n\n"))) << option;
    }
}

// folderProblem gives nullopt for a folder that will do and otherwise a whole sentence, compared
// here in full. The sentence carries the source it was handed, so the reader learns which setting
// to correct.
TEST(CommandLine, AFolderThatCannotServeIsNamedWithItsSource) {
    test::TempFolder place;
    place.write("file", "x");
    QDir(place.dir()).mkdir("books");
    struct Row {
        QString path;
        std::optional<QString> problem;
    };
    const Row rows[] = {
        {place.path("books"), std::nullopt},
        {place.path("missing"),
         "The folder \"" + place.path("missing") + "\" (from TOLVERN_FOLDER) does not exist."},
        {place.path("file"),
         "The folder \"" + place.path("file") + "\" (from TOLVERN_FOLDER) is not a folder."},
    };
    // The source is the same for all rows; only what lies at the path differs: a folder, nothing,
    // or a plain file.
    for (const Row& r : rows)
        EXPECT_EQ(folderProblem({r.path, "TOLVERN_FOLDER"}), r.problem) << r.path.toStdString();
}

// Walks one folder through several permission modes and asks folderProblem about each. Mode bits
// don't hold root back, so the checks run inside runUnprivileged, and its result must be 0.
TEST(CommandLine, AReadOnlyFolderIsNotWritable) {
    test::TempFolder place;
    test::handOver(place.dir().path());
    EXPECT_EQ(test::runUnprivileged([&] {
                  const QString books = place.path("books");
                  ASSERT_TRUE(QDir().mkdir(books));
                  // Mode 0500: the folder can be listed and entered but not written to. That is a
                  // problem for a normal run, and none when the second argument, true, asks for
                  // reading only.
                  QFile::setPermissions(books, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                  EXPECT_EQ(folderProblem({books, "--folder"}),
                            "The folder \"" + books + "\" (from --folder) is not writable.");
                  EXPECT_EQ(folderProblem({books, "--folder"}, true), std::nullopt)
                      << "a copy that only reads needs no more";
                  // Mode 0100: the folder can be entered but not listed, so even the read-only
                  // question must be answered with a problem.
                  QFile::setPermissions(books, QFileDevice::ExeOwner);
                  EXPECT_EQ(folderProblem({books, "--folder"}, true),
                            "The folder \"" + books + "\" (from --folder) cannot be read.");
                  // Mode 0600: without the execute bit nothing inside can be opened, although
                  // reading and writing are both allowed. Looking only at those two bits would
                  // miss it. The wording is left open; only the presence of a problem counts.
                  QFile::setPermissions(books, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                  EXPECT_TRUE(folderProblem({books, "--folder"}).has_value())
                      << "a folder that cannot be entered cannot serve either";
                  // Back to 0700, so whatever handles the folder after these checks can list,
                  // enter and empty it again.
                  QFile::setPermissions(books, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
              }),
              0);
}

TEST(CommandLine, ReadOnlyIsAskedForByItsOption) {
    EXPECT_FALSE(parseCommandLine({"tolvern"}, {}).readOnly);
    // --read-only stands right before --folder on purpose of the check: an option that took a
    // value would swallow "--folder" and the folder would be lost.
    const CommandLine line = parseCommandLine({"tolvern", "--read-only", "--folder", "/srv/b"}, {});
    EXPECT_EQ(line.action, Action::Run);
    EXPECT_TRUE(line.readOnly);
    EXPECT_EQ(line.folder->path, "/srv/b");
    EXPECT_TRUE(parseCommandLine({"tolvern", "--help"}, {}).text.contains("--read-only"));
}

// A message box needs DISPLAY or WAYLAND_DISPLAY, and a platform that draws on a screen. The
// -platform option outranks QT_QPA_PLATFORM: with DISPLAY ":5", the variable "offscreen" and the
// option "xcb", the answer is true.
TEST(CommandLine, AMessageBoxNeedsADisplayAndAnOnScreenPlatform) {
    struct Row {
        QProcessEnvironment env;
        // The value of -platform; empty when the option was not given, which leaves
        // QT_QPA_PLATFORM to decide.
        QString platformOption;
        bool available;
    };
    const Row rows[] = {
        {{}, {}, false},
        {environment({{"DISPLAY", ":5"}}), {}, true},
        {environment({{"WAYLAND_DISPLAY", "wayland-0"}}), {}, true},
        {environment({{"DISPLAY", ":5"}, {"QT_QPA_PLATFORM", "offscreen"}}), {}, false},
        {environment({{"DISPLAY", ":5"}, {"QT_QPA_PLATFORM", "xcb"}}), {}, true},
        {environment({{"DISPLAY", ":5"}}), "offscreen", false},
        {environment({{"DISPLAY", ":5"}, {"QT_QPA_PLATFORM", "offscreen"}}), "xcb", true},
        {environment({{"DISPLAY", ":5"}}), "minimal", false},
    };
    for (const Row& r : rows) {
        // Filled by hand instead of parsed, so a failure here points to displayAvailable and not
        // to the parser.
        CommandLine line;
        line.platform = r.platformOption;
        EXPECT_EQ(displayAvailable(line, r.env), r.available)
            << r.env.toStringList().join(' ').toStdString() << " -platform "
            << r.platformOption.toStdString();
    }
}

}  // namespace
}  // namespace tolvern
