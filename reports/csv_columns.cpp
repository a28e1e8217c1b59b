#include "reports/csv_columns.h"

#include <QHash>

#include "books/purchase_orders_book.h"

namespace tolvern {
namespace {

std::vector<CsvColumn> purchaseOrderColumns() {
    std::vector<CsvColumn> columns = {
        {"Text1", "Date"},       {"Text6", "Contact"},    {"Text2", "P.O. #"},
        {"Text5", "Telephone"},  {"Text3", "To"},         {"Text7", "Date Req"},
        {"Text4", "Vendor"},     {"Text8", "Ship Via"},   {"Text65", "Ship To 1"},
        {"Text58", "Ship To 2"}, {"Text59", "Ship To 3"},
    };
    int n = 0;
    for (const PurchaseOrderRow& row : purchaseOrderRows()) {
        const QString at = QStringLiteral(" %1").arg(++n);
        columns.push_back({row.quantity, QStringLiteral("Quantity") + at});
        columns.push_back({row.item, QStringLiteral("Item") + at});
        columns.push_back({row.unitCost, QStringLiteral("Unit Cost") + at});
        columns.push_back({row.total, QStringLiteral("Total") + at});
    }
    columns.push_back({"Text57", "Ordered By"});
    columns.push_back({"Text61", "Reason For Purchase"});
    return columns;
}

const QHash<QString, std::vector<CsvColumn>>& columnTable() {
    static const QHash<QString, std::vector<CsvColumn>> table = {
        {"part.dat",
         {{"Partnum", "Part Number"},
          {"Contact", "Contact"},
          {"qty", "Quantity"},
          {"Description", "Description"},
          {"txtbin", "Bin#"},
          {"dat", "Min Qty"},
          {"Dealer", "Supplier"},
          {"te", "Supplier Telephone"},
          {"manum", "Department"},
          {"Supply", "Manufacturer"},
          {"te2", "Manufacturer Telephone"},
          {"mnum", "Machine #"},
          {"Notes", "Notes"},
          {"locate", "Location On Machine"},
          {"Od", "On Order"}}},
        {"po.dat", purchaseOrderColumns()},
        {"note.dat",
         {{"Tet1", "Company Name"},
          {"Tet2", "Contact"},
          {"Tet3", "Address 1"},
          {"Tet4", "Address 2"},
          {"Tet5", "City"},
          {"Tet6", "State"},
          {"Tet7", "Country"},
          {"Tet8", "Zip"},
          {"Tet9", "Telephone"},
          {"Tet10", "Fax"},
          {"Tet11", "Email Address"},
          {"Tet12", "Internet Address"}}},
        {"record.dat",
         {{"rec1", "Department"},
          {"rec11", "Record#"},
          {"rec2", "Machine Name"},
          {"rec4", "Enter Date"},
          {"rec3", "Repaired By"},
          {"rec5", "Time Started"},
          {"rec6", "Time Finished"},
          {"rec7", "Total Down Time"},
          {"rec8", "Problem Analysis"},
          {"rec9", "Solution"},
          {"rec10", "Work Done"}}},
        {"worder.dat",
         {{"order1", "Work Order #"},
          {"order2", "Req By"},
          {"order3", "Department"},
          {"order4", "Date Req"},
          {"order5", "Date Needed"},
          {"order6", "Work Requested"},
          {"order7", "Purpose Of Work Requested"},
          {"order8", "Assigned To"},
          {"order9", "Date Completed"}}},
        {"idea.dat", {{"rich2", "Title"}, {"rich1", "Note"}}},
    };
    return table;
}

}  // namespace

std::vector<CsvColumn> csvColumns(const BookDefinition& def) {
    const auto& table = columnTable();
    if (const auto it = table.constFind(def.dataFile); it != table.constEnd()) return *it;
    // A book without a table of its own: its fields in save order.
    std::vector<CsvColumn> columns;
    for (const FieldDef& f : def.fields) {
        QString label = f.label;
        if (label.endsWith(u':')) label.chop(1);
        label = label.trimmed();
        columns.push_back(
            {f.member, label.isEmpty()
                           ? QString::fromLatin1(f.member.data(), qsizetype(f.member.size()))
                           : label});
    }
    return columns;
}

}  // namespace tolvern
