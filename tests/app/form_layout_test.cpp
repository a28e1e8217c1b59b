// Every book's form in the frame at the common screen sizes and at a small
// one: each label and box whole (not cut below its own minimum), inside the
// form, none over another, and a form larger than its window scrolls to it;
// the Parts keys show their full width of text at double scale too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTest>

#include "app/main_window.h"
#include "books/book_catalog.h"
#include "books/book_window.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_screen.h"

namespace tolvern {
namespace {

struct ScreenSize {
    const char* name;
    QSize size;
};

class FormLayoutTest : public ::testing::TestWithParam<ScreenSize> {};

// The widgets a user reads or types in: labels, boxes, buttons of the form.
QList<QWidget*> controls(QWidget* page) {
    QList<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page)) continue;
        const bool label = qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->text().isEmpty();
        if (label || qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractButton*>(w))
            out << w;
    }
    // Not the parts of a box (its viewport, its scroll bars' buttons).
    out.removeIf([&out](QWidget* w) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (out.contains(p)) return true;
        return false;
    });
    return out;
}

TEST_P(FormLayoutTest, EveryLabelAndBoxIsWholeAndApart) {
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    MainWindow frame(platform, PosixFileSystem::instance(), folder.dir());
    frame.resize(GetParam().size);
    frame.show();
    for (const BookEntry& entry : bookCatalog()) {
        const BookDefinition& def = entry.definition();
        SCOPED_TRACE(def.caption.toStdString());
        auto* book = qobject_cast<BookWindow*>(frame.registry().open(def.formName));
        ASSERT_TRUE(book);
        QApplication::processEvents();
        auto* scroll = book->findChild<QScrollArea*>();
        QWidget* page = book->findChild<QWidget*>(QStringLiteral("page"));
        ASSERT_TRUE(scroll && page);

        const QSize viewport = scroll->viewport()->size();
        const QSize needed = page->minimumSizeHint();
        // The form is never squeezed below what it needs: it scrolls instead.
        if (needed.width() > viewport.width()) {
            EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible())
                << "wider than its window: scrolls";
        }
        if (needed.height() > viewport.height()) {
            EXPECT_TRUE(scroll->verticalScrollBar()->isVisible())
                << "taller than its window: scrolls";
        }
        EXPECT_GE(page->height(), needed.height());
        EXPECT_GE(page->width(), needed.width());

        const QList<QWidget*> items = controls(page);
        ASSERT_FALSE(items.isEmpty());
        QList<QRect> rects;
        for (QWidget* w : items) {
            const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
            const std::string name =
                (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName())
                    .toStdString() +
                (qobject_cast<QLabel*>(w)
                     ? " \"" + qobject_cast<QLabel*>(w)->text().toStdString() + "\""
                     : "");
            EXPECT_TRUE(page->rect().contains(r)) << name << " lies inside the form";
            // Whole: at least as large as the widget itself needs.
            const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
            EXPECT_GE(r.width(), least.width()) << name << " is cut";
            EXPECT_GE(r.height(), least.height()) << name << " is cut";
            if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap()) {
                EXPECT_GE(r.width(), l->sizeHint().width()) << name << " shows its whole caption";
            }
            rects << r;
        }
        for (qsizetype i = 0; i < rects.size(); ++i)
            for (qsizetype j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j]))
                    << items[i]->objectName().toStdString() << " over "
                    << items[j]->objectName().toStdString();
    }
    frame.mdiArea()->closeAllSubWindows();
}

INSTANTIATE_TEST_SUITE_P(Screens, FormLayoutTest,
                         ::testing::Values(ScreenSize{"1024x768", {1024, 768}},
                                           ScreenSize{"1920x1080", {1920, 1080}},
                                           ScreenSize{"small_640x400", {640, 400}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The width a line box gives its text, as QLineEdit lays it out.
int textRoom(QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

// A screen in the window system's own pixels at a scale: the frame gets
// its size divided by the scale (what QT_SCALE_FACTOR leaves to the layout).
struct ScaledScreen {
    const char* name;
    QSize pixels;
    int scale;
    bool maximized;
};

class PartsKeysTest : public ::testing::TestWithParam<ScaledScreen> {};

TEST_P(PartsKeysTest, ShowTheirFullWidthTextWhole) {
    const ScaledScreen screen = GetParam();
    test::TempFolder folder;
    test::ScriptedPlatform platform;
    MainWindow frame(platform, PosixFileSystem::instance(), folder.dir());
    frame.resize(screen.pixels / screen.scale);
    frame.show();
    auto* parts = qobject_cast<BookWindow*>(frame.registry().open("Form1"));
    ASSERT_TRUE(parts);
    if (!screen.maximized) frame.findChild<QAction*>("mnucas")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(frame.mdiArea()->activeSubWindow()->isMaximized(), screen.maximized);

    const struct {
        const char* member;
        QString text;  // as long as the member holds
    } keys[] = {
        {"Description", QStringLiteral("Hydraulic valve assembly 4-way 24 V DC, spring ret")},
        {"Partnum", QStringLiteral("Hydraulic valve HV-4/24 spare kit, seals and screw")},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.member);
        ASSERT_EQ(k.text.size(), 50);
        auto* box = qobject_cast<QLineEdit*>(parts->box(k.member));
        ASSERT_TRUE(box);
        box->setText(k.text);
        QApplication::processEvents();
        EXPECT_EQ(box->text(), k.text);
        EXPECT_GE(textRoom(box), box->fontMetrics().horizontalAdvance(k.text))
            << "the box is " << box->width() << " wide";
    }

    // Tab into each key from the box before it: the form scrolls to show the
    // box and its label together.
    auto* scroll = parts->findChild<QScrollArea*>();
    for (const char* member : {"Description", "Partnum"}) {
        SCOPED_TRACE(member);
        QWidget* box = parts->box(member);
        QLabel* caption = parts->label(member);
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        box->setFocus(Qt::TabFocusReason);
        const auto inView = [&](QWidget* w) {
            const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            return scroll->viewport()->rect().contains(r);
        };
        test::waitFor([&] { return inView(caption) && inView(box); });
        EXPECT_TRUE(inView(box));
        EXPECT_TRUE(inView(caption)) << "the label beside it shows";
    }
    frame.mdiArea()->closeAllSubWindows();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PartsKeysTest,
    ::testing::Values(ScaledScreen{"1024x768", {1024, 768}, 1, true},
                      ScaledScreen{"1024x768_2x", {1024, 768}, 2, true},
                      ScaledScreen{"1280x1024_2x", {1280, 1024}, 2, true},
                      ScaledScreen{"1920x1080_2x", {1920, 1080}, 2, true},
                      ScaledScreen{"1024x768_2x_cascaded", {1024, 768}, 2, false},
                      ScaledScreen{"1280x1024_2x_cascaded", {1280, 1024}, 2, false},
                      ScaledScreen{"1920x1080_2x_cascaded", {1920, 1080}, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvern
