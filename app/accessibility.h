#pragma once
// What Qt's own accessibility leaves wrong for a screen reader here: our
// top-level windows read as plain fillers, and every child window behind a
// maximized one reads as showing.

namespace tolvern {

// Installs the accessibility factory once per process.
void installAccessibility();

}  // namespace tolvern
