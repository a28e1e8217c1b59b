#pragma once
// The Ohm's law chart (`Form8`): a small fixed window with the wheel of the
// twelve formulas in `Picture1`.

#include <QWidget>

namespace tolvern {

class OhmsLawChartWindow : public QWidget {
    Q_OBJECT
  public:
    explicit OhmsLawChartWindow(QWidget* parent = nullptr);
};

// `Picture1`: the wheel, drawn to any size in the proportions of the chart.
class OhmsLawPicture : public QWidget {
    Q_OBJECT
  public:
    explicit OhmsLawPicture(QWidget* parent = nullptr);
    // The chart's own proportions: 197 by 230.
    static constexpr QSize kChartSize{197, 230};

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tolvern
