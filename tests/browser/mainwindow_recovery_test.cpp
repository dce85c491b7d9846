// The main window's start when something is wrong with the data: a stored layout that
// cannot be used, a damaged catalog, an article file without articles, an import that
// was killed, a scan file cut short. Nothing may loop, restart twice or be taken for an
// empty catalog.
#include "browser/frmartinfo.h"

#include "app/core/events.h"
#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "browser/databaseservices.h"
#include "browser/datacontrol.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/databasehandles.h"
#include "catalogdb/scanfile.h"
#include "exchange/importrecord.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QComboBox>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// Builds one pipe-separated, CR LF-terminated article record in which only the leading number and
// the description vary; every other field is the same fixed text on every line.
QByteArray articleLine(int number, const QByteArray& description)
{
    return QByteArray::number(number) + "|5|102001003|77|2|0|LEV|871|12|Kraan|1|1999|3|10|1|1|1500|1|0|20240115|K1|K2|K3|K4|"
           + description + "|Offerte|\r\n";
}

// Each test gets a fresh directory holding a freshly built catalog and orders database, while
// ScriptedUi answers messages and input prompts in the order they were queued and records what was
// shown.
class MainWindowRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Program state, column layouts and window settings are process-wide, so they are reset
        // here to keep one test's settings from reaching the next.
        programState() = ProgramState();
        columnLayouts() = ColumnLayouts();
        windowSettings() = WindowSettings();
        const QString d = dir.path();
        // Every path setting points at the test directory, so all files the window opens are the
        // ones this fixture writes.
        programState().programDirectory = programState().productFile = programState().indexFile =
            programState().digitalFile = programState().helpFile = d;
        writeFile(d + "GRPINFO.TXT", "1|Sanitair\r\n102|Kranen\r\n1020010|Kogelkranen\r\n102001003|Knel\r\n");
        BuildCatalogDatabase(d, 0);
        BuildOrdersDatabase(d);
        ASSERT_EQ(OpenCatalogDatabases(d), OpenOutcome::Opened);
        // The databases are built and proven to open, then closed, so the window under test opens
        // its own handles.
        databaseHandles().closeAll();
        // Writes today's date, in yyyyMMdd form, under Updates/LastProducts in the settings file
        // before any window starts.
        PrivateProfile::writeString("Updates", "LastProducts", QDate::currentDate().toString("yyyyMMdd"),
                                    settingsFileName());
    }
    void TearDown() override
    {
        // The window is destroyed before the handles are closed, so nothing still held by the
        // window outlives its databases.
        window.reset();
        databaseHandles().closeAll();
    }

    // The ASSERT here returns only from this helper, not from the calling test, which then goes on
    // with whatever was written.
    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Inserts count rows numbered first upward in one transaction, filling only four columns;
    // addArticles(1000001, 5) gives 1000001 to 1000005.
    void addArticles(int first, int count)
    {
        auto db = Database::open(dir.file(catalogDatabaseName));
        ASSERT_TRUE(db && db->beginTrans());
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, "
                                                   "OfferteOms) VALUES (%1, '102001003', 'Kogelkraan %1 mm knel', "
                                                   "'Een offertetekst die de rij wat langer maakt')")
                                        .arg(first + i)));
        ASSERT_TRUE(db->commitTrans());
    }

    // Returns -1 when the database cannot be opened or the count has no row, which keeps a failed
    // read apart from an empty table's 0.
    qint64 productCount()
    {
        auto db = Database::open(dir.file(catalogDatabaseName));
        auto rs = db ? db->openRecordset(QStringLiteral("SELECT COUNT(*) FROM Products"), Recordset::Dynaset) : nullptr;
        return rs && rs->hasCurrent() ? rs->value(0).toLongLong() : -1;
    }

    // Restarts are counted in the fixture rather than started, the illustration database is left
    // out, and startedAfterImport is read here, so tests must set it before start().
    MainWindowServices services()
    {
        MainWindowServices s = databaseServices();
        s.openIllustrationDatabase = nullptr;
        s.restartProgram = [this] { ++restarts; };
        s.startedAfterImport = startedAfterImport;
        return s;
    }

    // Processing pending events lets work queued by Form_Load run before the test checks anything;
    // the result is Form_Load's, which is false when this copy ends for a restart.
    bool start()
    {
        window = std::make_unique<FrmArtinfo>(services());
        const bool shown = window->Form_Load();
        QCoreApplication::processEvents();
        return shown;
    }

    test::TestDir dir;
    test::ScriptedUi ui;
    std::unique_ptr<FrmArtinfo> window;
    // Counts calls to the restartProgram service; every test checks it to rule out restart loops.
    int restarts = 0;
    bool startedAfterImport = false;
};

} // namespace

