// The Machine Records window: the job's details three to a row over the
// frame, then the problem, the solution and the work done one under the other.

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "books/book_catalog.h"
#include "books/date_picture.h"
#include "books/machine_records_book.h"

namespace tolvern {
namespace {

// The base class makes the boxes and labels; this class only arranges them, and adds the date
// picture, which is not a member of the record.
class MachineRecordsWindow : public BookWindow {
  public:
    // The factory makes the engine a MachineRecordsBook, which the cast in the picture's click
    // handler relies on.
    MachineRecordsWindow(Platform& platform, FileSystem& fs, const QDir& folder)
        : BookWindow(machineRecordsDefinition(), platform, fs, folder,
                     &makeBook<MachineRecordsBook>) {}

  protected:
    // The tab order comes last because picture_ exists only once the grid loop has laid out the
    // date cell.
    void layoutForm(QWidget* page) override {
        nameLabels();
        auto* outer = new QVBoxLayout(page);
        auto* frame = new QGroupBox(page);
        frame->setObjectName(QStringLiteral("Frame1"));
        auto* grid = new QGridLayout(frame);

        // Each entry takes two grid columns, the label at c * 2 and the box at c * 2 + 1: rec2, at
        // c = 2, has its label in column 4 and its box in column 5. A null entry leaves its pair
        // empty.
        const char* rows[3][3] = {
            {"rec1", "rec11", "rec2"},
            {"rec4", "rec3", nullptr},
            {"rec5", "rec6", "rec7"},
        };
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (!rows[r][c]) continue;
                grid->addWidget(label(rows[r][c]), r, c * 2, Qt::AlignRight);
                if (r == 1 && c == 0) {
                    grid->addLayout(dateWithPicture(frame), r, 1);
                } else {
                    grid->addWidget(box(rows[r][c]), r, c * 2 + 1);
                }
            }
        }
        int row = 3;
        for (const char* member : {"rec8", "rec9", "rec10"}) {
            grid->addWidget(label(member), row, 0, Qt::AlignRight | Qt::AlignTop);
            QWidget* text = box(member);
            // At least five lines of text stay visible in the box's own font.
            text->setMinimumHeight(text->fontMetrics().lineSpacing() * 5);
            // Spans columns 1 to 5, so the long texts end level with the last box of the rows
            // above. Only these rows stretch, so they take the extra height.
            grid->addWidget(text, row, 1, 1, 5);
            grid->setRowStretch(row, 1);
            ++row;
        }
        for (int c : {1, 3, 5}) grid->setColumnStretch(c, 1);
        outer->addWidget(frame);

        // Reading order, the date box before its picture as in the other books.
        setFieldOrder({"rec1", "rec11", "rec2", "rec4"});
        // setFieldOrder() knows members only, so the picture is linked in by hand. The second list
        // starts at rec3 to carry on from the picture; one list for all the boxes would tie rec4
        // straight to rec3.
        QWidget::setTabOrder(box("rec4"), picture_);
        QWidget::setTabOrder(picture_, box("rec3"));
        setFieldOrder({"rec3", "rec5", "rec6", "rec7", "rec8", "rec9", "rec10"});
    }

  private:
    // The labels bear the names of the form's labels.
    void nameLabels() {
        const struct {
            const char* member;
            const char* label;
        } names[] = {
            {"rec1", "Label1"}, {"rec2", "label2"},   {"rec3", "Label3"},   {"rec4", "Label4"},
            {"rec5", "Label5"}, {"rec6", "Label6"},   {"rec7", "Label7"},   {"rec8", "Label8"},
            {"rec9", "Label9"}, {"rec10", "Label10"}, {"rec11", "Label11"},
        };
        for (const auto& n : names) label(n.member)->setObjectName(QString::fromLatin1(n.label));
    }

    // The picture stands to the left of the box although Tab reaches the box first. The box has
    // the only stretch and takes the spare width.
    QLayout* dateWithPicture(QWidget* frame) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        picture_ = makeDatePicture(frame);
        // The cast is unchecked, so it holds only while the constructor passes
        // makeBook<MachineRecordsBook>.
        connect(picture_, &QToolButton::clicked, this,
                [this] { static_cast<MachineRecordsBook&>(engine()).stampDate(); });
        line->addWidget(picture_);
        line->addWidget(box("rec4"), 1);
        return line;
    }

    QToolButton* picture_ = nullptr;
};

}  // namespace

const BookWindowFactory createMachineRecordsWindow = &createBookWindow<MachineRecordsWindow>;

}  // namespace tolvern
