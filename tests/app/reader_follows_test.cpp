// A read-only copy beside a copy that edits, each a process of its own on one
// folder: the writer adds, edits, deletes, restores and imports; the reader
// shows each step (its count and the record it stands on), never a torn
// record when the writer is killed in the middle of New, changes nothing in
// the folder, and offers to edit once the writer has closed. The same run on
// a file system that sends no change events (a FUSE mount over the folder,
// the writer working through the folder underneath).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QLockFile>
#include <QMdiArea>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <map>

#include "app/folder_follower.h"
#include "app/main_window.h"
#include "app/read_only_start.h"
#include "books/book_window.h"
#include "store/read_only_folder.h"
#include "tests/support/folder_checksums.h"
#include "tests/support/folder_watch.h"
#include "tests/support/fuse_view.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/temp_folder.h"

namespace tolvern {
namespace {

constexpr int kMinute = 60000;

// The editing copy: tests/support/book_writer.
class Writer {
  public:
    explicit Writer(const QString& folder) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TOLVERN_BOOK_WRITER), {folder});
        count_ = answer();
    }
    ~Writer() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();  // exactly this process
            process_.waitForFinished();
        }
    }
    // Runs one command; the record count after it, or -1 where the writer died.
    int run(const QString& command) {
        process_.write((command + u'\n').toUtf8());
        count_ = answer();
        return count_;
    }
    // Ends as the program ends: its lock goes.
    void close() {
        process_.closeWriteChannel();
        process_.waitForFinished(kMinute);
    }
    bool killed() {
        process_.waitForFinished(kMinute);
        return process_.exitStatus() == QProcess::CrashExit;
    }
    int count() const { return count_; }

  private:
    int answer() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(kMinute)) return -1;
        const QList<QByteArray> words = process_.readLine().trimmed().split(' ');
        return words.size() == 3 && words[0] == "ok" ? words[1].toInt() : -1;
    }
    QProcess process_;
    int count_ = -1;
};

class Reader {
  public:
    explicit Reader(const QString& folder)
        : dir_(folder),
          fs_(PosixFileSystem::instance(), dir_),
          frame_(platform, fs_, dir_),
          follower(frame_, platform, fs_, dir_, folderEditor(dir_)) {
        showReadOnlyFrame(frame_, folderEditor(dir_));
        frame_.resize(1024, 768);
        frame_.show();
        frame_.dispatch(QStringLiteral("Parts"));
        parts = qobject_cast<BookWindow*>(frame_.registry().window(QStringLiteral("Form1")));
    }
    ~Reader() { frame_.mdiArea()->closeAllSubWindows(); }
    int count() const { return parts->engine().recordCount(); }
    int current() const { return parts->engine().currentRecord(); }
    QString shown(const char* field = "Partnum") const {
        return parts->findChild<QLineEdit*>(QString::fromLatin1(field))->text();
    }
    bool readOnly() const { return fs_.readOnly(); }

    test::ScriptedPlatform platform;

  private:
    QDir dir_;
    ReadOnlyFolder fs_;
    MainWindow frame_;

  public:
    FolderFollower follower;
    BookWindow* parts = nullptr;
};

// The reader reaches the count (and the record) the writer left, in time.
#define EXPECT_FOLLOWS(reader, writerCount, field, text)                                     \
    do {                                                                                     \
        (void)QTest::qWaitFor([&] { return (reader).count() == (writerCount); }, kMinute);   \
        ASSERT_EQ((reader).count(), (writerCount));                                          \
        (void)QTest::qWaitFor([&] { return (reader).shown(field) == QStringLiteral(text); }, \
                              kMinute);                                                      \
        ASSERT_EQ((reader).shown(field), QStringLiteral(text));                              \
    } while (0)

void followTheWriter(const QString& writerFolder, const QString& readerFolder) {
    Writer writer(writerFolder);
    ASSERT_EQ(writer.count(), 1);
    Reader reader(readerFolder);
    ASSERT_TRUE(reader.parts);
    ASSERT_EQ(reader.count(), 1);

    // 200 records; the reader stays on record 1.
    for (int i = 1; i <= 200; ++i) {
        ASSERT_EQ(writer.run(QStringLiteral("new P%1").arg(i, 3, 10, QChar(u'0'))), i + 1);
        if (i <= 3 || i % 50 == 0) EXPECT_FOLLOWS(reader, i + 1, "Partnum", "P001");
    }
    // On record 2 while it is edited.
    reader.parts->engine().dispatch(QStringLiteral("Next"));
    ASSERT_EQ(reader.shown(), "P002");
    writer.run(QStringLiteral("edit P002 changed by the writer"));
    (void)QTest::qWaitFor(
        [&] { return reader.shown("Description") == QStringLiteral("changed by the writer"); },
        kMinute);
    ASSERT_EQ(reader.shown("Description"), QStringLiteral("changed by the writer"));
    const QString backup =
        QFileInfo(writerFolder)
            .dir()
            .filePath(QFileInfo(writerFolder).fileName() + QStringLiteral("-part.bak"));
    QFile::remove(backup);
    ASSERT_TRUE(QFile::copy(writerFolder + QStringLiteral("/part.dat"), backup));
    // Deleted under the reader: record 2 is the next part now (a new file).
    EXPECT_EQ(writer.run(QStringLiteral("delete P002")), 200);
    EXPECT_FOLLOWS(reader, 200, "Partnum", "P003");
    EXPECT_EQ(reader.current(), 2);
    // Restored: the old file again.
    EXPECT_EQ(writer.run(QStringLiteral("restore ") + backup), 201);
    EXPECT_FOLLOWS(reader, 201, "Partnum", "P002");
    // On the last record, which an import moves past.
    reader.parts->engine().dispatch(QStringLiteral("Last"));
    const QString csv = QFileInfo(writerFolder).dir().filePath(QStringLiteral("import.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Part Number,Description\r\nQ1,first\r\nQ2,second\r\nQ3,third\r\n");
    }
    EXPECT_EQ(writer.run(QStringLiteral("import ") + csv), 204);
    EXPECT_FOLLOWS(reader, 204, "Partnum", "Q1");
    EXPECT_EQ(reader.current(), 201) << "the same record number";
    writer.close();
    QFile::remove(csv);
    QFile::remove(backup);
}

