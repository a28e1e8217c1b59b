/*
 * Stores the texts of a repair in a BookRecord, field by field, and lays the records end to end in
 * list order, so the third repair of a list becomes the third record of the file.
 */
#pragma once
// A small "record.dat" made of repairs as the Machine Records book saves them.

#include <QByteArray>
#include <initializer_list>

#include "store/book_record.h"

namespace tolvern::test {

struct RepairRecord {
    const char* key;  // rec11
    const char* department;
    const char* machine;
    const char* date;
    const char* down;
    const char* started = "";
    const char* finished = "";
};

inline BookRecord repairRecord(const RepairRecord& r) {
    BookRecord b;
    b.store("rec11", QString::fromUtf8(r.key));
    b.store("rec1", QString::fromUtf8(r.department));
    b.store("rec2", QString::fromUtf8(r.machine));
    // Left unset without a key, so a repair of empty strings stays an empty record. The key is
    // dereferenced here and must not be null.
    if (*r.key) b.store("rec3", QStringLiteral("J. Smith"));
    b.store("rec4", QString::fromUtf8(r.date));
    b.store("rec5", QString::fromUtf8(r.started));
    b.store("rec6", QString::fromUtf8(r.finished));
    b.store("rec7", QString::fromUtf8(r.down));
    for (const char* m : {"rec8", "rec9", "rec10"}) b.store(m, QString());
    return b;
}

inline QByteArray repairsFile(std::initializer_list<RepairRecord> repairs) {
    QByteArray bytes;
    for (const RepairRecord& r : repairs) bytes.append(repairRecord(r).data(), BookRecord::size());
    return bytes;
}

}  // namespace tolvern::test
