/*
 * Runs the search behind a find box and lists its hits in a two-level tree, books above hits. A
 * change in the box restarts a timer; when it fires, search() empties the model, raises
 * generation_ and starts a FindAllSearch, whose callbacks post receive() and done() to the window
 * through the event queue. Each posted call carries the generation it was started under and is
 * ignored once that number has moved on, so search() and stop() shut out late results. The model
 * groups the batches by book, the delegate paints the text column, and openHit() turns a row back
 * into a book and record number.
 */
#include "search/find_all_window.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "books/book_table.h"
#include "books/book_window.h"
#include "engine/attempt.h"
#include "gui/view_keys.h"

namespace tolvern {
namespace {

constexpr quintptr kBookRow = 0;  // internal id of a book's row; hits: group + 1
const char* const kHeadings[] = {"Record", "Field", "Text"};
// Counted from the last change in the box: five letters typed 100 ms apart start one search, 250
// ms after the fifth.
constexpr int kPauseMs = 250;

QString bookCaption(int book) {
    return bookTable()[std::size_t(book)].definition().caption;
}

// Paints a hit's text with the match in bold.
class SnippetDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* model = qobject_cast<const FindResultsModel*>(index.model());
        const FindHit* hit = model ? model->hit(index) : nullptr;
        if (!hit || index.column() != 2) return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text emptied, the style draws just the background, selection and focus; the
        // document below then supplies the text, which would otherwise appear twice.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QString& s = hit->snippet;
        // The three pieces are cut first and escaped afterwards, because matchStart and
        // matchLength count characters of the raw snippet. For "a<b cd" with start 4 and length 2
        // this gives "a&lt;b <b>cd</b>"; escaping first would shift the match by three characters.
        const QString html = s.left(hit->matchStart).toHtmlEscaped() + QStringLiteral("<b>") +
                             s.mid(hit->matchStart, hit->matchLength).toHtmlEscaped() +
                             QStringLiteral("</b>") +
                             s.mid(hit->matchStart + hit->matchLength).toHtmlEscaped();
        QTextDocument doc;
        doc.setDefaultFont(opt.font);
        doc.setDocumentMargin(0);
        doc.setHtml(html);
        const QRect r = opt.rect.adjusted(4, 0, -2, 0);
        painter->save();
        painter->setClipRect(r);
        // The document draws from its own origin, so the painter is moved to the cell's left edge
        // and down by half the spare height: a 14 pixel text in a 20 pixel row starts 3 pixels
        // down.
        painter->translate(r.left(), r.top() + (r.height() - doc.size().height()) / 2);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = opt.palette;
        const bool selected = opt.state & QStyle::State_Selected;
        // The document takes its text colour from this palette and knows nothing of the selection,
        // so the highlighted colour has to be put in by hand.
        ctx.palette.setColor(QPalette::Text, opt.palette.color(selected ? QPalette::HighlightedText
                                                                        : QPalette::Text));
        doc.documentLayout()->draw(painter, ctx);
        painter->restore();
    }
};

}  // namespace

// ---- The results -----------------------------------------------------------

void FindResultsModel::clear() {
    beginResetModel();
    groups_.clear();
    hits_ = 0;
    endResetModel();
}

void FindResultsModel::add(std::vector<FindHit> hits) {
    // Sorting by book makes each book's hits one contiguous run, which the loop below relies on.
    // Hits of the same record may come out in either order, as std::sort is not stable.
    std::sort(hits.begin(), hits.end(), [](const FindHit& a, const FindHit& b) {
        return a.book != b.book ? a.book < b.book : a.record < b.record;
    });
    for (auto from = hits.begin(); from != hits.end();) {
        const int book = from->book;
        const auto to =
            std::find_if(from, hits.end(), [book](const FindHit& h) { return h.book != book; });
        // Finds the first group whose book is not below this one, which keeps groups_ ascending by
        // book. With groups for books 0 and 3, hits for book 2 get a new group at row 1, while
        // hits for book 3 join the existing one.
        auto g = std::find_if(groups_.begin(), groups_.end(),
                              [book](const Group& x) { return x.book >= book; });
        if (g == groups_.end() || g->book != book) {
            const int row = int(g - groups_.begin());
            beginInsertRows({}, row, row);
            g = groups_.insert(g, Group{book, {}});
            endInsertRows();
        }
        const int row = int(g - groups_.begin());
        const QModelIndex parent = createIndex(row, 0, kBookRow);
        const int first = int(g->hits.size());
        // The last row is inclusive, hence the minus one: two hits added to a group of three are
        // announced as rows 3 to 4. New hits go after the older ones; they are not merged by
        // record with earlier batches.
        beginInsertRows(parent, first, first + int(to - from) - 1);
        for (auto it = from; it != to; ++it) g->hits.push_back(std::move(*it));
        endInsertRows();
        hits_ += int(to - from);
        // The book's caption shows its number of hits, so its row must be repainted although no
        // row of its own was inserted.
        emit dataChanged(parent, parent);
        from = to;
    }
}

