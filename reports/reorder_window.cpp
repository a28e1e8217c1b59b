#include "reports/reorder_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "books/book_window.h"
#include "books/parts_book.h"
#include "engine/attempt.h"
#include "engine/book_files.h"
#include "engine/text_rules.h"
#include "gui/view_keys.h"
#include "reports/book_watch.h"
#include "reports/reports_menu.h"

namespace tolvern {
namespace {

constexpr int kColumnCount = int(std::size(kReorderColumns));
constexpr quintptr kSupplierRow = 0;  // internal id of a supplier's row; parts: group + 1

bool isNumeric(int column) {
    return column >= 3;
}

// How two parts compare under a column.
int compareLines(const ReorderLine& a, const ReorderLine& b, int column) {
    auto number = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (column) {
        case 0:
            return naturalCompare(a.partNumber, b.partNumber);
        case 1:
            return naturalCompare(a.description, b.description);
        case 2:
            return naturalCompare(a.bin, b.bin);
        case 3:
            return number(a.quantity, b.quantity);
        case 4:
            return number(a.minimum, b.minimum);
        default:
            return number(a.shortfall(), b.shortfall());
    }
}

// The order that sorting on `column` gives the items, as indexes into them;
// ties keep their order.
template <class Item, class Less>
std::vector<int> sortedOrder(const std::vector<Item>& items, Less less) {
    std::vector<int> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return less(items[static_cast<std::size_t>(a)], items[static_cast<std::size_t>(b)]);
    });
    return order;
}

QString partsCount(int n) {
    return n == 1 ? QStringLiteral("1 part") : QStringLiteral("%1 parts").arg(n);
}

QString summaryOf(const ReorderReport& r) {
    if (r.groups.empty())
        return QStringLiteral("No part is below its minimum quantity (%1 read).")
            .arg(r.recordsScanned == 1 ? QStringLiteral("1 record")
                                       : QStringLiteral("%1 records").arg(r.recordsScanned));
    int suppliers = 0, named = 0, unnamed = 0;
    for (const SupplierGroup& g : r.groups) {
        const int n = static_cast<int>(g.lines.size());
        if (g.supplier.isEmpty()) {
            unnamed += n;
        } else {
            ++suppliers;
            named += n;
        }
    }
    const QString from = suppliers == 1 ? QStringLiteral("1 supplier")
                                        : QStringLiteral("%1 suppliers").arg(suppliers);
    QString text = partsCount(r.lineCount()) + QStringLiteral(" below the minimum quantity");
    if (unnamed == 0) return text + QStringLiteral(", from ") + from + u'.';
    if (named == 0) return text + QStringLiteral(", none with a supplier.");
    return text +
           QStringLiteral(": %1 from %2, %3 without a supplier.").arg(named).arg(from).arg(unnamed);
}

}  // namespace

void ReorderModel::setReport(ReorderReport report) {
    beginResetModel();
    report_ = std::move(report);
    applySort();
    endResetModel();
}

void ReorderModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    const Moves moves = applySort();
    // The view's expanded rows, spans and selection move with their rows.
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
        if (i.internalId() == kSupplierRow) {
            after << createIndex(moves.group[static_cast<std::size_t>(i.row())], i.column(),
                                 kSupplierRow);
        } else {
            const auto g = static_cast<std::size_t>(i.internalId() - 1);
            after << createIndex(moves.line[g][static_cast<std::size_t>(i.row())], i.column(),
                                 static_cast<quintptr>(moves.group[g]) + 1);
        }
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

