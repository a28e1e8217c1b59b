/*
 * Gives a test a uniquely named folder under the system's temporary path, with helpers that take
 * names relative to it. The folder lives as long as the object.
 */
#pragma once
// A program folder of its own for one test, removed afterwards.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tolvern::test {

class TempFolder {
  public:
    TempFolder() : dir_(QDir::tempPath() + "/tolvern-test-XXXXXX") {}
    QDir dir() const { return QDir(dir_.path()); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A file that cannot be opened reads as empty, just like an empty one; exists() tells a
    // missing file apart.
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }

  private:
    QTemporaryDir dir_;
};

}  // namespace tolvern::test
