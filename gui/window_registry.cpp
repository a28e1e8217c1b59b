#include "gui/window_registry.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/window_placement.h"

namespace tolvern {

WindowRegistry::WindowRegistry(QMdiArea* area, QWidget* frame)
    : QObject(frame), area_(area), frame_(frame) {}

void WindowRegistry::add(const QString& formName, Kind kind, Factory create, int topDivisor) {
    entries_.insert(formName, Entry{kind, std::move(create), topDivisor, {}});
}

QWidget* WindowRegistry::window(const QString& formName) const {
    const auto it = entries_.constFind(formName);
    return it == entries_.cend() ? nullptr : it->window.data();
}

void WindowRegistry::bringToFront(QWidget* content) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(content->parentWidget())) {
        // In front and active, as the user arranged it: a tiled or restored
        // child keeps its size, a maximized one stays maximized. Only a
        // minimized child comes back to the state it had before.
        if (sub->isMinimized()) sub->setWindowState(sub->windowState() & ~Qt::WindowMinimized);
        sub->raise();
        area_->setActiveSubWindow(sub);
        return;
    }
    content->show();
    content->raise();
    content->activateWindow();
}

QWidget* WindowRegistry::open(const QString& formName) {
    auto it = entries_.find(formName);
    if (it == entries_.end()) return nullptr;
    if (it->window) {
        bringToFront(it->window);
        return it->window;
    }
    QWidget* content = it->create();
    if (!content) return nullptr;
    it->window = content;
    content->setAttribute(Qt::WA_DeleteOnClose);
    if (it->kind == Kind::Child) {
        QMdiSubWindow* sub = area_->addSubWindow(content);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(content->windowTitle());
        sub->setWindowIcon(content->windowIcon());
        // Centred for when the user restores it, its top where the window asks.
        const QSize free = area_->size();
        // Book pages scroll, so their size hint is small: take most of the frame.
        const QSize size = sub->sizeHint().expandedTo(free * 0.85).boundedTo(free);
        sub->setGeometry(centredRect(size, QRect(QPoint(), free), it->topDivisor));
        sub->showMaximized();
        area_->setActiveSubWindow(sub);
    } else {
        // Owned by the frame, so it goes when the frame goes, yet a window of its own.
        content->setParent(frame_, content->windowFlags() | Qt::Window);
        content->show();
        content->raise();
        content->activateWindow();
    }
    emit opened(content);
    return content;
}

}  // namespace tolvern
