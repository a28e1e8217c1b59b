/*
 * Shows one of four list files and prints it. Choosing an option fills the model from the file;
 * printing does not use the model but reads the file again, and both steps first check for an
 * import cut short. A print-out is a PrintPieces: a title, a line count for the progress and a
 * make function that splits the bytes at carriage returns and hands out documents through
 * PieceMaker. Bytes in memory and files read in chunks share that last stage. chosen_, an index
 * into printOptions(), ties the radio buttons, Print and followListFile together.
 */
#include "search/print_window.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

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

// A row's position is its identity: it serves as button id and as chosen_. The table is built on
// the first call and lives on, so references into it stay valid.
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
            // toggled also fires for the button being switched off, which must not load its list.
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
    // Placed at the first show only, so a window hidden and shown again keeps the place the user
    // moved it to.
    if (centred_) return;
    centred_ = true;
    centreIn(*this, platform_.desktopRect());
}

void PrintWindow::followListFile(const QString& name) {
    // Going through chooseOption repeats the refusal check too, so its message box can come up
    // again here.
    if (chosen_ >= 0 && printOptions()[size_t(chosen_)].listFile == name) chooseOption(chosen_);
}

void PrintWindow::chooseOption(int index) {
    // Set before the check, so a refused choice still stands: Print stays enabled and checks
    // afresh at each press.
    chosen_ = index;
    if (auto* print = findChild<QPushButton*>(QStringLiteral("Command2"))) print->setEnabled(true);
    if (refused()) return;
    model_->setEntries(
        ListEntries(loadListBytes(fs_, folder_.filePath(printOptions()[index].listFile))));
}

// With no form name given, listsRefusal looks at every book in the table, so one unfinished import
// holds back all four lists, whichever is chosen.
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
    // The print-out comes from the file, so clearing the model first takes nothing from it. The
    // box then stays empty until another option is chosen or followListFile reads the list again.
    if (option.emptiesList) model_->clear();
    // simplified() folds the double space in the label: "Parts  List" gives the title "Print -
    // Parts List".
    printListFile(platform_, fs_, windowTitle() + QStringLiteral(" - ") + option.label.simplified(),
                  folder_.filePath(option.listFile));
}

namespace {

// Lines gathered into pieces of a few pages: a list of millions of lines is
// never held as text, laid out or painted whole.
class PieceMaker {
  public:
    explicit PieceMaker(const PrintPieces::Piece& piece) : piece_(piece) {}
    void line(const char* bytes, qsizetype length) {
        // No font of its own: the printer's current one serves.
        doc_.line(cp1252::decode(bytes, length));
        if (++done_ % kLinesAPiece != 0) return;
        // done_ counts from the start of the print-out, not of the piece: 4500 lines are handed
        // over as 2000, 4000 and, from finish(), 4500.
        piece_(doc_, done_);
        doc_ = PrintDocument();
    }
    void finish() {
        // After exactly 4000 lines the document has just been renewed and is empty, so no blank
        // piece follows.
        if (!doc_.ops().empty()) piece_(doc_, done_);
    }

  private:
    static constexpr qint64 kLinesAPiece = 2000;
    // Held by reference, so a PieceMaker must not outlive the make call that creates it.
    const PrintPieces::Piece& piece_;
    PrintDocument doc_;
    qint64 done_ = 0;
};

// The size of the chunks a list file is read in while it prints.
constexpr qint64 kChunk = qint64(1) << 20;

}  // namespace

PrintPieces listPrintPieces(const QString& title, const QByteArray& bytes) {
    PrintPieces pieces;
    pieces.title = title;
    // Text after the last line end counts as a line of its own: "a\r\nb" has one carriage return
    // and gives 2, and "a\r\nb\r\n" has two and also gives 2.
    pieces.total = bytes.count('\r') + (bytes.endsWith('\r') || bytes.endsWith("\r\n") ? 0 : 1);
    // The captured copy shares the array's data and keeps it alive until make runs, after this
    // function has returned.
    pieces.make = [bytes](const PrintPieces::Piece& piece) {
        PieceMaker maker(piece);
        forEachListLine(bytes.constData(), bytes.size(), [&](qsizetype start, qsizetype length) {
            maker.line(bytes.constData() + start, length);
        });
        maker.finish();
    };
    return pieces;
}

