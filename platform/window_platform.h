/*
 * Wraps another Platform and hands its calls on, so code in a window can leave the asker null.
 * Where a call takes an asker and gets null, the wrapper puts in its own window; an asker that is
 * given goes through as it is. Calls that take no asker pass unchanged. Nothing is kept here but
 * the links to the base and the window, so results come straight from the base.
 */
#pragma once
// The platform as one window of the program uses it: every dialog it asks
// for belongs to that window, unless the call names another asker.

#include "platform/platform.h"

namespace tolvern {

// An override hides any other overloads of its name in Platform; the using lines bring them back,
// so they can still be called on this type. Neither the base nor the window is owned, and the base
// too must outlive this object.
class WindowPlatform final : public Platform {
  public:
    // `window` outlives this (it is usually the owner).
    WindowPlatform(Platform& base, QObject* window) : base_(base), window_(window) {}

    // Calls made through this reference skip the substitution: a null asker reaches the base as
    // null.
    Platform& base() const { return base_; }

    using Platform::announce;
    using Platform::inputBox;
    using Platform::messageBox;
    using Platform::openFileDialog;
    using Platform::print;
    using Platform::saveFileDialog;

    Button messageBox(QObject* asker, const QString& text, int style,
                      const QString& title) override {
        return base_.messageBox(asker ? asker : window_, text, style, title);
    }
    QString inputBox(QObject* asker, const QString& prompt, const QString& title) override {
        return base_.inputBox(asker ? asker : window_, prompt, title);
    }
    std::optional<QString> saveFileDialog(QObject* asker, const QString& title,
                                          const QString& filter,
                                          const QString& startName) override {
        return base_.saveFileDialog(asker ? asker : window_, title, filter, startName);
    }
    std::optional<QString> openFileDialog(QObject* asker, const QString& title,
                                          const QString& filter,
                                          const QString& startName) override {
        return base_.openFileDialog(asker ? asker : window_, title, filter, startName);
    }
    void printerSetup() override { base_.printerSetup(); }
    void print(QObject* asker, const PrintDocument& doc) override {
        base_.print(asker ? asker : window_, doc);
    }
    void printPieces(QObject* asker, const PrintPieces& pieces) override {
        base_.printPieces(asker ? asker : window_, pieces);
    }
    void preview(const PrintDocument& doc, const QString& caption,
                 PdfTarget askPdfTarget) override {
        // The target arrives by value and is not needed here again, so moving it on spares a copy.
        base_.preview(doc, caption, std::move(askPdfTarget));
    }
    void announce(QObject* asker, const QString& text) override {
        base_.announce(asker ? asker : window_, text);
    }

    QDate today() override { return base_.today(); }
    QLocale locale() override { return base_.locale(); }
    QSize screenSize() override { return base_.screenSize(); }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        return base_.startProgram(program, arguments);
    }
    std::optional<ForeignWindow> findWindowByTitle(const QString& title) override {
        return base_.findWindowByTitle(title);
    }
    std::optional<QRect> windowRect(ForeignWindow w) override { return base_.windowRect(w); }
    QRect desktopRect() override { return base_.desktopRect(); }
    void moveWindow(ForeignWindow w, int x, int y) override { base_.moveWindow(w, x, y); }
    void processEvents() override { base_.processEvents(); }
    // No progress is counted here: the base gets the same begin, step and end calls whichever
    // window's wrapper they come through.
    void beginLongWork(const QString& what, qint64 total) override {
        base_.beginLongWork(what, total);
    }
    void longWorkStep(qint64 done) override { base_.longWorkStep(done); }
    void endLongWork() override { base_.endLongWork(); }

  private:
    Platform& base_;
    QObject* window_;
};

}  // namespace tolvern
