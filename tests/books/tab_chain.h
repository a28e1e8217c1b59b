#pragma once
// The order in which Tab reaches named widgets of a book window, and the
// widget the window focuses first when it opens.

#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>

namespace tolvern::test {

inline void expectTabChain(QWidget* window, const QStringList& expected) {
    // The frame focuses the first box after the sub-window in the chain.
    QWidget* first = window->parentWidget();
    QStringList order;
    for (QWidget* w = first; w && order.size() < expected.size(); w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
        if (w->nextInFocusChain() == first) break;
    }
    EXPECT_EQ(order, expected);
    QWidget* opening = first->nextInFocusChain();
    while (opening != first && !(opening->focusPolicy() & Qt::TabFocus))
        opening = opening->nextInFocusChain();
    EXPECT_EQ(opening->objectName(), expected.front());
}

}  // namespace tolvern::test
