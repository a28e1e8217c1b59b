#pragma once
// The frame: toolbar, menus, the area of child windows, and the registry of
// every window it opens.

#include <QMainWindow>
#include <memory>

#include "gui/app_context.h"

class QMdiArea;
class QMenu;
class QLabel;

namespace tolvern {

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(Platform& platform, FileSystem& fs, const QDir& folder, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs the toolbar action of a key; a key without an action does nothing.
    void dispatch(const QString& key);
    WindowRegistry& registry() { return *registry_; }
    AppContext& context() { return *context_; }
    QMdiArea* mdiArea() const { return area_; }
    // Before the program ends: each book with unsaved edits, in front, asks
    // whether to save them, once. False when one was cancelled; then every
    // book stays as it was and the next try asks again.
    bool settleBooks();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void makeToolbar();
    void makeMenus();
    void fillWindowMenu();
    void makeRecordMenu();
    void fillRecordMenu();
    void tileChildren();
    void open(const QString& formName);
    void exitProgram();
    void trackPosition(QWidget* window);
    // A modified mark that came or went in the frame's title or a child's
    // name is announced to a screen reader.
    void announceNamesLater();
    void announceNames();

    Platform& platform_;
    QMdiArea* area_;
    WindowRegistry* registry_;
    std::unique_ptr<AppContext> context_;
    QMenu* fileMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* recordMenu_ = nullptr;
    QLabel* position_ = nullptr;
    bool settled_ = false;  // settleBooks() said yes for the coming end
    bool markPending_ = false;
};

}  // namespace tolvern
