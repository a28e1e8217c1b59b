#pragma once
// Three parts written by the copy that edits a folder: VALVE, PUMP and SEAL,
// each below its minimum (so on the order list), and the empty record after.

#include <QDir>

#include "books/parts_book.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"

namespace tolvern::test {

inline void writeThreeParts(const QDir& folder) {
    MapForm form(partsDefinition());
    ScriptedPlatform platform;
    PartsBook writer(form, platform, PosixFileSystem::instance(), folder);
    writer.load();
    for (const char* p : {"VALVE", "PUMP", "SEAL"}) {
        form["Partnum"] = p;
        form["Description"] = QString::fromLatin1(p).toLower();
        form["qty"] = "1";
        form["dat"] = "5";
        writer.dispatch("New");
    }
}

}  // namespace tolvern::test
