#pragma once
// The two dialogs of a CSV import: which column fills each field (when the
// file's headers do not all match), and the rows that will be added or
// refused, before anything is written.

#include <QDialog>
#include <functional>
#include <vector>

#include "reports/csv_import.h"

class QComboBox;
class QLabel;
class QTableView;
class QStandardItemModel;

namespace tolvern {

// `dlgImportMapping`: a combo box per field (`cboMap_<member>`): "(none)" or
// one of the file's columns, with a preview of the first rows as mapped.
class ImportMappingDialog : public QDialog {
    Q_OBJECT
  public:
    // `unknown`: the headers of the columns no field took, named in its text.
    ImportMappingDialog(const std::vector<CsvColumn>& columns, const CsvTable& table,
                        std::vector<int> mapping, const QStringList& unknown,
                        QWidget* parent = nullptr);
    std::vector<int> mapping() const;
    QComboBox* comboFor(std::string_view member) const;

  private:
    void updatePreview();
    const std::vector<CsvColumn>& columns_;
    const CsvTable& table_;
    std::vector<QComboBox*> combos_;
    QStandardItemModel* preview_;
};

// `dlgImportPreview`: every row of the file with "Added" or the reason it is
// refused; `cmdImport` writes, `cmdSaveRefused` saves the refused rows.
class ImportPreviewDialog : public QDialog {
    Q_OBJECT
  public:
    ImportPreviewDialog(const ImportPlan& plan, const BookDefinition& def,
                        std::function<void()> saveRefused, QWidget* parent = nullptr);
    QTableView* table() const { return view_; }

  private:
    QTableView* view_;
};

// "3 rows will be added, 1 refused." and the like.
QString importSummary(int added, int refused, bool done);

}  // namespace tolvern
