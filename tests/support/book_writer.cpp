// The copy that edits, as a process of its own for the tests of a reader:
// the Parts book over a folder, driven one command a line on standard input,
// each answered "ok COUNT CURRENT" on standard output once it is on disk.
//   new KEY            New with that part number
//   edit KEY TEXT      the part's description, saved by Next
//   delete KEY         Delete of that part
//   restore FILE       Store from FILE
//   import FILE        the CSV file imported
//   kill-in-new STEP   New, killed (SIGKILL) before its file call STEP
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLockFile>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/folder_lock.h"
#include "books/parts_book.h"
#include "reports/csv_columns.h"
#include "reports/csv_import.h"
#include "reports/csv_reader.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/map_form.h"
#include "tests/support/scripted_platform.h"

using namespace tolvern;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    FolderLock lock = lockFolder(folder);  // as the editing copy does
    if (!lock.file) return 3;
    test::FaultyFileSystem fs;
    test::MapForm form(partsDefinition());
    test::ScriptedPlatform platform;
    PartsBook book(form, platform, fs, folder);
    book.load();
    std::string line;
    int calls = 0;  // file calls since a kill-in-new began
    const auto answer = [&] {
        std::printf("ok %d %d\n", book.recordCount(), book.currentRecord());
        std::fflush(stdout);
    };
    answer();
    while (std::getline(std::cin, line)) {
        const QString text = QString::fromStdString(line);
        const QString verb = text.section(u' ', 0, 0);
        const QString rest = text.section(u' ', 1);
        const QString key = text.section(u' ', 1, 1);
        if (verb == u"new" || verb == u"kill-in-new") {
            if (verb == u"kill-in-new") {
                const int step = rest.toInt();
                calls = 0;
                fs.beforeStep = [&calls, step] {
                    if (++calls == step) ::kill(::getpid(), SIGKILL);
                };
            }
            book.dispatch("Last");
            form["Partnum"] = verb == u"new" ? key : QStringLiteral("KILLED");
            form["Description"] = QStringLiteral("part ") + form["Partnum"];
            book.dispatch("New");
        } else if (verb == u"edit") {
            book.findByKey("Partnum", key);
            form["Description"] = text.section(u' ', 2);
            book.dispatch("Next");
        } else if (verb == u"delete") {
            book.findByKey("Partnum", key);
            platform.buttons = {Button::Yes};
            book.dispatch("Delete");
        } else if (verb == u"restore") {
            platform.fileChoices = {rest};
            book.dispatch("Store");
        } else if (verb == u"import") {
            const BookDefinition& def = partsDefinition();
            const CsvTable table = readCsvFile(fs, rest);
            const auto columns = csvColumns(def);
            const ImportPlan plan = planImport(def, table, mapByHeader(columns, table.header),
                                               readBookKeys(fs, def, book.filePath(def.dataFile)));
            book.changeFiles([&] {
                return applyImport(fs, folder, def, plan,
                                   [&](const BookForm& f) { return book.listLinesFor(f); })
                    .firstRecord;
            });
        }
        answer();
    }
    return 0;
}
