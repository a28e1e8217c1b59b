// The Debian package, made by CPack from this build tree into a folder of the
// test's own: its control fields, its files, lintian's verdict, the AppStream
// metadata, and the packaged program itself, unpacked into a temporary root
// and started on a private X server with --folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "tests/e2e/e2e_support.h"
#include "tests/support/program_process.h"
#include "tolvern_version.h"

namespace tolvern {
namespace {

using test::haveTool;
using test::waitFor;

// The qualified name is needed: inside its own initialiser a plain kVersion would mean the
// variable being declared.
const QString kVersion = QString::fromLatin1(tolvern::kVersion);
// Without a leading slash, as it is joined to the unpacked root with one.
const QString kMetainfo =
    QStringLiteral("usr/share/metainfo/" TOLVERN_APPSTREAM_ID ".metainfo.xml");

// Making the package is slow, so it happens once, and the results are kept in static members.
// SetUpTestSuite only records what happened; SetUp turns that into a skip or a failure for each
// test.
class PackageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // dpkg-shlibdeps works out the library packages and versions that the Depends field is
        // tested for; dpkg-deb reads and unpacks the result.
        if (!haveTool(QStringLiteral("dpkg-deb")) || !haveTool(QStringLiteral("dpkg-shlibdeps"))) {
            // The early return leaves the other members at their defaults, which is harmless
            // because SetUp looks at skip_ first.
            skip_ = "dpkg-deb or dpkg-shlibdeps is not installed (dpkg-dev)";
            return;
        }
        out_ = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tolvern-package-XXXXXX"));
        // -B sends the package to the temporary folder. The limit is two minutes.
        made_ = test::runToEnd(
            QStringLiteral(TOLVERN_CPACK),
            {"-G", "DEB", "--config", TOLVERN_BUILD_DIR "/CPackConfig.cmake", "-B", out_->path()},
            QProcessEnvironment::systemEnvironment(), 120000);
        const auto arch = test::run(QStringLiteral("dpkg"), {"--print-architecture"});
        // Version 1.2.3 on amd64 gives tolvern_1.2.3_amd64.deb. When dpkg cannot tell the
        // architecture the name gets a "?", no such file is found, and SetUp reports the name it
        // looked for.
        deb_ = out_->filePath(
            QStringLiteral("tolvern_%1_%2.deb").arg(kVersion, arch ? arch->trimmed() : "?"));
        root_ = out_->filePath(QStringLiteral("root"));
        // Unpacking is tried only when the file exists; unpacked_ is false when either step fails.
        unpacked_ = QFileInfo::exists(deb_) &&
                    test::run(QStringLiteral("dpkg-deb"), {"-x", deb_, root_}).has_value();
    }
    static void TearDownTestSuite() {
        // Removes the package and the unpacked root with it. After a skipped set-up the pointer is
        // null, which delete allows.
        delete out_;
        out_ = nullptr;
    }
    void SetUp() override {
        // A skip or failed assertion here keeps the test body from running. The checks follow the
        // order of the work, so the earliest cause is the one reported.
        if (!skip_.isEmpty()) GTEST_SKIP() << skip_.toStdString();
        ASSERT_TRUE(made_.ended && made_.exitCode == 0)
            << made_.out.toStdString() << made_.err.toStdString();
        ASSERT_TRUE(QFileInfo::exists(deb_)) << "named " << deb_.toStdString();
        ASSERT_TRUE(unpacked_) << "dpkg-deb -x";
    }

    static inline QString skip_;
    static inline QTemporaryDir* out_ = nullptr;
    static inline test::Finished made_;
    static inline QString deb_, root_;
    static inline bool unpacked_ = false;
};

