#include "platform/qt/qt_platform.h"

#include "platform/qt/painter_surface.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include <stdexcept>

namespace tolvern {

QtPlatform::QtPlatform() = default;
QtPlatform::~QtPlatform() = default;

Button QtPlatform::messageBox(const QString& text, int style, const QString& title) {
    QMessageBox box(parent_);
    box.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    // The message's own line break is part of its text, not of the layout.
    QString shown = text;
    while (shown.endsWith(u'\n') || shown.endsWith(u'\r')) shown.chop(1);
    box.setText(shown);
    switch (style & 0x70) {
        case 16: box.setIcon(QMessageBox::Critical); break;
        case 32: box.setIcon(QMessageBox::Question); break;
        case 48: box.setIcon(QMessageBox::Warning); break;
        case 64: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (style & 0x0F) {
        case 1: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case 4: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    if (style & 4096) {
        // System-modal: blocks the whole program and stays on top.
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    switch (box.exec()) {
        case QMessageBox::Cancel: return Button::Cancel;
        case QMessageBox::Yes: return Button::Yes;
        case QMessageBox::No: return Button::No;
        default: return (style & 0x0F) == 4 ? Button::No : Button::Ok;
    }
}

QString QtPlatform::inputBox(const QString& prompt, const QString& title) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, {}, &ok);
    return ok ? answer : QString();
}

std::optional<QString> QtPlatform::saveFileDialog(const QString& title, const QString& filter,
                                                  const QString& startName) {
    // "part.dat|part.dat": shown text, bar, pattern.
    const QStringList parts = filter.split(u'|');
    const QString nameFilter = parts.size() == 2
                                   ? QStringLiteral("%1 (%2)").arg(parts[0], parts[1])
                                   : filter;
    QFileDialog dialog(parent_, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(nameFilter);
    if (!startName.isEmpty()) dialog.selectFile(startName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QPrinter& QtPlatform::printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void QtPlatform::printerSetup() {
    QPrintDialog dialog(&printer(), parent_);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    if (dialog.exec() == QDialog::Accepted) printerChosen_ = true;
}

void QtPlatform::print(const PrintDocument& doc) {
    QPrinter& p = printer();
    if (!printerChosen_) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (!info.isNull()) p.setPrinterName(info.printerName());
    }
    const bool toFile = !p.outputFileName().isEmpty();
    if (!toFile && p.printerName().isEmpty()) {
        // A print-out that silently goes nowhere would look like success.
        messageBox(QStringLiteral(
                       "No printer is available. Choose a printer or a PDF file in Printer Setup."),
                   style::kExclamation, kAppTitle);
        return;
    }
    if (!paintDocument(doc, p, lastFont_)) throw std::runtime_error("the printer cannot start");
    // A document that sets no font of its own prints in the one used last.
    if (doc.hasFont()) lastFont_ = doc.currentFont();
}

QDate QtPlatform::today() { return QDate::currentDate(); }

QLocale QtPlatform::locale() { return QLocale(); }

QSize QtPlatform::screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(640, 480);
}

bool QtPlatform::startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

std::optional<ForeignWindow> QtPlatform::findWindowByTitle(const QString&) { return std::nullopt; }

std::optional<QRect> QtPlatform::windowRect(ForeignWindow) { return std::nullopt; }

QRect QtPlatform::desktopRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 640, 480);
}

void QtPlatform::moveWindow(ForeignWindow, int, int) {}

void QtPlatform::processEvents() { QCoreApplication::processEvents(); }

}  // namespace tolvern
