// The Parts Inventory window: three columns of labelled boxes in a frame,
// the notes across two columns and the order marker under the right column.

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "books/book_catalog.h"
#include "books/parts_book.h"

namespace tolvern {
namespace {

class PartsWindow : public BookWindow {
  public:
    PartsWindow(Platform& platform, FileSystem& fs, const QDir& folder)
        : BookWindow(partsDefinition(), platform, fs, folder, &makeBook<PartsBook>) {}

  protected:
    void layoutForm(QWidget* page) override {
        auto* outer = new QVBoxLayout(page);
        auto* frame = new QGroupBox(page);
        frame->setObjectName(QStringLiteral("Frame1"));
        auto* grid = new QGridLayout(frame);
        const char* rows[4][3] = {
            {"Partnum", "Contact", "qty"},
            {"Description", "txtbin", "dat"},
            {"Dealer", "te", "manum"},
            {"Supply", "te2", "mnum"},
        };
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                grid->addWidget(label(rows[r][c]), r, c * 2, Qt::AlignRight);
                grid->addWidget(box(rows[r][c]), r, c * 2 + 1);
            }
        }
        grid->addWidget(label("Notes"), 4, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(box("Notes"), 4, 1, 1, 3);
        grid->addWidget(label("locate"), 4, 4, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(box("locate"), 4, 5);
        grid->addWidget(box("Od"), 5, 5, Qt::AlignLeft);
        // The two quantities are short numbers: narrow boxes.
        for (const char* m : {"qty", "dat"})
            box(m)->setMaximumWidth(
                box(m)->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
        // The part number and the description are what a user looks for:
        // shown whole wherever the window has room, scrolled to where not.
        keepWholeText({"Partnum", "Description"});
        grid->setRowStretch(4, 1);
        for (int c : {1, 3}) grid->setColumnStretch(c, 3);
        grid->setColumnStretch(5, 2);
        outer->addWidget(frame);

        // The two "Telephone:" boxes told apart for a screen reader.
        box("te")->setAccessibleName(QStringLiteral("Supplier telephone"));
        box("te2")->setAccessibleName(QStringLiteral("Manufacturer telephone"));

        setFieldOrder({"Partnum", "Contact", "qty", "Description", "txtbin", "dat", "Dealer", "te",
                       "manum", "Supply", "te2", "mnum", "Notes", "locate"});
    }
};

}  // namespace

const BookWindowFactory createPartsWindow = &createBookWindow<PartsWindow>;

}  // namespace tolvern
