#pragma once
// A copy that only looks: started with --read-only, or chosen when another
// copy holds the folder. It takes no lock, writes nothing in the folder, and
// says so in the frame's title and status bar.

#include <QDir>
#include <optional>

#include "app/folder_lock.h"

class QMainWindow;
class QWidget;

namespace tolvern {

// The copy that edits the folder, as its lock file names it; none when no
// running copy holds the lock (none there, or left by a copy on this
// computer whose process is gone). Reads the lock file only.
std::optional<LockHolder> folderEditor(const QDir& folder);

// What a copy is told when another holds its folder, with the offer to look
// without editing.
QString readOnlyOfferText(const LockHolder& holder, const QString& lockPath);

// Asks, for a folder another copy holds, whether to open it read-only
// ("Open &Read-Only") or to end ("&Quit", also Escape). True for read-only.
bool offerReadOnly(const LockHolder& holder, const QString& lockPath, QWidget* parent = nullptr);

// The status bar's words for a read-only copy: "Read-only: edited by PID on HOST".
QString readOnlyStatus(const std::optional<LockHolder>& editor);

// Marks the frame as a read-only copy: its title ends with " (read-only)"
// (also while a maximized book adds its name), and the status bar names the
// copy that edits, in words a screen reader reads too.
void showReadOnlyFrame(QMainWindow& frame, const std::optional<LockHolder>& editor);
// The copy edits now: no mark, no read-only status.
void showEditingFrame(QMainWindow& frame);
// The same status for another editor (one started or ended meanwhile).
void setReadOnlyEditor(QMainWindow& frame, const std::optional<LockHolder>& editor);

}  // namespace tolvern
