// The reorder report's sort on keys made once a row: the order it gives is
// the order naturalCompare gave in a stable sort, over awkward texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/text_rules.h"
#include "reports/reorder_window.h"

namespace tolvern {
namespace {

// Numbers, leading zeros, case, accents, digits of other scripts, a pair
// of surrogates, blanks and nothing at all.
const QStringList kAwkward = {"",
                              "0",
                              "00",
                              "000",
                              "1",
                              "01",
                              "001",
                              "9",
                              "10",
                              "010",
                              "P-9",
                              "P-10",
                              "p-10",
                              "P-010",
                              "P-10a",
                              "P-10A",
                              "P10",
                              "P 10",
                              "a",
                              "A",
                              "b",
                              "B",
                              u8"é",
                              u8"É",
                              "e",
                              "E",
                              u8"ß",
                              "SS",
                              "ss",
                              u8"Ä",
                              u8"ä",
                              "z",
                              "Z",
                              "A1B2",
                              "A01B02",
                              "A1B10",
                              "-",
                              "_",
                              "~",
                              "9z",
                              "9-",
                              "x99999999999999999999",
                              "x100000000000000000000",
                              u8"\u0663",
                              u8"\uFF11",
                              u8"\U0001F600",
                              " ",
                              "a b",
                              "a  b",
                              "0x",
                              "0 ",
                              "/"};

// Only the sign of a comparison has a meaning, so both results are brought to -1, 0 or 1 first: -7
// gives 0 - 1 = -1.
int sign(int c) {
    return (c > 0) - (c < 0);
}

TEST(NaturalSortKey, OrdersAsNaturalCompare) {
    // Each pair is taken in both directions, and each text against itself. Zero has to match as
    // well: texts that tie under naturalCompare need equal keys, or the sort would reorder rows
    // that should keep the order of their records.
    for (const QString& a : kAwkward)
        for (const QString& b : kAwkward)
            EXPECT_EQ(sign(naturalSortKey(a).compare(naturalSortKey(b))),
                      sign(naturalCompare(a, b)))
                << a.toStdString() << " | " << b.toStdString();
}

// The comparator the report sorted with before: texts through
// naturalCompare, figures as numbers.
int oldCompare(const ReorderLine& a, const ReorderLine& b, int column) {
    // Compares and does not subtract, as a difference could overflow for figures far apart.
    auto number = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (column) {
        case 0:
            return naturalCompare(a.partNumber, b.partNumber);
        case 1:
            return naturalCompare(a.description, b.description);
        case 2:
            return naturalCompare(a.bin, b.bin);
        case 3:
            return number(a.quantity, b.quantity);
        case 4:
            return number(a.minimum, b.minimum);
        default:
            return number(a.shortfall(), b.shortfall());
    }
}

// Suppliers that tie under naturalCompare but not in the report's own
// order, and one group without a supplier.
ReorderReport awkwardReport() {
    const QStringList suppliers = {"Acme", "acme 01", "Acme 1", "Zeta", "", u8"Émile", "B10", "b9"};
    ReorderReport r;
    // Holds positions in r.groups and not pointers, since push_back can move the vector's
    // contents.
    QHash<QString, std::size_t> groupOf;
    for (int i = 0; i < 3 * int(kAwkward.size()); ++i) {
        ReorderLine l;
        l.record = i + 1;
        l.supplier = suppliers[i % suppliers.size()];
        // The step of 7 has no factor in common with 52, so 52 lines in a row go through every
        // text once. The offset k gives the three columns different texts on one line.
        const auto at = [&](int k) { return kAwkward[(i * 7 + k) % kAwkward.size()]; };
        l.partNumber = at(0);
        l.description = at(3);
        l.bin = at(11);
        // Quantities run 0, 1, 2, 3 and stay below the minimum, so each line has a shortfall of at
        // least 1.
        l.quantity = (i * 5) % 4;
        l.minimum = 4 + (i * 3) % 3;
        const QString key = supplierKey(l.supplier);
        if (!groupOf.contains(key)) {
            groupOf.insert(key, r.groups.size());
            r.groups.push_back({l.supplier, {}, {}});
        }
        r.groups[groupOf.value(key)].lines.push_back(l);
    }
    std::stable_sort(r.groups.begin(), r.groups.end(), supplierBefore);
    return r;
}

// What the report showed before: a stable sort of the report as read.
std::vector<std::vector<int>> oldOrder(ReorderReport r, int column, Qt::SortOrder order) {
    const bool down = order == Qt::DescendingOrder;
    std::stable_sort(r.groups.begin(), r.groups.end(),
                     [&](const SupplierGroup& a, const SupplierGroup& b) {
                         // A group without a supplier goes last whichever way the column is
                         // sorted, so this is settled before the direction is looked at.
                         if (a.supplier.isEmpty() != b.supplier.isEmpty())
                             return b.supplier.isEmpty();
                         const int c = naturalCompare(a.supplier, b.supplier);
                         // Only the first column turns the suppliers round; under the others they
                         // stay ascending.
                         return down && column == 0 ? c > 0 : c < 0;
                     });
    std::vector<std::vector<int>> records;
    for (SupplierGroup& g : r.groups) {
        std::stable_sort(g.lines.begin(), g.lines.end(),
                         [&](const ReorderLine& a, const ReorderLine& b) {
                             const int c = oldCompare(a, b, column);
                             // Descending asks for greater and does not reverse an ascending sort,
                             // so equal lines keep the order of their records both ways.
                             return down ? c > 0 : c < 0;
                         });
        // The row is added before the size is taken, so the markers run -1, -2, -3 and cannot be
        // mistaken for record numbers, which start at 1.
        records.emplace_back();
        records.back().push_back(-int(records.size()));  // stands for the supplier
        for (const ReorderLine& l : g.lines) records.back().push_back(l.record);
    }
    return records;
}

std::vector<std::vector<int>> shownOrder(const ReorderReport& r,
                                         const std::vector<std::vector<int>>& old) {
    // Suppliers named by where the old order put them.
    std::vector<std::vector<int>> records;
    for (const SupplierGroup& g : r.groups) {
        records.emplace_back();
        int was = 0;
        // A supplier is recognised by the record of its first line, which occurs only once. The
        // search starts behind the marker. When nothing is found was stays 0, a value no marker in
        // old has, and the comparison fails.
        for (std::size_t k = 0; k < old.size(); ++k)
            if (std::find(old[k].begin() + 1, old[k].end(), g.lines.front().record) != old[k].end())
                was = -int(k + 1);
        records.back().push_back(was);
        for (const ReorderLine& l : g.lines) records.back().push_back(l.record);
    }
    return records;
}

TEST(ReorderSort, GivesTheOrderOfTheOldStableSort) {
    for (int column = 0; column < 6; ++column)
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            ReorderModel model;
            model.setReport(awkwardReport());
            // Sorted by another column first: the order does not depend on it.
            model.sort((column + 3) % 6, order);
            // Column 0 is sorted after column 3, and column 5 after column 2. If ties kept the
            // order of the earlier sort and not that of the records, the two lists would differ.
            model.sort(column, order);
            const auto old = oldOrder(awkwardReport(), column, order);
            EXPECT_EQ(shownOrder(model.report(), old), old) << column << " " << order;
        }
}

}  // namespace
}  // namespace tolvern