TEST_F(MainWindowRecovery, AnUnusableStoredLayoutFallsBackToTheDefaultWithOneMessage)
{
    addArticles(1000001, 5);
    const QStringList layouts{
        QStringLiteral("ArtikelNr, Onbekend"),                      // no such column
        QStringLiteral("ArtikelNr FROM Products WHERE 1 = 0 --"),   // would list nothing: the first-import loop
        QStringLiteral("ArtikelNr, (Beschrijving"),                 // broken
        QStringLiteral("ArtikelNr; DELETE * FROM Products"),        // a second statement
    };
    // Each layout is written to both the view and detail keys and must give exactly one message,
    // the five rows and the default layouts, with no restart.
    for (const QString& layout : layouts) {
        SCOPED_TRACE(layout.toStdString());
        // Clears what earlier iterations recorded, so the one-message check counts only this
        // layout's start.
        ui.clearRecorded();
        PrivateProfile::writeString("Settings", "ViewColumnLayout", layout, settingsFileName());
        PrivateProfile::writeString("Settings", "DetailColumnLayout", layout, settingsFileName());
        ui.expectMessage(MsgAnswer::Ok);
        ASSERT_TRUE(start());
        ASSERT_EQ(ui.messages().size(), 1) << ui.messageTexts().join(u'|').toStdString();
        EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("onbruikbaar")));
        EXPECT_EQ(window->data3()->recordCount(), 5);
        EXPECT_EQ(columnLayouts().viewColumnLayout, ColumnLayouts::defaultLayout);
        EXPECT_EQ(columnLayouts().detailColumnLayout, ColumnLayouts::defaultLayout);
        // The window is closed and destroyed before the stored value is read back from the
        // settings file.
        window->close();
        window.reset();
        EXPECT_EQ(PrivateProfile::getString("Settings", "ViewColumnLayout", "", settingsFileName()),
                  ColumnLayouts::defaultLayout)
            << "the next start has the default";
        EXPECT_EQ(restarts, 0);
    }
    // Still five rows after all four layouts, so the layout carrying a DELETE removed nothing.
    EXPECT_EQ(productCount(), 5);
}

TEST_F(MainWindowRecovery, AnEmptyArticleFileAtTheFirstStartSaysSoAndDoesNotRestart)
{
    // An article file with zero bytes; two OK answers are queued, the first-start announcement and
    // the nothing-imported notice.
    writeFile(dir.file("ARTINFO.TXT"), "");
    ui.expectMessage(MsgAnswer::Ok); // the first-start announcement
    ui.expectMessage(MsgAnswer::Ok); // nothing imported
    EXPECT_TRUE(start()) << "the program goes on";
    ASSERT_EQ(ui.messages().size(), 2) << ui.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("De eerste keer opstarten..."));
    EXPECT_TRUE(ui.messages()[1].text.startsWith(QStringLiteral("Er zijn geen artikelen ingelezen")));
    EXPECT_EQ(restarts, 0);
}

TEST_F(MainWindowRecovery, ACopyStartedByAnImportNeverImportsAgain)
{
    writeFile(dir.file("ARTINFO.TXT"), articleLine(1000001, "Kogelkraan"));
    // Marks this copy as started by an import, so the article file present on disk must be left
    // alone: the table stays at 0 rows.
    startedAfterImport = true;
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_TRUE(start());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("zojuist afgerond")));
    EXPECT_EQ(productCount(), 0) << "not imported again";
    EXPECT_EQ(restarts, 0);
}

TEST_F(MainWindowRecovery, DamagedPagesShowTheEngineErrorOnceAndImportNothing)
{
    // 3000 rows make the file longer than 100 pages of 4096 bytes, which the next assert checks,
    // so the overwrite lands inside existing data.
    addArticles(1000001, 3000);
    QFile f(dir.file(catalogDatabaseName));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 100 * 4096);
    // Overwrites 60 pages of 0xA5 bytes starting at byte 40 × 4096 = 163840, damaging pages in the
    // middle of the file.
    f.seek(40 * 4096);
    f.write(QByteArray(60 * 4096, '\xA5'));
    f.close();
    writeFile(dir.file("ARTINFO.TXT"), articleLine(1000001, "Kogelkraan"));

    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_TRUE(start());
    ASSERT_EQ(ui.messages().size(), 1) << ui.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(ui.messages()[0].text.startsWith(QStringLiteral("De artikellijst kan niet worden gelezen:")));
    EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("beschadigd")));
    EXPECT_EQ(restarts, 0);
    // No import record was written, so the damaged catalog was not taken for an empty one.
    EXPECT_FALSE(ImportRecord::read(*window->databases().catalog)) << "no import was started";
}

