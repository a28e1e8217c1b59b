#pragma once
// What the engine needs around it when no one sits at the window: a form made
// of a map, and a platform that answers Yes and OK and shows nothing.

#include <QHash>
#include <QString>

#include "platform/platform.h"
#include "store/book_definition.h"
#include "store/book_form.h"

namespace tolvern::bench {

class MapBookForm : public BookForm {
  public:
    explicit MapBookForm(const BookDefinition& def) {
        for (const FieldDef& f : def.fields) labels_[key(f.member)] = f.label;
    }
    QString fieldText(std::string_view field) const override { return fields_.value(key(field)); }
    void setFieldText(std::string_view field, const QString& text) override {
        fields_[key(field)] = text;
    }
    void focusField(std::string_view) override {}
    QString labelCaption(std::string_view field) const override {
        return labels_.value(key(field));
    }
    void closeForm() override {}

    void set(const char* field, const QString& text) { fields_[QString::fromLatin1(field)] = text; }

  private:
    static QString key(std::string_view s) {
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    }
    QHash<QString, QString> fields_;
    QHash<QString, QString> labels_;
};

// Counts what it would have shown, so a run can check that a look-up missed.
class QuietPlatform : public Platform {
  public:
    Button messageBox(const QString&, int style, const QString& = {}) override {
        ++messages;
        return style == style::kYesNo || style == style::kQuestionYesNo ? Button::Yes : Button::Ok;
    }
    QString inputBox(const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFileDialog(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    void printerSetup() override {}
    void print(const PrintDocument&) override {}
    void preview(const PrintDocument&, const QString&, PdfTarget) override {}
    QDate today() override { return QDate(2026, 1, 5); }
    QLocale locale() override { return QLocale::c(); }
    QSize screenSize() override { return {1280, 1024}; }
    bool startProgram(const QString&, const QStringList&) override { return false; }
    std::optional<ForeignWindow> findWindowByTitle(const QString&) override { return std::nullopt; }
    std::optional<QRect> windowRect(ForeignWindow) override { return std::nullopt; }
    QRect desktopRect() override { return {0, 0, 1280, 1024}; }
    void moveWindow(ForeignWindow, int, int) override {}
    void processEvents() override {}

    int messages = 0;
};

}  // namespace tolvern::bench
