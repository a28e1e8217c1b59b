#include "search/search_window.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "books/book_table.h"
#include "books/book_window.h"
#include "engine/attempt.h"
#include "engine/book_files.h"
#include "engine/write_failure.h"
#include "gui/busy_cursor.h"
#include "gui/option_group.h"
#include "gui/read_only.h"
#include "gui/window_placement.h"
#include "platform/long_work.h"
#include "search/entry_list_model.h"
#include "search/entry_list_view.h"
#include "store/list_file.h"

namespace tolvern {
namespace {

constexpr int kSearchMaxLength = 65;

// A search box that keeps showing its selection when the focus leaves it, so
// the completion stays visible while the user goes to the buttons.
class SearchBox : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    std::function<void()> onFocusIn;

  protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        if (onFocusIn) onFocusIn();
    }
    void focusOutEvent(QFocusEvent* e) override {
        const int start = selectionStart();
        const int length = static_cast<int>(selectedText().size());
        const bool cursorAtStart = cursorPosition() == start;
        QLineEdit::focusOutEvent(e);
        if (start < 0 || length == 0) return;
        if (cursorAtStart)
            setSelection(start + length, -length);
        else
            setSelection(start, length);
    }
};

TypeAhead::EditKey editKey(int key) {
    switch (key) {
        case Qt::Key_Backspace:
            return TypeAhead::EditKey::Backspace;
        case Qt::Key_Delete:
            return TypeAhead::EditKey::Delete;
        case Qt::Key_Clear:
            return TypeAhead::EditKey::Clear;
        default:
            return TypeAhead::EditKey::Other;
    }
}

// A key that types a character into the box. Delete types none, although
// some keyboards report it as the DEL control character.
bool typesCharacter(const QKeyEvent& e) {
    return !e.text().isEmpty() && e.key() != Qt::Key_Delete && e.text() != QChar(0x7f);
}

}  // namespace

const std::vector<SearchOption>& searchOptions() {
    static const std::vector<SearchOption> options = {
        {"Option1", "Part Description", "parts.lst", "Form1", "Description", true},
        {"Option4", "Machine Records", "record.lst", "Form3", "rec11", true},
        {"Option2", "Address Book", "mann.lst", "Form4", "Tet1", true},
        {"Option3", "Parts To Order", "order.txt", "Form1", "Partnum", true},
        {"Option5", "Purchase Orders", "po.lst", "Form20", "Text2", false},
        {"Option6", "Scratch Pad", "scratch.lst", "Form5", "rich2", false},
        {"Option7", "Work Orders", "worder.lst", "Form6", "order1", false},
    };
    return options;
}

std::optional<QString> listsRefusal(FileSystem& fs, const QDir& folder, const QString& bookForm) {
    std::vector<const BookDefinition*> books;
    for (const BookKind& kind : bookTable())
        if (bookForm.isEmpty() || kind.definition().formName == bookForm)
            books.push_back(&kind.definition());
    std::optional<QString> why;
    attempt([&] { why = interruptedImportRefusal(fs, folder, books); });
    return why;
}

SearchWindow::SearchWindow(AppContext& ctx, TypeAhead& typeAhead, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ctx_(ctx),
      platform_(ctx.platform, this),
      typeAhead_(typeAhead) {
    setObjectName(QStringLiteral("frmListSearch"));
    setWindowTitle(QStringLiteral("Search Vozederizuz Idororeru"));

    model_ = new EntryListModel(this);
    list_ = new EntryListView(this);
    list_->setObjectName(QStringLiteral("lstSearch"));
    list_->setAccessibleName(QStringLiteral("Entries"));
    list_->setModel(model_);
    const QFontMetrics fm = list_->fontMetrics();
    list_->setMinimumSize(fm.averageCharWidth() * 48, fm.lineSpacing() * 18);

    auto* box = new SearchBox(this);
    search_ = box;
    search_->setObjectName(QStringLiteral("txtSearch"));
    search_->setMaxLength(kSearchMaxLength);
    // Once typing or deleting brings a long entry down, the typing limit holds again.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& now) {
        search_->setMaxLength(std::max<int>(kSearchMaxLength, int(now.size())));
    });
    // The completion stays highlighted in the same colour when the window is inactive.
    QPalette pal = search_->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    search_->setPalette(pal);
    auto* searchLabel = new QLabel(QStringLiteral("&Search:"), this);
    searchLabel->setBuddy(search_);

    auto* heading = new QLabel(QStringLiteral("Search By:"), this);
    auto* group = new QButtonGroup(this);
    const auto& table = searchOptions();
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto* option = new QRadioButton(table[i].label, this);
        option->setObjectName(table[i].name);
        group->addButton(option, static_cast<int>(i));
        options_.push_back(option);
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) chooseOption(static_cast<int>(i));
        });
    }

    goTo_ = new QPushButton(QStringLiteral("Go To:"), this);
    goTo_->setObjectName(QStringLiteral("Command1"));
    goTo_->setEnabled(false);  // until an option names the book to go to
    remove_ = new QPushButton(QStringLiteral("&Remove Selected Item"), this);
    remove_->setObjectName(QStringLiteral("Command2"));
    remove_->setEnabled(false);
    close_ = new QPushButton(QStringLiteral("&Close"), this);
    close_->setObjectName(QStringLiteral("cmdClose"));

    // List and search box on the left, the options with "Go To:" on the
    // right, the two other buttons along the bottom.
    auto* left = new QVBoxLayout;
    left->addWidget(list_, 1);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    left->addLayout(searchRow);

    auto* right = new QVBoxLayout;
    right->addWidget(heading);
    right->addWidget(optionGroup(QStringLiteral("Search By"), options_, this));
    right->addSpacing(fm.lineSpacing());
    right->addWidget(goTo_);
    right->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(remove_);
    bottom->addStretch(1);
    bottom->addWidget(close_);

    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(bottom, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border

    QWidget::setTabOrder(list_, search_);
    QWidget::setTabOrder(search_, options_.front());
    for (std::size_t i = 1; i < options_.size(); ++i)
        QWidget::setTabOrder(options_[i - 1], options_[i]);
    QWidget::setTabOrder(options_.back(), goTo_);
    QWidget::setTabOrder(goTo_, remove_);
    QWidget::setTabOrder(remove_, close_);

    // The type-ahead's inputs.
    box->onFocusIn = [this] { typeAhead_.searchGotFocus(*this); };
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this,
            [this] { typeAhead_.searchTextChanged(*this); });
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { typeAhead_.listSelectionChanged(*this); });

    connect(goTo_, &QPushButton::clicked, this, &SearchWindow::goTo);
    connect(remove_, &QPushButton::clicked, this, &SearchWindow::removeSelected);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // Keyboard: Enter in the search box goes to the record, Escape closes.
    connect(search_, &QLineEdit::returnPressed, this, &SearchWindow::goTo);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

