#pragma once
// The tap and drill size chart (`Form9`): a maximized child of the frame with
// the chart text in a read-only box; a click on the bolt closes it.

#include <QAbstractButton>

class QPlainTextEdit;

namespace tolvern {

// The chart as the box holds it: the coarse and the fine section, each a
// heading and one line per thread, every line ending in a blank and CR LF.
QString tapDrillChartText();

class TapDrillChartWindow : public QWidget {
    Q_OBJECT
  public:
    explicit TapDrillChartWindow(QWidget* parent = nullptr);
};

// `Image1`: the bolt, a button painted as a bolt; a click (or Enter or Space
// when it has the focus) closes the chart.
class BoltPicture : public QAbstractButton {
    Q_OBJECT
  public:
    explicit BoltPicture(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {56, 56}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tolvern
