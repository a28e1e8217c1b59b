#pragma once
// A platform that answers from queues and records what it was asked, so a
// test reads as a dialogue: "press New, expect this message, answer OK".

#include <QString>
#include <deque>
#include <vector>

#include "platform/platform.h"
#include "platform/print_document.h"

namespace tolvern::test {

struct ShownMessage {
    QString text;
    int style;
    QString title;  // the application's title where the caller gave none
    bool operator==(const ShownMessage&) const = default;
};

class ScriptedPlatform : public Platform {
  public:
    using Platform::announce;
    using Platform::inputBox;
    using Platform::messageBox;
    using Platform::openFileDialog;
    using Platform::print;
    using Platform::saveFileDialog;

    Button messageBox(QObject* asker, const QString& text, int style,
                      const QString& title) override;
    QString inputBox(QObject* asker, const QString& prompt, const QString& title) override;
    std::optional<QString> saveFileDialog(QObject* asker, const QString& title,
                                          const QString& filter, const QString& startName) override;
    void printerSetup() override { ++printerSetups; }
    void print(QObject*, const PrintDocument& doc) override { printed.push_back(doc); }
    void announce(QObject* asker, const QString& text) override {
        announcements << text;
        askers.push_back(asker);
    }
    void preview(const PrintDocument& doc, const QString& caption, PdfTarget) override {
        previewed.push_back({doc, caption});
    }
    QDate today() override { return todayDate; }
    QLocale locale() override { return userLocale; }
    QSize screenSize() override { return screen; }
    bool startProgram(const QString& program, const QStringList& arguments) override;
    std::optional<ForeignWindow> findWindowByTitle(const QString&) override { return std::nullopt; }
    std::optional<QRect> windowRect(ForeignWindow) override { return std::nullopt; }
    QRect desktopRect() override { return QRect(QPoint(0, 0), screen); }
    void moveWindow(ForeignWindow, int, int) override {}
    void processEvents() override {}
    void beginLongWork(const QString& what, qint64 total) override {
        longWorks.push_back({what, total, {}, false});
    }
    void longWorkStep(qint64 done) override {
        if (!longWorks.empty()) longWorks.back().steps.push_back(done);
    }
    void endLongWork() override {
        if (!longWorks.empty()) longWorks.back().ended = true;
    }

    // Answers, taken in order; when a queue is empty: OK (or Yes for the
    // yes/no styles, Discard for the save question), an empty input, a
    // cancelled dialog.
    std::deque<Button> buttons;
    std::deque<QString> inputs;
    std::deque<std::optional<QString>> fileChoices;

    // What was asked, and by which window (none: the main window), every
    // message, input, dialog and announcement in turn.
    std::vector<ShownMessage> messages;
    std::vector<QObject*> askers;
    QStringList announcements;
    struct Input {
        QString prompt, title;
    };
    std::vector<Input> inputPrompts;
    struct Dialog {
        QString title, filter, startName;
    };
    std::vector<Dialog> dialogs;
    std::vector<PrintDocument> printed;
    struct Preview {
        PrintDocument doc;
        QString caption;
    };
    std::vector<Preview> previewed;
    std::vector<QStringList> started;
    struct Work {
        QString what;
        qint64 total;
        std::vector<qint64> steps;
        bool ended;
    };
    std::vector<Work> longWorks;
    int printerSetups = 0;

    QDate todayDate = QDate(2026, 12, 20);
    QLocale userLocale = QLocale::c();
    QSize screen = QSize(1024, 768);
    bool canStartPrograms = true;

    // The messages' texts, for short assertions.
    QStringList messageTexts() const;
};

}  // namespace tolvern::test
