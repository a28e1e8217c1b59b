#pragma once
// The platform over Qt Widgets: message and input boxes, the save dialog,
// the printer, the screen, and other programs' windows.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/platform.h"

class QPrinter;
class QPagedPaintDevice;
class QProgressDialog;
class QStatusBar;

namespace tolvern {

// The file name a PDF print proposes for a document title:
// "Parts Inventory - P-100" gives "Parts Inventory - P-100.pdf".
QString suggestedPdfName(const QString& title);

// Brings one of this program's windows to the front and gives it the
// keyboard: out of its minimized state, raised and activated (asked of the
// window manager; on a bare X server without one, taken directly).
void bringToFront(QWidget& window);

class QtPlatform : public Platform {
  public:
    QtPlatform();
    ~QtPlatform() override;

    // Dialogs are parented to this window.
    void setDialogParent(QWidget* parent) { parent_ = parent; }

    using Platform::announce;
    using Platform::inputBox;
    using Platform::messageBox;
    using Platform::openFileDialog;
    using Platform::print;
    using Platform::saveFileDialog;

    // A dialog asked by a widget stands over it; one asked by nobody over the
    // dialog parent. Answered, it gives the focus back where it was.
    Button messageBox(QObject* asker, const QString& text, int style,
                      const QString& title) override;
    QString inputBox(QObject* asker, const QString& prompt, const QString& title) override;
    std::optional<QString> saveFileDialog(QObject* asker, const QString& title,
                                          const QString& filter, const QString& startName) override;
    std::optional<QString> openFileDialog(QObject* asker, const QString& title,
                                          const QString& filter, const QString& startName) override;
    void printerSetup() override;
    void print(QObject* asker, const PrintDocument& doc) override;
    // A busy cursor, then a progress dialog with Cancel while it prints.
    void printPieces(QObject* asker, const PrintPieces& pieces) override;
    void preview(const PrintDocument& doc, const QString& caption, PdfTarget askPdfTarget) override;
    // On the status bar of the asker's frame (or the dialog parent's), and
    // to a screen reader: the bar is named after the text and raises an alert.
    void announce(QObject* asker, const QString& text) override;
    QDate today() override;
    QLocale locale() override;
    QSize screenSize() override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    std::optional<ForeignWindow> findWindowByTitle(const QString& title) override;
    std::optional<QRect> windowRect(ForeignWindow w) override;
    QRect desktopRect() override;
    void moveWindow(ForeignWindow w, int x, int y) override;
    void processEvents() override;
    // A busy cursor after half a second, from two seconds on a progress
    // dialog with the record count, modal to every window (so no action
    // starts meanwhile), and the windows repainting under it.
    void beginLongWork(const QString& what, qint64 total) override;
    void longWorkStep(qint64 done) override;
    void endLongWork() override;

    // The printer of later print-outs (the one chosen in Printer Setup).
    QPrinter& printer();

  private:
    // The widget a dialog of `asker` belongs to.
    QWidget* ownerOf(QObject* asker) const;
    // The save dialog of a print to PDF, in the folder of the last PDF file.
    std::optional<QString> askPdfFile(QWidget* owner, const QString& title);
    // Paints a print-out on a device; false when it cannot begin.
    using Painting = std::function<bool(QPagedPaintDevice& device)>;
    bool writePdf(const QString& title, const Painting& paint, const QString& path);
    // To the printer, or to a PDF file asked for where the printer is one;
    // says what went wrong. True when it was printed.
    bool printThrough(QWidget* owner, const QString& title, const Painting& paint);
    // On the status bar of the frame that `owner` stands in, or else of the
    // dialog parent, where that is a frame; none without.
    QStatusBar* statusBarFor(QWidget* owner) const;
    void showStatus(QWidget* owner, const QString& text);

    QPointer<QWidget> parent_;
    std::unique_ptr<QPrinter> printer_;
    bool printerChosen_ = false;
    PrintFont lastFont_;

    struct Work {
        int depth = 0;
        QString what;
        qint64 total = 0;
        QElapsedTimer clock;
        qint64 lastShown = 0;  // ms on the clock when the dialog last moved on
        bool busy = false;
        std::unique_ptr<QProgressDialog> dialog;
    } work_;
};

}  // namespace tolvern
