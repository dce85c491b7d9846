/*
 * TestDir points VANDREL_WINDIR at its own directory for its lifetime and puts the variable back
 * as it was afterwards. Free helpers write, read and list files for tests.
 */
#include "testdir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace vandrel::test {

TestDir::TestDir()
{
    // Both whether the variable was set and its value are kept, so the destructor can tell an
    // empty value from an unset variable.
    hadWinDir_ = qEnvironmentVariableIsSet("VANDREL_WINDIR");
    previousWinDir_ = qgetenv("VANDREL_WINDIR");
    qputenv("VANDREL_WINDIR", QFile::encodeName(dir_.path()));
}

TestDir::~TestDir()
{
    if (hadWinDir_)
        qputenv("VANDREL_WINDIR", previousWinDir_);
    else
        qunsetenv("VANDREL_WINDIR");
}

// Ends in a native separator so that file() only has to append a name.
QString TestDir::path() const { return QDir::toNativeSeparators(dir_.path()) + QDir::separator(); }
QString TestDir::file(const QString& name) const { return path() + name; }

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first; success needs every byte written and flushed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    const bool written = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
    EXPECT_TRUE(written) << path.toStdString();
    return written;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file reads as "<missing>", so a comparison with expected contents fails
    // instead of matching empty data.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesUnder(const QString& dir)
{
    QStringList names;
    // Folders and hidden entries are listed too, as paths relative to dir and sorted, e.g. "sub"
    // followed by "sub/a.txt".
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(dir).relativeFilePath(it.next());
    names.sort();
    return names;
}

} // namespace vandrel::test
