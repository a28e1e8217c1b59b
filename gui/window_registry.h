#pragma once
// Every window of the frame at most once: asking again brings it to the front.
// Books and the tap chart live inside the frame, maximized; the others stand
// on their own, modeless.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMdiArea;

namespace tolvern {

class WindowRegistry : public QObject {
    Q_OBJECT
  public:
    using Factory = std::function<QWidget*()>;
    enum class Kind { Child, TopLevel };

    WindowRegistry(QMdiArea* area, QWidget* frame);

    // A child window is placed centred, its top at 1/`topDivisor` of the
    // free height, for when the user restores it.
    void add(const QString& formName, Kind kind, Factory create, int topDivisor = 2);
    bool knows(const QString& formName) const { return entries_.contains(formName); }
    // Opens the window (its load runs once) or brings the open one to the front.
    // Returns its content widget, or none for an unknown name.
    QWidget* open(const QString& formName);
    // The open window of that name, or none.
    QWidget* window(const QString& formName) const;

  signals:
    void opened(QWidget* window);

  private:
    struct Entry {
        Kind kind;
        Factory create;
        int topDivisor;
        QPointer<QWidget> window;
    };
    void bringToFront(QWidget* content);

    QMdiArea* area_;
    QWidget* frame_;
    QHash<QString, Entry> entries_;
};

}  // namespace tolvern