TEST_F(MainWindowRecovery, AKilledFirstImportIsOfferedAgainAtTheNextStart)
{
    const QString importDir = dir.path() + "levering/";
    QDir().mkpath(importDir);
    QByteArray file;
    const int total = 5000;
    for (int i = 1; i <= total; ++i)
        file += articleLine(1000000 + i, "Kogelkraan " + QByteArray::number(i) + " mm");
    writeFile(importDir + "ARTINFO.TXT", file);
    // A second file beside the articles, holding one line that pairs 1000001 with 1000002.
    writeFile(importDir + "ALTEINFO.TXT", "1000001|1000002\r\n");

    // Another copy of the program imports, and is killed part-way.
    QProcess child;
    // A separate process imports into the same catalog file, so it can be killed mid-import.
    child.start(QStringLiteral(VANDREL_IMPORT_CHILD), {dir.file(catalogDatabaseName), importDir});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Polls for up to 60 seconds until an import is recorded as under way and at least 300 rows
    // are stored; the handle is dropped and the pending error cleared before counting, so each
    // poll leaves nothing open behind it.
    const bool partWay = waitUntil(
        [&] {
            auto db = Database::open(dir.file(catalogDatabaseName), false, true);
            const bool underWay = db && ImportRecord::interrupted(*db);
            db.reset();
            PendingError::clear();
            return underWay && productCount() >= 300;
        },
        60000);
    child.kill();
    child.waitForFinished(10000);
    // Asserting only after the kill ensures the child is stopped even when the wait timed out.
    ASSERT_TRUE(partWay) << child.readAllStandardError().toStdString();
    const qint64 left = productCount();
    ASSERT_GT(left, 0);
    ASSERT_LT(left, total) << "killed inside the import";

    // The next start says so and runs it again from the same folder.
    ui.expectMessage(MsgAnswer::Yes);
    ui.expectMessage(MsgAnswer::Ok); // done: restart
    EXPECT_FALSE(start()) << "this copy ends for the restart";
    ASSERT_EQ(ui.messages().size(), 2) << ui.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Vandrel Update"));
    EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("niet afgemaakt")));
    // The offer names the folder the killed import used, in the platform's native separators.
    EXPECT_TRUE(ui.messages()[0].text.contains(QDir::toNativeSeparators(importDir)));
    EXPECT_EQ(ui.messages()[1].title, QStringLiteral("De eerste keer opstarten..."));
    EXPECT_EQ(restarts, 1);
    // The window and handles are closed before counting, so the count reads the finished file.
    window.reset();
    databaseHandles().closeAll();
    // Exactly 5000 rows: rerunning from the start left no duplicates of the rows the killed run
    // had stored.
    EXPECT_EQ(productCount(), total);
    auto db = Database::open(dir.file(catalogDatabaseName));
    EXPECT_FALSE(ImportRecord::interrupted(*db));
    EXPECT_TRUE(scanFileComplete(dir.file(scanFileName)));
}

TEST_F(MainWindowRecovery, AMissingOrShortScanFileIsRebuiltAtStart)
{
    addArticles(1000001, 20);
    const QString scan = dir.file(scanFileName);
    // Two cases: no scan file at all, and a single record.
    const QList<QByteArray> broken{QByteArray(), QByteArray("@1000001|Kogelkraan 1000001 mm knel@10000")};
    for (const QByteArray& bytes : broken) {
        ui.clearRecorded();
        QFile::remove(scan);
        // An empty entry means the file stays removed, so the first case starts with no scan file.
        if (!bytes.isEmpty())
            writeFile(scan, bytes);
        ASSERT_TRUE(start());
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
        ASSERT_TRUE(scanFileComplete(scan));
        // The description search finds the last article, which the short file lacked.
        window->cmbZoek()->setCurrentText(QStringLiteral("Omschrijving"));
        window->txtZoek()->setText(QStringLiteral("1000020"));
        // Key code 13 is Enter, which runs the search on the typed text.
        window->TxtZoek_KeyPress(13);
        EXPECT_EQ(window->data3()->recordCount(), 1);
        window->close();
        window.reset();
    }
}

