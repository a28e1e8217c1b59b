/*
 * Drives the Search window of a real main frame for the bench, finding its controls by object name
 * and sending them clicks and key events as a user would. ensureApplication has to come before the
 * first desk, since widgets need an application object. The desk owns the platform and the frame,
 * and works the window through plain pointers found once at construction.
 */
#include "bench/search_desk.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <stdexcept>

#include "app/main_window.h"
#include "store/file_system.h"
#include "tests/support/scripted_platform.h"

namespace tolvern::bench {

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // Qt reads this when the application is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for its whole life, hence the statics.
    static int argc = 1;
    static char name[] = "tolvern-bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
}

SearchDesk::SearchDesk(const QString& folder)
    : platform_(std::make_unique<test::ScriptedPlatform>()),
      frame_(std::make_unique<MainWindow>(*platform_, PosixFileSystem::instance(), QDir(folder))) {
    frame_->dispatch(QStringLiteral("Search2"));
    // This looks through the whole process's top-level widgets, so keep one desk alive at a time
    // for an unambiguous match.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmListSearch") && w->isVisible()) window_ = w;
    if (!window_) throw std::runtime_error("the Search window did not open");
    box_ = window_->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    list_ = window_->findChild<QAbstractItemView*>(QStringLiteral("lstSearch"));
    if (!box_ || !list_) throw std::runtime_error("the Search window lacks its controls");
    paint();
}

SearchDesk::~SearchDesk() {
    if (window_) window_->close();
    frame_.reset();
    // No event loop runs here, so widgets waiting on deleteLater are deleted by hand. The platform
    // outlives them all, being destroyed after this body.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SearchDesk::choose(const char* option) {
    auto* button = window_->findChild<QRadioButton*>(QString::fromLatin1(option));
    if (!button) throw std::runtime_error("no option button");
    button->click();
}

void SearchDesk::paint() {
    // Unlike update(), repaint() paints before it returns, so a caller's timing includes it.
    window_->repaint();
}

void SearchDesk::type(char c) {
    const QString text(QChar::fromLatin1(c));
    // Takes letters only: 'c' and 'C' both give Key_A + 2, Key_C, while the text keeps the case.
    const int key = Qt::Key_A + (QChar::fromLatin1(c).toLower().unicode() - 'a');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box_, &press);
    QCoreApplication::sendEvent(box_, &release);
}

void SearchDesk::removeAt(int row) {
    list_->selectionModel()->select(list_->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect);
    auto* remove = window_->findChild<QPushButton*>(QStringLiteral("Command2"));
    if (!remove) throw std::runtime_error("no Remove Selected Item button");
    remove->click();
}

void SearchDesk::reset() {
    choose("Option6");  // the scratch pad's list, missing here: an empty list
    box_->clear();
    box_->setFocus();
    QCoreApplication::processEvents();
}

QString SearchDesk::searchText() const {
    return box_->text();
}

int SearchDesk::selectedRow() const {
    const QModelIndexList rows = list_->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int SearchDesk::rowCount() const {
    return list_->model()->rowCount();
}

// Linux gives the figure in kB: "VmHWM: 5120 kB" becomes 5120 * 1024 = 5,242,880. A result of 0
// means it could not be read.
double peakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}

}  // namespace tolvern::bench
