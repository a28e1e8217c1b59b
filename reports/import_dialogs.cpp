/*
 * Lets a user steer a CSV import in two dialogs: one pairs the file's columns with the book's
 * fields, the other shows which rows of the finished plan go in and which are refused, and why. In
 * the first, the drop-downs hold the mapping, and each change of one rebuilds a small preview from
 * the parsed table. The second reads the plan through a table model that makes a cell's text only
 * when the view asks. Neither dialog changes the book: they end accepted or rejected, and saving
 * the refused rows is left to a function passed in.
 */
#include "reports/import_dialogs.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace tolvern {
namespace {

constexpr int kPreviewRows = 5;

// The size goes along because a string_view need not end at a zero byte.
QString nameOf(std::string_view s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// How much of a text a dialog shows and a tooltip holds: enough to read,
// never so much that laying it out freezes the dialog.
constexpr qsizetype kShownLength = 60;
constexpr qsizetype kTipLength = 1000;

// The ellipsis comes on top of the length: a text of 61 characters cut to 60 comes back with 61,
// one of exactly 60 unchanged.
QString cut(QStringView text, qsizetype length) {
    return text.size() <= length ? text.toString() : text.first(length).toString() + u'\u2026';
}

// Line breaks inside a cell shown as a mark, so every row keeps one line.
QString oneLine(QString text) {
    // Cut before the replacements, so that their work is bounded too. A text already cut to
    // kTipLength has 1001 characters with its ellipsis; it is cut again here and comes out the
    // same.
    if (text.size() > kTipLength) text = cut(text, kTipLength);
    // The pair goes first: replaced singly, CR and LF would leave two marks for one line break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" \u21B5 "));
    text.replace(u'\r', QStringLiteral(" \u21B5 "));
    text.replace(u'\n', QStringLiteral(" \u21B5 "));
    return text;
}

// The rows of a plan, without copying them into items: a file of tens of
// thousands of rows opens at once.
class PlanModel : public QAbstractTableModel {
  public:
    PlanModel(const ImportPlan& plan, const BookDefinition& def, QObject* parent)
        : QAbstractTableModel(parent), plan_(plan) {
        // The fields a user knows a row by: the keys the checks look at,
        // then the first other columns, four in all.
        auto show = [&](std::string_view member) {
            // A check whose field has no column adds nothing, and a field named by two checks is
            // shown once.
            for (int i = 0; i < int(plan.columns.size()); ++i) {
                if (plan.columns[size_t(i)].member != member) continue;
                if (std::find(shown_.begin(), shown_.end(), i) == shown_.end()) shown_.push_back(i);
            }
        };
        for (const CheckDef& c : def.checks) show(c.field);
        // The limit of four holds for this loop only: two check columns leave room for two others,
        // while five check columns are all shown.
        for (const CsvColumn& c : plan.columns)
            if (shown_.size() < 4) show(c.member);
    }
    // A table has no child rows, so a valid parent, which is a cell, reports none; columnCount
    // does the same.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(plan_.rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 2 + int(shown_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        // The plan leaves out rows of empty cells, so the index here is not the row's number in
        // the file; that one comes from rowNumber.
        const ImportRow& row = plan_.rows[size_t(index.row())];
        if (role == Qt::ForegroundRole && index.column() == 1 && !row.added())
            return QColor(Qt::darkRed);
        // The tooltip gets the same text as the cell, so a value wider than its column can still
        // be read.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        if (index.column() == 0) return row.rowNumber;
        if (index.column() == 1)
            return row.added() ? QStringLiteral("Added") : QStringLiteral("Refused: ") + row.reason;
        // Two fixed columns come before the fields: view column 2 is shown_[0]. The length limit
        // keeps a huge cell from being built in full for each repaint.
        return oneLine(plan_.value(row, size_t(shown_[size_t(index.column() - 2)]), kTipLength));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        if (section == 0) return QStringLiteral("Row");
        if (section == 1) return QStringLiteral("Result");
        return plan_.columns[size_t(shown_[size_t(section - 2)])].header;
    }

  private:
    const ImportPlan& plan_;
    // Indexes into plan_.columns, in the order shown.
    std::vector<int> shown_;
};

}  // namespace

