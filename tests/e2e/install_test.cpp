// `cmake --install` into a fresh prefix: the program, its desktop entry and
// its icon in the hicolor theme; and the installed program, started from its
// folder there, keeps its files in the per-user data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "platform/qt/icons.h"
#include "tests/e2e/e2e_support.h"

namespace tolvern {
namespace {

using test::run;
using test::waitFor;

// Read, write and enter for the owner, read and enter for everyone else (0755). QTemporaryDir
// makes its folder for the owner alone, so without this a process under another user could not
// reach anything below it.
constexpr QFileDevice::Permissions kOpen =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// How far apart two pictures are, from 0 (the same) to 1.
double difference(const QImage& first, const QImage& second) {
    // Both go to one format with plain, not premultiplied, alpha, so the channels read below mean
    // the same in each picture.
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    // A picture that failed to load is null and counts as wholly different, so a missing file
    // fails the callers' limits. This also keeps the division at the end from having zero pixels.
    if (a.size() != b.size() || a.isNull()) return 1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) +
                   qAbs(qBlue(p) - qBlue(q)) + qAbs(qAlpha(p) - qAlpha(q));
        }
    // Each pixel can add at most 4 * 255. In a 16x16 picture, one channel of one pixel off by 255
    // gives 255 / (256 * 1020), about 0.001.
    return sum / (a.width() * a.height() * 4.0 * 255);
}

