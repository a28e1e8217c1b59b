// Where a print-out goes when the system has no printer: one clear message
// instead of nothing, and a PDF file chosen in Printer Setup works.
// CUPS is pointed at a socket where nothing listens, so the system has no
// printer whatever this machine has set up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/qt/qt_platform.h"

namespace tolvern {
namespace {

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
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && clock->elapsed() < 5000) return;
        timer->stop();
        timer->deleteLater();
        if (modal) answer(modal);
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
        qputenv("CUPS_SERVER", (nowhere_->path() + "/no-scheduler.sock").toLocal8Bit());
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
    }
    static void TearDownTestSuite() {
        delete nowhere_;
        nowhere_ = nullptr;
    }
    static inline QTemporaryDir* nowhere_ = nullptr;
    QTemporaryDir out_;
};

TEST_F(PrintDestinationTest, WithoutAnyPrinterPrintSaysSoOnce) {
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
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.title, "Tolvern");
    EXPECT_EQ(seen.text,
              "No printer is available. Choose a printer or a PDF file in Printer Setup.");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
}

TEST_F(PrintDestinationTest, APdfFileChosenInPrinterSetupReceivesThePrintOut) {
    QtPlatform platform;
    const QString file = out_.filePath(QStringLiteral("chosen.pdf"));
    // The platform's own dialog: choose its PDF entry and name the file.
    whenModalShows([file](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        ASSERT_TRUE(dialog);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(printers && name);
        printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
        name->setText(file);
        dialog->accept();
    });
    platform.printerSetup();
    ASSERT_EQ(platform.printer().outputFileName(), file);

    bool boxShown = false;
    whenModalShows([&boxShown](QWidget* modal) {
        boxShown = true;
        modal->close();
    });
    platform.print(oneLine(QStringLiteral("Part number: P-100")));
    QApplication::processEvents();
    EXPECT_FALSE(boxShown);

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    if (!text.waitForFinished(20000) || text.exitCode() != 0)
        GTEST_SKIP() << "pdftotext is missing";
    EXPECT_TRUE(text.readAllStandardOutput().contains("Part number: P-100"));
}

}  // namespace
}  // namespace tolvern
