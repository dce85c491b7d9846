/*
 * Checks how the settings file is written, read and saved from a window. A FakeWindow records
 * every value the loader sets, and the fixture resets the global program state, column layouts and
 * window settings before each test. Saving writes CRLF-separated sections in a fixed order, and a
 * later single-key write through PrivateProfile must leave all other bytes unchanged. Loading with
 * no file falls back to defaults and centres the window, and loading an existing file parses each
 * key by its kind. A save to a path that cannot be written is reported through the scripted UI,
 * one message for each failed save.
 */
#include "app/core/settings.h"

#include "app/core/apptitle.h"
#include "app/core/privateprofile.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// as empty content rather than aborting the test.
QByteArray readBytes(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A window that only remembers what it is told.
class FakeWindow : public SettingsWindow {
public:
    bool restoreVisible = true;
    bool normal = true;
    // The starting size of 3000 by 4000 matters: the load test expects centring to use this size,
    // not the stored one applied afterwards.
    double top = 100, left = 200, height = 3000, width = 4000, hBar = 245, vBar = 236;
    // Captures the application title at the moment the loader sets the restore-column visibility,
    // so a test can see which title is in effect while settings are being applied.
    QString titleWhileApplying;

    bool restoreColumnEntryVisible() const override { return restoreVisible; }
    void setRestoreColumnEntryVisible(bool v) override
    {
        restoreVisible = v;
        // Recording here pins the title to the middle of LoadSettings; the missing-file test
        // expects it to read LoadSettings then and the program title once loading is done.
        titleWhileApplying = AppTitle::current();
    }
    bool isNormalState() const override { return normal; }
    void setNormalState() override { normal = true; }
    double windowTop() const override { return top; }
    double windowLeft() const override { return left; }
    double windowHeight() const override { return height; }
    double windowWidth() const override { return width; }
    void setWindowTop(double t) override { top = t; }
    void setWindowLeft(double l) override { left = l; }
    void setWindowHeight(double h) override { height = h; }
    void setWindowWidth(double w) override { width = w; }
    double horizontalBarTop() const override { return hBar; }
    void setHorizontalBarTop(double t) override { hBar = t; }
    double verticalBarLeft() const override { return vBar; }
    void setVerticalBarLeft(double l) override { vBar = l; }
    // A fixed screen makes centring predictable: with the fake's starting size, top is (14400 -
    // 3000) / 2 = 5700 and left is (19200 - 4000) / 2 = 7600.
    double screenWidth() const override { return 19200; }
    double screenHeight() const override { return 14400; }
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every global is reset so one test's writes cannot leak into the next; the missing-file
        // test expects productFile to default to the programDirectory set here.
        programState() = ProgramState();
        programState().programDirectory = dir.path() + QStringLiteral("prog") + QDir::separator();
        columnLayouts() = ColumnLayouts();
        windowSettings() = WindowSettings();
    }
    test::TestDir dir;
};

} // namespace

// Pins the first-start file byte for byte: CRLF lines, a blank line between PathNames and Updates,
// 19010101 for each unset update date, and the ISAM block appended after a line holding a single
// space, with blanks around its equals signs.
TEST_F(SettingsTest, FirstStartWritesPathNamesUpdatesAndTheIsamBlockInOrder)
{
    ProgramState& s = programState();
    const QString sep = QDir::separator();
    s.productFile = s.helpFile = s.indexFile = QStringLiteral("/opt/vc") + sep;
    s.digitalFile = QStringLiteral("/media/cd/DIGITAL") + sep;
    s.lastDigitals = QStringLiteral("20240131");
    ASSERT_TRUE(SaveSettings());
    ASSERT_TRUE(appendIsamBlock());
    const QByteArray expected = "[PathNames]\r\nProductFile=/opt/vc/\r\nDigitalFile=/media/cd/DIGITAL/\r\n"
                                "HelpFile=/opt/vc/\r\nIndexFile=/opt/vc/\r\n\r\n"
                                "[Updates]\r\nLastProducts=19010101\r\nLastDigitals=20240131\r\n"
                                "LastStocks=19010101\r\n"
                                " \r\n[ISAM]\r\nPageTimeout = 50\r\nMaxBufferSize = 512\r\n"
                                "LockRetry = 200\r\nCommitLockRetry = 200\r\nReadAheadPages = 32\r\n";
    EXPECT_EQ(readBytes(settingsFileName()), expected);

    // A later single-key change leaves every other byte as it was.
    QByteArray changed = expected;
    // Editing only one value in the expected bytes models an in-place update; any reordering of
    // keys or rewriting of line endings by writeString would fail the comparison.
    changed.replace("LastProducts=19010101", "LastProducts=20261210");
    PrivateProfile::writeString("Updates", "LastProducts", "20261210", settingsFileName());
    EXPECT_EQ(readBytes(settingsFileName()), changed);
}

