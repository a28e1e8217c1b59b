#pragma once
// The wait cursor over every window for as long as it lives: for work of a
// second or two that has no steps to show in a progress dialog.

#include <QGuiApplication>

namespace tolvern {

struct BusyCursor {
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace tolvern
