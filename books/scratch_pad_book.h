#pragma once
// Scratch Pad: free-form notes, a title and a text each; keyed by the title.

#include "engine/book_engine.h"

namespace tolvern {

const BookDefinition& scratchPadDefinition();

class ScratchPadBook : public BookEngine {
  public:
    ScratchPadBook(BookForm& form, Platform& platform, FileSystem& fs, const QDir& folder)
        : BookEngine(scratchPadDefinition(), form, platform, fs, folder) {}

    // The Search window's "Go To:" for the option "Scratch Pad".

  protected:
    std::vector<ListAppend> listLines(const FormValues& f) const override;
    PrintDocument printRecord(const FormValues& f) const override;
};

}  // namespace tolvern
