#include "reports/reorder_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "books/book_window.h"
#include "reports/reports_menu.h"
#include "store/text_rules.h"

namespace tolvern {
namespace {

const QString kTitle = QStringLiteral("Tolvern");
const char* const kHeadings[] = {"Part Number", "Description", "Bin",
                                 "Quantity",    "Minimum",     "Shortfall"};
constexpr int kColumnCount = 6;
constexpr quintptr kSupplierRow = 0;  // internal id of a supplier's row; parts: group + 1

bool isNumeric(int column) {
    return column >= 3;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Part numbers and bins sort as people read them: "P-9" before "P-10".
// Runs of digits compare by their value, other characters case-blind.
int naturalCompare(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            const qsizetype i0 = i, j0 = j;
            while (i < a.size() && isAsciiDigit(a[i])) ++i;
            while (j < b.size() && isAsciiDigit(b[j])) ++j;
            QStringView x = a.mid(i0, i - i0), y = b.mid(j0, j - j0);
            while (x.size() > 1 && x[0] == u'0') x = x.mid(1);
            while (y.size() > 1 && y[0] == u'0') y = y.mid(1);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y)) return c;
            continue;
        }
        const char16_t x = a[i].toCaseFolded().unicode(), y = b[j].toCaseFolded().unicode();
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    const qsizetype restA = a.size() - i, restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

class ReorderSortModel : public QSortFilterProxyModel {
  public:
    explicit ReorderSortModel(QObject* parent) : QSortFilterProxyModel(parent) {
        setSortRole(ReorderModel::SortRole);
    }

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QVariant a = left.data(sortRole()), b = right.data(sortRole());
        if (a.typeId() == QMetaType::Int && b.typeId() == QMetaType::Int)
            return a.toInt() < b.toInt();
        const QString x = a.toString(), y = b.toString();
        if (left.parent().isValid()) return naturalCompare(x, y) < 0;
        // Suppliers: those without a name last; they follow the order of the
        // first column, whose text they are, and stay alphabetical under the
        // others.
        const bool flip = left.column() != 0 && sortOrder() == Qt::DescendingOrder;
        if (x.isEmpty() != y.isEmpty()) return flip ? x.isEmpty() : y.isEmpty();
        return flip ? naturalCompare(y, x) < 0 : naturalCompare(x, y) < 0;
    }
};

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
    endResetModel();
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
        if (role == SortRole) return g.supplier;
        if (index.column() != 0) return {};
        if (role == Qt::DisplayRole) {
            QString text = supplierCaption(g);
            if (!g.telephone.isEmpty()) text += QStringLiteral("    Telephone: ") + g.telephone;
            return text + QStringLiteral("    (%1)").arg(partsCount(int(g.lines.size())));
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
    if (role != Qt::DisplayRole && role != SortRole) return {};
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

QVariant ReorderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kHeadings[section]);
    if (role == Qt::TextAlignmentRole && isNumeric(section))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

ReorderWindow::ReorderWindow(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("frmReorder"));
    setWindowTitle(QStringLiteral("Reorder Report"));

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lblSummary"));

    model_ = new ReorderModel(this);
    proxy_ = new ReorderSortModel(this);
    proxy_->setSourceModel(model_);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("lstReorder"));
    view_->setAccessibleName(QStringLiteral("Parts below their minimum quantity"));
    view_->setModel(proxy_);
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
    auto* refreshButton = new QPushButton(QStringLiteral("&Refresh"), this);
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
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), view_);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { openPart(view_->currentIndex()); });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &ReorderWindow::closeWindow);

    resize(900, 560);
    refresh();
}

void ReorderWindow::refresh() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString problem;
    ReorderReport report;
    try {
        report = buildReorderReport(ctx_.fs, ctx_.folder.filePath(QStringLiteral("part.dat")),
                                    ctx_.platform.locale());
    } catch (const std::exception&) {
        problem = QStringLiteral("\"part.dat\" could not be read.");
    }
    model_->setReport(std::move(report));
    for (int row = 0; row < proxy_->rowCount(); ++row) view_->setFirstColumnSpanned(row, {}, true);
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
    QGuiApplication::restoreOverrideCursor();

    summary_->setText(problem.isEmpty() ? summaryOf(model_->report()) : problem);
}

void ReorderWindow::closeWindow() {
    // Inside the frame the sub-window is what closes.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void ReorderWindow::openPart(const QModelIndex& viewIndex) {
    const ReorderLine* l = model_->line(proxy_->mapToSource(viewIndex));
    if (!l) return;
    try {
        auto* parts = qobject_cast<BookWindow*>(ctx_.registry.open(QStringLiteral("Form1")));
        if (!parts) return;
        // The first part with that number is shown; one without a number is
        // found by its description.
        if (!l->partNumber.isEmpty())
            parts->engine().findByKey("Partnum", l->partNumber);
        else
            parts->engine().findByKey("Description", l->description);
    } catch (const std::exception&) {
        // As the Search window's look-ups: other failures end it silently.
    }
}

ReorderReport ReorderWindow::shownReport() const {
    const ReorderReport& all = model_->report();
    ReorderReport shown;
    shown.recordsScanned = all.recordsScanned;
    for (int g = 0; g < proxy_->rowCount(); ++g) {
        const QModelIndex group = proxy_->index(g, 0);
        const SupplierGroup& source =
            all.groups[static_cast<std::size_t>(proxy_->mapToSource(group).row())];
        SupplierGroup copy{source.supplier, source.telephone, {}};
        for (int r = 0; r < proxy_->rowCount(group); ++r)
            copy.lines.push_back(*model_->line(proxy_->mapToSource(proxy_->index(r, 0, group))));
        shown.groups.push_back(std::move(copy));
    }
    return shown;
}

void ReorderWindow::print() {
    try {
        ctx_.platform.print(reorderPrintOut(
            shownReport(), dateStamp(ctx_.platform.locale(), ctx_.platform.today())));
    } catch (const std::exception&) {
        ctx_.platform.messageBox(QStringLiteral("The report could not be printed."),
                                 style::kExclamation, kTitle);
    }
}

void ReorderWindow::exportCsv() {
    const auto target =
        askExportTarget(ctx_, QStringLiteral("Export Reorder Report"), QStringLiteral("csv"),
                        ctx_.folder.filePath(QStringLiteral("reorder.csv")));
    if (!target) return;
    try {
        writeReorderCsv(ctx_.fs, shownReport(), *target);
    } catch (const std::exception&) {
        ctx_.platform.messageBox(QStringLiteral("The file could not be written:\r\n") + *target,
                                 style::kExclamation, kTitle);
    }
}

}  // namespace tolvern
