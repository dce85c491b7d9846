/*
 * Checks that SeatMigration moves a seat's local orders and its products date from the INI file
 * into the server's orders database, and refuses to run without the server. The first test fills a
 * local file database, then selects a server engine and builds the office database. It runs the
 * migration twice and checks three things: rows copied once, an order code another seat already
 * uses left out, and both local files byte-for-byte unchanged. The second test runs on file
 * databases only and expects a failure message.
 */
#include "exchange/seatmigration.h"

#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "exchange/officevalues.h"
#include "pgcluster.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// SHA-256 of the whole file, so any write to the local database or INI shows up as a changed hash.
QByteArray fileHash(const QString& path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

int rowCount(Database& db, const QString& sql)
{
    const auto rs = db.openRecordset(sql, Recordset::ForwardOnly, Recordset::ReadOnly);
    // -1 when the query fails or yields no row, so a broken query is never mistaken for a count of
    // 0.
    return rs && rs->hasCurrent() ? rs->value(0).toInt() : -1;
}

} // namespace

TEST(SeatMigration, RunTwiceCopiesOnceAndLeavesTheLocalFilesAlone)
{
    VANDREL_REQUIRE_PG(pg);
    ScriptedUi ui;
    ui.allowUnexpectedOkMessages(true);
    TestDir seat;   // the seat's own folder, local files
    TestDir office; // where the server's databases are named from
    // The seat's local orders database: an order of two lines, with its header.
    BuildOrdersDatabase(seat.path());
    {
        auto local = Database::open(seat.file("VD-ORDR4.MDB"));
        ASSERT_TRUE(local);
        ASSERT_TRUE(local->execute("INSERT INTO BestelRegels (Aantal, Artikel, Omschrijving, Verkoop, RegelNummer, OrderCode) "
                                   "VALUES (3, 1000012, 'Knie 22 mm', 4.2, 1, 4711)"));
        ASSERT_TRUE(local->execute("INSERT INTO BestelRegels (Aantal, Artikel, Omschrijving, Verkoop, RegelNummer, OrderCode) "
                                   "VALUES (1, 1000013, 'Bocht 15 mm', 1.05, 2, 4711)"));
        // A line under order code 12, which the other seat will also hold on the server, so this
        // line must be left out.
        ASSERT_TRUE(local->execute("INSERT INTO BestelRegels (Aantal, Artikel, RegelNummer, OrderCode) VALUES (5, 1000014, 1, 12)"));
        ASSERT_TRUE(local->execute("INSERT INTO BestelHeader (OrderCode, Referentie, Afhalen) VALUES (4711, 'Jansen', -1)"));
    }
    ASSERT_TRUE(writeFile(seat.file("VANDREL4.INI"), "[Updates]\r\nLastProducts=20261101\r\n"));
    // Taken after the block above has dropped the local handle, so the hash covers the finished
    // file.
    const QByteArray localBefore = fileHash(seat.file("VD-ORDR4.MDB"));
    const QByteArray iniBefore = readFile(seat.file("VANDREL4.INI"));

    selectEngine(pg->settings(pg->createDatabase()));
    struct BackToFiles {
        // Runs on every exit, including a failed ASSERT, so later tests start back on the file
        // engine.
        ~BackToFiles() { Database::closeAll(); selectFileEngine(); }
    } backToFiles;
    BuildOrdersDatabase(office.path());
    auto orders = Database::open(office.file("VD-ORDR4.MDB"));
    auto otherSeat = Database::open(office.file("VD-ORDR4.MDB"));
    ASSERT_TRUE(orders && otherSeat);
    // Another seat has an order open under code 12: that code is not this seat's there.
    ASSERT_TRUE(otherSeat->execute("INSERT INTO BestelRegels (Aantal, Artikel, RegelNummer, OrderCode) VALUES (9, 2000001, 1, 12)"));

    SeatMigration migration(seat.file("VD-ORDR4.MDB"), seat.file("VANDREL4.INI"), orders.get(), orders.get());
    const SeatMigrationResult first = migration.run();
    EXPECT_EQ(first.outcome, SeatMigrationResult::Outcome::Copied) << first.message.toStdString();
    // The code 12 line is not copied: 3 copied + 1 left out = the 4 local rows.
    EXPECT_EQ(first.rowsCopied, 3); // two lines and the header
    EXPECT_EQ(first.rowsLeftOut, 1);
    // The second run on the same object must detect the earlier copy rather than insert
    // duplicates.
    const SeatMigrationResult second = migration.run();
    EXPECT_EQ(second.outcome, SeatMigrationResult::Outcome::AlreadyDone) << second.message.toStdString();
    EXPECT_EQ(second.rowsCopied, 0);

    EXPECT_EQ(rowCount(*orders, "SELECT Count(*) FROM BestelRegels WHERE OrderCode = 4711"), 2);
    EXPECT_EQ(rowCount(*orders, "SELECT Count(*) FROM BestelRegels WHERE OrderCode = 12 AND Aantal = 5"), 0);
    // Only the other seat's own code 12 line remains.
    EXPECT_EQ(rowCount(*orders, "SELECT Count(*) FROM BestelRegels WHERE OrderCode = 12"), 1);
    EXPECT_EQ(rowCount(*orders, "SELECT Count(*) FROM BestelHeader WHERE Referentie = 'Jansen' AND Afhalen = -1"), 1);
    {
        const auto line = orders->openRecordset("SELECT Verkoop, Omschrijving FROM BestelRegels WHERE Artikel = 1000013",
                                                Recordset::ForwardOnly, Recordset::ReadOnly);
        ASSERT_TRUE(line && line->hasCurrent());
        EXPECT_DOUBLE_EQ(line->value(0).toDouble(), 1.05);
        EXPECT_EQ(line->value(1).toString(), "Bocht 15 mm");
    }
    // The LastProducts value from the local INI now lives in the office values on the server.
    EXPECT_EQ(OfficeValues(orders.get()).read(OfficeValues::lastProducts), QString("20261101"));
    EXPECT_EQ(fileHash(seat.file("VD-ORDR4.MDB")), localBefore);
    EXPECT_EQ(readFile(seat.file("VANDREL4.INI")), iniBefore);
}

TEST(SeatMigration, RefusedOnLocalFiles)
{
    ScriptedUi ui;
    TestDir seat;
    BuildOrdersDatabase(seat.path());
    auto local = Database::open(seat.file("VD-ORDR4.MDB"));
    ASSERT_TRUE(local);
    // No server engine was selected here, so source and target are both local files.
    const SeatMigrationResult r = SeatMigration(seat.file("VD-ORDR4.MDB"), seat.file("VANDREL4.INI"), local.get(), local.get()).run();
    EXPECT_EQ(r.outcome, SeatMigrationResult::Outcome::Failed);
    EXPECT_TRUE(r.message.contains("de databaseserver is niet gekozen")) << r.message.toStdString();
}
