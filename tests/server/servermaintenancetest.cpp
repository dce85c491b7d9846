/*
 * Runs server maintenance and catalog reorganisation against a real PostgreSQL cluster and checks
 * both the returned Result (outcome, message, tablesDone) and the server's own statistics in
 * pg_stat_user_tables. ServerMaintenance takes server settings and a ProgressMeter, and run()
 * takes an optional list of schema names. The meters either only record calls or end the
 * database's backends during refresh, which lets the tests drop a connection halfway through. The
 * reorganisation tests switch the process-wide engine with selectServerEngine and switch it back
 * through a local destructor, so tests that run later still see the file engine.
 */
#include "catalogdb/servermaintenance.h"

#include "catalogdb/catalogreorganisation.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/scanfile.h"
#include "pgcluster.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// Keeps every percent in the order it arrives and whether open and close were called; labels and
// refreshes are ignored.
struct RecordingMeter final : ProgressMeter {
    QList<int> percents;
    bool opened = false;
    bool closed = false;
    void open(const QString&, const QString&) override { opened = true; }
    void setLabel(const QString&) override {}
    void setPercent(int p) override { percents << p; }
    void refresh() override {}
    void close() override { closed = true; }
};

} // namespace

TEST(ServerMaintenance, vacuumsAndAnalysesTheOwnersTablesWithProgress)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    // A schema name with a quote and a backslash must reach the server whole.
    ASSERT_TRUE(pg->execute("CREATE SCHEMA \"cata\"\"log\\us\"; CREATE SCHEMA bestellingen;"
                            "CREATE TABLE \"cata\"\"log\\us\".products (artikelnr integer primary key);"
                            "CREATE TABLE \"cata\"\"log\\us\".\"Scan Temp\" (artikelnr integer);"
                            "CREATE TABLE bestellingen.bestelregels (id integer);"
                            "INSERT INTO \"cata\"\"log\\us\".products SELECT generate_series(1, 500);",
                            db));
    RecordingMeter meter;
    // The schema is passed as its raw name, not quoted, so quoting it for the server is the
    // maintenance code's job.
    const ServerMaintenance::Result result =
        ServerMaintenance(pg->settings(db), meter).run({"cata\"log\\us"});
    ASSERT_EQ(result.outcome, ServerMaintenance::Outcome::Done) << result.message.toStdString();
    // Two tables are counted, products and "Scan Temp" (a name with a blank), both in the chosen
    // schema; the table in bestellingen is not.
    EXPECT_EQ(result.tablesDone, 2);
    EXPECT_TRUE(meter.opened && meter.closed);
    // QList::value returns 0 for index -1, so a meter that got no percents at all makes the check
    // fail rather than crash.
    EXPECT_EQ(meter.percents.value(meter.percents.size() - 1), 100);
    // The server's own record of the work, only for the chosen schema.
    EXPECT_EQ(pg->queryValue("SELECT count(*) FROM pg_stat_user_tables WHERE last_vacuum IS NOT NULL "
                             "AND last_analyze IS NOT NULL AND schemaname = 'cata\"log\\us'",
                             db),
              "2");
    EXPECT_EQ(pg->queryValue("SELECT count(*) FROM pg_stat_user_tables WHERE last_vacuum IS NOT NULL "
                             "AND schemaname = 'bestellingen'",
                             db),
              "0");
}

TEST(ServerMaintenance, refusedWithTheReasonForAUserWhoOwnsNoTable)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    ASSERT_TRUE(pg->createRole("balie1", "geheim", {db}));
    RecordingMeter meter;

    // At this point the database has no tables at all, and the refusal must say so.
    const ServerMaintenance::Result empty = ServerMaintenance(pg->settings(db, "balie1"), meter).run();
    EXPECT_EQ(empty.outcome, ServerMaintenance::Outcome::Refused);
    EXPECT_TRUE(empty.message.contains("nog geen tabellen")) << empty.message.toStdString();

    // The table is created through the cluster, not by balie1, so the second refusal must give
    // ownership as the reason.
    ASSERT_TRUE(pg->execute("CREATE TABLE products (artikelnr integer)", db));
    const ServerMaintenance::Result refused = ServerMaintenance(pg->settings(db, "balie1"), meter).run();
    EXPECT_EQ(refused.outcome, ServerMaintenance::Outcome::Refused);
    EXPECT_TRUE(refused.message.contains("eigenaar")) << refused.message.toStdString();
    // The same meter served both runs, so false here means neither refusal opened a progress
    // window.
    EXPECT_FALSE(meter.opened);
    EXPECT_EQ(pg->queryValue("SELECT count(*) FROM pg_stat_user_tables WHERE last_vacuum IS NOT NULL", db), "0");
}

