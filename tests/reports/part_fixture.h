/*
 * Fills a record by walking the fields of the Parts book's own definition and looking up the text
 * for each by its member name, then joins the records in list order.
 */
#pragma once
// A small "part.dat" made of records as the Parts book saves them.

#include <QByteArray>
#include <QHash>
#include <initializer_list>

#include "books/parts_book.h"
#include "store/book_record.h"

namespace tolvern::test {

struct Part {
    const char* partnum;
    const char* description;
    const char* dealer;
    const char* te;
    const char* bin;
    const char* qty;
    const char* dat;
    const char* notes = "";
};

inline BookRecord partRecord(const Part& p) {
    const QHash<QString, QString> values = {
        {"Partnum", QString::fromUtf8(p.partnum)},
        {"Description", QString::fromUtf8(p.description)},
        {"Dealer", QString::fromUtf8(p.dealer)},
        {"te", QString::fromUtf8(p.te)},
        {"txtbin", QString::fromUtf8(p.bin)},
        {"qty", QString::fromUtf8(p.qty)},
        {"dat", QString::fromUtf8(p.dat)},
        {"Notes", QString::fromUtf8(p.notes)},
    };
    BookRecord r;
    // The names must match exactly, case included. A field without an entry in the table is stored
    // as an empty string, and an entry that matches no field is dropped without a word.
    for (const FieldDef& f : partsDefinition().fields)
        r.store(f.member, values.value(memberName(f.member)));
    return r;
}

inline QByteArray partsFile(std::initializer_list<Part> parts) {
    QByteArray bytes;
    for (const Part& p : parts) bytes.append(partRecord(p).data(), BookRecord::size());
    return bytes;
}

}  // namespace tolvern::test
