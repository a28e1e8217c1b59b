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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void makeToolbar();
    void makeMenus();
    void fillWindowMenu();
    void open(const QString& formName);
    void exitProgram();
    void trackPosition(QWidget* window);

    Platform& platform_;
    QMdiArea* area_;
    WindowRegistry* registry_;
    std::unique_ptr<AppContext> context_;
    QMenu* fileMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QLabel* position_ = nullptr;
};

}  // namespace tolvern
