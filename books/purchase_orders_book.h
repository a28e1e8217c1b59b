#pragma once
// Purchase Orders: orders of up to twelve line items, each with its own
// "Total" button that works out quantity times unit cost.

#include <array>
#include <optional>

#include "engine/book_engine.h"

namespace tolvern {

const BookDefinition& purchaseOrdersDefinition();

// One line item: its four boxes and the button that totals it.
struct PurchaseOrderRow {
    MemberName quantity;
    MemberName item;
    MemberName unitCost;
    MemberName total;
    std::string_view button;
};

// The twelve rows from top to bottom.
const std::array<PurchaseOrderRow, 12>& purchaseOrderRows();

// Quantity times unit cost, both read in the locale, in the general numeric
// form. None when either text is empty or no number, or the product has no
// finite value: the total box then keeps what it holds.
std::optional<QString> rowTotal(const QLocale& locale, const QString& quantity,
                                const QString& unitCost);

class PurchaseOrdersBook : public BookEngine {
  public:
    PurchaseOrdersBook(BookForm& form, Platform& platform, FileSystem& fs, const QDir& folder)
        : BookEngine(purchaseOrdersDefinition(), form, platform, fs, folder) {}

    // A row's "Total" button (row 0 is the top one). Touches only that row's
    // total, saves nothing, and leaves the total alone when there is no product.
    void totalRow(int row);
    // The picture beside the order date: today's date into `Text1`.
    void stampDate();

  protected:
    std::vector<ListAppend> listLines(const FormValues& f) const override;
    PrintDocument printRecord(const FormValues& f) const override;
};

}  // namespace tolvern
