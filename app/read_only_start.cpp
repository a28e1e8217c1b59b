/*
 * Reads from a folder's lock file which copy edits it, asks the user whether to look read-only
 * instead, and keeps the frame saying so. The holder found by folderEditor() supplies the words of
 * both the question and the status bar. The state lives in the frame itself: a dynamic property
 * decides whether the title carries the mark, and the status label is found again by its object
 * name.
 */
#include "app/read_only_start.h"

#include <signal.h>

#include <QAccessible>
#include <QLabel>
#include <QLockFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QSysInfo>
#include <cerrno>

#include "platform/platform.h"

namespace tolvern {
namespace {

const QString kMark = QStringLiteral(" (read-only)");
const char* const kStatusName = "readOnlyStatus";

// The title with the mark once, at its end.
void keepMarkAtEnd(QMainWindow& frame) {
    QString title = frame.windowTitle();
    // The title connection outlives showEditingFrame(), so the property decides on each change
    // whether the mark is put on or taken off.
    if (!frame.property("readOnlyCopy").toBool()) {
        if (title.contains(kMark)) frame.setWindowTitle(title.remove(kMark));
        return;
    }
    // Ends the recursion: setWindowTitle() below signals a title change, which calls this function
    // again. "Books (read-only) - [Parts]" becomes "Books - [Parts] (read-only)", and the second
    // call returns here.
    if (title.endsWith(kMark) && title.count(kMark) == 1) return;
    title.remove(kMark);
    frame.setWindowTitle(title.trimmed() + kMark);
}

}  // namespace

std::optional<LockHolder> folderEditor(const QDir& folder) {
    QLockFile lock(folderLockPath(folder));
    LockHolder holder;
    QString app;
    if (!lock.getLockInfo(&holder.pid, &holder.host, &app)) return std::nullopt;
    // An empty host name counts as this computer. A process on another host cannot be probed from
    // here, so its lock is taken as held.
    holder.otherHost = !holder.host.isEmpty() && holder.host != QSysInfo::machineHostName();
    // On this computer a lock whose process is gone holds nothing.
    if (!holder.otherHost && holder.pid > 0 && ::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH)
        return std::nullopt;
    // A process that exists but may not be signalled (EPERM) still counts as the editor.
    return holder;
}

QString readOnlyOfferText(const LockHolder& holder, const QString& lockPath) {
    return folderInUseMessage(holder, lockPath) +
           QStringLiteral(
               "\n\nOr open it read-only: you can look records up, search, print and export, "
               "and you see what the other copy saves, but you cannot change anything.");
}

bool offerReadOnly(const LockHolder& holder, const QString& lockPath, QWidget* parent) {
    QMessageBox box(QMessageBox::Information, kAppTitle, readOnlyOfferText(holder, lockPath),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("readOnlyOffer"));
    QPushButton* open = box.addButton(QStringLiteral("Open &Read-Only"), QMessageBox::AcceptRole);
    open->setObjectName(QStringLiteral("openReadOnly"));
    QPushButton* quit = box.addButton(QStringLiteral("&Quit"), QMessageBox::RejectRole);
    quit->setObjectName(QStringLiteral("quit"));
    box.setDefaultButton(open);
    box.setEscapeButton(quit);
    box.exec();
    // Escape and closing the box count as Quit, so only the read-only button gives true.
    return box.clickedButton() == open;
}

QString readOnlyStatus(const std::optional<LockHolder>& editor) {
    if (!editor) return QStringLiteral("Read-only: no copy edits this folder now");
    // Without a usable process number only the host is named.
    if (editor->pid <= 0) return QStringLiteral("Read-only: edited on %1").arg(editor->host);
    return QStringLiteral("Read-only: edited by %1 on %2").arg(editor->pid).arg(editor->host);
}

void showReadOnlyFrame(QMainWindow& frame, const std::optional<LockHolder>& editor) {
    // Set before the first keepMarkAtEnd(), which would otherwise strip the mark instead of adding
    // it.
    frame.setProperty("readOnlyCopy", true);
    keepMarkAtEnd(frame);
    // A maximized book puts its name after the frame's title.
    QObject::connect(&frame, &QWidget::windowTitleChanged, &frame,
                     [&frame] { keepMarkAtEnd(frame); });
    auto* status = new QLabel(&frame);
    status->setObjectName(QString::fromLatin1(kStatusName));
    status->setAccessibleDescription(QStringLiteral("Read-only copy"));
    frame.statusBar()->addWidget(status);
    setReadOnlyEditor(frame, editor);
}

void showEditingFrame(QMainWindow& frame) {
    frame.setProperty("readOnlyCopy", false);
    keepMarkAtEnd(frame);
    // Deleting the label also takes it out of the status bar; where there is none, deleting null
    // does nothing.
    delete frame.findChild<QLabel*>(QString::fromLatin1(kStatusName));
}

void setReadOnlyEditor(QMainWindow& frame, const std::optional<LockHolder>& editor) {
    auto* status = frame.findChild<QLabel*>(QString::fromLatin1(kStatusName));
    // A frame without the label is not shown as read-only, so there is nothing to update.
    if (!status) return;
    const QString text = readOnlyStatus(editor);
    status->setText(text);
    status->setAccessibleName(text);
    // Said once by a screen reader, not only found when it looks.
    QAccessibleEvent changed(status, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent alert(status, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace tolvern
