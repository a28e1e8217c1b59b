#pragma once
// Address Book: suppliers and manufacturers, one company a record, keyed by
// the company name.

#include "engine/book_engine.h"

namespace tolvern {

const BookDefinition& addressDefinition();

class AddressBook : public BookEngine {
  public:
    AddressBook(BookForm& form, Platform& platform, FileSystem& fs, const QDir& folder)
        : BookEngine(addressDefinition(), form, platform, fs, folder) {}

    // The Search window's "Go To:" for the option "Address Book".

  protected:
    std::vector<ListAppend> listLines(const FormValues& f) const override;
    PrintDocument printRecord(const FormValues& f) const override;
};

}  // namespace tolvern