TEST_F(MainWindowRecovery, TheMenuFileImportEndsThisCopyForTheRestart)
{
    addArticles(1000001, 3);
    ASSERT_TRUE(start());
    const QString importDir = dir.path() + "update/";
    QDir().mkpath(importDir);
    writeFile(importDir + "ARTINFO.TXT", articleLine(2000001, "Knie 22 mm"));
    ui.expectInput(importDir);
    ui.expectMessage(MsgAnswer::Ok); // done: restart

    // Run as the program runs it: from the event loop, which must end with the window.
    bool loopEnded = false;
    // The single-shot guard exits the loop with code 1 after 30 seconds; it is still active only
    // if the loop ended by itself.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    // The zero-delay shot runs the menu click from inside exec(), as a user's click would.
    QTimer::singleShot(0, [&] { window->mnuUpdateDISK_Click(); });
    const int code = QApplication::exec();
    // True only when exec() returned before the guard fired.
    loopEnded = guard.isActive();
    guard.stop();

    EXPECT_TRUE(loopEnded) << "the program kept running after its window closed";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(restarts, 1) << "one new copy, started once";
    EXPECT_FALSE(window->isVisible()) << "no window left behind without its databases";
    EXPECT_EQ(ui.messages().size(), 1);
}

namespace {

// The catalog update's import (update mode) keeps this copy running: its status line
// then names the list again instead of the last count.
TEST_F(MainWindowRecovery, AfterAnUpdateImportTheStatusLineNamesTheListAgain)
{
    // Three rows already stored, so a correct import of 250 more gives 253.
    addArticles(1000001, 3);
    ASSERT_TRUE(start());
    const QString caption = window->data3()->caption();
    ASSERT_EQ(caption, QStringLiteral("Vandrel Productcatalogus"));
    const QString importDir = dir.path() + "update/";
    QDir().mkpath(importDir);
    QByteArray lines;
    for (int n = 0; n < 250; ++n)
        lines += articleLine(2000001 + n, "Knie 22 mm");
    writeFile(importDir + "VDCDINFO", lines);
    // The true argument is the update mode named above, in which this copy keeps running.
    window->ASCIIimport(importDir, true);
    EXPECT_EQ(productCount(), 253);
    EXPECT_EQ(window->data3()->caption(), caption);
    EXPECT_EQ(restarts, 0);
}

} // namespace

namespace {

// Closing the main window in the middle of an import (as the window manager's close
// button does, while the window is disabled) ends the import as a cancel and then the
// program: the event loop ends, the committed batches stay, no message per record, and
// the next start offers the import again.
TEST_F(MainWindowRecovery, ClosingTheWindowMidImportEndsTheImportAndTheProgram)
{
    addArticles(1000001, 3);
    ASSERT_TRUE(start());
    const QString importDir = dir.path() + "update/";
    QDir().mkpath(importDir);
    QByteArray lines;
    for (int n = 0; n < 20000; ++n)
        lines += articleLine(2000001 + n, "Knie 22 mm");
    writeFile(importDir + "ARTINFO.TXT", lines);
    ui.expectInput(importDir);

    // The close comes at the first count the status line shows.
    bool closedDuringImport = false;
    QTimer closer;
    // A zero interval fires on every pass of the event loop, so the caption is checked while the
    // import runs.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (window->data3()->caption().contains(QLatin1String("records verwerkt"))) {
            closer.stop();
            // The window must still be disabled at this point, showing the close arrived
            // mid-import rather than after it.
            closedDuringImport = !window->isEnabled();
            window->close();
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    QTimer::singleShot(0, [&] {
        closer.start();
        window->mnuUpdateDISK_Click();
    });
    const int code = QApplication::exec();
    const bool loopEnded = guard.isActive();
    guard.stop();

    EXPECT_TRUE(closedDuringImport);
    EXPECT_TRUE(loopEnded) << "the program kept running after its window closed";
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
    // Subtracts the three rows stored before the import began.
    const qint64 stored = productCount() - 3;
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, 20000);
    // A count that is a multiple of 100 shows only whole batches were kept, none partly written.
    EXPECT_EQ(stored % 100, 0) << "whole batches only";

    // The next start: the import is offered again (the user declines here).
    window.reset();
    databaseHandles().closeAll();
    // No declines the offer to finish the interrupted import, so this start goes on with one
    // message.
    ui.expectMessage(MsgAnswer::No);
    ASSERT_TRUE(start());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messageTexts().last().contains(QLatin1String("is niet afgemaakt")))
        << ui.messageTexts().last().toStdString();
    window->close();
}

} // namespace
