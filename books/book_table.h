#pragma once
// The six books in the frame's order: each one's description and how to make
// its engine. Windows, tests and the benchmark all take the books from here.

#include <array>
#include <memory>

#include "engine/book_engine.h"

namespace tolvern {

using MakeBook = std::unique_ptr<BookEngine> (*)(BookForm&, Platform&, FileSystem&, const QDir&);

template <class Book>
std::unique_ptr<BookEngine> makeBook(BookForm& form, Platform& platform, FileSystem& fs,
                                     const QDir& folder) {
    return std::make_unique<Book>(form, platform, fs, folder);
}

struct BookKind {
    const char* name;
    const BookDefinition& (*definition)();
    MakeBook make;
};

const std::array<BookKind, 6>& bookTable();

}  // namespace tolvern
