// Printing on a real print queue: a private CUPS scheduler with a PDF queue
// (cups-pdf) made the default, the program's own print path (QtPlatform over
// QPrinter), and the produced PDF read back with pdftotext and pdffonts.
//
// The scheduler listens on a socket of its own under a temporary folder and
// uses no port; it is stopped by its process id. cups-pdf reads the settings of
// a queue from /etc/cups/cups-pdf-<name>.conf, named after the queue's device;
// the test writes one for its own queue and removes it again. The backend only
// runs as root, so elsewhere the test is skipped and says why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <optional>

#include "app/main_window.h"
#include "books/book_window.h"
#include "platform/qt/qt_platform.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

using test::run;

class PrivateCupsServer {
  public:
    ~PrivateCupsServer() { stop(); }

    // Starts the scheduler and adds the default PDF queue; the reason when it cannot.
    std::optional<QString> start() {
        if (::geteuid() != 0)
            return QStringLiteral(
                "the cups-pdf backend runs only under a scheduler started as root");
        const QString cupsd =
            QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty()) return QStringLiteral("cupsd is not installed (Debian package cups)");
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            return QStringLiteral(
                "the cups-pdf backend is not installed (printer-driver-cups-pdf)");
        if (!QFileInfo::exists(kPpd))
            return QStringLiteral("the CUPS-PDF driver file is missing: ") + kPpd;
        lpadmin_ =
            QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin", "/sbin"});
        lpstat_ = QStandardPaths::findExecutable(QStringLiteral("lpstat"));
        if (lpadmin_.isEmpty() || lpstat_.isEmpty())
            return QStringLiteral("lpadmin or lpstat is missing");
        if (!root_.isValid()) return QStringLiteral("no temporary folder");

        const QDir dir(root_.path());
        for (const char* sub : {"etc/ppd", "spool/tmp", "cache", "state", "log", "out", "pdfspool"})
            dir.mkpath(QString::fromLatin1(sub));
        // The scheduler's filters run as lp: they must reach the folders.
        QFile::setPermissions(root_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther);
        write(
            QStringLiteral("cupsd.conf"),
            QStringLiteral("Listen %1\nLogLevel debug\nWebInterface No\nBrowsing No\n"
                           "BrowseLocalProtocols none\nDefaultAuthType None\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                           "  </Limit>\n</Policy>\n")
                .arg(socketPath()));
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                             "CacheDir %1/cache\nStateDir %1/state\nAccessLog %1/log/access_log\n"
                             "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                             "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\n")
                  .arg(root_.path()));

        queue_ = QStringLiteral("TolvernPDF");
        device_ = QStringLiteral("tolvern-test-%1").arg(QCoreApplication::applicationPid());
        pdfConf_ = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(device_);
        QFile conf(pdfConf_);
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write the queue's settings ") + pdfConf_;
        conf.write(QStringLiteral("Out %1/out\nAnonDirName %1/out\nSpool %1/pdfspool\nLog %1/log\n"
                                  "Grp root\nLogType 3\n")
                       .arg(root_.path())
                       .toLocal8Bit());
        conf.close();

        daemon_.setProgram(cupsd);
        daemon_.setArguments(
            {"-f", "-c", dir.filePath("cupsd.conf"), "-s", dir.filePath("cups-files.conf")});
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start();
        if (!daemon_.waitForStarted(10000)) return QStringLiteral("cupsd does not start");
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(socketPath()) && clock.elapsed() < 10000 &&
               daemon_.state() == QProcess::Running)
            QTest::qWait(50);
        if (!QFileInfo::exists(socketPath()))
            return QStringLiteral("cupsd does not listen: ") + errorLog();

        // The default renderer of the PDF-to-PostScript step (Ghostscript)
        // loses the text's character codes on the way back to PDF; the cairo
        // one keeps them, so the PDF can be read back.
        if (!run(lpadmin_,
                 {"-p", queue_, "-v", "cups-pdf:/" + device_, "-P", kPpd, "-E", "-o",
                  "pdftops-renderer-default=pdftocairo"},
                 env()))
            return QStringLiteral("lpadmin cannot add the PDF queue: ") + errorLog();
        if (!run(lpadmin_, {"-d", queue_}, env()))
            return QStringLiteral("lpadmin cannot make the queue the default");
        return std::nullopt;
    }

    void stop() {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();  // SIGTERM to exactly this process
            if (!daemon_.waitForFinished(10000)) {
                daemon_.kill();
                daemon_.waitForFinished();
            }
        }
        if (!pdfConf_.isEmpty()) QFile::remove(pdfConf_);
        pdfConf_.clear();
    }

    QString socketPath() const { return root_.filePath(QStringLiteral("cups.sock")); }
    QString queue() const { return queue_; }
    QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("CUPS_SERVER"), socketPath());
        return e;
    }

    // The PDFs written so far.
    QStringList outputs() const {
        QStringList files;
        QDirIterator it(root_.filePath(QStringLiteral("out")), {"*.pdf"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        files.sort();
        return files;
    }

    // Waits until the queue is empty and a PDF beyond `known` is there.
    std::optional<QString> waitForNewOutput(const QStringList& known, int timeoutMs = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const auto pending = run(lpstat_, {"-o", queue_}, env());
            if (pending && pending->trimmed().isEmpty()) {
                for (const QString& f : outputs())
                    if (!known.contains(f)) return f;
            }
            QTest::qWait(200);
        }
        return std::nullopt;
    }

    QString errorLog() const {
        QFile f(root_.filePath(QStringLiteral("log/error_log")));
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("(no error log)");
        QStringList lines;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("E ") || l.startsWith("W ")) lines << QString::fromLocal8Bit(l);
        return lines.mid(qMax(0, lines.size() - 10)).join(u'\n');
    }

  private:
    void write(const QString& name, const QString& text) {
        QFile f(root_.filePath(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toLocal8Bit());
    }

    static inline const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/tolvern-cups-XXXXXX")};
    QProcess daemon_;
    QString lpadmin_, lpstat_, queue_, device_, pdfConf_;
};