TEST_F(PackageTest, ControlFieldsNameTheProgramItsVersionAndItsDependencies) {
    const auto info = test::run(QStringLiteral("dpkg-deb"), {"-I", deb_});
    ASSERT_TRUE(info);
    // dpkg-deb indents each control line by one blank, and the multiline option lets ^ and $ match
    // at every line: " Package: tolvern" gives "tolvern". A field that is missing gives an empty
    // string.
    const auto field = [&](const QString& name) {
        const QRegularExpression line(QStringLiteral("^ %1: (.*)$").arg(name),
                                      QRegularExpression::MultilineOption);
        return line.match(*info).captured(1).trimmed();
    };
    EXPECT_EQ(field("Package"), "tolvern");
    EXPECT_EQ(field("Version"), kVersion);
    EXPECT_EQ(field("Section"), "utils");
    // The form "Name <user@host>", with exactly one @ and no blank inside the brackets.
    EXPECT_TRUE(QRegularExpression("^.+ <[^@ ]+@[^@ ]+>$").match(field("Maintainer")).hasMatch())
        << field("Maintainer").toStdString();
    EXPECT_FALSE(field("Description").isEmpty());
    // A paragraph break in a control file is a line of a blank and a dot; the indent adds the
    // second blank. field() would return only the first line of the description.
    EXPECT_TRUE(info->contains(QStringLiteral("\n  .\n"))) << "a description of paragraphs";
    const QString depends = field("Depends");
    // Looked for as parts of the whole list, so libqt6widgets6 also matches a package name with a
    // suffix, such as libqt6widgets6t64.
    for (const char* wanted : {"fonts-liberation2", "libqt6widgets6", "libqt6printsupport6",
                               "libc6 (>=", "qt6-qpa-plugins"})
        EXPECT_TRUE(depends.contains(QLatin1String(wanted)))
            << wanted << " in " << depends.toStdString();
}

TEST_F(PackageTest, HoldsTheProgramItsDesktopFilesAndDocumentation) {
    const auto list = test::run(QStringLiteral("dpkg-deb"), {"-c", deb_});
    ASSERT_TRUE(list);
    QMap<QString, QString> modes;  // path -> mode and owner
    for (const QString& line : list->split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        // A line holds mode, owner, size, date, time and path, six parts once the padding between
        // columns is dropped. "-rwxr-xr-x", "root/root" and the path become one entry under the
        // path.
        if (parts.size() >= 6) modes[parts.last()] = parts[0] + u' ' + parts[1];
    }
    const char* const wanted[] = {
        "./usr/bin/tolvern",
        "./usr/share/applications/tolvern.desktop",
        "./usr/share/icons/hicolor/scalable/apps/tolvern.svg",
        "./usr/share/icons/hicolor/48x48/apps/tolvern.png",
        "./usr/share/icons/hicolor/256x256/apps/tolvern.png",
        "./usr/share/metainfo/" TOLVERN_APPSTREAM_ID ".metainfo.xml",
        "./usr/share/man/man1/tolvern.1.gz",
        "./usr/share/doc/tolvern/README.md",
        "./usr/share/doc/tolvern/copyright",
        "./usr/share/doc/tolvern/changelog.gz",
    };
    for (const char* path : wanted) EXPECT_TRUE(modes.contains(QLatin1String(path))) << path;
    // value() gives an empty string for a missing path, so this fails cleanly instead of adding an
    // entry.
    EXPECT_EQ(modes.value("./usr/bin/tolvern"), "-rwxr-xr-x root/root");
    // Folders count too: a package built by an ordinary user must not carry that user's name.
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        EXPECT_TRUE(it.value().endsWith(QLatin1String("root/root"))) << it.key().toStdString();

    // Answered without a display, so the plain environment is enough. An older binary left in the
    // build tree would give itself away by its version.
    const test::Finished version =
        test::runToEnd(root_ + QStringLiteral("/usr/bin/tolvern"), {"--version"},
                       QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(version.out, QStringLiteral("Tolvern %1\n").arg(kVersion));

    // The man page: compressed for man, and naming the options the program takes.
    const auto page =
        test::run(QStringLiteral("gzip"),
                  {"-dc", root_ + QStringLiteral("/usr/share/man/man1/tolvern.1.gz")});
    ASSERT_TRUE(page);
    // The page is searched as roff source, where an option's hyphens are written with a backslash
    // before each; C++ doubles every backslash.
    for (const char* word :
         {".TH TOLVERN 1", "\\-\\-folder", "\\-\\-help", "\\-\\-version", "TOLVERN_FOLDER"})
        EXPECT_TRUE(page->contains(QLatin1String(word))) << word;
}

TEST_F(PackageTest, LintianFindsNoError) {
    // Checked here and not in SetUp, so that the other tests still run without lintian.
    if (!haveTool(QStringLiteral("lintian"))) GTEST_SKIP() << "lintian is not installed";
    // Warnings do not change the exit code with this setting. The limit is five minutes.
    const test::Finished f = test::runToEnd(QStringLiteral("lintian"), {"--fail-on", "error", deb_},
                                            QProcessEnvironment::systemEnvironment(), 300000);
    ASSERT_TRUE(f.ended);
    EXPECT_EQ(f.exitCode, 0) << f.out.toStdString() << f.err.toStdString();
    // Lines that begin with "E: " are lintian's errors; testing them one by one names each in the
    // output.
    for (const QString& line : f.out.split(u'\n'))
        EXPECT_FALSE(line.startsWith(QLatin1String("E: "))) << line.toStdString();
}

TEST_F(PackageTest, AppStreamMetadataValidatesAndNamesThisRelease) {
    const QString file = root_ + u'/' + kMetainfo;
    QFile xml(file);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&xml);
    QStringList releases, launchables, seen;
    while (!reader.atEnd()) {
        // Only opening tags matter; texts, comments and closing tags are passed over.
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        seen << reader.name().toString();
        if (reader.name() == u"release")
            releases << reader.attributes().value(QStringLiteral("version")).toString();
        // Reading the text moves the reader on to the closing tag, so this comes after the uses of
        // the opening tag's name and attributes.
        if (reader.name() == u"launchable") launchables << reader.readElementText();
    }
    // The loop also ends at a syntax error, so reaching the end does not yet mean that the file is
    // well formed.
    EXPECT_FALSE(reader.hasError());
    // value(0) gives an empty string when there is no release at all, where an index would be out
    // of range.
    EXPECT_EQ(releases.value(0), kVersion) << "the newest release first";
    for (const char* element :
         {"summary", "description", "categories", "screenshot", "content_rating"})
        EXPECT_TRUE(seen.contains(QLatin1String(element))) << element;
    // Fatal, because first() below needs a list that is not empty.
    ASSERT_EQ(launchables.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(root_ + "/usr/share/applications/" + launchables.first()))
        << "it launches the packaged desktop entry";

    // Placed after the checks that need no tool, so those have already run when the test is
    // skipped here.
    if (!haveTool(QStringLiteral("appstreamcli")))
        GTEST_SKIP() << "appstreamcli is not installed (appstream)";
    // The file alone, then with the desktop entry and icons it points to.
    for (const QStringList& args : {QStringList{"validate", "--no-net", file},
                                    QStringList{"validate-tree", "--no-net", root_}}) {
        // --no-net keeps the verdict from depending on whether the linked pages and pictures can
        // be reached.
        const test::Finished f = test::runToEnd(QStringLiteral("appstreamcli"), args,
                                                QProcessEnvironment::systemEnvironment());
        EXPECT_TRUE(f.ended && f.exitCode == 0)
            << args.first().toStdString() << ": " << f.out.toStdString() << f.err.toStdString();
    }
}