SearchWindow::~SearchWindow() = default;

QStringList SearchWindow::listEntries() const {
    return model_->entries().texts();
}

const SearchOption* SearchWindow::chosen() const {
    const auto& table = searchOptions();
    return chosen_ >= 0 && chosen_ < static_cast<int>(table.size()) ? &table[chosen_] : nullptr;
}

bool SearchWindow::event(QEvent* event) {
    const bool done = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) search_->setFocus(Qt::OtherFocusReason);
    return done;
}

void SearchWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (centred_) return;
    centred_ = true;
    centreIn(*this, ctx_.platform.desktopRect());
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab and Backtab only move the focus on.
        const bool movesFocus = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (watched == search_ && !movesFocus) {
            typeAhead_.searchKeyDown(*this, editKey(key->key()));
            if (typesCharacter(*key)) typeAhead_.searchCharacter(*this);
        } else if (watched == list_ && !movesFocus) {
            typeAhead_.listPressed();
        }
    } else if (watched == list_->viewport() &&
               (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        typeAhead_.listPressed();
    }
    return QWidget::eventFilter(watched, event);
}

void SearchWindow::followListFile(const QString& name) {
    // Where the user is stays: the focus does not move.
    const SearchOption* option = chosen();
    if (!option || option->listFile != name) return;
    // Said when the option was chosen; until the book takes the import
    // back, the list stays empty.
    if (listsRefusal(ctx_.fs, ctx_.folder, option->bookForm)) {
        model_->setEntries(ListEntries());
        shownStamp_ = {};
    } else {
        loadList(*option);
    }
}

namespace {

FileStamp stampOrNone(FileSystem& fs, const QString& path) {
    try {
        return fs.stamp(path);
    } catch (const FileError&) {
        return {};
    }
}

}  // namespace

void SearchWindow::loadList(const SearchOption& option) {
    // Ten million lines take a second or two to read and sort.
    BusyCursor busy;
    const QString path = ctx_.folder.filePath(option.listFile);
    // Before the read: whatever changes the file after it changes its stamp.
    const FileStamp stamp = stampOrNone(ctx_.fs, path);
    ListEntries entries(loadListBytes(ctx_.fs, path));
    entries.sortForSearch();
    model_->setEntries(std::move(entries));
    shownStamp_ = stamp;
}

void SearchWindow::chooseOption(int index) {
    chosen_ = index;
    goTo_->setEnabled(true);
    const SearchOption& option = *chosen();
    // A list that an import cut short still names records it takes back:
    // shown or rewritten now, the book's opening would cut it wrongly.
    if (const auto why = listsRefusal(ctx_.fs, ctx_.folder, option.bookForm)) {
        model_->setEntries(ListEntries());
        shownStamp_ = {};
        remove_->setEnabled(false);
        ctx_.platform.messageBox(*why, style::kExclamation, kAppTitle);
        return;
    }
    loadList(option);
    if (option.removable && ctx_.fs.readOnly())
        offInReadOnly(remove_);
    else
        onForWriting(remove_, option.removable);
    if (!model_->entries().isEmpty()) search_->setFocus(Qt::OtherFocusReason);
}

void SearchWindow::goTo() {
    const SearchOption* option = chosen();
    if (!option) return;
    const QString key = search_->text();
    auto* book = qobject_cast<BookWindow*>(ctx_.registry.open(option->bookForm));
    if (!book) return;
    // Where the book could not read its file, the window stays for another try.
    if (attempt([&] { book->engine().findByKey(option->member, key); })) close();
}

