#pragma once
// Parts Inventory: stocked parts, with the minimum-quantity rule that marks a
// part "****" and puts it on the order list.

#include "engine/book_engine.h"

namespace tolvern {

const BookDefinition& partsDefinition();

class PartsBook : public BookEngine {
  public:
    PartsBook(BookForm& form, Platform& platform, FileSystem& fs, const QDir& folder)
        : BookEngine(partsDefinition(), form, platform, fs, folder) {}

    // The minimum-quantity rule; never fails the action that runs it.
    void CheckReorder();

  protected:
    std::vector<ListAppend> listLines(const BookForm& f) const override;
    PrintDocument printRecord() const override;
    void afterLoad() override { CheckReorder(); }
    void afterStep() override { CheckReorder(); }
    void afterToolbarSearch() override { CheckReorder(); }
};

}  // namespace tolvern
