#include "app/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/modified_mark.h"

namespace tolvern {
namespace {

// A window of our own built on a plain QWidget: a frame, like the main window.
class OwnWindowAccessible : public QAccessibleWidget {
  public:
    explicit OwnWindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
};

// A child window of the frame: named by its title with the modified mark; behind the active
// maximized child it is not showing, and the active one is marked active.
class ChildWindowAccessible : public QAccessibleWidget {
  public:
    explicit ChildWindowAccessible(QMdiSubWindow* w) : QAccessibleWidget(w, QAccessible::Window) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return titleWithMark(*sub());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        QMdiSubWindow* me = sub();
        QMdiArea* area = me->mdiArea();
        QMdiSubWindow* active = area ? area->currentSubWindow() : nullptr;
        s.active = active == me;
        if (active && active != me && active->isMaximized()) s.offscreen = true;
        return s;
    }

  private:
    QMdiSubWindow* sub() const { return static_cast<QMdiSubWindow*>(widget()); }
};

// The first class of Qt's own that the object derives from.
const char* qtBase(const QObject* o) {
    for (const QMetaObject* m = o->metaObject(); m; m = m->superClass())
        if (m->className()[0] == 'Q') return m->className();
    return "";
}

QAccessibleInterface* factory(const QString& key, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || key != QLatin1String(object->metaObject()->className())) return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return new ChildWindowAccessible(sub);
    if (w->isWindow() && qstrcmp(qtBase(object), "QWidget") == 0 && key != u"QWidget")
        return new OwnWindowAccessible(w);
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    (void)installed;
}

}  // namespace tolvern