// One word of a page as pdftotext places it, in points.
struct PlacedWord {
    QString text;
    double width;
};

std::vector<PlacedWord> wordsOf(const QString& pdf) {
    std::vector<PlacedWord> words;
    const auto html = run(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"});
    if (!html) return words;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" "
                       "yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = word.globalMatch(*html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(3), m.captured(2).toDouble() - m.captured(1).toDouble()});
    }
    return words;
}

// The width in points of a text in a font, as a PDF lays it out.
double pointWidth(const QFont& font, const QString& text) {
    QPdfWriter writer(QStringLiteral("/dev/null"));
    writer.setResolution(7200);
    return QFontMetricsF(font, &writer).horizontalAdvance(text) / 100.0;
}

QStringList fontsOf(const QString& pdf) {
    QStringList names;
    const auto table = run(QStringLiteral("pdffonts"), {pdf});
    if (!table) return names;
    const QStringList lines = table->split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i)
        names << lines[i].section(u' ', 0, 0, QString::SectionSkipEmpty);
    return names;
}

// Lines of the text, with the layout's leading and trailing blanks removed.
QStringList textLines(const QString& pdf) {
    QStringList lines;
    if (const auto text = run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"}))
        for (const QString& l : text->split(u'\n')) lines << l.trimmed();
    return lines;
}

// Keeps a print-out beside the test's build files for looking at.
void keep(const QString& pdf, const QString& name) {
    const QString dir = QStringLiteral(TOLVERN_PRINTOUT_DIR);
    QDir().mkpath(dir);
    QFile::remove(dir + u'/' + name);
    QFile::copy(pdf, dir + u'/' + name);
}

class CupsPrintTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new PrivateCupsServer;
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty()) {
            skipReason_ = QStringLiteral("pdftotext and pdffonts are missing (poppler-utils)");
            return;
        }
        if (auto why = server_->start()) {
            skipReason_ = *why;
            return;
        }
        // The program finds the scheduler the way any CUPS client does. Set
        // before the first CUPS call of this process, which keeps it.
        qputenv("CUPS_SERVER", server_->socketPath().toLocal8Bit());
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
        home_ = new QTemporaryDir;
        qputenv("HOME", home_->path().toLocal8Bit());  // no personal lpoptions
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete home_;
        home_ = nullptr;
    }

    void SetUp() override {
        if (!skipReason_.isEmpty())
            GTEST_SKIP() << "No private CUPS scheduler: " << skipReason_.toStdString();
        frame_ =
            std::make_unique<MainWindow>(platform_, PosixFileSystem::instance(), folder_.dir());
        platform_.setDialogParent(frame_.get());
        frame_->resize(1024, 768);
        frame_->show();
    }
    void TearDown() override {
        // What the test typed goes without the save question, which nobody answers here.
        if (frame_)
            for (BookWindow* b : frame_->findChildren<BookWindow*>()) b->setWindowModified(false);
        if (frame_) frame_->mdiArea()->closeAllSubWindows();
    }

    BookWindow* partsWithOneRecord() {
        frame_->dispatch(QStringLiteral("Parts"));
        auto* book = qobject_cast<BookWindow*>(frame_->registry().window(QStringLiteral("Form1")));
        if (!book) return nullptr;
        const struct {
            const char* member;
            const char* text;
        } fields[] = {
            {"Partnum", "P-100"},        {"Description", "Gate valve"},
            {"Dealer", "Harbor Supply"}, {"te", "555-0100"},
            {"Supply", "Acme Valves"},   {"te2", "555-0199"},
            {"manum", "Boiler room"},    {"mnum", "B-7"},
            {"Contact", "Dana"},
        };
        for (const auto& f : fields)
            QTest::keyClicks(book->box(f.member), QString::fromLatin1(f.text));
        QTest::keyClicks(
            book->box("Notes"),
            QStringLiteral("Keep two spare seals for every valve on the boiler line."));
        return book;
    }

    static inline PrivateCupsServer* server_ = nullptr;
    static inline QTemporaryDir* home_ = nullptr;
    static inline QString skipReason_;
    test::TempFolder folder_;
    QtPlatform platform_;
    std::unique_ptr<MainWindow> frame_;
};

