#include "search/print_window.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "engine/attempt.h"
#include "gui/option_group.h"
#include "gui/window_placement.h"
#include "platform/print_document.h"
#include "search/entry_list_model.h"
#include "search/entry_list_view.h"
#include "search/search_window.h"
#include "store/cp1252.h"
#include "store/list_file.h"

namespace tolvern {

const std::vector<PrintOption>& printOptions() {
    static const std::vector<PrintOption> options = {
        {"Option1", "Parts  List", "parts.mdl", false},
        {"Option2", "Parts To Order List", "order.txt", false},
        {"Option3", "Manufacturer's", "man.lst", false},
        {"Option4", "Machine Records", "rec.lst", true},
    };
    return options;
}

PrintWindow::PrintWindow(Platform& platform, FileSystem& fs, const QDir& folder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      platform_(platform, this),
      fs_(fs),
      folder_(folder) {
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Print"));

    model_ = new EntryListModel(this);
    list_ = new EntryListView(this);
    list_->setObjectName(QStringLiteral("List1"));
    list_->setAccessibleName(QStringLiteral("Lines to print"));
    list_->setModel(model_);
    const QFontMetrics fm = list_->fontMetrics();
    list_->setMinimumSize(fm.averageCharWidth() * 56, fm.lineSpacing() * 18);

    auto* group = new QButtonGroup(this);
    const auto& table = printOptions();
    auto* right = new QVBoxLayout;
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto* option = new QRadioButton(table[i].label, this);
        option->setObjectName(table[i].name);
        group->addButton(option, static_cast<int>(i));
        options_.push_back(option);
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) chooseOption(static_cast<int>(i));
        });
    }
    right->addWidget(optionGroup(QStringLiteral("List to print"), options_, this));
    right->addStretch(1);

    auto* print = new QPushButton(QStringLiteral("&Print"), this);
    print->setObjectName(QStringLiteral("Command2"));
    print->setEnabled(false);  // until an option names the list to print
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    exit->setObjectName(QStringLiteral("Command1"));
    for (QPushButton* button : {print, exit}) {
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
    }

    // The list on the left, the options on the right, "&Print" under the
    // list on the left and "E&xit" at the right.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(print);
    bottom->addStretch(1);
    bottom->addWidget(exit);

    auto* grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(bottom, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border

    connect(print, &QPushButton::clicked, this, &PrintWindow::print);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

PrintWindow::~PrintWindow() = default;

QStringList PrintWindow::listLines() const {
    return model_->entries().texts();
}

void PrintWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (centred_) return;
    centred_ = true;
    centreIn(*this, platform_.desktopRect());
}

void PrintWindow::followListFile(const QString& name) {
    if (chosen_ >= 0 && printOptions()[size_t(chosen_)].listFile == name) chooseOption(chosen_);
}

void PrintWindow::chooseOption(int index) {
    chosen_ = index;
    if (auto* print = findChild<QPushButton*>(QStringLiteral("Command2"))) print->setEnabled(true);
    if (refused()) return;
    model_->setEntries(
        ListEntries(loadListBytes(fs_, folder_.filePath(printOptions()[index].listFile))));
}

bool PrintWindow::refused() {
    // The lists of a book with an import cut short name records it takes back.
    const auto why = listsRefusal(fs_, folder_, QString());
    if (!why) return false;
    model_->clear();
    platform_.messageBox(*why, style::kExclamation, kAppTitle);
    return true;
}

void PrintWindow::print() {
    if (chosen_ < 0) return;
    const PrintOption& option = printOptions()[chosen_];
    if (refused()) return;
    if (option.emptiesList) model_->clear();
    printListBytes(platform_, windowTitle() + QStringLiteral(" - ") + option.label.simplified(),
                   loadListBytes(fs_, folder_.filePath(option.listFile)));
}

PrintPieces listPrintPieces(const QString& title, const QByteArray& bytes) {
    // A few pages a piece: a list of millions of lines is never held as
    // text, laid out or painted whole.
    constexpr qint64 kLinesAPiece = 2000;
    PrintPieces pieces;
    pieces.title = title;
    pieces.total = bytes.count('\r') + (bytes.endsWith('\r') || bytes.endsWith("\r\n") ? 0 : 1);
    pieces.make = [bytes](const PrintPieces::Piece& piece) {
        // No font of its own: the printer's current one serves.
        PrintDocument doc;
        qint64 done = 0;
        forEachListLine(bytes.constData(), bytes.size(), [&](qsizetype start, qsizetype length) {
            doc.line(cp1252::decode(bytes.constData() + start, length));
            if (++done % kLinesAPiece != 0) return;
            piece(doc, done);
            doc = PrintDocument();
        });
        if (!doc.ops().empty()) piece(doc, done);
    };
    return pieces;
}

void printListBytes(Platform& platform, const QString& title, const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    const PrintPieces pieces = listPrintPieces(title, bytes);
    attempt([&] { platform.printPieces(nullptr, pieces); });
}

}  // namespace tolvern