TEST(ServerMaintenance, aConnectionLostHalfWayIsAFailureNamingTheTable)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    ASSERT_TRUE(pg->execute("CREATE TABLE a (x integer); CREATE TABLE b (x integer)", db));
    // refresh ends every backend on db, including the one maintenance itself is using, so the next
    // command it sends fails.
    struct KillingMeter final : ProgressMeter {
        test::PgCluster* pg;
        QString db;
        void open(const QString&, const QString&) override {}
        void setLabel(const QString&) override {}
        void setPercent(int) override {}
        // Between two tables the seat loses its backend.
        void refresh() override { pg->terminateBackends(db); }
        void close() override {}
    } meter;
    meter.pg = pg;
    meter.db = db;
    const ServerMaintenance::Result result = ServerMaintenance(pg->settings(db), meter).run();
    EXPECT_EQ(result.outcome, ServerMaintenance::Outcome::Failed);
    // The failure message must name the table, schema-qualified, that the maintenance had reached.
    EXPECT_TRUE(result.message.contains("afgebroken bij tabel public.a")) << result.message.toStdString();

    ASSERT_TRUE(pg->stop());
    // With the server stopped, there is no connection to lose at all, and the result is reported
    // as unreachable instead of as aborted at a table.
    const ServerMaintenance::Result down = ServerMaintenance(pg->settings(db), meter).run();
    EXPECT_EQ(down.outcome, ServerMaintenance::Outcome::Failed);
    EXPECT_TRUE(down.message.contains("niet bereikbaar")) << down.message.toStdString();
}

TEST(ServerMaintenance, theReorganisationOnTheServerIsTheServersMaintenance)
{
    VANDREL_REQUIRE_PG(pg);
    test::ScriptedUi ui;
    test::TestDir dir;
    const QString db = pg->createDatabase();
    ASSERT_TRUE(pg->execute("CREATE TABLE products (artikelnr integer)", db));
    ASSERT_TRUE(pg->createRole("balie1", "geheim", {db}));
    // The engine is chosen process-wide from a connection string, here as balie1, who owns none of
    // the tables.
    selectServerEngine(pg->settings(db, "balie1").connectionInfo());
    // The destructor runs on every exit from the test, including an ASSERT's early return, so the
    // file engine is restored for later tests.
    struct Restore {
        ~Restore() { selectFileEngine(); }
    } restore;
    RecordingMeter meter;
    const CatalogReorganisation::Result result = CatalogReorganisation(dir.path(), meter).run();
    EXPECT_EQ(result.outcome, CatalogReorganisation::Outcome::Failed);
    EXPECT_TRUE(result.message.contains("\"balie1\" mag de database")) << result.message.toStdString();
    // The refusal happens before any local work, so the directory stays empty.
    EXPECT_TRUE(test::filesUnder(dir.path()).isEmpty()) << "no local catalog, no temporary file";
}

TEST(ServerMaintenance, theReorganisationOnTheServerIsItsMaintenanceAndAFreshScanFile)
{
    VANDREL_REQUIRE_PG(pg);
    test::ScriptedUi ui;
    test::TestDir dir;
    const QString db = pg->createDatabase();
    selectServerEngine(pg->settings(db).connectionInfo());
    struct Restore {
        ~Restore() { selectFileEngine(); }
    } restore;
    // With the server engine selected, the catalog is built on the server; the last check confirms
    // that no local catalog file appears.
    BuildCatalogDatabase(dir.path(), 0);
    {
        // The inner scope closes the catalog before the reorganisation runs.
        std::unique_ptr<Database> catalog = Database::open(dir.file(catalogDatabaseName));
        ASSERT_TRUE(catalog);
        catalog->execute("INSERT INTO Products (ArtikelNummer, Beschrijving) VALUES (1234567, 'Kogelkraan messing')");
    }
    RecordingMeter meter;
    const CatalogReorganisation::Result result = CatalogReorganisation(dir.path(), meter).run();
    ASSERT_EQ(result.outcome, CatalogReorganisation::Outcome::Done) << result.message.toStdString();
    // ILIKE matches the products table whichever case it was created with.
    EXPECT_EQ(pg->queryValue("SELECT count(*) FROM pg_stat_user_tables WHERE relname ILIKE 'products' "
                             "AND last_vacuum IS NOT NULL",
                             db),
              "1");
    // The reorganisation still writes a local scan file with content.
    EXPECT_TRUE(QFileInfo(dir.file(scanFileName)).size() > 0);
    EXPECT_FALSE(QFile::exists(dir.file(catalogDatabaseName))) << "nothing of the catalog is a local file";
}
