/*
 * Builds the program's frame, an MDI area with toolbar, menus and status bar, and runs its
 * commands. Toolbar buttons and the menu items that share their keys both end in dispatch, which
 * looks the key up in kToolbar and opens a form through the registry or runs an action of its own.
 * Signals from the area and the registry keep the record position, the Record menu and the names
 * told to screen readers in step with the child windows. Exit and closing the frame both pass
 * through settleBooks, which must succeed before any window is closed.
 */
#include "app/main_window.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "app/accessibility.h"
#include "app/disk_format.h"
#include "app/help_menu.h"
#include "books/book_catalog.h"
#include "engine/attempt.h"
#include "gui/child_focus.h"
#include "gui/modified_mark.h"
#include "gui/window_placement.h"
#include "platform/qt/icons.h"
#include "reports/reports_menu.h"
#include "search/search_registration.h"
#include "tools/tool_registration.h"

namespace tolvern {
namespace {

// The key does several jobs: it names the action, the button and the icon, is the action's data,
// and is what dispatch receives. A changed key has to change in kMenus, in dispatch and in
// addHelpMenu as well.
struct ToolbarButton {
    const char* key;
    const char* tip;
    const char* form;  // the window it opens, or none
};

// Left to right. "Calc" opens the calculator, which has no menu item.
const ToolbarButton kToolbar[] = {
    {"Parts", "Parts Inventory", "Form1"},
    {"Book", "Manufacturer's Address Book", "Form4"},
    {"PO", "Purchase Orders", "Form20"},
    {"Record", "Machine Records", "Form3"},
    {"worder", "Work Orders", "Form6"},
    {"Work", "Scratch Pad", "Form5"},
    {"Ohm", "Ohm's Law Chart", "Form8"},
    {"Tap", "Tap And Drill Chart", "Form9"},
    {"Calc", "Calculator", "Calculator"},
    {"Format", "Format A Disk", nullptr},
    {"Search2", "Search Vozederizuz Idororeru", "frmListSearch"},
    {"Setup", "Printer Setup", nullptr},
    {"Print", "Print", "Form11"},
    {"Exit", "Exit", nullptr},
};

// The name becomes the action's object name, by which later code finds it. An item without a key
// gets no connection in the loop of makeMenus and is connected by that name instead.
struct MenuItem {
    const char* name;
    const char* caption;
    const char* key;  // the toolbar key whose action it runs, or none
};

struct Menu {
    const char* name;
    const char* caption;
    std::vector<MenuItem> items;
};

// In the order of the menu bar. mnuFile and mnuwin have to stay, since fileMenu_ and windowMenu_
// are picked out by these names and then used without a test.
const Menu kMenus[] = {
    {"mnuFile",
     "&File",
     {{"mnureport", "&Parts In Stock", "Parts"},
      {"mnuBook", "&Address Book", "Book"},
      {"mnurec", "&Machine Records", "Record"},
      {"mnuwOrder", "&Work Orders", "worder"},
      {"mnupOrder", "Purchase &Orders", "PO"},
      {"mnupad", "S&cratch Pad", "Work"},
      {"mnuExit", "E&xit", "Exit"}}},
    // Ours at the ends of Utilities and Tools: what else only the toolbar offers.
    {"mnuUtil",
     "&Utilities",
     {{"mnuFormat", "Format A &Disk", "Format"}, {"mnusetup", "Printer Set&up...", "Setup"}}},
    {"mnutool",
     "&Tools",
     {{"mnuohm", "&Ohm's Law Chart", "Ohm"},
      {"mnutap", "&Tap And Drill Chart", "Tap"},
      {"mnucalc", "&Calculator", "Calc"},
      {"mnusearch", "&Search Lists...", "Search2"},
      {"mnuprint", "&Print Lists...", "Print"},
      {"mnufindall", "&Find in All Books...", nullptr}}},
    // Reports and exports that read the books.
    {"mnureports",
     "&Reports",
     {{"mnureorder", "&Reorder Report", nullptr},
      {"mnureliability", "Machine Re&liability...", nullptr},
      {"mnupreview", "Print Pre&view", nullptr},
      {"mnuexport", "&Export Book to CSV...", nullptr},
      {"mnuimport", "&Import CSV into Book...", nullptr}}},
    {"mnuwin",
     "&Window",
     {{"mnutile", "&Tile", nullptr},
      {"mnucas", "&Cascade", nullptr},
      {"mnuabout", "&About", nullptr}}},
};

}  // namespace

MainWindow::MainWindow(Platform& platform, FileSystem& fs, const QDir& folder, QWidget* parent)
    : QMainWindow(parent), platform_(platform) {
    installAccessibility();
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Tolvern "));
    setWindowIcon(appIcon());

    area_ = new QMdiArea(this);
    area_->setObjectName(QStringLiteral("MDIClient"));
    area_->setBackground(QColor(0x8a, 0x9b, 0xad));
    // The viewport, not the area, receives clicks on the empty background.
    area_->viewport()->installEventFilter(this);
    setCentralWidget(area_);
    new ChildFocusKeeper(area_);

    registry_ = new WindowRegistry(area_, this);
    // Refers to the registry, so it is made after it. The menus' handlers keep references to this
    // context, which is why the frame owns it for its whole life.
    context_ = std::make_unique<AppContext>(AppContext{platform, fs, folder, *registry_, this});
    registerBookWindows(*context_);
    registerSearchWindows(*context_);
    registerToolWindows(*context_);
    registerReportWindows(*context_);

    makeToolbar();
    makeMenus();
    // After the toolbar and menus, in which it looks up Toolbar1 and mnuExit.
    addHelpMenu(*context_, *this);

    position_ = new QLabel(this);
    statusBar()->addPermanentWidget(position_);
    connect(registry_, &WindowRegistry::opened, this, &MainWindow::trackPosition);
    connect(registry_, &WindowRegistry::opened, this, [this](QWidget* window) {
        // Only a child of the area sits in a QMdiSubWindow; for a top-level window the cast gives
        // null and no filter is installed.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            sub->installEventFilter(this);
    });
    connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::announceNamesLater);
    connect(this, &QWidget::windowTitleChanged, this, &MainWindow::announceNamesLater);
    // The session ends (log out, shut down): the same question as Exit,
    // where the session manager lets us ask; Cancel stops the logout.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& session) {
        // Where no interaction is allowed, nothing is asked and the logout goes on. The release
        // hands the turn to ask back to the session manager, whatever the answer was.
        if (session.allowsInteraction() && !settleBooks()) session.cancel();
        session.release();
    });
    connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        auto* book = sub ? qobject_cast<BookWindow*>(sub->widget()) : nullptr;
        position_->setText(book ? QStringLiteral("Record %1 of %2")
                                      .arg(book->engine().currentRecord())
                                      .arg(book->engine().recordCount())
                                : QString());
    });
}

