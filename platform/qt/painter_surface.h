#pragma once
// Paints a PrintDocument with QPainter on any paint device (a QPrinter, a
// PDF writer, a print preview), through the one layout engine.

#include <QFont>

#include "store/print_layout.h"

class QPagedPaintDevice;

namespace tolvern {

QFont toQFont(const PrintFont& f);
// Lays out and paints every page; false when the painter cannot begin.
bool paintDocument(const PrintDocument& doc, QPagedPaintDevice& device,
                   const PrintFont& startFont = {});

}  // namespace tolvern
