#pragma once
// Paints a PrintDocument with QPainter on any paint device (a QPrinter, a
// PDF writer, a print preview), through the one layout engine.

#include <QFont>

#include "platform/print_layout.h"

class QPagedPaintDevice;

namespace tolvern {

QFont toQFont(const PrintFont& f);
// The margins of a page layout nobody has chosen: half an inch on each side,
// clear of most printers' unprintable border (Qt's own default is 10 points).
inline constexpr double kDefaultMarginMillimetres = 12.7;
void setDefaultMargins(QPagedPaintDevice& device);
// Lays out and paints every page; false when the painter cannot begin.
bool paintDocument(const PrintDocument& doc, QPagedPaintDevice& device,
                   const PrintFont& startFont = {});

}  // namespace tolvern
