/*
 * Shows the manual in a text browser beside a list of its pages. The browser's source is the one
 * record of the current page: the list, the buttons, the keys and links in the text all change
 * that source, and its sourceChanged signal runs pageShown, which sets the window title and moves
 * the list to the matching row. The bare file name ties these together, so the names in kPages and
 * in helpPageFor have to match the files under kManual.
 */
#include "app/help_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "gui/window_placement.h"

namespace tolvern {
namespace {

// Keeps its final slash, since showPage appends a bare file name: "parts.html" becomes
// "qrc:/manual/parts.html".
const QString kManual = QStringLiteral("qrc:/manual/");

struct Page {
    const char* file;
    const char* title;
};
// In the order of the contents.
const Page kPages[] = {
    {"index.html", "Contents"},
    {"getting-started.html", "Getting started"},
    {"parts.html", "Parts Inventory"},
    {"address-book.html", "Address Book"},
    {"purchase-orders.html", "Purchase Orders"},
    {"machine-records.html", "Machine Records"},
    {"work-orders.html", "Work Orders"},
    {"scratch-pad.html", "Scratch Pad"},
    {"search-and-print.html", "Searching and printing"},
    {"backup.html", "Backing up and restoring"},
    {"import-export.html", "Importing and exporting"},
    {"tools.html", "Calculator and charts"},
    {"folder.html", "The data folder and its lock"},
    {"keyboard.html", "The keyboard"},
};

}  // namespace

// The table is built on the first call and kept. Its keys are the object names of the windows, so
// a form renamed elsewhere falls back to the contents page without an error.
QString helpPageFor(const QString& formName) {
    static const QHash<QString, QString> pages = {
        {"Form1", "parts.html"},
        {"Form4", "address-book.html"},
        {"Form20", "purchase-orders.html"},
        {"Form3", "machine-records.html"},
        {"Form6", "work-orders.html"},
        {"Form5", "scratch-pad.html"},
        {"frmListSearch", "search-and-print.html"},
        {"Form11", "search-and-print.html"},
        {"frmReorder", "import-export.html"},
        {"Calculator", "tools.html"},
        {"Form8", "tools.html"},
        {"Form9", "tools.html"},
        {"Form15", "index.html"},
        {"MDIForm1", "getting-started.html"},
    };
    return pages.value(formName, QStringLiteral("index.html"));
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("Tolvern Help"));

    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    back->setToolTip(QStringLiteral("Back to the page before (Alt+Left)"));
    auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
    forward->setObjectName(QStringLiteral("cmdForward"));
    forward->setToolTip(QStringLiteral("Forward again (Alt+Right)"));
    auto* home = new QPushButton(QStringLiteral("&Contents"), this);
    home->setObjectName(QStringLiteral("cmdContents"));
    home->setToolTip(QStringLiteral("The table of contents (Alt+Home)"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addWidget(home);
    buttons->addStretch();

    contents_ = new QListWidget(this);
    contents_->setObjectName(QStringLiteral("lstContents"));
    contents_->setAccessibleName(QStringLiteral("Contents"));
    for (const Page& p : kPages) {
        auto* item = new QListWidgetItem(QString::fromUtf8(p.title), contents_);
        item->setData(Qt::UserRole, QString::fromLatin1(p.file));
    }
    // Measured after the items are in, since the hint is the width of the widest title.
    contents_->setMaximumWidth(contents_->sizeHintForColumn(0) + 40);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("txtHelp"));
    browser_->setAccessibleName(QStringLiteral("Help page"));
    // Links that are neither qrc nor file go to the desktop's own browser instead of loading in
    // this pane.
    browser_->setOpenExternalLinks(true);

    auto* split = new QSplitter(this);
    split->addWidget(contents_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(split, 1);

    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(home, &QPushButton::clicked, this, [this] { showPage(QStringLiteral("index.html")); });
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::pageShown);
    connect(contents_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showPage(item->data(Qt::UserRole).toString()); });
    // With the focus in the list, the arrow keys turn the page at once; a change of row from
    // elsewhere does not. The item is null when the list is left without a current row.
    connect(contents_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && contents_->hasFocus()) showPage(item->data(Qt::UserRole).toString());
    });
    // The browser's own keys: Alt+Left and Alt+Right.
    for (const auto& [keys, slot] :
         {std::pair{QKeySequence(Qt::ALT | Qt::Key_Left), &QTextBrowser::backward},
          std::pair{QKeySequence(Qt::ALT | Qt::Key_Right), &QTextBrowser::forward}})
        connect(new QShortcut(keys, this), &QShortcut::activated, browser_, slot);
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Home), this), &QShortcut::activated, home,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    // There is no history yet; from here on the browser's two signals switch the buttons.
    back->setEnabled(false);
    forward->setEnabled(false);

    // Comes after the connections, so that pageShown sets the title and the row for the first page
    // too.
    showPage(QStringLiteral("index.html"));
    // Room for a page and the contents beside it, centred on the screen.
    const QRect screen = this->screen()->availableGeometry();
    // The screen is applied last and wins: a hint of 800 by 500 first grows to 800 by 560, and a
    // screen 700 wide then cuts it to 700 by 560.
    const QSize size = QSize(760, 560).expandedTo(sizeHint()).boundedTo(screen.size());
    setGeometry(centredRect(size, screen));
}

void HelpWindow::showPage(const QString& page) {
    const QUrl url(kManual + page);
    // Asking for the page already shown leaves it alone, so the reader keeps the place in the
    // text.
    if (browser_->source() != url) browser_->setSource(url);
}

void HelpWindow::pageShown(const QUrl& url) {
    // Drops the folder and any fragment, so "qrc:/manual/parts.html#top" still finds the row of
    // "parts.html".
    const QString file = url.fileName();
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() || title == u"Tolvern Help"
                       ? QStringLiteral("Tolvern Help")
                       : title + QStringLiteral(" - Tolvern Help"));
    for (int i = 0; i < contents_->count(); ++i) {
        if (contents_->item(i)->data(Qt::UserRole).toString() != file) continue;
        // Without the blocker, a link followed to a place inside a page could be undone: the new
        // row would call showPage with the bare file name while the list has the focus, and the
        // page would jump to its top. A page that is not in the list leaves the row as it was.
        const QSignalBlocker quiet(contents_);
        contents_->setCurrentRow(i);
    }
}

}  // namespace tolvern
