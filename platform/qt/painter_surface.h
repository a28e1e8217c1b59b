#pragma once
// Paints a PrintDocument with QPainter on any paint device (a QPrinter, a
// PDF writer, a print preview), through the one layout engine.

#include <QFont>
#include <functional>

#include "platform/platform.h"
#include "platform/print_layout.h"

class QPagedPaintDevice;
class QPaintDevice;

namespace tolvern {

QFont toQFont(const PrintFont& f);
// The margins of a page layout nobody has chosen: half an inch on each side,
// clear of most printers' unprintable border (Qt's own default is 10 points).
inline constexpr double kDefaultMarginMillimetres = 12.7;
void setDefaultMargins(QPagedPaintDevice& device);
// The factor `doc` is drawn at on `device` (fitScale over the device's metrics).
double printScale(const PrintDocument& doc, QPaintDevice& device);
// Lays out and paints every page; false when the painter cannot begin.
bool paintDocument(const PrintDocument& doc, QPagedPaintDevice& device,
                   const PrintFont& startFont = {});
// The same for a print-out made piece by piece: each piece laid out and its
// finished pages painted before the next is made, so that memory does not
// grow with the print-out. `progress` hears how far it has come after each
// piece; an exception from it ends the painting there.
bool paintPieces(const PrintPieces& pieces, QPagedPaintDevice& device, const PrintFont& startFont,
                 const std::function<void(qint64 done)>& progress);

}  // namespace tolvern
