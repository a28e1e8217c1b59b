#pragma once
// Start-up: the program's folder becomes the folder of every data and list
// file, and "Backup" is made in it.

#include <QDir>

#include "app/folder_lock.h"
#include "store/file_system.h"

namespace tolvern {

struct StartupResult {
    QDir folder;  // where every data and list file lives
    // The folder's lock, held for the whole run; when another copy holds it
    // (lock.holder) or it could not be taken (lock.problem), start-up
    // stopped before writing anything.
    FolderLock lock;
    // Said once the frame is up: something the user should know about the folder.
    QString notice;
    // Also said then: each undo note of a New or import cut short that did
    // not fit its book's files and was moved aside (the others were taken
    // back before any window could read a file).
    QStringList setAside;
    // Start-up got through (the lock was taken, or the copy only reads): the
    // folder becomes the current directory.
    bool ready = false;
};

// The folder of the program file, as QCoreApplication::applicationDirPath()
// names it, found without an application object; empty where it cannot be
// told (the program file was removed meanwhile).
QString programFolder();

// `programFolder` is the folder of the program file. For an installed copy (a
// folder that is not writable, or one beside the installed desktop entry),
// the per-user data folder serves instead. The folder is locked before
// anything is written to it.
// A copy that only reads (`readOnly`) takes no lock and writes nothing.
StartupResult startUp(FileSystem& fs, const QString& programFolder, bool readOnly = false);

// The same steps in a folder the user named (--folder, TOLVERN_FOLDER): it is
// used as it is, never replaced by the per-user folder.
StartupResult startUpInFolder(FileSystem& fs, const QString& folder, bool readOnly = false);

// The same two in two steps, so that the file work can run on a worker while
// Qt sets up the display: the first needs no application object and leaves
// alone what the application's constructor reads (the current directory); the
// second, on the main thread once the worker is done, makes the folder the
// current directory.
StartupResult prepareStartUp(FileSystem& fs, const QString& programFolder, bool readOnly = false);
StartupResult prepareStartUpInFolder(FileSystem& fs, const QString& folder, bool readOnly = false);
void finishStartUp(const StartupResult& result);

}  // namespace tolvern
