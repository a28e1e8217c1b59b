#pragma once
// The window of a record book: its text boxes, their labels and the book's
// toolbar, over the book's engine. Each book derives to lay out its fields
// and to add the few controls of its own.

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

#include "engine/book_engine.h"
#include "platform/window_platform.h"

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class QVBoxLayout;

namespace tolvern {

class BookWindow : public QWidget, public BookForm {
    Q_OBJECT
  public:
    using EngineFactory =
        std::function<std::unique_ptr<BookEngine>(BookForm&, Platform&, FileSystem&, const QDir&)>;

    BookWindow(const BookDefinition& def, Platform& platform, FileSystem& fs, const QDir& folder,
               EngineFactory makeEngine, QWidget* parent = nullptr);
    ~BookWindow() override;

    BookEngine& engine() { return *engine_; }
    const BookDefinition& definition() const { return def_; }

    // Builds the form (the derived class's layout), then runs the engine's load.
    void build();
    // A copy that only reads: the boxes take no typing and the commands that
    // write are off; or, once the copy edits, back as they were.
    void showReadOnly(bool on);

    // BookForm
    QString fieldText(MemberName field) const override;
    void setFieldText(MemberName field, const QString& text) override;
    void focusField(MemberName field) override;
    QString labelCaption(MemberName field) const override;
    void closeForm() override;
    void showInFront() override;
    void matchesStoredRecord() override;
    bool hasUnsavedEdits() const override { return isWindowModified(); }

    // Before the window closes: the save question where the form holds
    // unsaved edits; true when it may close. The close that follows asks no
    // more, unless closingCancelled() says it did not happen after all.
    bool readyToClose();
    void closingCancelled() { closeAnswered_ = false; }

    // The box bound to a member (a QLineEdit, a QPlainTextEdit, or the label Od).
    QWidget* box(std::string_view member) const;
    // The label beside a member's box.
    QLabel* label(std::string_view member) const;
    // The record commands for the frame's Record menu, in menu order, each
    // with its shortcut; each runs the toolbar action of its key.
    const QList<QAction*>& recordActions() const { return recordActions_; }
    // The toolbar action of a key, or none.
    QAction* toolbarAction(const QString& key) const;

  signals:
    // After every action: the record shown and the count.
    void positionChanged(int current, int count);
    // After an action that changed the data file: a record saved, deleted,
    // restored or imported.
    void recordsChanged();

  protected:
    // Places the boxes and labels in `page`; the boxes exist already.
    virtual void layoutForm(QWidget* page) = 0;
    // These one-line boxes stay wide enough for their member's full width
    // of text in the window's font (the keys users read whole); the form
    // scrolls before it cuts them.
    void keepWholeText(std::initializer_list<std::string_view> members);
    // Tab goes through the boxes in this order (reading order).
    void setFieldOrder(std::initializer_list<std::string_view> members);
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    WindowPlatform platform_;  // the engine's, so its dialogs belong to this window

  private:
    void makeFields();
    void keepUsableSizes();
    void makeToolbar(QVBoxLayout* outer);
    void makeRecordActions();
    void run(const QString& key);
    // Marks the window modified when the user, not ShowRecord, changes a box.
    void trackEdits(QWidget* box);
    // A form wider than its window scrolls to the box that takes the focus;
    // its label comes into view with it where both fit.
    void showWithLabel(QWidget* box);
    // Every record shown (whoever asked for it) reaches the status bar once.
    void notifyPositionLater();

    const BookDefinition& def_;
    FileSystem& fs_;
    QDir folder_;
    EngineFactory makeEngine_;
    std::unique_ptr<BookEngine> engine_;
    QHash<QString, QWidget*> boxes_;
    QHash<QString, QLabel*> labels_;
    QList<QAction*> recordActions_;
    bool showing_ = false;  // ShowRecord is filling the boxes
    bool unloaded_ = false;
    bool closeAnswered_ = false;  // readyToClose() said yes for the coming close
    bool positionPending_ = false;
    bool namePending_ = false;
    QString storedMarker_;  // the order marker as the record on file holds it
};

// The width of a one-line box that shows `characters` characters of typed
// text (digits, mixed-case words) in its font whole.
int wholeTextWidth(const QLineEdit& box, int characters);

// A multi-line box's text with CR LF line breaks, as the record stores them.
QString multiLineText(const QString& plain);

}  // namespace tolvern
