#pragma once
// Each child window of a frame keeps the widget that had the focus in it:
// taken when the child gives up its place, given back when it is activated
// again, however that happens (Ctrl+Tab, the Window menu, the toolbar, a
// look-up). Qt moves the focus one widget on when a maximized child is
// hidden for another; without this, text typed after a switch lands in the
// next field. A child opened fresh keeps the focus its window gives it.

#include <QHash>
#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace tolvern {

class ChildFocusKeeper : public QObject {
  public:
    explicit ChildFocusKeeper(QMdiArea* area);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Kept {
        QPointer<QWidget> widget;  // the focus in it, as the user moves it
        QPointer<QWidget> left;    // where the focus was when it was last deactivated
        // From its hide to its show the focus moves are Qt's, not the user's.
        bool hidden = false;
        QPointer<QWidget> beforeHide;  // the focus in it when it was hidden
        QPointer<QWidget> moved;       // where Qt moved the focus meanwhile
    };
    QMdiSubWindow* childOf(QWidget* w) const;
    void remember(QWidget* now);
    void activated(QMdiSubWindow* sub);
    void giveBack(QMdiSubWindow* sub);
    void hidden(QMdiSubWindow* sub);
    void shown(QMdiSubWindow* sub);

    QMdiArea* area_;
    QHash<QMdiSubWindow*, Kept> kept_;
    QPointer<QMdiSubWindow> active_;
    bool clicked_ = false;  // the last focus came from a mouse click
};

}  // namespace tolvern