// With no settings file the test expects default paths and layouts, a stored size of 7575 by 9660,
// the bar positions the fake started with, and a visible restore column.
TEST_F(SettingsTest, MissingFileGivesDefaultsAndCentresTheWindow)
{
    FakeWindow w;
    ASSERT_TRUE(LoadSettings(&w));
    const ProgramState& s = programState();
    EXPECT_EQ(s.productFile, s.programDirectory);
    EXPECT_EQ(s.lastProducts, QStringLiteral("19010101"));
    EXPECT_EQ(columnLayouts().viewColumnLayout, ColumnLayouts::defaultLayout);
    EXPECT_EQ(columnLayouts().detailColumnSizes, QStringLiteral("54, 237, 52, 52,  21, 50, 78, 85, 21"));
    EXPECT_EQ(w.height, 7575);
    EXPECT_EQ(w.width, 9660);
    // Centred with the window's size before the stored one was applied.
    EXPECT_EQ(w.top, (14400 - 3000) / 2);
    EXPECT_EQ(w.left, (19200 - 4000) / 2);
    EXPECT_EQ(w.hBar, 245);
    EXPECT_EQ(w.vBar, 236);
    EXPECT_TRUE(w.restoreVisible);
    EXPECT_EQ(w.titleWhileApplying, QStringLiteral("LoadSettings"));
    EXPECT_EQ(AppTitle::current(), AppTitle::programTitle);
}

// One file holds awkward values: a number with trailing text reads as 8000.5, a non-numeric width
// reads as 0, and a 600-character layout is cut to 511 characters.
TEST_F(SettingsTest, ReadsValuesAsTheirKind)
{
    const QString ini = settingsFileName();
    PrivateProfile::writeString("PathNames", "ProductFile", "/data/vc", ini);
    PrivateProfile::writeString("Settings", "MainHeight", "8000.5 twips", ini);
    PrivateProfile::writeString("Settings", "MainWidth", "breed", ini);
    PrivateProfile::writeString("Settings", "ViewColumnLayout", QString(600, QLatin1Char('x')), ini);
    // Only exactly n or N hides the restore column; a longer word starting with n, a J, or an
    // empty value all keep it visible.
    const std::pair<const char*, bool> restoreCases[] = {{"n", false}, {"N", false}, {"nee", true}, {"J", true}, {"", true}};
    for (const auto& [value, visible] : restoreCases) {
        PrivateProfile::writeString("Settings", "ShowRestoreCol", value, ini);
        FakeWindow w;
        LoadSettings(&w);
        EXPECT_EQ(w.restoreVisible, visible) << value;
        EXPECT_EQ(w.height, 8000.5);
        EXPECT_EQ(w.width, 0);
    }
    // The path was written without a trailing separator, and the test expects one to be appended
    // when it is read.
    EXPECT_EQ(programState().productFile, QStringLiteral("/data/vc") + QDir::separator());
    EXPECT_EQ(columnLayouts().viewColumnLayout.size(), 511);
}

// Saving with a window writes the Settings section with numbers in their shortest form (300.5,
// 4000, 100) and ShowRestoreCol as N.
TEST_F(SettingsTest, WindowSaveWritesTheSettingsSectionAndSkipsAMaximisedWindow)
{
    columnLayouts().viewColumnLayout = QStringLiteral("ArtikelNr, KortingGroep");
    columnLayouts().viewColumnSizes = QStringLiteral("54, 21");
    FakeWindow w;
    w.restoreVisible = false;
    w.hBar = 300.5;
    ASSERT_TRUE(SaveSettings(&w));
    const QString ini = settingsFileName();
    EXPECT_EQ(PrivateProfile::getString("Settings", "ViewColumnLayout", "", ini), "ArtikelNr, KortingGroep");
    EXPECT_EQ(PrivateProfile::getString("Settings", "ShowRestoreCol", "", ini), "N");
    EXPECT_EQ(PrivateProfile::getString("Settings", "HorizontalBar", "", ini), "300.5");
    EXPECT_EQ(PrivateProfile::getString("Settings", "MainWidth", "", ini), "4000");
    EXPECT_EQ(PrivateProfile::getString("Settings", "MainTop", "", ini), "100");

    const QByteArray before = readBytes(ini);
    FakeWindow maximised;
    maximised.normal = false;
    // Bar and restore-column values repeat the first save, so the byte comparison isolates the
    // geometry; that is set to 1 everywhere and would change the file if it were written for a
    // window that is not in normal state.
    maximised.top = maximised.left = maximised.height = maximised.width = 1;
    maximised.restoreVisible = false;
    maximised.hBar = 300.5;
    ASSERT_TRUE(SaveSettings(&maximised));
    EXPECT_EQ(readBytes(ini), before);
}

// A folder at the settings path makes every write fail. Both save forms must return false and
// raise one message each, whose text starts with the native path, and removing the folder shows
// the failure does not persist.
TEST_F(SettingsTest, SaveReportsAFileThatCannotBeWritten)
{
    // A folder where the file should be: no write can succeed.
    ASSERT_TRUE(QDir().mkpath(settingsFileName()));
    FakeWindow w;
    test::ScriptedUi ui;
    // Two answers are queued because each of the two failing saves raises its own message.
    ui.expectMessage(MsgAnswer::Ok);
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(SaveSettings(&w));
    EXPECT_FALSE(SaveSettings());
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_TRUE(ui.messages()[0].text.startsWith("Fout tijdens opslaan " + QDir::toNativeSeparators(settingsFileName())));
    QDir().rmdir(settingsFileName());
    EXPECT_TRUE(SaveSettings(&w));
}