TEST(ReaderFollows, AWriterOnTheSameFolder) {
    test::TempFolder folder;
    followTheWriter(folder.dir().path(), folder.dir().path());
}

TEST(ReaderFollows, AWriterBeneathAFileSystemWithoutChangeEvents) {
    test::TempFolder folder;
    test::FuseView view(folder.dir().path());
    if (!view.whyNot().empty()) GTEST_SKIP() << "FUSE is not available: " << view.whyNot();
    followTheWriter(folder.dir().path(), view.path());
}

TEST(ReaderFollows, AWriterKilledInTheMiddleOfNewLeavesNoTornRecord) {
    test::TempFolder folder;
    {
        Writer writer(folder.dir().path());
        for (int i = 1; i <= 3; ++i) writer.run(QStringLiteral("new P%1").arg(i));
        writer.close();
    }
    Reader reader(folder.dir().path());
    reader.parts->engine().dispatch(QStringLiteral("Last"));
    // Each file call of a New in turn: the writer dies there.
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        Writer writer(folder.dir().path());
        const int count = writer.count();
        reader.platform.buttons = {Button::No};  // the dead writer's copy is not taken over
        if (writer.run(QStringLiteral("kill-in-new %1").arg(step)) != -1) break;  // New finished
        ASSERT_TRUE(writer.killed());
        // The old state, or the new one: the record whole or not there.
        reader.follower.check();
        QTest::qWait(1200);  // a journal that stays is read through after a second
        reader.follower.check();
        const int seen = reader.count();
        EXPECT_TRUE(seen == count || seen == count + 1) << seen << " after " << count;
        reader.parts->engine().dispatch(QStringLiteral("Last"));
        reader.parts->engine().dispatch(QStringLiteral("Prev"));
        const QString part = reader.shown(), description = reader.shown("Description");
        EXPECT_TRUE((part == "KILLED" && description == "part KILLED") ||
                    (part.startsWith(u'P') && description == "part " + part))
            << part.toStdString() << " / " << description.toStdString();
        if (step > 60) break;  // a New makes fewer calls than this
    }
}

TEST(ReaderFollows, NothingOfTheFolderChangesAndTheReaderMayEditOnceTheWriterCloses) {
    test::TempFolder folder;
    auto writer = std::make_unique<Writer>(folder.dir().path());
    for (int i = 1; i <= 5; ++i) writer->run(QStringLiteral("new P%1").arg(i));
    Reader reader(folder.dir().path());
    EXPECT_FOLLOWS(reader, 6, "Partnum", "P1");

    // A stretch of reading while the writer rests: not a byte changes.
    const std::string before = test::folderChecksums(folder.dir());
    test::FolderWatch watch(folder.dir().path());
    for (const char* key : {"Next", "Next", "Last", "Prev", "First", "New", "Store"})
        reader.parts->engine().dispatch(QString::fromLatin1(key));
    reader.follower.check();
    QTest::qWait(FolderFollower::kCheckEveryMs + 500);  // a two-second check runs meanwhile
    EXPECT_EQ(watch.changes().join('\n').toStdString(), "");
    EXPECT_EQ(test::folderChecksums(folder.dir()), before);
    EXPECT_TRUE(reader.readOnly());

    // The writer closes: asked once, Yes, and the reader edits.
    reader.platform.messages.clear();
    reader.platform.buttons = {Button::Yes};
    writer->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.readOnly(); }, kMinute));
    ASSERT_EQ(reader.platform.messages.size(), 1u);
    EXPECT_EQ(reader.platform.messages[0].text,
              "The copy that edited this folder has closed it. Edit now?");
    EXPECT_TRUE(reader.follower.editing());
    EXPECT_TRUE(reader.parts->toolbarAction("New")->isEnabled());
    EXPECT_FALSE(reader.parts->findChild<QLineEdit*>("Partnum")->isReadOnly());
    QLockFile probe(folder.path(".tolvern.lock"));
    qint64 pid = 0;
    QString host, app;
    ASSERT_TRUE(probe.getLockInfo(&pid, &host, &app));
    EXPECT_EQ(pid, QCoreApplication::applicationPid()) << "the lock taken the usual way";
    // It saves now.
    reader.parts->engine().dispatch(QStringLiteral("Last"));
    reader.parts->findChild<QLineEdit*>("Partnum")->setText("P6");
    reader.parts->findChild<QLineEdit*>("Description")->setText("part P6");
    reader.parts->engine().dispatch(QStringLiteral("New"));
    EXPECT_EQ(reader.count(), 7);
    EXPECT_EQ(reader.platform.messages.size(), 1u) << "no failure reported";
    writer.reset();
}

}  // namespace
}  // namespace tolvern
