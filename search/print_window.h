#pragma once
// Form11: shows one of the four summary lists and prints it line by line.

#include <QDir>
#include <QWidget>

#include "platform/window_platform.h"
#include "store/file_system.h"

class QPushButton;
class QRadioButton;

namespace tolvern {

class EntryListModel;
class EntryListView;

struct PrintOption {
    QString name;      // objectName, "Option1"
    QString label;     // "Parts  List"
    QString listFile;  // "parts.mdl"
    bool emptiesList;  // printing leaves the list box empty
};

// Top to bottom as they stand on the window.
const std::vector<PrintOption>& printOptions();

class PrintWindow : public QWidget {
    Q_OBJECT
  public:
    PrintWindow(Platform& platform, FileSystem& fs, const QDir& folder, QWidget* parent = nullptr);
    ~PrintWindow() override;

    // The lines as the list holds them, decoded each time.
    QStringList listLines() const;
    // Another copy changed the list file `name` (a read-only copy follows
    // it): the list shown from it is read again.
    void followListFile(const QString& name);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void chooseOption(int index);
    void print();

    // Says so and empties the list where an import cut short stands.
    bool refused();

    WindowPlatform platform_;  // its dialogs are its own
    FileSystem& fs_;
    QDir folder_;
    EntryListModel* model_;
    EntryListView* list_;
    std::vector<QRadioButton*> options_;
    int chosen_ = -1;
    bool centred_ = false;
};

// Prints a list file's bytes, a line of the list a printed line, piece by
// piece with progress and Cancel; nothing for an empty list. The Print
// window's print-out.
void printListBytes(Platform& platform, const QString& title, const QByteArray& bytes);
// The pieces of that print-out.
PrintPieces listPrintPieces(const QString& title, const QByteArray& bytes);
// The same print-out of a list file, read in chunks as it is printed rather
// than held whole beside the list the window shows. A file that cannot be
// read prints nothing; a read failing on the way throws FileError.
PrintPieces listFilePrintPieces(FileSystem& fs, const QString& title, const QString& path);
void printListFile(Platform& platform, FileSystem& fs, const QString& title, const QString& path);

}  // namespace tolvern