TEST_F(PackageTest, ThePackagedProgramStartsOnADisplayInTheFolderGiven) {
    test::VirtualScreen screen;
    if (auto why = screen.start(QSize(1280, 1024))) GTEST_SKIP() << why->toStdString();
    QTemporaryDir folder, runtime, home;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = screen.env();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // An empty home keeps the tester's own data out of the run. The data folder is set as well, so
    // that the path checked at the end is the one the program would use.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.remove(QStringLiteral("TOLVERN_FOLDER"));
    test::RunningProgram program(root_ + QStringLiteral("/usr/bin/tolvern"),
                                 {"--folder", folder.path()}, env);
    EXPECT_TRUE(waitFor([&] { return QFileInfo(folder.filePath("Backup")).isDir(); }, 15000))
        << "Backup is made in the folder given";
    // The blank after the name matches the main window's longer title and leaves out a message box
    // titled just Tolvern.
    EXPECT_TRUE(waitFor([&] {
        const auto found = screen.xdo({"search", "--onlyvisible", "--name", "^Tolvern "});
        return found && !found->trimmed().isEmpty();
    })) << "the main window is on the screen";
    EXPECT_TRUE(program.running());
    program.stop();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("data/Tolvern"))))
        << "the per-user folder is not used when a folder is given";
}

}  // namespace
}  // namespace tolvern
