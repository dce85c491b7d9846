#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vandrel::test {

// A fresh temporary folder that also serves as the Windows directory for the test's
// lifetime ($VANDREL_WINDIR), so no test touches the user's own settings.
class TestDir {
public:
    TestDir();
    ~TestDir();
    // The folder, ending in the native separator.
    QString path() const;
    QString file(const QString& name) const;
    bool isValid() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
    QByteArray previousWinDir_;
    bool hadWinDir_ = false;
};

// Files as the tests set them up and look at them afterwards.
// Writes bytes to path, making its folders; false (and a test failure) when it cannot.
bool writeFile(const QString& path, const QByteArray& bytes);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray readFile(const QString& path);
// Every file and folder below dir, relative to it and sorted.
QStringList filesUnder(const QString& dir);

} // namespace vandrel::test
