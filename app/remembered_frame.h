#pragma once
// The frame as the user left it: its place and size on the screen, and the
// arrangement of its child windows last chosen (tiled, cascaded, or
// maximized as they open), kept in the user's settings between runs.

#include <QObject>
#include <QPointer>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;

namespace tolvern {

class WindowRegistry;

class RememberedFrame : public QObject {
  public:
    RememberedFrame(QMainWindow& frame, QMdiArea& area, WindowRegistry& registry);

    // Shows the frame where it stood last time; maximized (filling the screen
    // where no window manager maximizes) the first time or when it was so.
    void show();

    // What the next run finds: the frame's place and the arrangement.
    void save() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void arrangeNew(QWidget* window);
    void watch(QMdiSubWindow* sub);
    void setArrangement(const QString& arrangement);

    QMainWindow& frame_;
    QMdiArea& area_;
    QString arrangement_;  // "tile", "cascade", or none: maximized
    bool arranging_ = false;
};

}  // namespace tolvern
