#pragma once
// The bench's own data: Parts books and list files of a chosen size, made
// quickly and the same way on every run (a fixed seed).

#include <QString>
#include <cstdint>
#include <string>

namespace tolvern::bench {

// A Parts data file of `records` records: numbered parts "P0000001" ... with
// descriptions, suppliers and telephones, and, as New leaves a book, an empty
// record at the end. Flushed, so later flushes write only what changed.
void writePartsBook(const QString& path, int records);

// The part number and description of record n of such a book.
QString partNumberOf(int n);
QString descriptionOf(int n);

// A key list of `lines` part descriptions in no particular order, CR LF.
void writeKeyList(const QString& path, int lines, std::uint64_t seed);

// "rec.lst" as the Machine Records book writes it: summary blocks of eleven
// or more lines, cut at exactly `lines` lines.
void writeRepairSummaries(const QString& path, int lines, std::uint64_t seed);

// A word that starts many entries of a key list, for typing into the search box.
std::string typingWord(std::uint64_t index);

}  // namespace tolvern::bench