const FindHit* FindResultsModel::hit(const QModelIndex& index) const {
    // The id alone tells the levels apart. The pointer returned for a hit leads into the group's
    // vector, so it must not be kept across add() or clear(), which can move or destroy the hits.
    if (!index.isValid() || index.internalId() == kBookRow) return nullptr;
    const Group& g = groups_[index.internalId() - 1];
    return &g.hits[std::size_t(index.row())];
}

QString FindResultsModel::spoken(const FindHit& h) {
    return QStringLiteral("%1, %2, %3: %4").arg(bookCaption(h.book), h.key, h.field, h.snippet);
}

QModelIndex FindResultsModel::index(int row, int column, const QModelIndex& parent) const {
    // hasIndex() asks rowCount() and columnCount(), so a child of a hit, or of a book in a column
    // other than 0, is refused here before an id is made.
    if (!hasIndex(row, column, parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, kBookRow);
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex FindResultsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kBookRow) return {};
    // Undoes the id made in index(): a hit in the third group carries id 3, so its parent is row
    // 2. Parents are given in column 0, the one column under which rowCount() reports children.
    return createIndex(int(child.internalId() - 1), 0, kBookRow);
}

int FindResultsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(groups_.size());
    if (parent.internalId() != kBookRow || parent.column() != 0) return 0;
    return int(groups_[std::size_t(parent.row())].hits.size());
}

int FindResultsModel::columnCount(const QModelIndex&) const {
    return int(std::size(kHeadings));
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == kBookRow) {
        const Group& g = groups_[std::size_t(index.row())];
        if (index.column() != 0) return {};
        const QString text = QStringLiteral("%1 (%2)").arg(bookCaption(g.book)).arg(g.hits.size());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return text;
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    // Book rows have returned above, so hit() cannot give null here.
    const FindHit& h = *hit(index);
    if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) return spoken(h);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case 0:
            return h.key.isEmpty() ? QStringLiteral("(record %1)").arg(h.record) : h.key;
        case 1:
            return h.field;
        default:
            return h.snippet;
    }
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= int(std::size(kHeadings)))
        return {};
    return QString::fromLatin1(kHeadings[section]);
}

// ---- The window ------------------------------------------------------------

FindAllWindow::FindAllWindow(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmFindAll"));
    setWindowTitle(QStringLiteral("Find in All Books"));

    auto* label = new QLabel(QStringLiteral("&Find:"), this);
    label->setObjectName(QStringLiteral("lblFind"));
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("txtFind"));
    box_->setClearButtonEnabled(true);
    label->setBuddy(box_);

    model_ = new FindResultsModel(this);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("lstResults"));
    view_->setAccessibleName(QStringLiteral("Results"));
    view_->setModel(model_);
    view_->setUniformRowHeights(true);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Setting a delegate does not pass ownership to the view, so the view is made its parent to
    // have it deleted along with it.
    view_->setItemDelegateForColumn(2, new SnippetDelegate(view_));
    view_->header()->setStretchLastSection(true);
    const int em = fontMetrics().averageCharWidth();
    // Hits are indented under their book, and that indentation takes its room from the first
    // column.
    view_->setColumnWidth(0, view_->indentation() + em * 16);
    view_->setColumnWidth(1, em * 20);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));
    status_->setAccessibleDescription(QStringLiteral("Search status"));

    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("cmdClose"));

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(box_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(closeButton);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(view_, 1);
    outer->addLayout(bottom);

    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, &FindAllWindow::search);
    connect(box_, &QLineEdit::textChanged, this, [this] { pause_.start(); });
    connect(box_, &QLineEdit::returnPressed, this, [this] {
        // Enter during the pause searches at once. The model is then empty, and hits arrive later
        // through the event queue, so the focus stays in the box; pressing Enter again once hits
        // are listed moves to the first one.
        if (pause_.isActive()) search();
        if (model_->hitCount() > 0) {
            view_->setFocus();
            view_->setCurrentIndex(model_->index(0, 0, model_->index(0, 0)));
        }
    });
    connect(view_, &QTreeView::doubleClicked, this, &FindAllWindow::openHit);
    // With no current row the index is invalid, and openHit() ignores it, as it does a book's row.
    onEnter(view_, [this] { openHit(view_->currentIndex()); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // Esc acts in two steps: while a search runs or is waiting for the pause it stops that,
        // and otherwise it closes the window.
        if (searching_ || pause_.isActive())
            stop();
        else
            close();
    });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    showStatus(QStringLiteral("Type what to find in every field of the six books."));
}

