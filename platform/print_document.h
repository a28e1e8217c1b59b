#pragma once
// The printer text model: a print-out is a list of operations that a layout
// engine places on pages. Books build documents; surfaces render them.

#include <QByteArray>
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
// A drawing (SVG) across the width between the margins, on lines of its own;
// `aspect` is its height over its width.
struct Picture {
    QByteArray svg;
    double aspect = 0.5;
    QString caption;  // what the drawing shows, for surfaces without pictures
};
}  // namespace print_op

// A text that the print-out may print at a tab column, in the font it is
// printed in: the widest of them decides how far a page scales the print-out.
struct PrintReach {
    int column;
    QString text;
    PrintFont font;
};

using PrintOp = std::variant<print_op::SetFont, print_op::Text, print_op::Blanks, print_op::TabTo,
                             print_op::NextZone, print_op::LineEnd, print_op::Picture>;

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
    PrintDocument& picture(const QByteArray& svg, double aspect, const QString& caption) {
        return add(print_op::Picture{svg, aspect, caption});
    }
    PrintDocument& emptyLines(int n);
    // The operations and reaches of `piece` after this one's.
    PrintDocument& append(const PrintDocument& piece);
    // A whole line: the text, then a line end.
    PrintDocument& line(const QString& t) { return text(t).lineEnd(); }

    // Declares that `t` may stand at tab column `column` in the font in force,
    // so that a narrower page scales the whole print-out to keep it there
    // rather than moving it.
    PrintDocument& reach(int column, const QString& t) {
        reaches_.push_back({column, t, current_});
        return *this;
    }
    const std::vector<PrintReach>& reaches() const { return reaches_; }

    // The document's name: the print job's, and what a PDF file of it is
    // called unless the user says otherwise ("Parts Inventory - P-100").
    PrintDocument& setTitle(const QString& t) {
        title_ = t;
        return *this;
    }
    const QString& title() const { return title_; }

    const std::vector<PrintOp>& ops() const { return ops_; }
    bool hasFont() const { return fontSet_; }
    const PrintFont& currentFont() const { return current_; }

  private:
    PrintDocument& add(PrintOp op);
    std::vector<PrintOp> ops_;
    std::vector<PrintReach> reaches_;
    QString title_;
    PrintFont current_;
    bool fontSet_ = false;
};

}  // namespace tolvern
