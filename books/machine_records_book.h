#pragma once
// Machine Records: the repair log, one record per repair job under a record
// number of the user's choosing.

#include "engine/book_engine.h"

namespace tolvern {

const BookDefinition& machineRecordsDefinition();

class MachineRecordsBook : public BookEngine {
  public:
    MachineRecordsBook(BookForm& form, Platform& platform, FileSystem& fs, const QDir& folder)
        : BookEngine(machineRecordsDefinition(), form, platform, fs, folder) {}

    // The picture beside the date box: today's date into `rec4`.
    void stampDate();

  protected:
    std::vector<ListAppend> listLines(const FormValues& f) const override;
    PrintDocument printRecord(const FormValues& f) const override;
};

}  // namespace tolvern
