// The save dialog of Back, Store and the exports takes regular files only:
// a pipe picked in it is refused with a message and the dialog asks again.
// The open dialog of the import starts in the folder it is given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "platform/qt/qt_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

TEST(SaveDialog, APipeIsRefusedAndTheDialogAsksAgain) {
    test::TempFolder folder;
    const QString pipe = folder.path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QWidget parent;
    parent.show();
    QtPlatform platform;
    platform.setDialogParent(&parent);

    int asked = 0;
    QStringList said;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            said << box->text();
            box->accept();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // Typed into the name box, as the user does.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name || ++asked > 2) return dialog->reject();
            // What is typed counts, not a row the list selected meanwhile.
            for (auto* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
            name->setText(asked == 1 ? pipe : folder.path("copy.dat"));
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    answer.start(20);
    const auto chosen = platform.saveFileDialog("Backup To:", "part.dat|part.dat", "part.dat");
    answer.stop();
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(said.size(), 1) << said.join(" / ").toStdString();
    EXPECT_EQ(said[0], pipe + " is a named pipe, not a file. Choose a file.");
    EXPECT_EQ(chosen, std::optional<QString>(folder.path("copy.dat")));
}

TEST(OpenDialog, StartsInTheFolderItIsGivenOrAtTheFileItProposes) {
    test::TempFolder folder;
    folder.write("rows.csv", "Part Number\r\n");
    QWidget parent;
    parent.show();
    QtPlatform platform;
    platform.setDialogParent(&parent);
    const struct {
        QString start, directory, selected;
    } cases[] = {
        {folder.dir().path(), folder.dir().path(), {}},
        {folder.path("rows.csv"), folder.dir().path(), folder.path("rows.csv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        QString directory;
        QStringList selected;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                directory = dialog->directory().path();
                selected = dialog->selectedFiles();
                dialog->reject();
            }
        });
        answer.start(20);
        EXPECT_EQ(platform.openFileDialog("Import CSV into Book", "CSV files|*.csv", c.start),
                  std::nullopt);
        answer.stop();
        EXPECT_EQ(directory, c.directory);
        if (c.selected.isEmpty())
            EXPECT_FALSE(selected.contains(c.start)) << "the folder itself is not picked";
        else
            EXPECT_EQ(selected, QStringList{c.selected});
    }
}

// A book's message ends with CR LF and may hold more: the box shows and a
// screen reader reads plain line breaks, never a "\r".
TEST(MessageBoxText, LineBreaksWithoutCarriageReturns) {
    QWidget parent;
    parent.show();
    QtPlatform platform;
    platform.setDialogParent(&parent);
    QString shown;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    answer.start(20);
    platform.messageBox("The file could not be read:\r\n/tmp/parts.csv\r\n", 48, "Tolvern");
    answer.stop();
    EXPECT_EQ(shown, "The file could not be read:\n/tmp/parts.csv");
}

}  // namespace
}  // namespace tolvern
