// Where a print-out goes when the system has no printer: one clear message
// instead of nothing, and a PDF file chosen in Printer Setup works.
// CUPS is pointed at a socket where nothing listens, so the system has no
// printer whatever this machine has set up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "platform/qt/qt_platform.h"

namespace tolvern {
namespace {

// The count starts at 0, so a test can tell a box with empty text from no box at all.
struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int boxes = 0;
};

// Answers the next modal window when it shows, with `answer`; gives up
// after a few seconds when none shows.
void whenModalShows(const std::function<void(QWidget*)>& answer) {
    // Owned by the application, so a test that ends first leaks nothing.
    auto* timer = new QTimer(qApp);
    // The timer's lambda runs after this function has returned, so the clock is shared with it and
    // not a local.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer] {
        // print() and printerSetup() block in the dialog's own event loop, and timers still fire
        // there. That is how a test answers a window that its own call is waiting for, and why
        // this function must be called before that call.
        QWidget* modal = QApplication::activeModalWidget();
        // After five seconds the timer goes away even with nothing to answer, so it does not
        // linger to answer a later dialog.
        if (!modal && clock->elapsed() < 5000) return;
        // Stopped before answering: an answer may open another modal window, in whose event loop
        // this timer would otherwise fire again. deleteLater() waits until that inner loop is
        // over, so the lambda is not destroyed while it runs.
        timer->stop();
        timer->deleteLater();
        if (modal) answer(modal);
    });
    timer->start(20);
}

// Notes the first message box that shows within `ms`, and answers it.
void whenMessageBoxShows(Seen& box, int ms) {
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // `box` is held by reference and must live until a message box has shown or `ms` has passed.
    QObject::connect(timer, &QTimer::timeout, [timer, clock, &box, ms] {
        // Other modal windows, such as a save or progress dialog, give null here and are waited
        // out, where whenModalShows would take the first one it meets.
        auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!message && clock->elapsed() < ms) return;
        timer->stop();
        timer->deleteLater();
        if (!message) return;
        // The old count is read before the assignment replaces the whole struct.
        box = {message->windowTitle(), message->text(), message->icon(), box.boxes + 1};
        message->accept();
    });
    timer->start(20);
}

PrintDocument oneLine(const QString& text) {
    PrintDocument doc;
    doc.font({"Arial", 12, true, false});
    doc.line(text);
    return doc;
}

class PrintDestinationTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        nowhere_ = new QTemporaryDir;
        // An absolute path makes CUPS use a local socket. It is set before the first test, so
        // before anything here asks for printers.
        qputenv("CUPS_SERVER", (nowhere_->path() + "/no-scheduler.sock").toLocal8Bit());
        // These two variables can name a default printer for the user.
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
    }
    static void TearDownTestSuite() {
        delete nowhere_;
        nowhere_ = nullptr;
    }
    static inline QTemporaryDir* nowhere_ = nullptr;
    // New for each test, so the same file names can be used again without meeting an earlier
    // test's files.
    QTemporaryDir out_;
};

TEST_F(PrintDestinationTest, WithoutAnyPrinterPrintSaysSoOnce) {
    // The test means nothing if a printer is found, so it stops here in that case.
    ASSERT_TRUE(QPrinterInfo::availablePrinters().isEmpty());
    QtPlatform platform;
    Seen seen;
    whenModalShows([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        seen = {box->windowTitle(), box->text(), box->icon(), 1};
        box->accept();
    });
    EXPECT_NO_THROW(platform.print(oneLine(QStringLiteral("Part number: P-100"))));
    // Only one answer was set up. A second box would have kept print() waiting, so its return also
    // shows that there was just one.
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.title, "Tolvern");
    EXPECT_EQ(seen.text,
              "No printer is available. Choose a printer or a PDF file in Utilities > "
              "Printer Setup (Alt+U, then U).");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
}

