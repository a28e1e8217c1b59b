#pragma once
// Checks shared by the search and print windows' tests.

#include <gtest/gtest.h>

#include <QWidget>

namespace tolvern::test {

// A window of its own, fixed border, no maximise button, centred on a 1024 x 768 screen.
inline void expectFixedCentredWindow(QWidget* w) {
    EXPECT_TRUE(w->isWindow());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->minimumSize(), w->maximumSize());  // a fixed border
    EXPECT_NEAR(w->frameGeometry().center().x(), 512, 2);
    EXPECT_NEAR(w->frameGeometry().center().y(), 384, 2);
}

}  // namespace tolvern::test