// Only the forecast ends in a full stop, since the preview dialog puts another sentence after it.
// With 1 added and 3 refused it reads "1 record will be added, 3 refused."
QString importSummary(int added, int refused, bool done) {
    const QString records =
        added == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(added);
    return done ? QStringLiteral("%1 added, %2 refused").arg(records).arg(refused)
                : QStringLiteral("%1 will be added, %2 refused.").arg(records).arg(refused);
}

ImportMappingDialog::ImportMappingDialog(const std::vector<CsvColumn>& columns,
                                         const CsvTable& table, std::vector<int> mapping,
                                         QWidget* parent)
    : QDialog(parent), columns_(columns), table_(table) {
    setObjectName(QStringLiteral("dlgImportMapping"));
    setWindowTitle(QStringLiteral("Import CSV: Columns"));

    auto* intro = new QLabel(
        QStringLiteral("Not every column of the file has a field of the same name. Choose for each "
                       "field the column that fills it, or (none) to leave it empty."),
        this);
    intro->setWordWrap(true);

    auto* fields = new QWidget;
    auto* form = new QFormLayout(fields);
    // One list of the file's columns that every drop-down shows, each header
    // cut to a readable width, its text (up to a length) in the tooltip.
    auto* choices = new QStandardItemModel(this);
    // This entry takes index 0, so a drop-down's index is the file's column plus one; mapping()
    // takes the one off again.
    choices->appendRow(new QStandardItem(QStringLiteral("(none)")));
    for (qsizetype c = 0; c < table.header.size(); ++c) {
        const QString& header = table.header[c];
        // The number tells apart columns whose headers are equal or empty. The header is filled in
        // last, so a "%1" inside it stays as it is.
        auto* item = new QStandardItem(
            QStringLiteral("%1: %2").arg(c + 1).arg(oneLine(cut(header, kShownLength))));
        if (header.size() > kShownLength) item->setToolTip(oneLine(cut(header, kTipLength)));
        choices->appendRow(item);
    }
    for (size_t f = 0; f < columns.size(); ++f) {
        auto* combo = new QComboBox(fields);
        combo->setObjectName(QStringLiteral("cboMap_") + nameOf(columns[f].member));
        // Sized by a fixed length, not by measuring every column's text.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(int(kShownLength) / 2);
        // The model has to be set before the index, which can only select an entry that exists.
        combo->setModel(choices);
        // A mapping of -1 becomes 0, "(none)", and column 3 becomes 4. A field past the mapping's
        // end starts at "(none)" too.
        combo->setCurrentIndex(f < mapping.size() ? mapping[f] + 1 : 0);
        auto* label = new QLabel(columns[f].header + u':', fields);
        label->setBuddy(combo);
        form->addRow(label, combo);
        // Kept in the order of the columns: mapping() and comboFor() pair the two by position.
        combos_.push_back(combo);
        // Connected after the index is set: updatePreview() needs preview_ and every drop-down,
        // and neither is complete inside this loop.
        connect(combo, &QComboBox::currentIndexChanged, this, &ImportMappingDialog::updatePreview);
    }
    auto* scroll = new QScrollArea(this);
    // The scroll area takes ownership of the widget, which was made without a parent.
    scroll->setWidget(fields);
    scroll->setWidgetResizable(true);

    preview_ = new QStandardItemModel(this);
    auto* view = new QTableView(this);
    view->setObjectName(QStringLiteral("lstPreview"));
    view->setAccessibleName(QStringLiteral("The first rows as they will be read"));
    view->setModel(preview_);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* previewLabel = new QLabel(QStringLiteral("&Preview:"), this);
    previewLabel->setBuddy(view);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(intro);
    outer->addWidget(scroll, 3);
    outer->addWidget(previewLabel);
    outer->addWidget(view, 2);
    outer->addWidget(buttons);
    resize(720, 640);
    // The first fill, as no signal has called for one yet.
    updatePreview();
}

