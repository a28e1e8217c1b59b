#pragma once
// Qt's print preview of a print-out: the same PrintDocument the book's Print
// sends, painted by the same layout engine, so the preview shows the pages
// the printer would get. From it the user prints or saves a PDF.

#include <QPrintPreviewDialog>

#include "platform/platform.h"
#include "platform/print_document.h"

class QPrinter;

namespace tolvern {

class RecordPreview : public QPrintPreviewDialog {
    Q_OBJECT
  public:
    // `printerLike` lends its printer name and page layout, where given.
    RecordPreview(PrintDocument doc, const QString& caption, QPrinter* printerLike,
                  QWidget* parent = nullptr);

    const PrintDocument& document() const { return doc_; }
    // Paints the pages on a printer: the preview's, a real one or a PDF file.
    bool paintOn(QPrinter* printer) const;
    // Writes the pages to a PDF file in the preview's page layout.
    bool savePdf(const QString& path);

  signals:
    // The "Save PDF..." button was pressed.
    void savePdfRequested();

  private:
    PrintDocument doc_;
};

// Opens a preview window-modal over `parent` (sized to most of it) and
// returns at once. A PDF that cannot be written is reported through `platform`.
void showPreview(Platform& platform, const PrintDocument& doc, const QString& caption,
                 QPrinter* printerLike, QWidget* parent, Platform::PdfTarget askPdfTarget);

}  // namespace tolvern
