#pragma once
// The printer text model: a print-out is a list of operations that a layout
// engine places on pages. Books build documents; surfaces render them.

#include <QString>
#include <variant>
#include <vector>

namespace tolvern {

struct PrintFont {
    QString name = QStringLiteral("Arial");
    double size = 12;
    bool bold = false;
    bool underline = false;
    bool operator==(const PrintFont&) const = default;
};

namespace print_op {
struct SetFont {
    PrintFont font;
};
struct Text {
    QString text;
};
struct Blanks {
    int count;
};
struct TabTo {
    int column;
};
struct NextZone {};
struct LineEnd {};
}  // namespace print_op

using PrintOp = std::variant<print_op::SetFont, print_op::Text, print_op::Blanks, print_op::TabTo,
                             print_op::NextZone, print_op::LineEnd>;

// Builder with the model's verbs. The font of a fresh document is whatever the
// printer has; books set theirs first.
class PrintDocument {
  public:
    PrintDocument& font(const PrintFont& f) { return add(print_op::SetFont{f}); }
    // Changes one property of the font in force.
    PrintDocument& fontSize(double size);
    PrintDocument& bold(bool on);
    PrintDocument& underline(bool on);
    PrintDocument& text(const QString& t) { return add(print_op::Text{t}); }
    PrintDocument& blanks(int n) { return add(print_op::Blanks{n}); }
    PrintDocument& tab(int column) { return add(print_op::TabTo{column}); }
    PrintDocument& nextZone() { return add(print_op::NextZone{}); }
    PrintDocument& lineEnd() { return add(print_op::LineEnd{}); }
    PrintDocument& emptyLines(int n);
    // A whole line: the text, then a line end.
    PrintDocument& line(const QString& t) { return text(t).lineEnd(); }

    const std::vector<PrintOp>& ops() const { return ops_; }
    bool hasFont() const { return fontSet_; }
    const PrintFont& currentFont() const { return current_; }

  private:
    PrintDocument& add(PrintOp op);
    std::vector<PrintOp> ops_;
    PrintFont current_;
    bool fontSet_ = false;
};

}  // namespace tolvern
