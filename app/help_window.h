#pragma once
// The manual shipped with the program: a few HTML pages in the program's
// resources, shown with back, forward and a table of contents.

#include <QUrl>
#include <QWidget>

class QListWidget;
class QTextBrowser;

namespace tolvern {

// The manual's page about a window, by the window's form name
// ("Form1" is "parts.html"); the contents page for any other.
QString helpPageFor(const QString& formName);

class HelpWindow : public QWidget {
  public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows a page of the manual ("keyboard.html").
    void showPage(const QString& page);
    QTextBrowser* browser() const { return browser_; }

  private:
    void pageShown(const QUrl& url);

    QTextBrowser* browser_;
    QListWidget* contents_;
};

}  // namespace tolvern
