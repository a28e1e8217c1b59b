#pragma once
// The command line and the environment: --help, --version, and the folder
// that a department names for its books (--folder DIR, or TOLVERN_FOLDER).
// Read before any application object exists, so that help, the version and a
// wrong option need no display. With nothing given the program starts as it
// always has.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvern {

// Exit statuses besides 0.
inline constexpr int kExitFolderError = 1;  // the folder named cannot serve
inline constexpr int kExitUsageError = 2;   // an unknown option, a missing value

// A program folder named by the user, and where it was named.
struct ChosenFolder {
    QString path;    // absolute
    QString source;  // "--folder" or "TOLVERN_FOLDER", for the error message
};

struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    QString text;  // the help or the version for standard output, or the usage error
    std::optional<ChosenFolder> folder;
    // --read-only: look at the books without editing, whether or not another
    // copy edits the folder.
    bool readOnly = false;
    QString platform;                      // Qt's -platform option, when given
    std::optional<QString> folderProblem;  // set by readCommandLine()
    bool display = false;                  // set by readCommandLine()
};

// `arguments` as main() gets them, the program's name first. Qt's own options
// (-platform, -style, ...) are accepted and left to Qt. --folder wins over
// TOLVERN_FOLDER; an empty TOLVERN_FOLDER counts as unset; a relative folder is
// taken from the current directory.
CommandLine parseCommandLine(const QStringList& arguments, const QProcessEnvironment& env);

// Why the folder cannot serve as the program folder (missing, not a folder,
// not writable), as a sentence naming it and its source; none when it can.
// A copy that only reads needs no write permission.
std::optional<QString> folderProblem(const ChosenFolder& folder, bool readOnly = false);

// Whether a message box can be shown: a display server is named and Qt is not
// told to paint off screen.
bool displayAvailable(const CommandLine& line, const QProcessEnvironment& env);

// main()'s arguments and the process environment, read and checked: the
// folder named, and whether a display is there to show a problem on.
CommandLine readCommandLine(int argc, char** argv);

// Before any application object: prints the help, the version, a usage error
// or a folder problem on the terminal. The exit status when the program ends
// here (a folder problem with a display goes on to its message box).
std::optional<int> answerOnTerminal(const CommandLine& line);

// With the application object: a folder problem in a message box. The exit
// status when there was one.
std::optional<int> showFolderProblem(const CommandLine& line);

}  // namespace tolvern