PrintPieces listFilePrintPieces(FileSystem& fs, const QString& title, const QString& path) {
    try {
        // The chunks below come straight from the file on disk, so an unfinished append has to be
        // completed before they are read.
        completeListAppend(fs, path);
    } catch (const FileError&) {
        // Not to be completed on disk: the list as it reads with the append.
        const QByteArray bytes = loadListBytes(fs, path);
        return bytes.isEmpty() ? PrintPieces{title, 0, {}} : listPrintPieces(title, bytes);
    }
    PrintPieces pieces;
    pieces.title = title;
    // The lines counted first, for the progress: the file in chunks, as the
    // print-out reads it, so that memory stays that of a chunk.
    const auto eachChunk = [&fs, path](const std::function<void(const char*, qint64)>& f) {
        const auto file = fs.open(path, OpenMode::Read);
        std::vector<char> chunk(static_cast<std::size_t>(kChunk));
        for (qint64 at = 0;;) {
            const qint64 n = file->readAt(at, chunk.data(), kChunk);
            if (n <= 0) return;
            f(chunk.data(), n);
            // Advances by what was really read, so a short read leaves no gap.
            at += n;
        }
    };
    try {
        qint64 ends = 0;
        char last[2] = {0, 0};
        qint64 size = 0;
        eachChunk([&](const char* p, qint64 n) {
            ends += std::count(p, p + n, '\r');
            // Must come before last[1] is overwritten: when a chunk is the single byte '\n' and
            // the one before ended in '\r', last becomes "\r\n" and no extra line is counted.
            last[0] = n > 1 ? p[n - 2] : last[1];
            last[1] = p[n - 1];
            size += n;
        });
        if (size == 0) return pieces;  // nothing to print
        pieces.total = ends + (last[1] == '\r' || (last[0] == '\r' && last[1] == '\n') ? 0 : 1);
    } catch (const FileError&) {
        return pieces;  // a missing list prints nothing
    }
    // Split as forEachListLine splits, with a line or its line end running
    // over from one chunk into the next.
    pieces.make = [eachChunk](const PrintPieces::Piece& piece) {
        PieceMaker maker(piece);
        // Holds the start of a line whose end is in a later chunk. From "ab\rc" and "d\re" the
        // first chunk prints ab and keeps c, the second prints cd and keeps e, and e is printed
        // after the last chunk.
        QByteArray pending;
        bool afterCr = false;  // the chunk before ended in a carriage return
        eachChunk([&](const char* p, qint64 n) {
            // A "\r\n" can be split between two chunks; without this skip its line feed would
            // become the first character of the next line.
            qint64 start = afterCr && p[0] == '\n' ? 1 : 0;
            afterCr = false;
            while (start < n) {
                const void* cr = std::memchr(p + start, '\r', std::size_t(n - start));
                if (!cr) {
                    // Appended rather than assigned, since a line may run through several chunks.
                    pending.append(p + start, n - start);
                    return;
                }
                const qint64 end = static_cast<const char*>(cr) - p;
                if (pending.isEmpty()) {
                    // A line lying whole within the chunk is decoded from it directly, without a
                    // copy; a blank line arrives here with length 0.
                    maker.line(p + start, end - start);
                } else {
                    pending.append(p + start, end - start);
                    maker.line(pending.constData(), pending.size());
                    pending.clear();
                }
                start = end + 1;
                if (start < n && p[start] == '\n') ++start;
                if (start == n) afterCr = true;
            }
        });
        if (!pending.isEmpty()) maker.line(pending.constData(), pending.size());
        maker.finish();
    };
    return pieces;
}

void printListFile(Platform& platform, FileSystem& fs, const QString& title, const QString& path) {
    attempt([&] {
        const PrintPieces pieces = listFilePrintPieces(fs, title, path);
        // An empty make means there is nothing to print. Otherwise the file is read while it
        // prints, so this call stands inside attempt along with the preparation.
        if (pieces.make) platform.printPieces(nullptr, pieces);
    });
}

void printListBytes(Platform& platform, const QString& title, const QByteArray& bytes) {
    // listPrintPieces would count an empty array as one line, so it is turned away first.
    if (bytes.isEmpty()) return;
    const PrintPieces pieces = listPrintPieces(title, bytes);
    attempt([&] { platform.printPieces(nullptr, pieces); });
}

}  // namespace tolvern
