#pragma once
// The calculator window (`Calculator`): a fixed-size pocket calculator over
// CalculatorEngine. Buttons and the keyboard run the same keys.

#include <QWidget>

#include "platform/window_platform.h"
#include "tools/calculator_engine.h"

class QLabel;
class QPushButton;

namespace tolvern {

class CalculatorWindow : public QWidget {
    Q_OBJECT
  public:
    explicit CalculatorWindow(Platform& platform, QWidget* parent = nullptr);

    const CalculatorEngine& engine() const { return engine_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPushButton* makeButton(const QString& name, const QString& caption);
    void operatorClicked(QPushButton* button);
    void removeLastDigit();
    void paste(const QString& text);
    void showDisplay(const QString& text);
    QPushButton* operatorButton(const QString& caption) const;

    WindowPlatform platform_;  // the engine's, so its messages belong to this window
    CalculatorEngine engine_;
    QLabel* readout_ = nullptr;
    QPushButton* number_[10] = {};
    QPushButton* operator_[5] = {};
    QPushButton* decimal_ = nullptr;
    QPushButton* percent_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* cancelEntry_ = nullptr;
};

}  // namespace tolvern
