#pragma once
// What the program remembers for the user between runs, in the user's
// configuration folder (~/.config/tolvern/tolvern.conf): the printer or PDF
// choice, the frame's place, the folders the file dialogs start in. The data
// files never depend on it; a missing or unreadable file means defaults.

#include <QSettings>
#include <QString>
#include <memory>

namespace tolvern {

// The settings file.
QString userSettingsPath();
std::unique_ptr<QSettings> userSettings();

// The per-user data folder of an installed copy (~/.local/share/tolvern).
QString userDataFolder();

// Where a file dialog of one kind ("export", "import", "pdf") starts: the
// folder last used for that kind where it still exists, else the user's
// Documents folder (else the home folder).
QString startFolder(const QString& kind);
// Remembers the folder of `file` for the kind.
void rememberFolder(const QString& kind, const QString& file);

}  // namespace tolvern
