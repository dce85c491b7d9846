// The sound save every file of the program goes through, and the settings file on a full
// disk.
#include "app/core/privateprofile.h"
#include "app/core/quickpak.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"

#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace vandrel;

namespace {

QByteArray readBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList leftovers(const QString& dir, const QString& name)
{
    return QDir(dir).entryList({QLatin1Char('.') + name + QStringLiteral(".*")},
                               QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(SoundSave, AFullDiskKeepsTheOldFileAndLeavesNothingBehind)
{
    test::TestDir dir;
    const QString file = dir.file("a.dat");
    writeBytes(file, "old content");
    // Nothing fits, or half of it: the old file stays whole either way.
    for (qint64 room : {qint64(0), qint64(5)}) {
        soundsave::ScopedDiskFull full(room);
        EXPECT_EQ(soundsave::replaceFile(file, QByteArray(100, 'x')), quickpak::fileerror::DiskFull);
        EXPECT_EQ(readBytes(file), "old content");
        EXPECT_TRUE(leftovers(dir.path(), "a.dat").isEmpty()) << leftovers(dir.path(), "a.dat").join(',').toStdString();
    }
    EXPECT_EQ(soundsave::replaceFile(file, "new"), 0);
    EXPECT_EQ(readBytes(file), "new");
    // A folder that does not exist is a path error, not success.
    EXPECT_EQ(soundsave::replaceFile(dir.file("nope/b.dat"), "x"), quickpak::fileerror::PathNotFound);
    EXPECT_EQ(soundsave::failureMessage("/x/VANDREL4.INI", quickpak::fileerror::DiskFull),
              "Fout tijdens opslaan " + QDir::toNativeSeparators("/x/VANDREL4.INI") + ": De schijf is vol");
}

TEST(SoundSave, LeftoversOfAnInterruptedSaveGoAtTheNextSaveButNotOneInProgress)
{
    test::TestDir dir;
    const QString file = dir.file("VANDREL4.SET");
    writeBytes(file, "old");
    writeBytes(dir.file(".VANDREL4.SET.a1b2c3"), "half");     // a save that died
    writeBytes(dir.file(".VANDREL4.SET.d4e5f6"), "running");  // a save still running
    writeBytes(dir.file(".VANDREL4.SET.bak"), "keep");         // not ours
    writeBytes(dir.file(".OTHER.SET.a1b2c3"), "keep");         // another file's
    const int busy = ::open(QFile::encodeName(dir.file(".VANDREL4.SET.d4e5f6")).constData(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    EXPECT_EQ(soundsave::replaceFile(file, "new"), 0);
    EXPECT_EQ(readBytes(file), "new");
    EXPECT_EQ(leftovers(dir.path(), "VANDREL4.SET"), (QStringList{".VANDREL4.SET.bak", ".VANDREL4.SET.d4e5f6"}));
    EXPECT_TRUE(QFile::exists(dir.file(".OTHER.SET.a1b2c3")));
    ::close(busy);
}

TEST(SoundSave, SettingsFileOnAFullDiskStaysWholeAndTheUserIsTold)
{
    test::TestDir dir;
    const QString ini = settingsFileName();
    // A settings file as a first start and a day of use leave it.
    QByteArray before = "[PathNames]\r\nProductFile=C:\\VANDREL\\\r\n\r\n[Updates]\r\nLastProducts=20261201\r\n"
                        "\r\n[Orbisnet]\r\nHostPort=5388\r\nCustomerNumber=0012345\r\n";
    before += QByteArray(800 - before.size(), ';') + "\r\n";
    writeBytes(ini, before);

    soundsave::ScopedDiskFull full(28);
    EXPECT_FALSE(PrivateProfile::writeString("Updates", "LastProducts", "20261213", ini));
    EXPECT_EQ(PrivateProfile::lastWriteError(), quickpak::fileerror::DiskFull);
    EXPECT_EQ(readBytes(ini), before);

    programState().productFile = "C:\\VANDREL\\";
    test::ScriptedUi ui;
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(SaveSettings()); // one write for all keys: one message
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, "Fout tijdens opslaan " + QDir::toNativeSeparators(ini) + ": De schijf is vol");
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Warning);
    EXPECT_FALSE(appendIsamBlock());
    EXPECT_EQ(readBytes(ini), before);

    // A caller with words of its own is left to say them.
    EXPECT_FALSE(SaveSettings(nullptr, SettingsWriteFailure::CallerTells));
    EXPECT_EQ(ui.messages().size(), 1);
}
