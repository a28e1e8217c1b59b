/*
 * Keeps field texts and captions in two maps keyed by what memberName() returns, so a test can set
 * a field, let the engine act on the form, and read the result back. Closing, focusing and raising
 * the form are only recorded.
 */
#pragma once
// A book form made of a map: the engine's window in tests.

#include <QHash>
#include <QString>
#include <string>

#include "engine/book_definition.h"
#include "engine/book_form.h"

namespace tolvern::test {

class MapForm : public BookForm {
  public:
    explicit MapForm(const BookDefinition& def) {
        for (const FieldDef& f : def.fields) labels[memberName(f.member)] = f.label;
    }
    QString fieldText(std::string_view field) const override {
        return fields.value(memberName(field));
    }
    void setFieldText(std::string_view field, const QString& text) override {
        fields[memberName(field)] = text;
    }
    void focusField(std::string_view field) override { focused = memberName(field); }
    QString labelCaption(std::string_view field) const override {
        return labels.value(memberName(field));
    }
    void closeForm() override { closed = true; }
    void showInFront() override { ++shownInFront; }

    // The key is used as given, without memberName(), so it must already have that form. A missing
    // field is added empty.
    QString& operator[](const char* field) { return fields[QString::fromLatin1(field)]; }

    QHash<QString, QString> fields;
    QHash<QString, QString> labels;
    QString focused;
    bool closed = false;
    int shownInFront = 0;
};

}  // namespace tolvern::test
