#pragma once
// Everything the logic asks of the window system, its dialogs and the printer.
// The Qt implementation lives in platform/qt; tests use a scripted one.

#include <QDate>
#include <QLocale>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/print_document.h"

namespace tolvern {

inline const QString kAppTitle = QStringLiteral("Tolvern");

enum class Button { Ok, Cancel, Yes, No, Save, Discard };

// The printer could not take a print-out.
class PrintError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A print-out too long to hold whole (a list of millions of lines), made
// piece by piece: make(piece) calls piece(document, done) with each piece
// in turn, `done` of `total` counting how far it has come. Its pieces hold
// no pictures; the first piece's reaches decide the scale of every page.
struct PrintPieces {
    QString title;
    qint64 total = 0;
    using Piece = std::function<void(const PrintDocument& piece, qint64 done)>;
    std::function<void(const Piece& piece)> make;
};

// The user cancelled a print-out while it was made: nothing was printed.
class PrintCancelled : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Message-box styles by number, as the books give them.
namespace style {
inline constexpr int kOk = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kCritical = 16;  // OK with the critical icon
inline constexpr int kYesNo = 4;
inline constexpr int kQuestionYesNo = 36;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kSystemModalExclamation = 4144;
// Ours: Save, Discard and Cancel with the exclamation icon, Save the default.
inline constexpr int kSaveDiscardCancel = 6 + 48;
}  // namespace style

// A top-level window of another program, found by its title.
using ForeignWindow = std::uint32_t;

class Platform {
  public:
    virtual ~Platform() = default;

    // Dialogs. Each belongs to the window that asks, `asker`: a window of the
    // program, or none for the main window. It stands over that window, and
    // once it is answered the focus goes back to the control that had it.
    // The calls without an asker are the main window's; through a
    // WindowPlatform (platform/window_platform.h) they are its window's.

    // Modal; an empty title means the application's title. Returns the button pressed.
    virtual Button messageBox(QObject* asker, const QString& text, int style,
                              const QString& title) = 0;
    Button messageBox(const QString& text, int style, const QString& title = {}) {
        return messageBox(nullptr, text, style, title);
    }
    // Modal; the typed text, empty when the user cancels.
    virtual QString inputBox(QObject* asker, const QString& prompt, const QString& title) = 0;
    QString inputBox(const QString& prompt, const QString& title) {
        return inputBox(nullptr, prompt, title);
    }
    // A save-style dialog with a one-entry filter ("part.dat|part.dat") that
    // leaves the current directory alone; none when cancelled.
    virtual std::optional<QString> saveFileDialog(QObject* asker, const QString& title,
                                                  const QString& filter,
                                                  const QString& startName) = 0;
    std::optional<QString> saveFileDialog(const QString& title, const QString& filter,
                                          const QString& startName) {
        return saveFileDialog(nullptr, title, filter, startName);
    }
    // An open-style dialog for an existing file; none when cancelled.
    // startName is a file to propose or a folder to look in. A platform
    // without one of its own asks with its save dialog.
    virtual std::optional<QString> openFileDialog(QObject* asker, const QString& title,
                                                  const QString& filter, const QString& startName) {
        return saveFileDialog(asker, title, filter, startName);
    }
    std::optional<QString> openFileDialog(const QString& title, const QString& filter,
                                          const QString& startName) {
        return openFileDialog(nullptr, title, filter, startName);
    }
    // Lets the user choose the printer of later print-outs.
    virtual void printerSetup() = 0;
    // Lays the document out and sends it to the printer (asking for a file
    // where the printer is one). Throws on failure.
    virtual void print(QObject* asker, const PrintDocument& doc) = 0;
    void print(const PrintDocument& doc) { print(nullptr, doc); }
    // The same for a print-out made piece by piece, with progress and a
    // Cancel. Here: the pieces joined into one document, printed as above.
    virtual void printPieces(QObject* asker, const PrintPieces& pieces);
    // Where a PDF of a preview goes, asked over the preview (`asker`); none
    // when the user cancels.
    using PdfTarget = std::function<std::optional<QString>(QObject* asker)>;
    // Shows the pages the printer would get and returns at once; from there
    // the user prints them, or saves a PDF where `askPdfTarget` says.
    virtual void preview(const PrintDocument& doc, const QString& caption,
                         PdfTarget askPdfTarget) = 0;
    // Tells the user what an action has done, without a box to answer: on
    // the status bar of the asker's frame, and to a screen reader.
    virtual void announce(QObject* asker, const QString& text) {
        (void)asker;
        (void)text;
    }
    void announce(const QString& text) { announce(nullptr, text); }

    virtual QDate today() = 0;
    virtual QLocale locale() = 0;
    // Screen size in pixels.
    virtual QSize screenSize() = 0;

    // Starts a program beside this one (no shell) and returns at once;
    // false when it cannot be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
    // Top-level windows of any program: none where there is no window system.
    virtual std::optional<ForeignWindow> findWindowByTitle(const QString& title) = 0;
    virtual std::optional<QRect> windowRect(ForeignWindow w) = 0;
    virtual QRect desktopRect() = 0;
    virtual void moveWindow(ForeignWindow w, int x, int y) = 0;
    virtual void processEvents() = 0;

    // Long work on the one thread (a scan of a large book, a Delete's copy):
    // begin, then steps with how far it has come (`done` of `total`, in
    // records), then end. The window may show a busy cursor and a progress
    // dialog, and repaint, but must not let another action start meanwhile.
    // A platform without a window shows nothing. Use LongWork
    // (platform/long_work.h), which pairs the calls and spaces the steps.
    virtual void beginLongWork(const QString& what, qint64 total) {
        (void)what;
        (void)total;
    }
    virtual void longWorkStep(qint64 done) { (void)done; }
    virtual void endLongWork() {}
};

}  // namespace tolvern