std::vector<int> ImportMappingDialog::mapping() const {
    std::vector<int> mapping;
    for (const QComboBox* combo : combos_) mapping.push_back(combo->currentIndex() - 1);
    return mapping;
}

// Null where no column has that member name.
QComboBox* ImportMappingDialog::comboFor(std::string_view member) const {
    for (size_t f = 0; f < columns_.size(); ++f)
        if (columns_[f].member == member) return combos_[f];
    return nullptr;
}

void ImportMappingDialog::updatePreview() {
    // Clearing drops the header labels along with the rows, so they are set again below.
    preview_->clear();
    const auto map = mapping();
    QStringList headers;
    for (const CsvColumn& c : columns_) headers << c.header;
    preview_->setHorizontalHeaderLabels(headers);
    for (size_t r = 0; r < table_.rows.size() && r < size_t(kPreviewRows); ++r) {
        QList<QStandardItem*> items;
        for (size_t f = 0; f < columns_.size(); ++f) {
            const int c = map[f];
            // A row shorter than the mapped column needs no check here: field() gives an empty
            // text past the row's end.
            items << new QStandardItem(c >= 0 ? oneLine(cut(table_.rows.field(r, c), kTipLength))
                                              : QString());
        }
        preview_->appendRow(items);
    }
}

// The model keeps a reference to the plan and reads it at each repaint, so the plan must outlive
// the dialog and its rows must stay unchanged meanwhile.
ImportPreviewDialog::ImportPreviewDialog(const ImportPlan& plan, const BookDefinition& def,
                                         std::function<void()> saveRefused, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dlgImportPreview"));
    setWindowTitle(QStringLiteral("Import CSV into %1").arg(def.caption));

    const QString summary = importSummary(plan.addedCount(), plan.refusedCount(), false);
    auto* label =
        new QLabel(summary + QStringLiteral(" Nothing is written until you press Import."), this);
    label->setObjectName(QStringLiteral("lblSummary"));
    label->setAccessibleName(summary);
    label->setWordWrap(true);

    // Which encoding the characters were read in: a file without a mark is
    // judged by its bytes, and the user should see the verdict.
    const QString readAs =
        plan.encoding.isEmpty() ? QString()
        : plan.encoding == u"Windows-1252"
            ? QStringLiteral("Characters read as Windows-1252: the file is not valid UTF-8.")
            : QStringLiteral("Characters read as %1.").arg(plan.encoding);
    auto* encoding = new QLabel(readAs, this);
    encoding->setObjectName(QStringLiteral("lblEncoding"));
    encoding->setAccessibleName(readAs);
    encoding->setVisible(!readAs.isEmpty());

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("lstRows"));
    view_->setAccessibleName(QStringLiteral("Rows of the file"));
    // The view does not own a model set on it; making it the model's parent frees the two
    // together.
    view_->setModel(new PlanModel(plan, def, view_));
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->verticalHeader()->hide();
    // Needs the model in place, since section 1, the result, does not exist before it.
    view_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    label->setBuddy(view_);

    auto* buttons = new QDialogButtonBox(this);
    auto* import = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    import->setObjectName(QStringLiteral("cmdImport"));
    import->setEnabled(plan.addedCount() > 0);
    import->setDefault(true);
    // The action role does not close the dialog, so the user can save the refused rows and still
    // choose to import or cancel.
    auto* save =
        buttons->addButton(QStringLiteral("Save &Refused Rows..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("cmdSaveRefused"));
    save->setEnabled(plan.refusedCount() > 0);
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(import, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The function is captured by copy because the click comes after the constructor's parameter
    // is gone; an empty one makes the button do nothing.
    connect(save, &QPushButton::clicked, this, [saveRefused] {
        if (saveRefused) saveRefused();
    });

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(label);
    outer->addWidget(encoding);
    outer->addWidget(view_, 1);
    outer->addWidget(buttons);
    resize(760, 520);
    view_->resizeColumnToContents(0);
}

}  // namespace tolvern