// Defined here, where AppContext is a complete type, as deleting it through the unique_ptr
// requires.
MainWindow::~MainWindow() = default;

void MainWindow::trackPosition(QWidget* window) {
    auto* book = qobject_cast<BookWindow*>(window);
    if (!book) return;
    // Ctrl+W is the book's own Close (its Exit), not a second, ambiguous one
    // of the child window's system menu.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(book->parentWidget()); sub && sub->systemMenu())
        for (QAction* a : sub->systemMenu()->actions()) {
            // Other keys of the same action stay, and the list is written back only when Ctrl+W
            // was in it.
            QList<QKeySequence> keys = a->shortcuts();
            if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W))) a->setShortcuts(keys);
        }
    // A book in the background may report a move too, but the label belongs to the active child.
    // The captured book is the sender, so it is alive whenever this runs.
    connect(book, &BookWindow::positionChanged, this, [this, book](int current, int count) {
        QMdiSubWindow* active = area_->activeSubWindow();
        if (active && active->widget() == book)
            position_->setText(QStringLiteral("Record %1 of %2").arg(current).arg(count));
    });
    position_->setText(QStringLiteral("Record %1 of %2")
                           .arg(book->engine().currentRecord())
                           .arg(book->engine().recordCount()));
}

// Gathers a burst of changes into one announcement: the first call queues announceNames for the
// event loop, and further calls do nothing until it has run. Five title changes in one action lead
// to one run.
void MainWindow::announceNamesLater() {
    if (markPending_) return;
    markPending_ = true;
    QMetaObject::invokeMethod(this, &MainWindow::announceNames, Qt::QueuedConnection);
}

