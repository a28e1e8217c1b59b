#pragma once
// A book form made of a map: the engine's window in tests.

#include "store/book_definition.h"
#include "store/book_form.h"

#include <QHash>
#include <QString>

#include <string>

namespace tolvern::test {

class MapForm : public BookForm {
public:
    explicit MapForm(const BookDefinition& def) {
        for (const FieldDef& f : def.fields) labels[key(f.member)] = f.label;
    }
    QString fieldText(std::string_view field) const override { return fields.value(key(field)); }
    void setFieldText(std::string_view field, const QString& text) override {
        fields[key(field)] = text;
    }
    void focusField(std::string_view field) override { focused = key(field); }
    QString labelCaption(std::string_view field) const override { return labels.value(key(field)); }
    void closeForm() override { closed = true; }
    void showInFront() override { ++shownInFront; }

    QString& operator[](const char* field) { return fields[QString::fromLatin1(field)]; }

    QHash<QString, QString> fields;
    QHash<QString, QString> labels;
    QString focused;
    bool closed = false;
    int shownInFront = 0;

private:
    static QString key(std::string_view s) {
        return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    }
};

}  // namespace tolvern::test
