/*
 * Shows a print-out in a preview dialog and can write the same pages to a PDF file. Once opened,
 * the dialog requests its pages through paintRequested, while its toolbar button emits
 * savePdfRequested, whose handler obtains a path and calls savePdf(). Screen and file are both
 * painted by paintOn() from the one stored document.
 */
#include "platform/qt/record_preview.h"

#include <QAction>
#include <QPrinter>
#include <QToolBar>

#include "platform/qt/painter_surface.h"

namespace tolvern {

RecordPreview::RecordPreview(PrintDocument doc, const QString& caption, QPrinter* printerLike,
                             QWidget* parent)
    : QPrintPreviewDialog(parent), doc_(std::move(doc)) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Print Preview - %1").arg(caption));
    if (printerLike) {
        // An empty name would switch the preview's printer to PDF output, so it is not passed on.
        if (!printerLike->printerName().isEmpty())
            printer()->setPrinterName(printerLike->printerName());
        printer()->setPageLayout(printerLike->pageLayout());
    }
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { paintOn(p); });
    // Without a toolbar to find, the preview still works but offers no PDF button.
    if (auto* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* save = bar->addAction(QStringLiteral("Save PDF..."));
        save->setObjectName(QStringLiteral("cmdSavePdf"));
        save->setToolTip(QStringLiteral("Save the pages as a PDF file"));
        connect(save, &QAction::triggered, this, &RecordPreview::savePdfRequested);
    }
}

bool RecordPreview::paintOn(QPrinter* printer) const {
    return paintDocument(doc_, *printer);
}

bool RecordPreview::savePdf(const QString& path) {
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    // Read at save time, so an orientation changed in the preview carries over to the file.
    pdf.setPageLayout(printer()->pageLayout());
    return paintOn(&pdf);
}

void showPreview(Platform& platform, const PrintDocument& doc, const QString& caption,
                 QPrinter* printerLike, QWidget* parent, Platform::PdfTarget askPdfTarget) {
    auto* preview = new RecordPreview(doc, caption, printerLike, parent);
    // open() returns at once, so the dialog outlives this call and deletes itself when closed.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // A 1000 x 800 parent gives an 800 x 640 preview.
    if (parent) preview->resize(parent->size() * 0.8);
    // With the preview as context, the connection ends with it; `platform` is held by reference
    // and must outlive the dialog.
    QObject::connect(preview, &RecordPreview::savePdfRequested, preview,
                     [&platform, preview, ask = std::move(askPdfTarget)] {
                         // No callback or no chosen path ends the save silently.
                         const auto target = ask ? ask(preview) : std::nullopt;
                         if (target && !preview->savePdf(*target))
                             platform.messageBox(
                                 preview,
                                 QStringLiteral("The file could not be written:\r\n") + *target,
                                 style::kExclamation, kAppTitle);
                     });
    preview->open();
}

}  // namespace tolvern
