// The Scratch Pad window: on a dark blue ground, a grey frame with the bold
// "Title:" and the title box, and a grey frame around the note's text.

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "books/book_catalog.h"
#include "books/scratch_pad_book.h"

namespace tolvern {
namespace {

const QColor kDarkBlue(0x00, 0x00, 0x80);
const QColor kGrey(0xc0, 0xc0, 0xc0);

// Makes a raised panel with fixed colours. The text is set to black along with the grey ground,
// because a desktop theme with light text would otherwise be hard to read on it. Child widgets
// without a palette of their own inherit these colours.
QFrame* greyFrame(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, kGrey);
    p.setColor(QPalette::WindowText, Qt::black);
    frame->setPalette(p);
    // Without this the frame would not paint its own background, and the dark blue of the page
    // would show through.
    frame->setAutoFillBackground(true);
    return frame;
}

class ScratchPadWindow : public BookWindow {
  public:
    ScratchPadWindow(Platform& platform, FileSystem& fs, const QDir& folder)
        : BookWindow(scratchPadDefinition(), platform, fs, folder, &makeBook<ScratchPadBook>) {}

  protected:
    // The page's palette is set before the frames are made; each frame then replaces the blue with
    // its own grey.
    void layoutForm(QWidget* page) override {
        QPalette ground = page->palette();
        ground.setColor(QPalette::Window, kDarkBlue);
        page->setPalette(ground);
        page->setAutoFillBackground(true);

        auto* outer = new QVBoxLayout(page);

        auto* titleFrame = greyFrame(page, QStringLiteral("Frame2"));
        auto* titleRow = new QHBoxLayout(titleFrame);
        QLabel* title = label("rich2");
        title->setObjectName(QStringLiteral("Label1"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        titleRow->addWidget(title);
        titleRow->addWidget(box("rich2"), 1);
        outer->addWidget(titleFrame);

        auto* textFrame = greyFrame(page, QStringLiteral("Frame1"));
        auto* textBox = new QVBoxLayout(textFrame);
        // No label stands beside the note's text.
        box("rich1")->setAccessibleName(QStringLiteral("Note"));
        textBox->addWidget(box("rich1"));
        // The text frame has the only stretch, so a taller window gives its extra height to the
        // note and none to the title row.
        outer->addWidget(textFrame, 1);

        // The title comes first here, although the book's definition lists the text first.
        setFieldOrder({"rich2", "rich1"});
    }
};

}  // namespace

// Gives other code a way to make the window, whose class is hidden in the unnamed namespace.
const BookWindowFactory createScratchPadWindow = &createBookWindow<ScratchPadWindow>;

}  // namespace tolvern
