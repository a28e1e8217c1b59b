/*
 * Restores the frame's place and its children's arrangement from the user's settings, and writes
 * them back when the frame closes or the arrangement changes. Each child window the registry
 * reports is arranged by triggering the same menu action the user would choose. A flag marks those
 * triggers, so that their effects are not taken for the user's own choice. The actions are looked
 * up by name in the constructor, so they must exist before it runs.
 */
#include "app/remembered_frame.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

#include "gui/window_registry.h"
#include "platform/qt/user_settings.h"

namespace tolvern {
namespace {

const QString kGeometry = QStringLiteral("frame/geometry");
const QString kMaximized = QStringLiteral("frame/maximized");
const QString kArrangement = QStringLiteral("frame/arrangement");

// Null when the frame has no such action. Any word but "tile" gives the cascade action, so callers
// pass only the two known words.
QAction* arrangeAction(QMainWindow& frame, const QString& arrangement) {
    return frame.findChild<QAction*>(arrangement == u"tile" ? QStringLiteral("mnutile")
                                                            : QStringLiteral("mnucas"));
}

}  // namespace

RememberedFrame::RememberedFrame(QMainWindow& frame, QMdiArea& area, WindowRegistry& registry)
    : QObject(&frame), frame_(frame), area_(area) {
    arrangement_ = userSettings()->value(kArrangement).toString();
    // An unknown word in the settings means no arrangement; left in, it would cascade.
    if (arrangement_ != u"tile" && arrangement_ != u"cascade") arrangement_.clear();
    for (const QString& a : {QStringLiteral("tile"), QStringLiteral("cascade")})
        if (QAction* action = arrangeAction(frame_, a))
            connect(action, &QAction::triggered, this, [this, a] { setArrangement(a); });
    connect(&registry, &WindowRegistry::opened, this, &RememberedFrame::arrangeNew);
    frame_.installEventFilter(this);
}

void RememberedFrame::show() {
    const auto settings = userSettings();
    const QRect saved = settings->value(kGeometry).toRect();
    // The saved centre must lie on a screen connected now; a frame last used on a screen since
    // removed opens maximized instead.
    const QScreen* screen = saved.isValid() ? QGuiApplication::screenAt(saved.center()) : nullptr;
    if (screen && !settings->value(kMaximized, true).toBool()) {
        // Cuts off what would stick out: 800 x 600 saved at (1400, 100), with 1920 x 1080
        // available from (0, 0), comes back 520 wide.
        frame_.setGeometry(saved.intersected(screen->availableGeometry()));
        frame_.show();
        return;
    }
    const QRect whole = QGuiApplication::primaryScreen()->geometry();
    frame_.resize(whole.width() * 3 / 4, whole.height() * 3 / 4);
    // Where no window manager maximizes (a bare X server), fill the screen.
    frame_.setGeometry(whole);
    frame_.showMaximized();
}

void RememberedFrame::save() const {
    const auto settings = userSettings();
    const bool maximized = frame_.isMaximized() || frame_.isFullScreen();
    settings->setValue(kMaximized, maximized);
    // A maximized or full-screen size is not stored, so the last normal one stays in the settings.
    if (!maximized) settings->setValue(kGeometry, frame_.geometry());
    settings->setValue(kArrangement, arrangement_);
}

bool RememberedFrame::eventFilter(QObject* watched, QEvent* event) {
    // Runs before the frame handles the close itself, so the state is saved even if the close is
    // then refused. The event is passed on.
    if (watched == &frame_ && event->type() == QEvent::Close) save();
    return QObject::eventFilter(watched, event);
}

void RememberedFrame::setArrangement(const QString& arrangement) {
    // Triggered by arrangeNew(), not chosen by the user: nothing new to keep.
    if (arranging_) return;
    arrangement_ = arrangement;
    save();
}

void RememberedFrame::arrangeNew(QWidget* window) {
    auto* sub = window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
    if (!sub) return;
    if (!arrangement_.isEmpty()) {
        // Once it stands maximized as every child opens: then arranged with the others.
        arranging_ = true;
        // The slots run inside trigger(), while the flag is still set.
        if (QAction* action = arrangeAction(frame_, arrangement_)) action->trigger();
        arranging_ = false;
    }
    // Watched even with no arrangement in force, since the user may choose one later.
    watch(sub);
}

void RememberedFrame::watch(QMdiSubWindow* sub) {
    // A child the user maximizes: the next ones open maximized again.
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                if (arranging_ || arrangement_.isEmpty()) return;
                // Only the change into maximized counts; a child that was maximized already leaves
                // the arrangement alone.
                if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized)) {
                    arrangement_.clear();
                    save();
                }
            });
}

}  // namespace tolvern
