// The Purchase Orders window: the order's header and ship-to lines, the
// twelve line items under their column headings, each with its "Total"
// button, and the footer with who ordered and why.

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "books/book_catalog.h"
#include "books/date_picture.h"
#include "books/purchase_orders_book.h"

namespace tolvern {
namespace {

// Arranges the boxes and labels that box() and label() hand out by member name, and joins the date
// picture and the "Total" buttons to the book. The base class is given the function that makes the
// matching book, and the click handlers rely on that.
class PurchaseOrdersWindow : public BookWindow {
  public:
    PurchaseOrdersWindow(Platform& platform, FileSystem& fs, const QDir& folder)
        : BookWindow(purchaseOrdersDefinition(), platform, fs, folder,
                     &makeBook<PurchaseOrdersBook>) {}

  protected:
    // The tab order has to come last: it uses the picture made by makeHeader and the buttons made
    // by makeItems. Run earlier, it would meet a null picture and an empty button list. The footer
    // alone has a stretch, so it takes the spare height.
    void layoutForm(QWidget* page) override {
        auto* outer = new QVBoxLayout(page);
        outer->addWidget(makeHeader(page));
        outer->addWidget(makeItems(page));
        outer->addWidget(makeFooter(page), 1);
        makeTabOrder();
    }

  private:
    // The cast is unchecked and holds only because the constructor passes
    // makeBook<PurchaseOrdersBook>. Change the two together.
    PurchaseOrdersBook& book() { return static_cast<PurchaseOrdersBook&>(engine()); }

    QWidget* makeHeader(QWidget* page) {
        auto* frame = new QGroupBox(page);
        auto* grid = new QGridLayout(frame);

        picture_ = makeDatePicture(frame);
        // The book is looked up when the picture is clicked, not while the window is being laid
        // out. Naming this window as the context ends the connection when the window is destroyed.
        connect(picture_, &QToolButton::clicked, this, [this] { book().stampDate(); });
        box("Text1")->setAccessibleName(QStringLiteral("Date"));
        grid->addWidget(picture_, 0, 0, Qt::AlignRight);
        grid->addWidget(box("Text1"), 0, 1);

        // Left the order's own lines, right the vendor's: as on the print-out.
        const char* left[] = {"Text2", "Text3", "Text4"};
        // These four start in grid row 0, while the three on the left start in row 1, below the
        // date. That puts Contact beside Date, Telephone beside P.O. # and Ship Via beside Vendor.
        const char* right[] = {"Text6", "Text5", "Text7", "Text8"};
        for (int r = 0; r < 3; ++r) {
            grid->addWidget(label(left[r]), r + 1, 0, Qt::AlignRight);
            grid->addWidget(box(left[r]), r + 1, 1);
        }
        for (int r = 0; r < 4; ++r) {
            grid->addWidget(label(right[r]), r, 3, Qt::AlignRight);
            grid->addWidget(box(right[r]), r, 4);
        }

        grid->addWidget(label("Text65"), 4, 0, Qt::AlignRight);
        grid->addWidget(box("Text65"), 4, 1, 1, 4);
        // The second and third ship-to lines have no label on screen, so the name is given for
        // screen readers.
        box("Text58")->setAccessibleName(QStringLiteral("Ship To:, line 2"));
        grid->addWidget(box("Text58"), 5, 1, 1, 4);
        box("Text59")->setAccessibleName(QStringLiteral("Ship To:, line 3"));
        // Takes column 1 only, whereas the two lines above span columns 1 to 4 and so run under
        // both halves of the header.
        grid->addWidget(box("Text59"), 6, 1);

        // Column 2 holds no box of its own; it is the gap between the left and right halves.
        grid->setColumnMinimumWidth(2, 24);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(4, 1);
        return frame;
    }

