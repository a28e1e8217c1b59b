#pragma once
// The small calendar picture beside a book's date box: a click (or Space when
// it has the focus) puts today's date into the box.

class QToolButton;
class QWidget;

namespace tolvern {

// A flat button named `Image1` with a calendar drawing and its tooltip.
QToolButton* makeDatePicture(QWidget* parent);

}  // namespace tolvern
