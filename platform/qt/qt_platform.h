#pragma once
// The platform over Qt Widgets: message and input boxes, the save dialog,
// the printer, the screen, and other programs' windows.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/platform.h"

class QPrinter;

namespace tolvern {

class QtPlatform : public Platform {
  public:
    QtPlatform();
    ~QtPlatform() override;

    // Dialogs are parented to this window.
    void setDialogParent(QWidget* parent) { parent_ = parent; }

    Button messageBox(const QString& text, int style, const QString& title = {}) override;
    QString inputBox(const QString& prompt, const QString& title) override;
    std::optional<QString> saveFileDialog(const QString& title, const QString& filter,
                                          const QString& startName) override;
    void printerSetup() override;
    void print(const PrintDocument& doc) override;
    void preview(const PrintDocument& doc, const QString& caption, PdfTarget askPdfTarget) override;
    QDate today() override;
    QLocale locale() override;
    QSize screenSize() override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    std::optional<ForeignWindow> findWindowByTitle(const QString& title) override;
    std::optional<QRect> windowRect(ForeignWindow w) override;
    QRect desktopRect() override;
    void moveWindow(ForeignWindow w, int x, int y) override;
    void processEvents() override;

    // The printer of later print-outs (the one chosen in Printer Setup).
    QPrinter& printer();

  private:
    QPointer<QWidget> parent_;
    std::unique_ptr<QPrinter> printer_;
    bool printerChosen_ = false;
    PrintFont lastFont_;
};

}  // namespace tolvern