void SearchWindow::removeSelected() {
    const SearchOption* option = chosen();
    if (option && option->removable && !ctx_.fs.readOnly()) {
        const Button answer = platform_.messageBox(
            QStringLiteral("Are You Sure You Want To Remove?\r\n"), style::kQuestionYesNo,
            QStringLiteral("Do Not Remove Unless Item Can't Be Found!"));
        if (answer == Button::Yes) {
            try {
                removeFromListFile(*option);
            } catch (const FileError& e) {
                // The new file replaces the old one only whole: the entry is
                // still in the file, so the list shows it again, and it is said.
                loadList(*option);
                const QString notDone =
                    QStringLiteral("The entry was not removed from %1").arg(option->listFile);
                if (!reportWriteFailure(platform_, notDone, e))
                    platform_.messageBox(
                        notDone + QStringLiteral(": the file could not be written."),
                        style::kExclamation, kAppTitle);
            }
        }
    }
    // Back from the question box: the window takes the keyboard again.
    activateWindow();
    search_->setFocus(Qt::OtherFocusReason);
}

void SearchWindow::removeFromListFile(const SearchOption& option) {
    if (const auto why = listsRefusal(ctx_.fs, ctx_.folder, option.bookForm)) {
        ctx_.platform.messageBox(*why, style::kExclamation, kAppTitle);
        return;
    }
    BusyCursor busy;  // reading the file again and sorting it takes a moment
    const QString path = ctx_.folder.filePath(option.listFile);
    const int row = selectedEntry();
    // A book may have appended to the file since it was loaded: start from the
    // file as it stands, so that no entry added meanwhile is lost.
    const ListEntries& shown = model_->entries();
    bool unchanged = true;
    ListEntries entries;
    // The file as this window last read or wrote it need not be read again.
    const bool asShown =
        shownStamp_.exists && shown.holdsEveryLine() && stampOrNone(ctx_.fs, path) == shownStamp_;
    if (!asShown && ctx_.fs.exists(path)) {
        QByteArray bytes = loadListBytes(ctx_.fs, path);
        if (bytes.isEmpty() && ctx_.fs.length(path) > 0) return;  // unreadable now: keep it all
        unchanged = shown.holdsEveryLine() && bytes == shown.sourceBytes();
        if (!unchanged) entries = ListEntries(std::move(bytes));
    }
    if (!unchanged) {
        entries.sortForSearch();
        const QByteArrayView removed = row >= 0 ? shown.bytesAt(row) : QByteArrayView();
        for (qsizetype at = 0; row >= 0 && at < entries.size(); ++at) {
            if (entries.bytesAt(at) == removed) {
                entries.removeAt(at);
                break;
            }
        }
    }
    // Nothing stays selected: the view would otherwise select the next entry
    // and put it into the search box.
    list_->selectionModel()->clear();
    if (asShown && row >= 0 && shown.asWritten()) {
        // The file holds the list as this window wrote it: its line goes,
        // the rest is copied as it stands.
        const auto [from, to] = model_->removeWrittenEntry(row);
        shownStamp_ = {};
        rewriteListFileWithout(ctx_.fs, path, from, to);
        shownStamp_ = stampOrNone(ctx_.fs, path);
        return;
    }
    if (unchanged)
        model_->removeEntry(row);
    else
        model_->setEntries(std::move(entries));
    shownStamp_ = {};
    // The entries gathered in the list's order into the file's new bytes,
    // which the list then holds: the next removal finds the file as shown.
    ListEntries written = model_->entries().inListOrder();
    const qint64 total = written.sourceBytes().size();
    LongWork work(ctx_.platform, QStringLiteral("Writing the list"), 1000);
    rewriteListFileBytes(ctx_.fs, path, written.sourceBytes(),
                         [&](qint64 done) { work.step(done * 1000 / std::max<qint64>(1, total)); });
    model_->replaceBytes(std::move(written));
    shownStamp_ = stampOrNone(ctx_.fs, path);
}

// ---- TypeAheadView -----------------------------------------------------------

QString SearchWindow::searchText() const {
    return search_->text();
}

void SearchWindow::setSearchText(const QString& text) {
    // An entry picked or completed stands whole, as far as the list shows
    // it; only typing is limited.
    search_->setMaxLength(int(
        std::clamp<qsizetype>(text.size(), kSearchMaxLength, EntryListModel::kShownCharacters)));
    search_->setText(text);
}

void SearchWindow::selectSearchText(int start, int length) {
    search_->setSelection(start, length);
}

const ListEntries& SearchWindow::entries() const {
    return model_->entries();
}

int SearchWindow::selectedEntry() const {
    const QModelIndexList rows = list_->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SearchWindow::selectEntry(int index) {
    QItemSelectionModel* selection = list_->selectionModel();
    if (index < 0) {
        selection->clear();
        return;
    }
    const QModelIndex item = model_->index(index);
    selection->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(item);
}

}  // namespace tolvern
