#pragma once
// frmListSearch: finds a record in any book by its key. The user picks a key
// list, types the first letters of an entry (the type-ahead completes them)
// or picks one, and "Go To:" opens the book at that record.

#include <QWidget>
#include <optional>
#include <string_view>

#include "gui/app_context.h"
#include "platform/window_platform.h"
#include "search/type_ahead.h"
#include "store/book_record.h"
#include "store/file_system.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tolvern {

class EntryListModel;
class EntryListView;

// One key list of the Search window and the book look-up behind it.
struct SearchOption {
    QString name;       // objectName, "Option1"
    QString label;      // "Part Description"
    QString listFile;   // "parts.lst"
    QString bookForm;   // the book's form name, "Form1"
    MemberName member;  // the key member compared there
    bool removable;     // "&Remove Selected Item" rewrites its list file
};

// Top to bottom as they stand on the window.
const std::vector<SearchOption>& searchOptions();

// Why the list files of the book with this form name (of every book, for an
// empty name) must not be read or rewritten now: an import into it was cut
// short and is taken back only when the book opens. None otherwise.
std::optional<QString> listsRefusal(FileSystem& fs, const QDir& folder, const QString& bookForm);

class SearchWindow : public QWidget, private TypeAheadView {
    Q_OBJECT
  public:
    explicit SearchWindow(AppContext& ctx, TypeAhead& typeAhead = TypeAhead::shared(),
                          QWidget* parent = nullptr);
    ~SearchWindow() override;

    // The entries as the list holds them, in its order, decoded each time.
    QStringList listEntries() const;
    // Another copy changed the list file `name` (a read-only copy follows
    // it): the list shown from it is read again.
    void followListFile(const QString& name);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void chooseOption(int index);
    void loadList(const SearchOption& option);
    void goTo();
    void removeSelected();
    void removeFromListFile(const SearchOption& option);
    const SearchOption* chosen() const;

    // TypeAheadView
    QString searchText() const override;
    void setSearchText(const QString& text) override;
    void selectSearchText(int start, int length) override;
    const ListEntries& entries() const override;
    int selectedEntry() const override;
    void selectEntry(int index) override;

    AppContext& ctx_;
    WindowPlatform platform_;  // its dialogs are its own
    TypeAhead& typeAhead_;
    EntryListModel* model_;
    EntryListView* list_;
    QLineEdit* search_;
    std::vector<QRadioButton*> options_;
    QPushButton* goTo_;
    QPushButton* remove_;
    QPushButton* close_;
    int chosen_ = -1;
    bool centred_ = false;
    // The list file as this window last read or wrote it, the stamp taken
    // before the read; none where the list shown is not that file.
    FileStamp shownStamp_;
};

}  // namespace tolvern