TEST_F(CupsPrintTest, APartsRecordReachesThePdfQueueInLiberationSansBold12) {
    BookWindow* book = partsWithOneRecord();
    ASSERT_TRUE(book);
    const QStringList before = server_->outputs();
    book->findChild<QAction*>(QStringLiteral("Print"))->trigger();

    const auto pdf = server_->waitForNewOutput(before);
    ASSERT_TRUE(pdf) << "no PDF came out of the queue\n" << server_->errorLog().toStdString();
    keep(*pdf, QStringLiteral("parts-record.pdf"));

    const QStringList lines = textLines(*pdf);
    for (const char* expected :
         {"Part number: P-100", "Description: Gate valve", "Supplier: Harbor Supply",
          "Telephone:555-0100", "Manufacturer: Acme Valves", "Telephone: 555-0199",
          "Department: Boiler room", "Machine #: B-7",
          "Notes:", "Keep two spare seals for every valve on", "the boiler line."})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(expected)))
            << expected << "\n"
            << lines.join(u'\n').toStdString();
    EXPECT_FALSE(lines.join(u' ').contains(QStringLiteral("Dana"))) << "the contact is not printed";

    const QStringList fonts = fontsOf(*pdf);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& f : fonts)
        EXPECT_TRUE(f.endsWith(QStringLiteral("LiberationSans-Bold"))) << f.toStdString();

    // The size shows in the widths: each label as wide as Liberation Sans
    // bold 12 sets it (regular, or another size, is off by points).
    QFont bold12(QStringLiteral("Liberation Sans"));
    bold12.setPointSizeF(12);
    bold12.setBold(true);
    const auto words = wordsOf(*pdf);
    int measured = 0;
    for (const char* label : {"Description:", "Manufacturer:", "Department:", "Supplier:"}) {
        for (const PlacedWord& w : words) {
            if (w.text != QLatin1String(label)) continue;
            EXPECT_NEAR(w.width, pointWidth(bold12, w.text), 0.3) << label;
            ++measured;
        }
    }
    EXPECT_EQ(measured, 4);

    // The page starts at the half-inch margin: "Part" one blank in from it.
    const auto html = run(QStringLiteral("pdftotext"), {"-bbox", *pdf, "-"});
    ASSERT_TRUE(html);
    const QRegularExpression part(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>Part<)re"));
    const auto at = part.match(*html);
    ASSERT_TRUE(at.hasMatch());
    EXPECT_NEAR(at.captured(1).toDouble(), 36 + pointWidth(bold12, QStringLiteral(" ")), 1.0);
    EXPECT_NEAR(at.captured(2).toDouble(), 36, 3.0);
}

TEST_F(CupsPrintTest, ThePrintWindowsPartsListReachesThePdfQueue) {
    BookWindow* book = partsWithOneRecord();
    ASSERT_TRUE(book);
    book->findChild<QAction*>(QStringLiteral("New"))->trigger();
    ASSERT_FALSE(folder_.read(QStringLiteral("parts.mdl")).isEmpty());

    frame_->dispatch(QStringLiteral("Print"));
    QWidget* window = frame_->registry().window(QStringLiteral("Form11"));
    ASSERT_TRUE(window) << "the Print window opens";
    auto* option = window->findChild<QAbstractButton*>(QStringLiteral("Option1"));
    auto* print = window->findChild<QAbstractButton*>(QStringLiteral("Command2"));
    ASSERT_TRUE(option && print);
    const QStringList before = server_->outputs();
    option->click();
    print->click();

    const auto pdf = server_->waitForNewOutput(before);
    ASSERT_TRUE(pdf) << "no PDF came out of the queue\n" << server_->errorLog().toStdString();
    keep(*pdf, QStringLiteral("print-window-parts-list.pdf"));
    const QStringList lines = textLines(*pdf);
    for (const char* expected : {"Part Number: P-100", "Description: Gate valve",
                                 "Supplier: Harbor Supply", "Telephone: 555-0100"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(expected)))
            << expected << "\n"
            << lines.join(u'\n').toStdString();
    window->close();
}

}  // namespace
}  // namespace tolvern