QSize FindAllWindow::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return QSize(fm.averageCharWidth() * 110, fm.height() * 32);
}

FindAllWindow::~FindAllWindow() = default;

void FindAllWindow::search() {
    pause_.stop();
    search_.reset();  // the one before stops here
    model_->clear();
    // Raised before the test for blank text, so that clearing the box also drops batches still
    // queued from the previous search. A blank box ends here without finished() being emitted.
    const int generation = ++generation_;
    const QString text = box_->text();
    if (text.trimmed().isEmpty()) {
        searching_ = false;
        showStatus(QString());
        return;
    }
    searching_ = true;
    showStatus(QStringLiteral("Searching for \"%1\"...").arg(text.trimmed()));
    // The text is passed on as typed, spaces included; trimming serves just the blank test and the
    // status line.
    search_ = std::make_unique<FindAllSearch>(
        ctx_.fs, ctx_.folder, text,
        [this, generation](std::vector<FindHit> hits) {
            // Queued so that the model and widgets are touched in the window's own thread,
            // whichever thread runs the callback. The generation is captured by value: a batch
            // posted under 4 still says 4 after generation_ has become 5.
            QMetaObject::invokeMethod(
                this,
                [this, generation, h = std::move(hits)]() mutable {
                    receive(generation, std::move(h));
                },
                Qt::QueuedConnection);
        },
        [this, generation](qint64 matches) {
            QMetaObject::invokeMethod(
                this, [this, generation, matches] { done(generation, matches); },
                Qt::QueuedConnection);
        });
}

void FindAllWindow::stop() {
    pause_.stop();
    // If just the pause was running, the timer is stopped and the list and status stay as they
    // were.
    if (!searching_) return;
    ++generation_;  // what is still on its way is dropped
    if (search_) search_->cancel();
    searching_ = false;
    const int n = model_->hitCount();
    showStatus(n == 1 ? QStringLiteral("Stopped: 1 match so far.")
                      : QStringLiteral("Stopped: %1 matches so far.").arg(n));
}

void FindAllWindow::receive(int generation, std::vector<FindHit> hits) {
    if (generation != generation_) return;
    const bool first = model_->rowCount() == 0;
    // New books can land between old ones, so the loop looks at every row. If two books were
    // listed and a third goes in at row 0, row 2 is set because it is past the old count, and row
    // 0 because it is found unspanned.
    const int booksBefore = model_->rowCount();
    model_->add(std::move(hits));
    // A book's row reads across the columns.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (row >= booksBefore || !view_->isFirstColumnSpanned(row, {}))
            view_->setFirstColumnSpanned(row, {}, true);
    view_->expandAll();
    // The first batch gives the column a usable width early; later batches leave it alone until
    // fitKeys().
    if (first) view_->resizeColumnToContents(0);
}

void FindAllWindow::fitKeys() {
    // Once at the end: measuring every row after each batch would slow the stream.
    view_->resizeColumnToContents(0);
}

void FindAllWindow::done(int generation, qint64 matches) {
    if (generation != generation_) return;
    searching_ = false;
    const int books = model_->bookCount();
    QString text;
    if (matches == 0) {
        text = QStringLiteral("No matches.");
    } else {
        text =
            QStringLiteral("%1 in %2.")
                .arg(matches == 1 ? QStringLiteral("1 match")
                                  : QStringLiteral("%1 matches").arg(matches),
                     books == 1 ? QStringLiteral("1 book") : QStringLiteral("%1 books").arg(books));
        // The search may count more matches than it delivers. With 900 matches and 500 hits held
        // in 3 books, the text reads "900 matches in 3 books. The first 500 are listed."
        if (matches > model_->hitCount())
            text += QStringLiteral(" The first %1 are listed.").arg(model_->hitCount());
    }
    showStatus(text);
    fitKeys();
    emit finished();
}

void FindAllWindow::showStatus(const QString& text) {
    status_->setText(text);
    // Qt tells screen readers of the new name: the count is announced.
    status_->setAccessibleName(text);
}

void FindAllWindow::openHit(const QModelIndex& index) {
    const FindHit* h = model_->hit(index);
    if (!h) return;
    // Copied out because h points into the model, whose hits may be replaced while the book is
    // being opened.
    const int book = h->book, record = h->record;
    attempt([&] {
        const QString form = bookTable()[std::size_t(book)].definition().formName;
        if (auto* w = qobject_cast<BookWindow*>(ctx_.registry.open(form)))
            w->engine().showRecordNumber(record);
    });
}

}  // namespace tolvern