// The install runs once and its prefix is shared by the tests, so a test that changes permissions
// in it must put them back.
class InstallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tolvern-prefix-XXXXXX"));
        QFile::setPermissions(prefix_->path(), kOpen);  // other users reach the program
        installed_ =
            run(QStringLiteral(TOLVERN_CMAKE),
                {"--install", QStringLiteral(TOLVERN_BUILD_DIR), "--prefix", prefix_->path()})
                .has_value();
    }
    static void TearDownTestSuite() {
        // Deleting the object also removes the installed tree from disk.
        delete prefix_;
        prefix_ = nullptr;
    }
    // A fatal failure here keeps the test's body from running on a prefix that was not filled.
    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install succeeds"; }

    static QString path(const QString& relative) { return prefix_->filePath(relative); }

    // Starts the installed program with a home of its own, as `asUser` where
    // given (root writes anywhere, so a user's view needs another user), and
    // waits until its per-user data folder has "Backup".
    struct Outcome {
        // Both fields start out as failure: an early return gives false and an empty list, which
        // the callers' expectations reject.
        bool backupInDataFolder = false;
        QStringList programFolder;  // what the program's own folder holds afterwards
    };
    Outcome startInstalled(std::optional<uid_t> asUser) {
        // Each start gets a new home, so a "Backup" left by one run cannot satisfy the next. It
        // outlives the process declared below it.
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tolvern-home-XXXXXX"));
        const QString data = home.filePath(QStringLiteral("data"));
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(data);
        QDir().mkpath(runtime);
        // The runtime folder must belong to its user alone; Qt complains about wider permissions.
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (asUser) {
            QFile::setPermissions(home.path(), kOpen);
            // The user id serves as the group id too, as it does for setpriv below.
            for (const QString& p : {home.path(), data, runtime})
                if (::chown(QFile::encodeName(p).constData(), *asUser, *asUser) != 0) return {};
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // No display is needed for this run.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(home.path());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString binary = path(QStringLiteral("bin/tolvern"));
        // setpriv replaces itself with the program, so the process id stays the same and the
        // signal below reaches the program. Clearing the groups drops the supplementary ones
        // inherited from root.
        if (asUser)
            program.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--reuid=%1").arg(*asUser),
                           QStringLiteral("--regid=%1").arg(*asUser), "--clear-groups", binary});
        else
            program.start(binary, {});
        Outcome out;
        const QString backup = data + QStringLiteral("/tolvern/Backup");
        // The result is stored, not asserted, so that the program is stopped even when the folder
        // never appears.
        out.backupInDataFolder = waitFor([&] { return QFileInfo(backup).isDir(); }, 60000);
        program.terminate();  // SIGTERM to exactly this process
        if (!program.waitForFinished(5000)) {
            program.kill();
            program.waitForFinished();
        }
        // Listed only after the program has ended, so files written while it shuts down count as
        // well.
        out.programFolder =
            QDir(path(QStringLiteral("bin"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        return out;
    }

    // Static because googletest builds a new fixture object for each test.
    static inline QTemporaryDir* prefix_ = nullptr;
    static inline bool installed_ = false;
};

TEST_F(InstallTest, TheProgramItsDesktopEntryAndItsIconAreInPlace) {
    const QFileInfo program(path(QStringLiteral("bin/tolvern")));
    EXPECT_TRUE(program.isFile() && program.isExecutable());

    const QString entry = path(QStringLiteral("share/applications/tolvern.desktop"));
    ASSERT_TRUE(QFileInfo::exists(entry));
    // A desktop entry has bracketed groups and key=value lines, which the INI reader understands.
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value("Type").toString(), "Application");
    EXPECT_EQ(desktop.value("Name").toString(), "Tolvern");
    EXPECT_EQ(desktop.value("Exec").toString(), "tolvern");
    EXPECT_EQ(desktop.value("Icon").toString(), "tolvern");
    if (test::haveTool(QStringLiteral("desktop-file-validate"))) {
        EXPECT_TRUE(run(QStringLiteral("desktop-file-validate"), {entry}))
            << "the entry follows the standard";
    }

    QFile svg(path(QStringLiteral("share/icons/hicolor/scalable/apps/tolvern.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    // The drawing's shapes as vector elements, not a picture.
    const QStringList shapes = {"path", "polyline", "polygon", "circle", "ellipse", "rect", "line"};
    int drawn = 0, images = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (shapes.contains(xml.name().toString())) ++drawn;
        if (xml.name() == u"image") ++images;
    }
    // The loop also ends at a parse error, so the counts mean something only if there was none.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(drawn, 2);
    EXPECT_EQ(images, 0);

    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // An unreadable file gives a null image, which fails both checks without stopping the
        // other sizes.
        const QImage png(
            path(QStringLiteral("share/icons/hicolor/%1x%1/apps/tolvern.png").arg(size)));
        EXPECT_EQ(png.size(), QSize(size, size)) << size;
        // At size 16 the limit allows a sum of about 522 channel steps over the whole picture
        // (0.002 * 256 * 1020).
        EXPECT_LT(difference(png, appIcon().pixmap(size).toImage()), 0.002)
            << "the window's own icon at " << size;
    }
}

TEST_F(InstallTest, TheScalableIconIsTheSamePictureAsTheWindowIcon) {
    if (!test::haveTool(QStringLiteral("rsvg-convert")))
        GTEST_SKIP() << "rsvg-convert is not installed (librsvg2-bin)";
    QTemporaryDir out;
    const QString png = out.filePath(QStringLiteral("svg.png"));
    // The size must equal that of the pixmap below, since difference() returns 1 for unequal
    // sizes.
    ASSERT_TRUE(run(QStringLiteral("rsvg-convert"),
                    {"-w", "128", "-h", "128", "-o", png,
                     path(QStringLiteral("share/icons/hicolor/scalable/apps/tolvern.svg"))}));
    // Two renderers differ only along the edges.
    EXPECT_LT(difference(QImage(png), appIcon().pixmap(128).toImage()), 0.01);
}

TEST_F(InstallTest, TheInstalledProgramKeepsItsFilesInTheUsersDataFolder) {
    // As a user for whom the program's folder is not writable.
    std::optional<uid_t> user;
    // Root passes over permission bits, so the program is run as another user; anyone else just
    // loses write permission on the folder.
    if (::geteuid() == 0) {
        if (!test::haveTool(QStringLiteral("setpriv"))) GTEST_SKIP() << "setpriv is not installed";
        user = 65534;  // nobody
    } else {
        QFile::setPermissions(path(QStringLiteral("bin")),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                  QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    const Outcome asUser = startInstalled(user);
    EXPECT_TRUE(asUser.backupInDataFolder) << "Backup is made in the per-user data folder";
    // The exact list is compared, so an extra entry fails, and so does a missing program.
    EXPECT_EQ(asUser.programFolder, QStringList{"tolvern"})
        << "nothing is written beside the program";

    // As root, who could write there: the files still do not go beside the program.
    if (::geteuid() == 0) {
        const Outcome asRoot = startInstalled(std::nullopt);
        EXPECT_TRUE(asRoot.backupInDataFolder);
        EXPECT_EQ(asRoot.programFolder, QStringList{"tolvern"});
    }
    // Write permission comes back before the suite ends, because an ordinary user cannot delete
    // entries from a read-only folder and the prefix would stay behind.
    QFile::setPermissions(path(QStringLiteral("bin")), kOpen);
}

}  // namespace
}  // namespace tolvern
