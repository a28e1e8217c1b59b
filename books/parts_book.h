#pragma once
// Parts Inventory: stocked parts, with the minimum-quantity rule that marks a
// part "****" and puts it on the order list.

#include "engine/book_engine.h"

namespace tolvern {

// The columns of the reorder report, in its window and on paper: each
// heading, and where its column starts on paper in average character widths
// of the table's font (a 50-character description fits its column; the last
// ends within the 89 columns of 10-point Arial that A4 holds between
// half-inch margins).
struct ReorderColumn {
    const char* heading;
    int at;
};
inline constexpr ReorderColumn kReorderColumns[] = {
    {"Part Number", 1}, {"Description", 16}, {"Bin", 56},
    {"Quantity", 64},   {"Minimum", 73},     {"Shortfall", 81},
};

const BookDefinition& partsDefinition();

class PartsBook : public BookEngine {
  public:
    PartsBook(BookForm& form, Platform& platform, FileSystem& fs, const QDir& folder)
        : BookEngine(partsDefinition(), form, platform, fs, folder) {}

    // The minimum-quantity rule; never fails the action that runs it.
    void CheckReorder();

  protected:
    std::vector<ListAppend> listLines(const FormValues& f) const override;
    PrintDocument printRecord(const FormValues& f) const override;
    void afterLoad() override { CheckReorder(); }
    void afterStep() override { CheckReorder(); }
    void afterToolbarSearch() override { CheckReorder(); }
};

}  // namespace tolvern
