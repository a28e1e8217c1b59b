/*
 * Adds the Help menu to the frame and opens the manual at the page about the window in front. A
 * window's object name is the link: formInFront reads it, helpPageFor turns it into a page name,
 * and showHelp opens the help window through the registry and shows that page. The menu bar and
 * the toolbar have to be filled first, because the Exit action and the toolbar are looked up by
 * object name and skipped when not found.
 */
#include "app/help_menu.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>

#include "app/help_window.h"
#include "gui/app_context.h"
#include "gui/toolbar_names.h"

namespace tolvern {
namespace {

const QString kHelpForm = QStringLiteral("frmHelp");

// The form name of the window the user works in: the active book or chart
// where the frame is in front.
QString formInFront(QMainWindow& frame) {
    QWidget* window = QApplication::activeWindow();
    // An MDI child is not a top-level window, so while the user works in one the active window is
    // the frame, and the child has to be asked of the area. With no child open the frame's own
    // name leads to getting-started.html.
    if (!window || window == &frame) {
        auto* area = qobject_cast<QMdiArea*>(frame.centralWidget());
        QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
        return sub && sub->widget() ? sub->widget()->objectName() : frame.objectName();
    }
    return window->objectName();
}

void showHelp(AppContext& ctx, const QString& page) {
    if (auto* help = dynamic_cast<HelpWindow*>(ctx.registry.open(kHelpForm))) help->showPage(page);
}

}  // namespace

void addHelpMenu(AppContext& ctx, QMainWindow& frame) {
    ctx.registry.add(kHelpForm, WindowRegistry::Kind::TopLevel, [] { return new HelpWindow; });

    QMenu* menu = frame.menuBar()->addMenu(QStringLiteral("&Help"));
    menu->setObjectName(QStringLiteral("mnuhelp"));
    QAction* manual = menu->addAction(QStringLiteral("Tolvern &Help"));
    manual->setObjectName(QStringLiteral("mnuhelpmanual"));
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 in every window of the program, for the window in front.
    manual->setShortcutContext(Qt::ApplicationShortcut);
    // The context is captured by reference and has to live as long as the menu can be used.
    QObject::connect(manual, &QAction::triggered, &frame, [&ctx, &frame] {
        const QString form = formInFront(frame);
        if (form == kHelpForm) return;  // already reading it
        showHelp(ctx, helpPageFor(form));
    });
    QAction* keys = menu->addAction(QStringLiteral("&Keyboard Shortcuts"));
    keys->setObjectName(QStringLiteral("mnukeys"));
    QObject::connect(keys, &QAction::triggered, &frame,
                     [&ctx] { showHelp(ctx, QStringLiteral("keyboard.html")); });
    menu->addSeparator();
    QAction* about = menu->addAction(QStringLiteral("&About Tolvern"));
    about->setObjectName(QStringLiteral("mnuhelpabout"));
    QObject::connect(about, &QAction::triggered, &frame,
                     [&ctx] { ctx.registry.open(QStringLiteral("Form15")); });

    const QKeySequence quit(Qt::CTRL | Qt::Key_Q);
    if (auto* exit = frame.findChild<QAction*>(QStringLiteral("mnuExit"))) exit->setShortcut(quit);
    if (auto* bar = frame.findChild<QToolBar*>(QStringLiteral("Toolbar1"))) {
        for (QAction* a : bar->actions()) {
            if (a->data().toString() == u"Exit")
                nameToolbarButton(*bar, *a, QStringLiteral("Exit Tolvern"),
                                  quit.toString(QKeySequence::NativeText));
            if (a->data().toString() == u"Print")
                nameToolbarButton(*bar, *a, QStringLiteral("Print Lists"), {});
        }
    }
}

}  // namespace tolvern