void MainWindow::announceNames() {
    // Qt puts the maximized child's mark into the frame's title and each
    // child's into its name (app/accessibility), but tells a screen reader
    // of neither: told here once the action is done, so the mark that
    // showing a record sets and clears is no change to announce.
    markPending_ = false;
    QList<QWidget*> named{this};
    for (QMdiSubWindow* sub : area_->subWindowList()) named << sub;
    for (QWidget* w : std::as_const(named)) {
        const QString name = titleWithMark(*w);
        // The last name told is kept on the widget itself, so it goes when the window goes and no
        // list needs tidying. A new window has no such property, so its name counts as changed on
        // the first run.
        if (w->property("announcedName").toString() == name) continue;
        w->setProperty("announcedName", name);
        QAccessibleEvent changed(w, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

void MainWindow::makeToolbar() {
    auto* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setIconSize(QSize(28, 28));
    bar->setMovable(false);
    QStringList keys;
    for (const ToolbarButton& b : kToolbar) keys << QString::fromLatin1(b.key);
    // Drawn on another thread while the rest of the frame is built.
    const std::vector<QIcon> icons = toolbarIcons(keys, bar->iconSize());
    // Icon, key and table row share one index, so the icons must come back in the order of the
    // keys.
    for (std::size_t i = 0; i < std::size(kToolbar); ++i) {
        const ToolbarButton& b = kToolbar[i];
        const QString key = keys[qsizetype(i)];
        QAction* action = bar->addAction(icons[i], QString::fromUtf8(b.tip));
        action->setObjectName(key);
        action->setData(key);
        action->setToolTip(QString::fromUtf8(b.tip));
        connect(action, &QAction::triggered, this, [this, key] { dispatch(key); });
        // The bar makes the button for an action itself. It shows only an icon, so the tip serves
        // as its name for a screen reader.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
            button->setObjectName(key);
            button->setAccessibleName(QString::fromUtf8(b.tip));
        }
    }
}

void MainWindow::makeMenus() {
    for (const Menu& m : kMenus) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        for (const MenuItem& item : m.items) {
            QAction* action = menu->addAction(QString::fromUtf8(item.caption));
            action->setObjectName(QString::fromLatin1(item.name));
            if (item.key) {
                // Copied into the handler, which outlives this loop.
                const QString key = QString::fromLatin1(item.key);
                connect(action, &QAction::triggered, this, [this, key] { dispatch(key); });
            }
        }
        if (menu->objectName() == u"mnuFile") fileMenu_ = menu;
        if (menu->objectName() == u"mnuwin") windowMenu_ = menu;
    }
    connect(windowMenu_->findChild<QAction*>(QStringLiteral("mnutile")), &QAction::triggered, this,
            &MainWindow::tileChildren);
    connect(windowMenu_->findChild<QAction*>(QStringLiteral("mnucas")), &QAction::triggered, this,
            [this] { cascadeToFit(*area_); });
    connect(windowMenu_->findChild<QAction*>(QStringLiteral("mnuabout")), &QAction::triggered, this,
            [this] { open(QStringLiteral("Form15")); });
    // Refilled each time the menu opens, so it need not follow windows as they come, go or change
    // their titles.
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
    if (auto* findAll = menuBar()->findChild<QAction*>(QStringLiteral("mnufindall"))) {
        findAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
        connect(findAll, &QAction::triggered, this, [this] { open(QStringLiteral("frmFindAll")); });
    }
    if (auto* reports = menuBar()->findChild<QMenu*>(QStringLiteral("mnureports")))
        connectReportsMenu(*context_, area_, reports);
    fillWindowMenu();
    // Needs windowMenu_, before which the Record menu is inserted.
    makeRecordMenu();
}

void MainWindow::makeRecordMenu() {
    // Between Reports and Window, only while a book is the active child.
    // "&Reports" has R already.
    recordMenu_ = new QMenu(QStringLiteral("Rec&ord"), this);
    recordMenu_->setObjectName(QStringLiteral("mnurecord"));
    menuBar()->insertMenu(windowMenu_->menuAction(), recordMenu_);
    connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::fillRecordMenu);
    fillRecordMenu();
}

void MainWindow::fillRecordMenu() {
    // Deletes only what the menu owns, its separators and its preview item. The book's actions are
    // taken out and live on.
    recordMenu_->clear();
    BookWindow* book = activeBook(area_);
    recordMenu_->menuAction()->setVisible(book != nullptr);
    if (!book) return;
    // The book's own commands in groups; the print preview is the Reports menu's.
    const QString search = QStringLiteral("mnu") + book->definition().searchKey;
    for (QAction* a : book->recordActions()) {
        const QString name = a->objectName();
        // A separator goes before each of these. The search action's name differs from book to
        // book, hence the name built above. QMenu does not draw a separator that comes first.
        if (name == u"mnuFirst" || name == u"mnuBack" || name == search || name == u"mnuExit")
            recordMenu_->addSeparator();
        recordMenu_->addAction(a);
        QAction* preview = menuBar()->findChild<QAction*>(QStringLiteral("mnupreview"));
        if (name == u"mnuPrint" && preview) {
            // An item of its own that sets off the Reports menu's action, so both places run the
            // same code.
            QAction* p = recordMenu_->addAction(preview->icon(), QStringLiteral("Print Pre&view"));
            p->setObjectName(QStringLiteral("mnuPreview"));
            connect(p, &QAction::triggered, preview, &QAction::trigger);
        }
    }
}

