/*
 * Drives program start-up through Initialise, SelfUpgrade and the splash form, with
 * StartupServices callbacks replaced by lambdas. These lambdas record which databases are built
 * and which programs are started, and they supply the removable roots that the first-start search
 * walks. Each test starts from reset program state and an empty command line, and a ScriptedUi
 * supplies the answer to each message raised. A first start picks a root holding
 * DIGITAL/VDCDROM4.MDB, builds both databases in the program directory and writes the settings
 * file; later starts read the stored path and prompt until the database is there.
 */
#include "app/mainmodule.h"

#include "app/core/commandline.h"
#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "app/startupform.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <functional>
#include <QFile>
#include <QLabel>

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// Creates parent folders first, so tests can place files in folders that do not exist yet, such as
// DIGITAL under a fresh root.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(name).path());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        programState() = ProgramState();
        // programDir keeps its trailing separator; every file name in the tests is built by
        // appending to it.
        programDir = dir.path() + QStringLiteral("program") + QDir::separator();
        QDir().mkpath(programDir);
        programState().programDirectory = programDir;
        // The command line is cleared here and again in TearDown because the delete-switch test
        // sets it, and the setting persists across calls to Initialise.
        commandline::set({});
        // The search sees only the fixture's roots, each builder records the file and creates it
        // so a later start finds the database present, and startProgram records the path and
        // reports success.
        services.removableRoots = [this] { return roots; };
        services.buildCatalogDatabase = [this](const QString& f) { built << f; writeFile(f, "db"); };
        services.buildOrdersDatabase = [this](const QString& f) { built << f; writeFile(f, "db"); };
        services.startProgram = [this](const QString& p) { started << p; return true; };
    }
    void TearDown() override { commandline::set({}); }

    // Makes a root folder under the test directory, optionally holding the illustration database
    // in DIGITAL, and returns it with a trailing separator.
    QString root(const QString& name, bool withDatabase)
    {
        const QString r = dir.path() + name + QDir::separator();
        QDir().mkpath(r);
        if (withDatabase)
            writeFile(r + QStringLiteral("DIGITAL/VDCDROM4.MDB"), "x");
        return r;
    }

    test::TestDir dir;
    test::ScriptedUi ui;
    QString programDir;
    QStringList roots;
    QStringList built;
    QStringList started;
    StartupServices services;
};

} // namespace

// The first root lacks the database, so the test expects the second root to be chosen even though
// the third also has one; digitalFile then points at its DIGITAL folder.
TEST_F(StartupTest, FirstStartTakesTheFirstRootWithTheIllustrationDatabase)
{
    roots = {root("cdrom0", false), root("cdrom1", true), root("usb", true)};
    ASSERT_EQ(Initialise(services), StartOutcome::Continue);
    const QString sep = QDir::separator();
    EXPECT_EQ(programState().digitalFile, roots[1] + "DIGITAL" + sep);
    // The client database is expected to be built before the orders database, both in the program
    // directory.
    EXPECT_EQ(built, QStringList({programDir + "VD-CLNT4.MDB", programDir + "VD-ORDR4.MDB"}));

    const QByteArray ini = readFile(settingsFileName());
    const QByteArray expectedStart = "[PathNames]\r\nProductFile=" + programDir.toUtf8() +
                                     "\r\nDigitalFile=" + (roots[1] + "DIGITAL" + sep).toUtf8() + "\r\n";
    EXPECT_TRUE(ini.startsWith(expectedStart)) << ini.constData();
    // Only the leading 20 of LastDigitals is pinned; the rest of that value is not checked.
    EXPECT_TRUE(ini.contains("\r\n\r\n[Updates]\r\nLastProducts=19010101\r\nLastDigitals=20"));
    EXPECT_TRUE(ini.endsWith("LastStocks=19010101\r\n \r\n[ISAM]\r\nPageTimeout = 50\r\nMaxBufferSize = 512\r\n"
                             "LockRetry = 200\r\nCommitLockRetry = 200\r\nReadAheadPages = 32\r\n"));
    EXPECT_TRUE(ui.messages().isEmpty());
}