    QWidget* makeItems(QWidget* page) {
        auto* frame = new QGroupBox(page);
        auto* grid = new QGridLayout(frame);
        grid->setVerticalSpacing(3);

        // Grid columns from left to right, numbered from 0. Each "$" sign has its own column, so
        // the headings "Unit Cost" and "Total" start at the sign and span two.
        enum { kQuantity, kItem, kCostSign, kCost, kButton, kTotalSign, kTotal };
        auto heading = [&](const QString& text, int column, int span) {
            auto* l = new QLabel(text, frame);
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            grid->addWidget(l, 0, column, 1, span);
        };
        heading(QStringLiteral("Quantity"), kQuantity, 1);
        heading(QStringLiteral("Item Number And Description"), kItem, 1);
        heading(QStringLiteral("Unit Cost"), kCostSign, 2);
        heading(QStringLiteral("Total"), kTotalSign, 2);

        // The width of eleven zeros in the window's font, used as the least width of the number
        // boxes. The item box gets no such minimum; it has 5 of the 8 stretch parts instead, so it
        // takes most of the spare width.
        const int narrow = fontMetrics().horizontalAdvance(QLatin1Char('0')) * 11;
        const auto& rows = purchaseOrderRows();
        for (int i = 0; i < int(rows.size()); ++i) {
            const PurchaseOrderRow& r = rows[i];
            // Grid row 0 holds the headings, so item 0 goes in row 1 and is also read out as "row
            // 1". The book still counts from 0.
            const int line = i + 1;
            const QString suffix = QStringLiteral(", row %1").arg(line);
            auto place = [&](std::string_view member, const char* column, int at) {
                QWidget* w = box(member);
                w->setAccessibleName(QString::fromLatin1(column) + suffix);
                if (at != kItem) w->setMinimumWidth(narrow);
                grid->addWidget(w, line, at);
            };
            place(r.quantity, "Quantity", kQuantity);
            place(r.item, "Item Number And Description", kItem);
            grid->addWidget(new QLabel(QStringLiteral("$"), frame), line, kCostSign);
            place(r.unitCost, "Unit Cost", kCost);
            grid->addWidget(new QLabel(QStringLiteral("$"), frame), line, kTotalSign);
            place(r.total, "Total", kTotal);

            auto* button = new QPushButton(QStringLiteral("Total"), frame);
            button->setObjectName(memberName(r.button));
            button->setAccessibleName(QStringLiteral("Work Out Total") + suffix);
            button->setToolTip(QStringLiteral("Quantity times Unit Cost"));
            // In a dialog, push buttons are auto-default and Enter could press one; this rules
            // that out for the twelve buttons here.
            button->setAutoDefault(false);
            // The row number is captured by value, since the loop variable is gone by the time
            // anyone clicks.
            connect(button, &QPushButton::clicked, this, [this, i] { book().totalRow(i); });
            grid->addWidget(button, line, kButton);
            // Added once per row and in row order, so buttons_[i] belongs to row i; makeTabOrder
            // counts on this.
            buttons_.push_back(button);
        }
        grid->setColumnStretch(kQuantity, 1);
        grid->setColumnStretch(kItem, 5);
        grid->setColumnStretch(kCost, 1);
        grid->setColumnStretch(kTotal, 1);
        return frame;
    }

    QWidget* makeFooter(QWidget* page) {
        auto* frame = new QGroupBox(page);
        auto* grid = new QGridLayout(frame);
        grid->addWidget(label("Text57"), 0, 0, Qt::AlignRight);
        grid->addWidget(box("Text57"), 0, 1);
        grid->addWidget(label("Text61"), 1, 0, Qt::AlignRight | Qt::AlignTop);
        auto* reason = box("Text61");
        // Leaves room for at least five lines of the reason. The row's stretch below lets it grow
        // with the window.
        reason->setMinimumHeight(reason->fontMetrics().lineSpacing() * 5);
        grid->addWidget(reason, 1, 1, 1, 2);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(2, 1);
        grid->setRowStretch(1, 1);
        return frame;
    }

    // Reading order: the header row by row (the date box before its
    // picture, so the window opens in a box), the items across each row with
    // its button before its total, then the footer. The chain starts at the
    // first box made, so the window itself stays at its end.
    void makeTabOrder() {
        QWidget* before = box("Text1");
        auto chain = [&](QWidget* w) {
            // Each call links just one pair, from the last widget to the next, so the links must
            // be made from front to back. A widget left out of the chain keeps whatever place it
            // had.
            QWidget::setTabOrder(before, w);
            before = w;
        };
        chain(picture_);
        for (std::string_view m : {"Text6", "Text2", "Text5", "Text3", "Text7", "Text4", "Text8",
                                   "Text65", "Text58", "Text59"})
            chain(box(m));
        const auto& rows = purchaseOrderRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::string_view m : {rows[i].quantity, rows[i].item, rows[i].unitCost})
                chain(box(m));
            chain(buttons_[i]);
            chain(box(rows[i].total));
        }
        chain(box("Text57"));
        chain(box("Text61"));
    }

    // Both members only point at widgets that their Qt parents own and delete.
    QToolButton* picture_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

}  // namespace

// The class itself is hidden in the unnamed namespace, so other code makes this window through
// this constant.
const BookWindowFactory createPurchaseOrdersWindow = &createBookWindow<PurchaseOrdersWindow>;

}  // namespace tolvern
