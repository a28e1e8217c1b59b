/*
 * Turns the arguments and the environment into one CommandLine record and then answers from it, in
 * two stages around the creation of the application object. readCommandLine() parses, checks the
 * named folder and looks for a display, storing each result in the record. answerOnTerminal()
 * comes next and gives an exit status or none; a folder problem with a display passes through it
 * to showFolderProblem(), which needs the application object. Parsing and checking print nothing
 * themselves, so the texts travel in the record until one of the two answering functions shows
 * them.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

#include "platform/platform.h"
#include "tolvern_version.h"

namespace tolvern {
namespace {

// Serves both as the key looked up in the environment and as the source that a folder problem
// names. helpText() spells the name out itself and must change with it.
const QString kFolderVariable = QStringLiteral("TOLVERN_FOLDER");

// The options QGuiApplication and QApplication take themselves; they reach Qt
// untouched, so `tolvern -style fusion` and a session restart work as in any
// Qt program.
struct QtOption {
    // Without the dash, as QCommandLineOption wants its names.
    const char* name;
    bool takesValue;
};
// An option that is not listed ends in a usage error, since parse() refuses unknown names.
// takesValue matters as much: were it false for style, the "fusion" of `-style fusion` would count
// as a positional argument and be refused.
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"geometry", true},
    {"style", true},           {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},
};

QString helpText(const QCommandLineParser& parser) {
    // The usage line names the command as installed; without an application
    // object the parser would name no program at all.
    QString text = parser.helpText();
    // Cuts at the first line break and keeps the break, so only the usage line is replaced and the
    // description and the options stay below it.
    text = QStringLiteral("Usage: tolvern [options]") + text.mid(text.indexOf(u'\n'));
    text += QStringLiteral(
        "\nEnvironment:\n"
        "  TOLVERN_FOLDER  The program folder when --folder is not given.\n"
        "\nWithout a folder named, the data files live in the program's own folder,\n"
        "or in ~/.local/share/Tolvern/Tolvern for an installed copy.\n");
    return text;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QProcessEnvironment& env) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tolvern: parts inventory, purchase orders, machine records, work\n"
                       "orders and notes for plant maintenance."));
    // Qt's options are words after one dash (-platform, -style).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    const QCommandLineOption folder(
        QStringLiteral("folder"),
        QStringLiteral("Keeps the data files, the list files and the Backup folder in <DIR>, "
                       "which must exist and be writable."),
        QStringLiteral("DIR"));
    const QCommandLineOption readOnly(
        QStringLiteral("read-only"),
        QStringLiteral("Opens the books to look records up, without editing them, and changes "
                       "nothing in the folder (for a folder that another copy edits)."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(folder);
    parser.addOption(readOnly);
    for (const QtOption& o : kQtOptions) {
        // A value name that is not empty is what makes the parser expect a value; with an empty
        // one the option is a plain switch.
        QCommandLineOption qt(QString::fromLatin1(o.name), QString(),
                              o.takesValue ? QStringLiteral("value") : QString());
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }

    CommandLine line;
    // Every call comes before a folder or a platform is stored, so a usage error never carries a
    // folder for readCommandLine() to check.
    const auto usageError = [&](const QString& what) {
        line.action = CommandLine::Action::UsageError;
        line.text =
            QStringLiteral("tolvern: %1\nTry 'tolvern --help' for more information.\n").arg(what);
        return line;
    };
    // parse() only reports a failure, where process() would print it and end the program itself.
    // It comes before the look at help, so `--help --bogus` gives the usage error.
    if (!parser.parse(arguments)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        line.text = helpText(parser);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("%1 %2\n").arg(kAppTitle, QString::fromLatin1(kVersion));
        return line;
    }
    // Checked after help and version, so `tolvern --help extra` still prints the help.
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    // An empty --folder is an error and does not fall back to TOLVERN_FOLDER. Where the option is
    // given twice, value() yields the last one.
    if (parser.isSet(folder)) {
        if (parser.value(folder).isEmpty())
            return usageError(QStringLiteral("--folder names no folder."));
        // Made absolute here, so a later change of the current directory cannot move the folder:
        // `--folder books` started in /srv becomes /srv/books. The path need not exist yet;
        // folderProblem() looks at that.
        line.folder = ChosenFolder{QFileInfo(parser.value(folder)).absoluteFilePath(),
                                   QStringLiteral("--folder")};
    } else if (const QString fromEnv = env.value(kFolderVariable); !fromEnv.isEmpty()) {
        line.folder = ChosenFolder{QFileInfo(fromEnv).absoluteFilePath(), kFolderVariable};
    }
    line.readOnly = parser.isSet(readOnly);
    if (parser.isSet(QStringLiteral("platform")))
        line.platform = parser.value(QStringLiteral("platform"));
    return line;
}

std::optional<QString> folderProblem(const ChosenFolder& folder, bool readOnly) {
    const QFileInfo info(folder.path);
    const QString named = QStringLiteral("The folder \"%1\" (from %2)")
                              .arg(QDir::toNativeSeparators(folder.path), folder.source);
    // exists() follows symbolic links, so a link whose target is gone counts as missing. The kind
    // is asked before the permissions, so a plain file gets its own sentence and not one about
    // access.
    if (!info.exists()) return named + QStringLiteral(" does not exist.");
    if (!info.isDir()) return named + QStringLiteral(" is not a folder.");
    if (readOnly) {
        // Its files are only read: it must be listed and entered.
        if (::access(QFile::encodeName(folder.path).constData(), R_OK | X_OK) != 0)
            return named + QStringLiteral(" cannot be read.");
        return std::nullopt;
    }
    // Files are made in it and it must be entered: write and search permission.
    if (::access(QFile::encodeName(folder.path).constData(), W_OK | X_OK) != 0)
        return named + QStringLiteral(" is not writable.");
    return std::nullopt;
}

// Looks only at names and variables and contacts no display, so true does not prove that a server
// answers.
bool displayAvailable(const CommandLine& line, const QProcessEnvironment& env) {
    const QString platform =
        line.platform.isEmpty() ? env.value(QStringLiteral("QT_QPA_PLATFORM")) : line.platform;
    // Compared as prefixes, since parameters may follow the plugin's name after a colon. With
    // `-platform offscreen` the answer is false even where DISPLAY is :0.
    if (platform.startsWith(QLatin1String("offscreen")) ||
        platform.startsWith(QLatin1String("minimal")))
        return false;
    return !env.value(QStringLiteral("DISPLAY")).isEmpty() ||
           !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

CommandLine readCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    CommandLine line = parseCommandLine(arguments, env);
    // Help and version return from the parser before any folder is stored, so `tolvern --help
    // --folder /nowhere` reports no problem.
    if (line.folder) line.folderProblem = folderProblem(*line.folder, line.readOnly);
    line.display = displayAvailable(line, env);
    return line;
}

std::optional<int> answerOnTerminal(const CommandLine& line) {
    switch (line.action) {
        case CommandLine::Action::Help:
        case CommandLine::Action::Version:
            std::fputs(line.text.toLocal8Bit().constData(), stdout);
            return 0;
        case CommandLine::Action::UsageError:
            std::fputs(line.text.toLocal8Bit().constData(), stderr);
            return kExitUsageError;
        case CommandLine::Action::Run:
            break;
    }
    if (!line.folderProblem) return std::nullopt;
    std::fprintf(stderr, "tolvern: %s\n", line.folderProblem->toLocal8Bit().constData());
    // With a display the problem is already printed but the program goes on, and
    // showFolderProblem() supplies the status; without one it ends here with 1. The spelled-out
    // optional<int> gives both branches a common type.
    return line.display ? std::nullopt : std::optional<int>(kExitFolderError);
}

std::optional<int> showFolderProblem(const CommandLine& line) {
    if (!line.folderProblem) return std::nullopt;
    QMessageBox::critical(nullptr, kAppTitle, *line.folderProblem);
    return kExitFolderError;
}

}  // namespace tolvern