ReorderModel::Moves ReorderModel::applySort() {
    Moves moves;
    auto& groups = report_.groups;
    if (sortColumn_ < 0 || sortColumn_ >= kColumnCount) {
        // Unsorted: everything stays.
        for (std::size_t g = 0; g < groups.size(); ++g) {
            moves.group.push_back(static_cast<int>(g));
            moves.line.emplace_back();
            for (std::size_t l = 0; l < groups[g].lines.size(); ++l)
                moves.line.back().push_back(static_cast<int>(l));
        }
        return moves;
    }
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // Suppliers follow the first column, whose text they are, and stay
    // alphabetical under the others; those without a name stand last.
    const bool groupsDescending = descending && sortColumn_ == 0;
    const std::vector<int> groupOrder =
        sortedOrder(groups, [&](const SupplierGroup& a, const SupplierGroup& b) {
            if (a.supplier.isEmpty() != b.supplier.isEmpty()) return b.supplier.isEmpty();
            const int c = naturalCompare(a.supplier, b.supplier);
            return groupsDescending ? c > 0 : c < 0;
        });
    moves.group.assign(groups.size(), 0);
    moves.line.resize(groups.size());
    std::vector<SupplierGroup> sorted;
    sorted.reserve(groups.size());
    for (std::size_t n = 0; n < groupOrder.size(); ++n) {
        const auto g = static_cast<std::size_t>(groupOrder[n]);
        moves.group[g] = static_cast<int>(n);
        SupplierGroup& group = groups[g];
        const std::vector<int> lineOrder =
            sortedOrder(group.lines, [&](const ReorderLine& a, const ReorderLine& b) {
                const int c = compareLines(a, b, sortColumn_);
                return descending ? c > 0 : c < 0;
            });
        moves.line[g].assign(group.lines.size(), 0);
        std::vector<ReorderLine> lines;
        lines.reserve(group.lines.size());
        for (std::size_t k = 0; k < lineOrder.size(); ++k) {
            const auto l = static_cast<std::size_t>(lineOrder[k]);
            moves.line[g][l] = static_cast<int>(k);
            lines.push_back(std::move(group.lines[l]));
        }
        group.lines = std::move(lines);
        sorted.push_back(std::move(group));
    }
    groups = std::move(sorted);
    return moves;
}

const ReorderLine* ReorderModel::line(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kSupplierRow) return nullptr;
    const auto& lines = report_.groups[index.internalId() - 1].lines;
    return &lines[static_cast<std::size_t>(index.row())];
}

QModelIndex ReorderModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, kSupplierRow);
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex ReorderModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kSupplierRow) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kSupplierRow);
}

int ReorderModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(report_.groups.size());
    if (parent.internalId() != kSupplierRow || parent.column() != 0) return 0;
    return static_cast<int>(report_.groups[static_cast<std::size_t>(parent.row())].lines.size());
}

int ReorderModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

QVariant ReorderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == kSupplierRow) {
        const SupplierGroup& g = report_.groups[static_cast<std::size_t>(index.row())];
        // The supplier under the part numbers, its telephone and count beside
        // it. (Rows spanning every column cost the view a lookup per row on
        // every layout, which tens of thousands of parts make slow.)
        if (index.column() > 1) return {};
        if (role == Qt::DisplayRole) {
            if (index.column() == 0) return supplierCaption(g);
            const QString count = QStringLiteral("(%1)").arg(partsCount(int(g.lines.size())));
            return g.telephone.isEmpty()
                       ? count
                       : QStringLiteral("Telephone: %1    %2").arg(g.telephone, count);
        }
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    const ReorderLine& l = *line(index);
    const int column = index.column();
    if (role == Qt::TextAlignmentRole && isNumeric(column))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (column) {
        case 0:
            return l.partNumber;
        case 1:
            return l.description;
        case 2:
            return l.bin;
        case 3:
            return l.quantity;
        case 4:
            return l.minimum;
        default:
            return l.shortfall();
    }
}

Qt::ItemFlags ReorderModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    // A part's row never opens. Without this the view's expandAll keeps a
    // persistent index for every part, and each sort must move all of them.
    if (index.isValid() && index.internalId() != kSupplierRow) f |= Qt::ItemNeverHasChildren;
    return f;
}

QVariant ReorderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kReorderColumns[section].heading);
    if (role == Qt::TextAlignmentRole && isNumeric(section))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

