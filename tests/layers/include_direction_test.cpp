// The layers as the build sees them: every #include of the tree's own
// folders points to its own folder or one below it, never up. The order,
// from the top: app, reports, search, tools, books, gui, engine, store,
// platform (platform/qt counts as platform: it stands on nothing else).
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <map>

namespace {

const QString kSource = QStringLiteral(TOLVERN_SOURCE_DIR);

// The rank of each layer: an include may point to the same rank or a lower one.
const std::map<QString, int>& ranks() {
    static const std::map<QString, int> r = {
        {"platform", 0}, {"store", 1},  {"engine", 2},  {"gui", 3}, {"books", 4},
        {"tools", 5},    {"search", 6}, {"reports", 7}, {"app", 8},
    };
    return r;
}

// The layer a path inside the tree belongs to ("store/data_file.h": store);
// empty for a header of no layer (a generated one, Qt's, the system's).
QString layerOf(const QString& path) {
    const QString first = path.section(u'/', 0, 0);
    return ranks().count(first) ? first : QString();
}

struct Arrow {
    QString file;
    int line;
    QString target;
};

// Every include of the layers' sources that runs up.
std::vector<Arrow> upwardArrows() {
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    std::vector<Arrow> up;
    for (const auto& [layer, rank] : ranks()) {
        QDirIterator it(kSource + u'/' + layer, {"*.h", "*.cpp"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(kSource.size() + 1);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "cannot read " << relative.toStdString();
                continue;
            }
            int number = 0;
            while (!file.atEnd()) {
                const QString text = QString::fromUtf8(file.readLine());
                ++number;
                const auto m = include.match(text);
                if (!m.hasMatch()) continue;
                const QString target = m.captured(1);
                const QString to = layerOf(target);
                if (to.isEmpty()) continue;
                if (ranks().at(to) > rank) up.push_back({relative, number, target});
            }
        }
    }
    return up;
}

TEST(IncludeDirection, NoIncludeRunsUp) {
    for (const Arrow& a : upwardArrows())
        ADD_FAILURE() << a.file.toStdString() << ":" << a.line << " includes "
                      << a.target.toStdString() << ", a layer above it";
}

TEST(IncludeDirection, ReadsTheWholeTree) {
    // The check above sees the files it is to guard: a moved tree would
    // otherwise pass it with nothing read.
    EXPECT_TRUE(QFile::exists(kSource + QStringLiteral("/engine/book_engine.h")));
    EXPECT_TRUE(QFile::exists(kSource + QStringLiteral("/store/data_file.h")));
}

}  // namespace
