// The Work Orders window: the heading "Work Order #" above the frame; in it
// the number alone, then the request in rows of two, the two texts one under
// the other, and who did it and when at the bottom.

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "books/book_catalog.h"
#include "books/work_orders_book.h"

namespace tolvern {
namespace {

// Supplies only the layout and the definition; saving, searching and stepping through records are
// left to the WorkOrdersBook engine named in the constructor.
class WorkOrdersWindow : public BookWindow {
  public:
    WorkOrdersWindow(Platform& platform, FileSystem& fs, const QDir& folder)
        : BookWindow(workOrdersDefinition(), platform, fs, folder, &makeBook<WorkOrdersBook>) {}

  protected:
    void layoutForm(QWidget* page) override {
        static const struct {
            const char* member;
            const char* label;
        } labelNames[] = {
            {"order1", "Label2"}, {"order2", "Label3"}, {"order3", "Label5"},
            {"order4", "Label4"}, {"order5", "Label6"}, {"order6", "Label7"},
            {"order7", "Label8"}, {"order8", "Label9"}, {"order9", "Label10"},
        };
        // The label numbers don't follow the member order (order3 is Label5, order4 is Label4), so
        // they are looked up in the table, not computed.
        for (const auto& n : labelNames)
            label(n.member)->setObjectName(QString::fromLatin1(n.label));

        auto* outer = new QVBoxLayout(page);
        auto* heading = new QLabel(QStringLiteral("Work Order #"), page);
        heading->setObjectName(QStringLiteral("Label1"));
        // font() gives a copy, so the change shows only after setFont; a 10 point font becomes 14.
        QFont big = heading->font();
        big.setBold(true);
        big.setPointSizeF(big.pointSizeF() * 1.4);
        heading->setFont(big);
        outer->addWidget(heading);

        auto* frame = new QGroupBox(page);
        frame->setObjectName(QStringLiteral("Frame1"));
        auto* grid = new QGridLayout(frame);
        // A pair fills two columns, so pairs starting at 0 and 2 share a row without overlapping.
        auto pairAt = [&](const char* member, int row, int column) {
            grid->addWidget(label(member), row, column, Qt::AlignRight);
            grid->addWidget(box(member), row, column + 1);
        };
        pairAt("order1", 0, 0);
        pairAt("order2", 1, 0);
        pairAt("order3", 1, 2);
        pairAt("order4", 2, 0);
        pairAt("order5", 2, 2);
        // These boxes span columns 1 to 3, and their rows alone stretch, so they take the spare
        // height.
        for (auto [member, row] : {std::pair{"order6", 3}, std::pair{"order7", 4}}) {
            grid->addWidget(label(member), row, 0, Qt::AlignRight | Qt::AlignTop);
            grid->addWidget(box(member), row, 1, 1, 3);
            grid->setRowStretch(row, 1);
        }
        pairAt("order8", 5, 0);
        pairAt("order9", 5, 2);
        // Equal stretch on the box columns shares the spare width; the label columns stay narrow.
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        outer->addWidget(frame, 1);

        // Matches the grid read left to right, top to bottom; a box moved there must move here
        // too.
        setFieldOrder({"order1", "order2", "order3", "order4", "order5", "order6", "order7",
                       "order8", "order9"});
    }
};

}  // namespace

// A namespace-scope const is local to its file unless declared extern earlier, so an included
// header must declare it for other files to link.
const BookWindowFactory createWorkOrdersWindow = &createBookWindow<WorkOrdersWindow>;

}  // namespace tolvern