// A file holding only a Database section still counts as a first start. The test expects the
// server to be contacted before any existence check, each database to be asked for by file name,
// only the missing one to be built, and the existing section to stay at the top.
TEST_F(StartupTest, TheOfficeServerIsCheckedFirstAndItsDatabasesAskedForByName)
{
    // Only the server's section written beforehand: still a first start, the section kept.
    writeFile(settingsFileName(), "[Database]\r\nEngine=postgresql\r\n");
    roots = {root("cdrom0", true)};
    QStringList steps;
    // The comma operator logs the step and then returns the answer: the server connects, and only
    // the orders database reports that it exists.
    services.connectDatabaseServer = [&] { return steps << "server", true; };
    services.databaseExists = [&](const QString& f) { return steps << "exists " + QFileInfo(f).fileName(), f.endsWith("VD-ORDR4.MDB"); };
    ASSERT_EQ(Initialise(services), StartOutcome::Continue);
    EXPECT_EQ(steps, QStringList({"server", "exists VD-CLNT4.MDB", "exists VD-ORDR4.MDB"}));
    EXPECT_EQ(built, QStringList({programDir + "VD-CLNT4.MDB"}));
    const QByteArray ini = readFile(settingsFileName());
    EXPECT_TRUE(ini.startsWith("[Database]\r\nEngine=postgresql\r\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("[PathNames]\r\nProductFile=")) << ini.constData();

    // The user stops at the server's message: nothing is built.
    built.clear();
    // A refused server connection must end the program before anything is built.
    services.connectDatabaseServer = [] { return false; };
    EXPECT_EQ(Initialise(services), StartOutcome::EndProgram);
    EXPECT_TRUE(built.isEmpty());
}

// With no root holding the database, the test expects a critical message, EndProgram and no
// settings file; a database placed directly in the program directory is then accepted as
// digitalFile.
TEST_F(StartupTest, FirstStartFallsBackToTheProgramDirectoryOrEnds)
{
    roots = {root("empty", false)};
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_EQ(Initialise(services), StartOutcome::EndProgram);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(ui.messages()[0].text.startsWith("Er is geen CD-ROM apparaat"));
    EXPECT_FALSE(QFile::exists(settingsFileName()));

    writeFile(programDir + "VDCDROM4.MDB", "x");
    EXPECT_EQ(Initialise(services), StartOutcome::Continue);
    EXPECT_EQ(programState().digitalFile, programDir);
}

// A stored DigitalFile means no search is done. The prompt names the drive as the root without its
// trailing separator, and it repeats while the database is missing.
TEST_F(StartupTest, WithSettingsNoSearchAndThePromptRepeatsUntilThere)
{
    const QString moved = root("moved", false) + QStringLiteral("DIGITAL") + QDir::separator();
    PrivateProfile::writeString("PathNames", "DigitalFile", moved, settingsFileName());
    roots = {root("other", true)}; // must not be searched
    ui.expectMessage(MsgAnswer::Ok);
    ui.expectMessage(MsgAnswer::Ok);
    int prompts = 0;
    // The hook runs as each message is shown; placing the database at the second prompt lets the
    // second OK succeed, so exactly two prompts are expected.
    ui.onMessage([&](const Message&) {
        if (++prompts == 2)
            writeFile(moved + "VDCDROM4.MDB", "x");
    });
    EXPECT_EQ(Initialise(services), StartOutcome::Continue);
    ASSERT_EQ(ui.messages().size(), 2);
    const Message& m = ui.messages()[0];
    EXPECT_EQ(m.icon, MsgIcon::Warning);
    EXPECT_EQ(m.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(m.text, "Plaats de Vandrel Catalogus CD-ROM in drive " + dir.path() + "moved"
                      " en kies OK om verder te gaan.");
    EXPECT_EQ(programState().digitalFile, moved);

    QFile::remove(moved + "VDCDROM4.MDB");
    ui.onMessage({});
    // Cancel at the prompt must end the program.
    ui.expectMessage(MsgAnswer::Cancel);
    EXPECT_EQ(Initialise(services), StartOutcome::EndProgram);
}

// A second start with both databases present builds nothing; the /delete switch, in any case,
// makes the next start rebuild both.
TEST_F(StartupTest, DeleteSwitchInAnyCaseRebuildsBothDatabases)
{
    writeFile(programDir + "VDCDROM4.MDB", "x");
    ASSERT_EQ(Initialise(services), StartOutcome::Continue);
    built.clear();
    ASSERT_EQ(Initialise(services), StartOutcome::Continue);
    EXPECT_TRUE(built.isEmpty());
    commandline::set({"/delete"});
    ASSERT_EQ(Initialise(services), StartOutcome::Continue);
    EXPECT_EQ(built.size(), 2);
}

TEST_F(StartupTest, SelfUpgradeReplacesTheInstalledFileAndLeavesTheBackup)
{
    // The expected final countdowns match the last 4096-byte chunk's share: 4096 / 4096 = 1, and
    // (5000 - 4096) / 4096 = 0.220703125.
    const std::pair<int, const char*> sizes[] = {{4096, "Countdown 1"}, {5000, "Countdown 0.220703125"}};
    for (const auto& [size, lastCountdown] : sizes) {
        // Filling with i * 7 wrapped into a char makes neighbouring bytes differ, so a partial or
        // shifted copy fails the comparison.
        QByteArray newVersion(size, '\0');
        for (int i = 0; i < size; ++i)
            newVersion[i] = char(i * 7);
        const QString running = programDir + "cdupdate.exe";
        writeFile(running, newVersion);
        writeFile(programDir + installedProgramFileName(), "old version");
        QFile::remove(programDir + "CDUPDATE.DEL");
        started.clear();
        StartUp splash;
        ui.expectMessage(MsgAnswer::Ok);
        // The test expects the new bytes to be installed, the old file kept as the backup, the
        // CDUPDATE.DEL marker created, a closing message shown and the installed program started.
        SelfUpgrade(splash, running, services);
        EXPECT_EQ(readFile(programDir + installedProgramFileName()), newVersion);
        EXPECT_EQ(readFile(programDir + installedProgramBackupName()), QByteArray("old version"));
        EXPECT_TRUE(QFile::exists(programDir + "CDUPDATE.DEL"));
        EXPECT_EQ(splash.lblRelease()->text(), QString::fromUtf8(lastCountdown));
        EXPECT_EQ(splash.lblTitel()->text(), "Bezig met verwerken software upgrade, moment aub...");
        EXPECT_EQ(ui.messages().back().title, "Installatie gereed");
        EXPECT_TRUE(ui.messages().back().text.contains(QString::fromUtf8("is succesvol geïnstalleerd")));
        EXPECT_EQ(started, QStringList({programDir + installedProgramFileName()}));
    }
    // isSelfUpgradeRun is expected to match CDUPDATE.EXE in upper case and to reject a path
    // without that name.
    EXPECT_TRUE(isSelfUpgradeRun("/tmp/x/CDUPDATE.EXE"));
    EXPECT_FALSE(isSelfUpgradeRun("/opt/vandrel-catalogus"));
}

// Without an installed program file, the upgrade must report Upgrade storing with a critical icon,
// create no installed file and start nothing.
TEST_F(StartupTest, SelfUpgradeWithoutAnInstalledFileFailsAndChangesNothing)
{
    writeFile(programDir + "cdupdate.exe", "new");
    StartUp splash;
    ui.expectMessage(MsgAnswer::Ok);
    SelfUpgrade(splash, programDir + "cdupdate.exe", services);
    ASSERT_EQ(ui.messages().size(), 1);
    const Message& m = ui.messages()[0];
    EXPECT_EQ(m.title, "Upgrade storing");
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    // The expected path drops the trailing separator before a backslash and the updater's name are
    // appended.
    QString dirText = programDir;
    dirText.chop(1);
    EXPECT_TRUE(m.text.endsWith("\r\n\r\nSluit alle programma's af en voer het programma \"" + dirText +
                                "\\Cdupdate.exe\" daarna uit."))
        << m.text.toStdString();
    EXPECT_FALSE(QFile::exists(programDir + installedProgramFileName()));
    EXPECT_TRUE(started.isEmpty());
}

// Each arranged failure must leave the installed file unchanged, create no CDUPDATE.DEL marker and
// start nothing; a folder named like the new copy blocks that copy from being created.
TEST_F(StartupTest, AFailingUpgradeCopyLeavesTheInstalledProgramInPlace)
{
    const QString installed = programDir + installedProgramFileName();
    const QString running = programDir + "cdupdate.exe";
    // Each way the copy can fail: nothing to read, no room for the new file beside the
    // installed one (a folder stands in its place).
    const QList<std::pair<const char*, std::function<void()>>> failures{
        {"empty running file", [&] { writeFile(running, ""); }},
        {"new file cannot be made",
         [&] {
             writeFile(running, QByteArray(10000, 'n'));
             QDir().mkpath(installed + ".nieuw");
         }},
    };
    for (const auto& [what, arrange] : failures) {
        SCOPED_TRACE(what);
        // Messages, the installed file, the marker and the started list are reset on each pass, so
        // each case is judged alone.
        ui.clearRecorded();
        writeFile(installed, "old version");
        QFile::remove(programDir + "CDUPDATE.DEL");
        started.clear();
        arrange();
        StartUp splash;
        ui.expectMessage(MsgAnswer::Ok);
        SelfUpgrade(splash, running, services);
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(ui.messages()[0].title, "Upgrade storing");
        EXPECT_EQ(readFile(installed), QByteArray("old version")) << "the installed program is untouched";
        EXPECT_FALSE(QFile::exists(programDir + "CDUPDATE.DEL"));
        EXPECT_TRUE(started.isEmpty()) << "nothing is started";
        // The blocking folder is removed so it cannot affect the next pass.
        QDir(installed + ".nieuw").removeRecursively();
        EXPECT_FALSE(QFile::exists(installed + ".nieuw"));
    }
}

// A file named vandrupd.EXE triggers a question at each load. Answering No lets loading go on and
// shows the release; Yes shows a notice, starts vdupdate.exe and makes load return false.
TEST_F(StartupTest, ProgramUpdateQuestionAtEveryStartUntilRemoved)
{
    writeFile(programDir + "vandrupd.EXE", "x");
    StartUp splash;
    ui.expectMessage(MsgAnswer::No);
    EXPECT_TRUE(splash.load(services.startProgram));
    EXPECT_EQ(splash.lblRelease()->text(),
              QStringLiteral("Release %1.%2.%3").arg(VANDREL_VERSION_MAJOR).arg(VANDREL_VERSION_MINOR).arg(VANDREL_VERSION_REVISION));
    ui.expectMessage(MsgAnswer::Yes);
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(splash.load(services.startProgram));
    ASSERT_EQ(ui.messages().size(), 3);
    EXPECT_EQ(ui.messages()[1].title, "Updaten VandrelCatalogus");
    EXPECT_TRUE(ui.messages()[2].text.startsWith("LET OP :  na de update"));
    EXPECT_EQ(started, QStringList({programDir + "vdupdate.exe"}));
}

// The splash stays on top of the main window but steps back once another top-level dialog appears,
// dropping its stay-on-top flag while staying visible; the 600 ms waits let pending events and
// timers run before each check.
TEST_F(StartupTest, SplashStepsBackForADialogOfTheProgram)
{
    StartUp splash;
    ASSERT_TRUE(splash.load(services.startProgram));
    splash.show();
    QMainWindow mainWindow; // loading behind the splash: the splash stays in front
    mainWindow.show();
    QTest::qWait(600);
    EXPECT_FALSE(splash.steppedBack());
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);

    QWidget progress(nullptr, Qt::Dialog); // a non-modal window such as the import's progress
    progress.show();
    QTest::qWait(600);
    EXPECT_TRUE(splash.steppedBack());
    EXPECT_FALSE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.isVisible());
}
