#pragma once
// Work Orders: who asked for what work, when, and who did it; keyed by a
// work order number that must be given and unique.

#include "engine/book_engine.h"

namespace tolvern {

const BookDefinition& workOrdersDefinition();

class WorkOrdersBook : public BookEngine {
  public:
    WorkOrdersBook(BookForm& form, Platform& platform, FileSystem& fs, const QDir& folder)
        : BookEngine(workOrdersDefinition(), form, platform, fs, folder) {}

    // The Search window's "Go To:" for the option "Work Orders".

  protected:
    std::vector<ListAppend> listLines(const FormValues& f) const override;
    PrintDocument printRecord(const FormValues& f) const override;
};

}  // namespace tolvern
