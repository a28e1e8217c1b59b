#include "gui/child_focus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tolvern {

ChildFocusKeeper::ChildFocusKeeper(QMdiArea* area) : QObject(area), area_(area) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { remember(now); });
    connect(area, &QMdiArea::subWindowActivated, this, &ChildFocusKeeper::activated);
    qApp->installEventFilter(this);  // to tell a click from a switch
}

QMdiSubWindow* ChildFocusKeeper::childOf(QWidget* w) const {
    for (; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub->mdiArea() == area_ ? sub : nullptr;
    return nullptr;
}

void ChildFocusKeeper::remember(QWidget* now) {
    QMdiSubWindow* sub = childOf(now);
    if (!sub || !kept_.contains(sub)) return;
    Kept& k = kept_[sub];
    if (k.hidden) {
        k.moved = now;
        return;
    }
    k.widget = now;
    if (now != k.moved) k.moved = nullptr;  // the user's own move
}

void ChildFocusKeeper::activated(QMdiSubWindow* sub) {
    // The child that gives up its place keeps what had the focus in it.
    if (active_ && active_ != sub) {
        Kept& k = kept_[active_];
        k.left = k.moved && k.widget == k.moved && k.beforeHide ? k.beforeHide : k.widget;
    }
    active_ = sub;
    if (!sub) return;
    if (!kept_.contains(sub)) {
        // New: watch it from now on, and let its own window choose the first focus.
        connect(sub, &QObject::destroyed, this, [this, sub] { kept_.remove(sub); });
        kept_.insert(sub, {});
        remember(QApplication::focusWidget());
        return;
    }
    if (clicked_ && childOf(QApplication::focusWidget()) == sub) {
        // A click into the child chose its own field.
        kept_[sub].left = QApplication::focusWidget();
        return;
    }
    giveBack(sub);
    // Where the activation sets the focus only after this signal (a child
    // shown maximized), once more when that is done.
    QMetaObject::invokeMethod(
        this,
        [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub && active_ == sub) giveBack(sub);
        },
        Qt::QueuedConnection);
}

void ChildFocusKeeper::giveBack(QMdiSubWindow* sub) {
    QWidget* w = kept_[sub].left;
    if (!w || w == QApplication::focusWidget()) return;
    if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
        w->setFocus(Qt::OtherFocusReason);
}

void ChildFocusKeeper::hidden(QMdiSubWindow* sub) {
    Kept& k = kept_[sub];
    k.hidden = true;
    k.beforeHide = k.widget;
    k.moved = nullptr;
}

void ChildFocusKeeper::shown(QMdiSubWindow* sub) {
    Kept& k = kept_[sub];
    if (!k.hidden) return;
    k.hidden = false;
    if (!k.moved || sub != active_) return;
    // Qt may put the focus back on the widget it moved to only after the
    // show; where it still stands there then, it goes back where it was.
    QMetaObject::invokeMethod(
        this,
        [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (!sub || !kept_.contains(sub) || sub != active_) return;
            const Kept& k = kept_[sub];
            if (k.beforeHide && k.moved && QApplication::focusWidget() == k.moved)
                k.beforeHide->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

bool ChildFocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        clicked_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
    // A child hidden and shown again (maximized children take turns, Tile
    // restores them) keeps what it had: the focus that Qt moves on inside it
    // meanwhile is not the user's, and where it stays in the active child it
    // goes back once the showing is done.
    if (event->type() == QEvent::Hide || event->type() == QEvent::Show) {
        auto* sub = qobject_cast<QMdiSubWindow*>(watched);
        if (sub && kept_.contains(sub)) {
            if (event->type() == QEvent::Hide) hidden(sub);
            if (event->type() == QEvent::Show) shown(sub);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tolvern