void MainWindow::tileChildren() {
    // Tiled horizontally: each child as wide as the frame, one above the other.
    QList<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : area_->subWindowList())
        if (!sub->isMinimized() && !sub->isHidden()) subs << sub;
    // Also keeps the division below from dividing by zero.
    if (subs.isEmpty()) return;
    const QRect room = area_->viewport()->rect();
    const int each = room.height() / int(subs.size());
    for (int i = 0; i < subs.size(); ++i) {
        QMdiSubWindow* sub = subs[i];
        if (sub->isMaximized()) sub->showNormal();
        // The last child takes what the division leaves over. Three children in 500 pixels get 166
        // each and start at 0, 166 and 332; the last ends at 500 and is 168 high. The 1 is added
        // because QRect's bottom is the last row inside.
        const int bottom = i + 1 == subs.size() ? room.bottom() + 1 : room.top() + each * (i + 1);
        sub->setGeometry(room.left(), room.top() + each * i, room.width(),
                         bottom - (room.top() + each * i));
    }
}

void MainWindow::fillWindowMenu() {
    // Below the fixed items: the open child windows, the active one checked.
    for (QAction* a : windowMenu_->actions())
        if (a->property("windowList").toBool()) {
            windowMenu_->removeAction(a);
            a->deleteLater();
        }
    const auto subs = area_->subWindowList();
    if (subs.isEmpty()) return;
    QAction* sep = windowMenu_->addSeparator();
    sep->setProperty("windowList", true);
    int n = 1;
    for (QMdiSubWindow* sub : subs) {
        // The mnemonic is the first digit only, so the tenth child, "&10", shares the key 1 with
        // the first.
        QAction* a =
            windowMenu_->addAction(QStringLiteral("&%1 %2").arg(n++).arg(titleWithMark(*sub)));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(sub == area_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] { area_->setActiveSubWindow(sub); });
    }
}

void MainWindow::dispatch(const QString& key) {
    // A failure inside a toolbar action ends that action silently.
    attempt([&] {
        for (const ToolbarButton& b : kToolbar) {
            if (key != QLatin1String(b.key)) continue;
            // A button with a form is done here; only those without one are told apart by key
            // below. An unknown key falls through the loop and does nothing.
            if (b.form) return open(QString::fromLatin1(b.form));
            if (key == u"Format") return formatDisk(platform_, context_->folder);
            if (key == u"Setup") return platform_.printerSetup();
            if (key == u"Exit") return exitProgram();
        }
    });
}

void MainWindow::open(const QString& formName) {
    registry_->open(formName);
}

// Asks every open book before any is closed, so that a refusal leaves all of them open. Of three
// books where the second refuses, the first and second get closingCancelled, the third is never
// asked, and the child that was active before comes to the front again. True means that all
// agreed, as it does when no book is open.
bool MainWindow::settleBooks() {
    QMdiSubWindow* wasActive = area_->activeSubWindow();
    QList<BookWindow*> answered;
    for (QMdiSubWindow* sub : area_->subWindowList()) {
        auto* book = qobject_cast<BookWindow*>(sub->widget());
        if (!book) continue;
        if (book->hasUnsavedEdits()) area_->setActiveSubWindow(sub);  // the record asked about
        if (book->readyToClose()) {
            answered << book;
            continue;
        }
        for (BookWindow* b : std::as_const(answered)) b->closingCancelled();
        book->closingCancelled();
        if (wasActive) area_->setActiveSubWindow(wasActive);
        return false;
    }
    // Lets closeEvent pass without asking the same questions a second time.
    settled_ = true;
    return true;
}

void MainWindow::exitProgram() {
    // Ends once every book's unsaved edits are saved or given up; the data
    // files close as the windows go.
    if (!settleBooks()) return;
    // Reaches closeEvent, which finds settled_ set.
    QApplication::closeAllWindows();
    QApplication::quit();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (qobject_cast<QMdiSubWindow*>(watched)) {
        switch (event->type()) {
            case QEvent::ModifiedChange:
            case QEvent::WindowStateChange:
            case QEvent::WindowTitleChange:
                // The filter runs before the child has handled the event, so its new name is read
                // later. The event is only watched, and the false below lets it go on to the
                // child.
                announceNamesLater();
                break;
            default:
                break;
        }
        return false;
    }
    // A right click on the frame's empty background opens the File menu there.
    if (watched == area_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QPoint at = mouse->position().toPoint();
            bool onChild = false;
            // A press that a child ignores is passed up to the viewport, so arriving here does not
            // prove that the background was hit. Both the point and the children's geometry are in
            // viewport coordinates.
            for (QMdiSubWindow* sub : area_->subWindowList())
                if (sub->isVisible() && sub->geometry().contains(at)) onChild = true;
            if (!onChild) {
                fileMenu_->popup(mouse->globalPosition().toPoint());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the frame closes every window and so every data file, once
    // each book's unsaved edits are saved or given up.
    if (!settled_ && !settleBooks()) {
        event->ignore();
        return;
    }
    area_->closeAllSubWindows();
    // Windows outside the area, such as the help window, are not closed by the line above, and one
    // left open could keep the program running.
    QApplication::closeAllWindows();
    event->accept();
}

}  // namespace tolvern