ReorderWindow::ReorderWindow(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), platform_(ctx.platform, this) {
    setObjectName(QStringLiteral("frmReorder"));
    setWindowTitle(QStringLiteral("Reorder Report"));

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lblSummary"));

    model_ = new ReorderModel(this);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("lstReorder"));
    view_->setAccessibleName(QStringLiteral("Parts below their minimum quantity"));
    view_->setModel(model_);
    view_->setUniformRowHeights(true);
    view_->setAlternatingRowColors(true);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->header()->setSortIndicator(0, Qt::AscendingOrder);
    view_->setSortingEnabled(true);
    view_->header()->setStretchLastSection(false);
    summary_->setBuddy(view_);

    auto* printButton = new QPushButton(QStringLiteral("&Print"), this);
    printButton->setObjectName(QStringLiteral("cmdPrint"));
    auto* exportButton = new QPushButton(QStringLiteral("&Export CSV"), this);
    exportButton->setObjectName(QStringLiteral("cmdExport"));
    // Alt+R belongs to the frame's Reports menu.
    auto* refreshButton = new QPushButton(QStringLiteral("Refre&sh"), this);
    refreshButton->setObjectName(QStringLiteral("cmdRefresh"));
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("cmdClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(exportButton);
    buttons->addWidget(refreshButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(summary_);
    outer->addWidget(view_, 1);
    outer->addLayout(buttons);

    connect(printButton, &QPushButton::clicked, this, &ReorderWindow::print);
    connect(exportButton, &QPushButton::clicked, this, &ReorderWindow::exportCsv);
    connect(refreshButton, &QPushButton::clicked, this, &ReorderWindow::refresh);
    connect(closeButton, &QPushButton::clicked, this, &ReorderWindow::closeWindow);
    connect(view_, &QTreeView::doubleClicked, this, &ReorderWindow::openPart);
    onEnter(view_, [this] { openPart(view_->currentIndex()); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ReorderWindow::closeWindow);

    resize(900, 560);
    refresh();

    // Fresh figures whenever the Parts book writes its file, opened now or later.
    new BookWatch(ctx_, this, QStringLiteral("part.dat"), [this] { refresh(); });
}

void ReorderWindow::refresh() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString problem;
    ReorderReport report;
    std::optional<QString> standing;
    attempt(
        [&] { standing = interruptedImportRefusal(ctx_.fs, ctx_.folder, {&partsDefinition()}); });
    if (standing)
        problem = *standing;
    else if (!attempt([&] {
                 report =
                     buildReorderReport(ctx_.fs, ctx_.folder.filePath(QStringLiteral("part.dat")),
                                        ctx_.platform.locale());
             }))
        problem = QStringLiteral("\"part.dat\" could not be read.");
    model_->setReport(std::move(report));
    view_->expandAll();
    // Columns as wide as their contents, so the figures stand beside the
    // part they belong to; a long description is cut rather than pushing
    // them off the screen.
    const int widest = view_->fontMetrics().averageCharWidth() * 50;
    for (int column = 0; column < kColumnCount; ++column) {
        view_->resizeColumnToContents(column);
        const int gap = view_->fontMetrics().averageCharWidth() * 3;
        view_->setColumnWidth(column, std::min(view_->columnWidth(column) + gap, widest));
    }
    // A wide window gives its room to the descriptions.
    view_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    view_->header()->setMinimumSectionSize(view_->fontMetrics().averageCharWidth() * 6);
    QGuiApplication::restoreOverrideCursor();

    summary_->setText(problem.isEmpty() ? summaryOf(model_->report()) : problem);
}

void ReorderWindow::closeWindow() {
    closeChildWindow(this);
}

void ReorderWindow::openPart(const QModelIndex& index) {
    const ReorderLine* l = model_->line(index);
    if (!l) return;
    // As the Search window's look-ups: a failure ends it silently.
    attempt([&] {
        auto* parts = qobject_cast<BookWindow*>(ctx_.registry.open(QStringLiteral("Form1")));
        if (!parts) return;
        // The first part with that number is shown; one without a number is
        // found by its description.
        if (!l->partNumber.isEmpty())
            parts->engine().findByKey("Partnum", l->partNumber);
        else
            parts->engine().findByKey("Description", l->description);
    });
}

void ReorderWindow::print() {
    if (!attempt([&] {
            platform_.print(reorderPrintOut(
                model_->report(), dateStamp(ctx_.platform.locale(), ctx_.platform.today())));
        }))
        platform_.messageBox(QStringLiteral("The report could not be printed."),
                             style::kExclamation, kAppTitle);
}

void ReorderWindow::exportCsv() {
    const auto target =
        askExportTarget(ctx_, platform_, QStringLiteral("Export Reorder Report"),
                        QStringLiteral("csv"), ctx_.folder.filePath(QStringLiteral("reorder.csv")));
    if (!target) return;
    CsvExportResult result;
    if (writeExport(platform_, *target,
                    [&] { result = writeReorderCsv(ctx_.fs, model_->report(), *target); }))
        platform_.messageBox(exportedMessage(result.records, QStringLiteral("row"),
                                             QStringLiteral("rows"), *target, result.guarded),
                             style::kInformation, kAppTitle);
}

}  // namespace tolvern
