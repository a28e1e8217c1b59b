#pragma once
// The Search window as a user meets it, for the bench: the real frame over a
// folder of list files, offscreen, with a platform that shows nothing.

#include <QDir>
#include <QString>
#include <memory>

class QAbstractItemView;
class QLineEdit;
class QWidget;

namespace tolvern {
class MainWindow;
}

namespace tolvern::test {
class ScriptedPlatform;
}

namespace tolvern::bench {

// Makes the application object the windows need, once, offscreen.
void ensureApplication();

class SearchDesk {
  public:
    explicit SearchDesk(const QString& folder);
    ~SearchDesk();

    // Clicks an option button of the Search window ("Option1").
    void choose(const char* option);
    // Paints the whole window now, as its first showing would.
    void paint();
    // One typed character in the search box: key press and release.
    void type(char c);
    // Selects the entry at the row and clicks "Remove Selected Item",
    // answering Yes; returns once the list file is written.
    void removeAt(int row);
    // Back to an empty list and an empty search box, outside any timing.
    void reset();

    QString searchText() const;
    int selectedRow() const;
    int rowCount() const;

  private:
    std::unique_ptr<test::ScriptedPlatform> platform_;
    std::unique_ptr<MainWindow> frame_;
    QWidget* window_ = nullptr;
    QLineEdit* box_ = nullptr;
    QAbstractItemView* list_ = nullptr;
};

// The high-water mark of this process's resident memory, in bytes.
double peakResidentBytes();

}  // namespace tolvern::bench