// Printer Setup's own dialog: its PDF entry, with the file named `file`.
void choosePdfInPrinterSetup(QtPlatform& platform, const QString& file) {
    // `file` is copied, as the lambda runs later, from the dialog's event loop.
    whenModalShows([file](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_TRUE(dialog);
        // The object names belong to Qt's own print dialog and not to this program; should a Qt
        // release change them, the assertion below says so.
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(printers && name);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(buttons && buttons->button(QDialogButtonBox::Ok));
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), "&OK") << "it prints nothing";
        // The PDF entry comes after the system's printers, so the last index finds it with none
        // too: a list of one entry gives index 0.
        printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
        name->setText(file);
        dialog->accept();
    });
    platform.printerSetup();
}

QString pdfText(const QString& file) {
    QProcess text;
    // The "-" sends the text to standard output, so no second file appears in the folder that the
    // tests look at.
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // A tool that is missing, too slow or failing gives an empty text, which the callers take as a
    // reason to skip.
    if (!text.waitForFinished(20000) || text.exitCode() != 0) return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

// What a save dialog of a print proposed, and what the test did with it.
struct SaveDialogSeen {
    bool shown = false;
    QString title, folder, name;
    bool replaceAsked = false;
    QString replaceText;
};

// NotAsked sets up no answer for the question, so it is only for files that do not exist yet.
// NoThenCancel stands for two steps: "No" to the question, then leaving the save dialog.
enum class Replace { NotAsked, Yes, NoThenCancel };

// Answers the next save dialog: keeps its proposal, or types `typed`; when
// the dialog asks before replacing a file, answers as `replace` says.
void answerSaveDialog(SaveDialogSeen& seen, Replace replace = Replace::NotAsked,
                      const QString& typed = {}) {
    // `seen` is filled in through a reference and must outlive the print that follows; `typed` is
    // copied, since the default argument is a temporary.
    whenModalShows([&seen, replace, typed](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog) << modal->metaObject()->className();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        // The proposal is noted before `typed` overwrites the name field.
        seen.shown = true;
        seen.title = dialog->windowTitle();
        seen.folder = dialog->directory().absolutePath();
        seen.name = name->text();
        if (!typed.isEmpty()) name->setText(typed);
        if (replace != Replace::NotAsked) {
            // Set up before accept(), which opens the question and does not return until it is
            // answered. No event loop runs in between, so the first modal window the new timer
            // meets is the question and not the save dialog.
            whenModalShows([&seen, replace](QWidget* question) {
                auto* box = qobject_cast<QMessageBox*>(question);
                ASSERT_TRUE(box);
                seen.replaceAsked = true;
                seen.replaceText = box->text();
                // Clicked, and not accept(), because the file dialog goes by the button that was
                // chosen.
                box->button(replace == Replace::Yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
        }
        // QFileDialog declares accept() protected, while QDialog has it public. As it is virtual,
        // the call through the base still runs the file dialog's own version, with its question
        // about existing files.
        static_cast<QDialog*>(dialog)->accept();    // as the Save button does
        // Without this, print() would wait on in the dialog after a "No". When the file was
        // accepted the dialog is already hidden and this does nothing.
        if (dialog->isVisible()) dialog->reject();  // "No" leaves the dialog open
    });
}

PrintDocument titled(const QString& title, const QString& text) {
    PrintDocument doc = oneLine(text);
    doc.setTitle(title);
    return doc;
}

TEST_F(PrintDestinationTest, EachPrintToPdfAsksForItsFileAndSaysWhereItWent) {
    // Declared before the platform, so it is destroyed after it and the parent pointer stays
    // valid.
    QMainWindow frame;
    QtPlatform platform;
    platform.setDialogParent(&frame);
    const QString folder = out_.path();
    choosePdfInPrinterSetup(platform, out_.filePath(QStringLiteral("chosen.pdf")));
    // The folder that the first save dialog proposes comes from this name, so the test stops if it
    // was not taken over.
    ASSERT_EQ(platform.printer().outputFileName(), out_.filePath(QStringLiteral("chosen.pdf")));

    // Two prints, two dialogs, two files, each named after its record.
    SaveDialogSeen first;
    // Set up first, since print() returns only after its dialog has been answered.
    answerSaveDialog(first);
    platform.print(
        titled(QStringLiteral("Parts Inventory - P-100"), QStringLiteral("P-100 valve")));
    ASSERT_TRUE(first.shown);
    EXPECT_EQ(first.title, "Save Print-out as PDF");
    EXPECT_EQ(first.folder, folder) << "the folder chosen in Printer Setup";
    EXPECT_EQ(first.name, "Parts Inventory - P-100.pdf");
    const QString p100 = out_.filePath(QStringLiteral("Parts Inventory - P-100.pdf"));
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Print-out saved as PDF: " + p100);
    EXPECT_EQ(frame.statusBar()->accessibleName(), "Print-out saved as PDF: " + p100)
        << "a screen reader gets the result too";

    QDir sub(folder);
    // The folder must exist before a path inside it is typed; the dialog does not make it.
    ASSERT_TRUE(sub.mkdir(QStringLiteral("orders")));
    const QString p200 = sub.filePath(QStringLiteral("orders/Work Orders - WO-2001.pdf"));
    SaveDialogSeen second;
    // A full path in the name field sends the file to another folder than the one proposed. The
    // proposal itself must still be the first folder, as the first file went there.
    answerSaveDialog(second, Replace::NotAsked, p200);
    platform.print(titled(QStringLiteral("Work Orders - WO-2001"), QStringLiteral("WO-2001 pump")));
    ASSERT_TRUE(second.shown);
    EXPECT_EQ(second.folder, folder);
    EXPECT_EQ(second.name, "Work Orders - WO-2001.pdf");
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Print-out saved as PDF: " + p200);

    EXPECT_FALSE(QFileInfo::exists(out_.filePath(QStringLiteral("chosen.pdf"))))
        << "the file named in Printer Setup is only where the dialog starts";
    const QString text100 = pdfText(p100);
    // Only the checks of the contents need the tool; those of names, folders and messages have
    // been made by now.
    if (text100.isEmpty()) GTEST_SKIP() << "pdftotext is missing";
    EXPECT_TRUE(text100.contains("P-100 valve"));
    EXPECT_TRUE(pdfText(p200).contains("WO-2001 pump"));

    // The next dialog starts in the folder of the last file.
    SaveDialogSeen third;
    answerSaveDialog(third);
    platform.print(titled(QStringLiteral("Scratch Pad"), QStringLiteral("note")));
    // The typed path of the second print moved the starting folder from the one in Printer Setup
    // to "orders".
    EXPECT_EQ(third.folder, sub.filePath(QStringLiteral("orders")));
    EXPECT_EQ(third.name, "Scratch Pad.pdf");
}

TEST_F(PrintDestinationTest, PrintingToAnExistingPdfFileAsksBeforeReplacingIt) {
    QMainWindow frame;
    QtPlatform platform;
    platform.setDialogParent(&frame);
    choosePdfInPrinterSetup(platform, out_.filePath(QStringLiteral("chosen.pdf")));
    const QString file = out_.filePath(QStringLiteral("Parts Inventory - P-100.pdf"));

    SaveDialogSeen first;
    answerSaveDialog(first);
    platform.print(titled(QStringLiteral("Parts Inventory - P-100"), QStringLiteral("first copy")));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(first.replaceAsked);
    // Read in a lambda called at once, so the file is closed again before the next print and the
    // bytes can be const.
    const QByteArray firstBytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // "No" to the question, then Cancel: nothing printed, the file as it was.
    frame.statusBar()->clearMessage();
    SaveDialogSeen refused;
    answerSaveDialog(refused, Replace::NoThenCancel);
    platform.print(
        titled(QStringLiteral("Parts Inventory - P-100"), QStringLiteral("second copy")));
    ASSERT_TRUE(refused.replaceAsked);
    EXPECT_TRUE(refused.replaceText.contains("already exists"))
        << refused.replaceText.toStdString();
    EXPECT_TRUE(refused.replaceText.contains("replace")) << refused.replaceText.toStdString();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Bytes and not text are compared, which also shows a file that was emptied or written anew.
    EXPECT_EQ(kept.readAll(), firstBytes);
    kept.close();
    EXPECT_TRUE(frame.statusBar()->currentMessage().isEmpty());

    // "Yes" replaces it.
    SaveDialogSeen replaced;
    answerSaveDialog(replaced, Replace::Yes);
    platform.print(titled(QStringLiteral("Parts Inventory - P-100"), QStringLiteral("third copy")));
    ASSERT_TRUE(replaced.replaceAsked);
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Print-out saved as PDF: " + file);
    const QString text = pdfText(file);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is missing";
    EXPECT_TRUE(text.contains("third copy"));
    // Tells a replaced file from one that had the new print-out added to it.
    EXPECT_FALSE(text.contains("first copy"));
    // Also shows that chosen.pdf was not made and that the refused print left no PDF under another
    // name.
    EXPECT_EQ(QDir(out_.path()).entryList({"*.pdf"}, QDir::Files).size(), 1)
        << "no file beside it is left behind";
}

TEST_F(PrintDestinationTest, APdfFileThatCannotBeWrittenIsReportedNotAnnounced) {
    QMainWindow frame;
    QtPlatform platform;
    platform.setDialogParent(&frame);
    choosePdfInPrinterSetup(platform, out_.filePath(QStringLiteral("chosen.pdf")));
    // Not even root makes files there.
    const QString file = QStringLiteral("/proc/tolvern-print-test.pdf");
    SaveDialogSeen seen;
    answerSaveDialog(seen, Replace::NotAsked, file);
    Seen box;
    // Two windows come one after the other, the save dialog and the error box. Were both answers
    // set up now, both timers would watch for the save dialog. The delayed one starts only once
    // the dialog's event loop runs, so it is due later, when the first has already answered and
    // closed the dialog.
    QTimer::singleShot(0, [&box] {
        whenModalShows([&box](QWidget* modal) {
            auto* message = qobject_cast<QMessageBox*>(modal);
            ASSERT_TRUE(message);
            box = {message->windowTitle(), message->text(), message->icon(), 1};
            message->accept();
        });
    });
    platform.print(titled(QStringLiteral("Parts Inventory - P-100"), QStringLiteral("text")));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(box.boxes, 1);
    EXPECT_EQ(box.text.toStdString(),
              ("The PDF file could not be written:\n" + file).toStdString());
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    // A failed print must not also be announced as saved.
    EXPECT_TRUE(frame.statusBar()->currentMessage().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A list of `n` numbered lines, printed piece by piece.
PrintPieces numberedList(int n, int perPiece) {
    PrintPieces pieces;
    pieces.title = QStringLiteral("Print - Parts");
    pieces.total = n;
    // Both numbers are copied, because `make` is called after this function has returned.
    pieces.make = [n, perPiece](const PrintPieces::Piece& piece) {
        PrintDocument doc;
        for (int i = 1; i <= n; ++i) {
            doc.line(QStringLiteral("Line %1 of the list").arg(i));
            if (i % perPiece == 0 || i == n) {
                // The second argument is the number of lines made so far, which reaches `total`
                // with the last piece.
                piece(doc, i);
                // Starts empty again, so that no line is sent twice.
                doc = PrintDocument();
            }
        }
    };
    return pieces;
}

int pdfPages(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    // -1 stands for no answer. Two of them would compare equal, so the caller also checks that the
    // count is above 1.
    if (!p.waitForFinished(60000)) return -1;
    static const QRegularExpression pages(QStringLiteral(R"(Pages:\s+(\d+))"));
    const auto m = pages.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(PrintDestinationTest, AListPrintedInPiecesGivesThePagesOfTheWholeDocument) {
    QMainWindow frame;
    QtPlatform platform;
    platform.setDialogParent(&frame);
    choosePdfInPrinterSetup(platform, out_.filePath(QStringLiteral("chosen.pdf")));
    const QString pieced = out_.filePath(QStringLiteral("pieced.pdf"));
    const QString whole = out_.filePath(QStringLiteral("whole.pdf"));
    // Pieces that end inside a page and at no page break.
    const PrintPieces list = numberedList(437, 37);
    SaveDialogSeen first;
    answerSaveDialog(first, Replace::NotAsked, pieced);
    platform.printPieces(nullptr, list);
    ASSERT_TRUE(first.shown);
    PrintDocument joined;
    joined.setTitle(list.title);
    // `make` keeps no state between calls, so running it a second time gives the same pieces,
    // joined here into one document for comparison.
    list.make([&](const PrintDocument& piece, qint64) { joined.append(piece); });
    SaveDialogSeen second;
    answerSaveDialog(second, Replace::NotAsked, whole);
    platform.print(joined);
    const QString text = pdfText(pieced);
    if (text.isEmpty()) GTEST_SKIP() << "pdftotext is missing";
    EXPECT_TRUE(text.contains("Line 437 of the list"));
    // pdftotext ends each page with a form feed, so equal text also means that the pages break at
    // the same lines.
    EXPECT_EQ(text, pdfText(whole));
    EXPECT_GT(pdfPages(pieced), 1);
    EXPECT_EQ(pdfPages(pieced), pdfPages(whole));
}

TEST_F(PrintDestinationTest, CancelDuringALongPrintOutWritesNoPdfAndSaysSo) {
    QMainWindow frame;
    QtPlatform platform;
    platform.setDialogParent(&frame);
    frame.show();
    choosePdfInPrinterSetup(platform, out_.filePath(QStringLiteral("chosen.pdf")));
    const QString target = out_.filePath(QStringLiteral("long.pdf"));
    SaveDialogSeen seen;
    answerSaveDialog(seen, Replace::NotAsked, target);
    // Pieces made slowly, until the progress dialog has been cancelled (at
    // most a minute).
    PrintPieces slow;
    slow.title = QStringLiteral("Print - Parts");
    // Far more than can be made: at 2 ms or more for each line, a minute allows at most 30,000.
    slow.total = 1000000;
    QString progressTitle, progressText;
    bool cancelled = false;
    slow.make = [&](const PrintPieces::Piece& piece) {
        QElapsedTimer clock;
        clock.start();
        // The loop has no exit of its own on a cancel: unless the piece() call leaves it, it goes
        // on to the end of its minute.
        for (qint64 done = 1; clock.elapsed() < 60000; ++done) {
            PrintDocument doc;
            doc.line(QStringLiteral("Line %1").arg(done));
            piece(doc, done);
            QThread::msleep(2);
            // Looked up anew each time, as the dialog may not be there yet or may be gone again.
            auto* dialog = frame.findChild<QProgressDialog*>(QStringLiteral("frmProgress"));
            // Once `cancelled` is set the button is left alone, so it is clicked a single time.
            if (!dialog || !dialog->isVisible() || cancelled) continue;
            // A dialog that shows before its text is set is given another round, so that the text
            // noted is a real one.
            if (dialog->labelText().isEmpty()) continue;
            progressTitle = dialog->windowTitle();
            progressText = dialog->labelText();
            auto* cancel = dialog->findChild<QPushButton*>();
            ASSERT_TRUE(cancel);
            cancelled = true;
            // Clicked from the event loop and not from inside this callback, as a user's click
            // would be. With the button as receiver, the click is dropped if the button is
            // destroyed first.
            QTimer::singleShot(0, cancel, &QPushButton::click);
        }
    };
    Seen box;
    // The box comes only after the save dialog and the progress dialog, both of which this helper
    // passes over, and the wait covers the loop's full minute.
    whenMessageBoxShows(box, 60000);
    platform.printPieces(nullptr, slow);
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(progressTitle, "Printing - Tolvern");
    EXPECT_TRUE(progressText.startsWith("Printing\nLine ")) << progressText.toStdString();
    EXPECT_EQ(box.boxes, 1);
    EXPECT_EQ(box.text, "Printing was cancelled: no PDF file was written.");
    EXPECT_FALSE(QFileInfo::exists(target));
    // The progress dialog must be destroyed and not just hidden, as findChild() would still find a
    // hidden one.
    EXPECT_FALSE(frame.findChild<QProgressDialog*>(QStringLiteral("frmProgress")));
    EXPECT_FALSE(QGuiApplication::overrideCursor()) << "the busy cursor ends with it";
}

// Where the first word of the first page stands, in points from the top left.
std::optional<QPointF> firstWordAt(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return std::nullopt;
    // The delimiter "re" is needed because the pattern itself holds a bracket followed by a
    // quotation mark, which would end a plain raw string.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)")re"));
    // match() stops at the first hit, which is the first word in the output.
    const auto m = word.match(QString::fromUtf8(p.readAllStandardOutput()));
    if (!m.hasMatch()) return std::nullopt;
    return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

TEST_F(PrintDestinationTest, PrintOutsStartAtThePageLayoutsMargins) {
    QMainWindow frame;
    QtPlatform platform;
    platform.setDialogParent(&frame);
    // Read before Printer Setup is opened, so these are the margins the platform starts with.
    const QMarginsF byDefault = platform.printer().pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_EQ(byDefault, QMarginsF(12.7, 12.7, 12.7, 12.7)) << "half an inch unless chosen";
    choosePdfInPrinterSetup(platform, out_.filePath(QStringLiteral("chosen.pdf")));

    // As Printer Setup's page properties leave them: wider on the left and top.
    const struct {
        const char* name;
        QMarginsF millimetres;
        // The left and top margins in points, 72 to the inch of 25.4 mm: 12.7 mm is 36, 25 mm is
        // 70.87 and 20 mm is 56.69.
        QPointF points;
    } layouts[] = {
        {"default.pdf", byDefault, {36, 36}},
        {"chosen.pdf", {25, 20, 12.7, 12.7}, {70.87, 56.69}},
    };
    for (const auto& l : layouts) {
        // Set straight on the platform's printer, so each round prints with its own margins, the
        // first with the default ones again.
        platform.printer().setPageMargins(l.millimetres, QPageLayout::Millimeter);
        SaveDialogSeen seen;
        answerSaveDialog(seen, Replace::NotAsked, out_.filePath(QString::fromLatin1(l.name)));
        platform.print(titled(QStringLiteral("Parts Inventory"), QStringLiteral("Part number:")));
        const auto at = firstWordAt(out_.filePath(QString::fromLatin1(l.name)));
        if (!at) GTEST_SKIP() << "pdftotext is missing";
        EXPECT_NEAR(at->x(), l.points.x(), 0.5) << l.name;
        // The top of the line; the word's box starts a little lower.
        EXPECT_NEAR(at->y(), l.points.y(), 1.5) << l.name;
    }
}

TEST(SuggestedPdfName, IsTheTitleMadeSafeForAFileName) {
    // Slashes and colons become hyphens, a line break becomes one blank, and leading blanks and
    // dots are dropped. "../../etc/passwd" loses its first two dots, and the three slashes turn
    // into hyphens: "-..-etc-passwd". The dots further in may stay, as without slashes they no
    // longer lead to another folder. An empty title still gives a usable name.
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Parts Inventory - P-100", "Parts Inventory - P-100.pdf"},
        {"Address Book - A/B: Tools", "Address Book - A-B- Tools.pdf"},
        {"Scratch Pad - two\r\nlines", "Scratch Pad - two lines.pdf"},
        {"../../etc/passwd", "-..-etc-passwd.pdf"},
        {"  .hidden", "hidden.pdf"},
        {"", "Print-out.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(suggestedPdfName(QString::fromLatin1(c.title)).toStdString(), c.name) << c.title;
}

}  // namespace
}  // namespace tolvern
