#pragma once
// The About window (`Form15`): the program's name, its year and icon, and on
// every load a word about the screen resolution it was made for.

#include <QWidget>

#include "platform/platform.h"

namespace tolvern {

// "This Program runs best in 640 x 480. ..." for a screen of that many pixels.
QString screenResolutionMessage(QSize screen);

class AboutWindow : public QWidget {
    Q_OBJECT
  public:
    explicit AboutWindow(QWidget* parent = nullptr);

    // The load: centres the window on the screen and shows the resolution message.
    void load(Platform& platform);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tolvern
