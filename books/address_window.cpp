// The Address Book window: the company and its address in the left column
// (City beside State, Country beside Zip), the ways to reach it in the right
// column, and a picture between them.

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "books/address_book.h"
#include "books/book_catalog.h"
#include "platform/qt/icons.h"

namespace tolvern {
namespace {

class AddressWindow : public BookWindow {
  public:
    AddressWindow(Platform& platform, FileSystem& fs, const QDir& folder)
        : BookWindow(addressDefinition(), platform, fs, folder, &makeBook<AddressBook>) {}

  protected:
    // BookWindow::build() calls this after makeFields(), so the labels and boxes already exist and
    // are only placed here.
    void layoutForm(QWidget* page) override {
        auto* outer = new QVBoxLayout(page);
        auto* frame = new QGroupBox(page);
        frame->setObjectName(QStringLiteral("Frame1"));
        auto* columns = new QHBoxLayout(frame);

        auto* left = new QGridLayout;
        int row = 0;
        // These boxes span columns 1 to 3, so they end level with the second box of the paired
        // rows below.
        for (const char* m : {"Tet1", "Tet2", "Tet3", "Tet4"}) {
            left->addWidget(label(m), row, 0, Qt::AlignRight);
            left->addWidget(box(m), row++, 1, 1, 3);
        }
        // City lands in row 4 and Country in row 5: label and box in columns 0 and 1, the
        // partner's in 2 and 3.
        for (auto [first, second] : {std::pair{"Tet5", "Tet6"}, std::pair{"Tet7", "Tet8"}}) {
            left->addWidget(label(first), row, 0, Qt::AlignRight);
            left->addWidget(box(first), row, 1);
            left->addWidget(label(second), row, 2, Qt::AlignRight);
            left->addWidget(box(second), row++, 3);
        }
        left->setColumnStretch(1, 3);
        left->setColumnStretch(3, 2);
        // row is now 6, an empty row that takes the spare height and so keeps the fields together
        // at the top.
        left->setRowStretch(row, 1);

        auto* picture = new QLabel(frame);
        picture->setObjectName(QStringLiteral("Picture1"));
        picture->setPixmap(toolbarIcon(QStringLiteral("Book")).pixmap(96, 96));
        picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        picture->setAccessibleName(QStringLiteral("Address book"));

        auto* right = new QGridLayout;
        row = 0;
        for (const char* m : {"Tet9", "Tet10", "Tet11", "Tet12"}) {
            right->addWidget(label(m), row, 0, Qt::AlignRight);
            right->addWidget(box(m), row++, 1);
        }
        right->setColumnStretch(1, 1);
        right->setRowStretch(row, 1);

        // Spare width is shared 3 to 2 between the grids; the picture has stretch 0 and takes none
        // of it.
        columns->addLayout(left, 3);
        columns->addSpacing(12);
        columns->addWidget(picture, 0);
        columns->addSpacing(12);
        columns->addLayout(right, 2);
        outer->addWidget(frame);
        outer->addStretch(1);

        // Tab goes down the left column, then from Zip (Tet8) past the picture to Telephone
        // (Tet9).
        setFieldOrder({"Tet1", "Tet2", "Tet3", "Tet4", "Tet5", "Tet6", "Tet7", "Tet8", "Tet9",
                       "Tet10", "Tet11", "Tet12"});
    }
};

}  // namespace

// A const at namespace scope is local to its file by default; the extern declaration in
// book_catalog.h makes this one visible to bookCatalog().
const BookWindowFactory createAddressWindow = &createBookWindow<AddressWindow>;

}  // namespace tolvern
