#pragma once
// The frame over a temporary program folder, shown and active so that
// shortcuts and access keys reach it; every other window closed afterwards.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include "app/main_window.h"
#include "books/book_window.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern::test {

// Over the scripted platform, or another (the real Qt dialogs).
template <class PlatformKind>
class ActiveFrameTestOn : public ::testing::Test {
  protected:
    explicit ActiveFrameTestOn(QSize size = QSize(1280, 1024))
        : frame(platform, PosixFileSystem::instance(), folder.dir()) {
        frame.resize(size);
        frame.show();
        QApplication::setActiveWindow(&frame);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame, 60000));
    }
    ~ActiveFrameTestOn() override {
        frame.mdiArea()->closeAllSubWindows();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &frame && w->isVisible()) w->close();
    }
    // The open book of that form name, or none.
    BookWindow* book(const char* form) {
        return qobject_cast<BookWindow*>(frame.registry().window(QString::fromLatin1(form)));
    }

    // The Parts book with a record for each description and the empty
    // record after them, showing record 1.
    BookWindow* partsWith(std::initializer_list<const char*> descriptions) {
        frame.dispatch("Parts");
        BookWindow* parts = book("Form1");
        for (const char* d : descriptions) {
            parts->setFieldText("Description", QString::fromLatin1(d));
            parts->engine().dispatch("New");
        }
        parts->engine().dispatch("First");
        return parts;
    }

    TempFolder folder;
    PlatformKind platform;
    MainWindow frame;
};

using ActiveFrameTest = ActiveFrameTestOn<ScriptedPlatform>;

}  // namespace tolvern::test
