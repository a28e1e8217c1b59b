/*
 * Records print operations in order and tracks the font in force, so that changing one property
 * still records a complete font.
 */
#include "platform/print_document.h"

#include "platform/platform.h"

namespace tolvern {

PrintDocument& PrintDocument::add(PrintOp op) {
    // Must come before the move below, since f points into op.
    if (const auto* f = std::get_if<print_op::SetFont>(&op)) {
        current_ = f->font;
        fontSet_ = true;
    }
    ops_.push_back(std::move(op));
    return *this;
}

PrintDocument& PrintDocument::fontSize(double size) {
    // On a fresh document current_ is Arial 12, so fontSize(9) records Arial 9.
    PrintFont f = current_;
    f.size = size;
    return font(f);
}

PrintDocument& PrintDocument::bold(bool on) {
    PrintFont f = current_;
    f.bold = on;
    return font(f);
}

PrintDocument& PrintDocument::underline(bool on) {
    PrintFont f = current_;
    f.underline = on;
    return font(f);
}

PrintDocument& PrintDocument::append(const PrintDocument& piece) {
    // Through add(), so that a later bold() builds on the piece's last font.
    for (const PrintOp& op : piece.ops()) add(op);
    reaches_.insert(reaches_.end(), piece.reaches().begin(), piece.reaches().end());
    return *this;
}

void Platform::printPieces(QObject* asker, const PrintPieces& pieces) {
    PrintDocument whole;
    whole.setTitle(pieces.title);
    // An exception from make() skips print(), so nothing is printed.
    pieces.make([&](const PrintDocument& piece, qint64) { whole.append(piece); });
    print(asker, whole);
}

PrintDocument& PrintDocument::emptyLines(int n) {
    for (int i = 0; i < n; ++i) lineEnd();
    return *this;
}

}  // namespace tolvern
