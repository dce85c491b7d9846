// A server that stops answering (its processes stopped, as a dead switch or a laptop off
// the Wi-Fi looks to a seat): the window keeps turning while the seat waits, the notice
// comes with "Annuleren", which ends the wait, and a server that stays silent is reported
// as a lost connection, after which the next action works again once the server is back.

#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/postgres/pgwait.h"
#include "catalogdb/recordset.h"
#include "catalogdb/serverwait.h"

#include "pgcluster.h"
#include "scriptednotice.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace vandrel;

namespace {

class ServerStall : public ::testing::Test {
protected:
    void SetUp() override
    {
        VANDREL_REQUIRE_PG(pg);
        cluster = pg;
        database = pg->createDatabase();
        selectEngine(pg->settings(database));
        db = Database::create(QStringLiteral("/data/STALL.MDB"));
        ASSERT_TRUE(db) << PendingError::get().text.toStdString();
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE Regels (Nr LONG, Tekst TEXT(20))")));
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr, Tekst) VALUES (1, 'een')")));
    }
    void TearDown() override
    {
        if (cluster)
            cluster->thaw();
        pgwait::setLimits({});
        db.reset();
        Database::closeAll();
        selectFileEngine();
    }
    // A read of the table as a search reads its list; the engine error when it fails.
    EngineError readRows()
    {
        PendingError::clear();
        auto rows = db->openRecordset(QStringLiteral("SELECT Nr, Tekst FROM Regels ORDER BY Nr"), Recordset::Dynaset,
                                      Recordset::ReadOnly);
        if (rows && !PendingError::isSet())
            return {};
        return PendingError::isSet() ? PendingError::get() : EngineError{EngineError::General, QStringLiteral("?")};
    }

    test::PgCluster* cluster = nullptr;
    QString database;
    std::unique_ptr<Database> db;
};

} // namespace

// Annuleren in the notice ends the wait within two seconds, with the window's events
// turning all along; the statement fails as cancelled (never as an empty result), and once
// the server answers again the next read works on a new connection.
TEST_F(ServerStall, AnnulerenEndsTheWaitOnAStalledServerWithTheWindowTurning)
{
    test::ScriptedNotices notices(300);
    ASSERT_TRUE(cluster->freeze());
    test::EventGaps gaps;
    const qint64 start = notices.nowMs();
    const EngineError error = readRows();
    const qint64 ended = notices.nowMs();

    EXPECT_EQ(error.number, EngineError::Cancelled) << error.text.toStdString();
    EXPECT_EQ(error.text, QStringLiteral("De opdracht aan de databaseserver is afgebroken (Annuleren)."));
    EXPECT_EQ(notices.shown, 1);
    EXPECT_EQ(notices.lastText, QStringLiteral("Wachten op de databaseserver..."));
    EXPECT_GE(notices.shownAtMs - start, 400);
    EXPECT_LE(notices.shownAtMs - start, 900);
    ASSERT_GE(notices.cancelledAtMs, 0);
    EXPECT_LT(ended - notices.cancelledAtMs, 2000);
    EXPECT_LT(gaps.longestMs(), 250);

    ASSERT_TRUE(cluster->thaw());
    QCoreApplication::processEvents(); // the user's next action comes from the event loop
    EXPECT_FALSE(readRows().isSet()) << readRows().text.toStdString();
}

// Nobody presses Annuleren and the server stays silent: a new connection beside the waiting
// one gets no answer either, so the connection is reported lost with the engine's message
// for it, well within 20 s (limits shortened here; by default 4 s + 8 s). A slow statement
// on a server that still answers is not ended that way.
TEST_F(ServerStall, SilentServerIsReportedLostAndTheNextActionReconnects)
{
    test::ScriptedNotices notices; // nobody presses Annuleren
    pgwait::setLimits({.noticeAfterMs = 500, .cancelGraceMs = 1500, .probeAfterMs = 600, .probeLimitMs = 1200});
    // A live server's slow statement (2.5 s, past the first look at the server) ends normally.
    PendingError::clear();
    auto slow = db->openRecordset(QStringLiteral("SELECT Nr, pg_sleep(2.5) AS Slept FROM Regels"),
                                  Recordset::ForwardOnly, Recordset::ReadOnly);
    EXPECT_TRUE(slow && slow->hasCurrent()) << PendingError::get().text.toStdString();
    slow.reset();

    ASSERT_TRUE(cluster->freeze());
    test::EventGaps gaps;
    const qint64 start = notices.nowMs();
    const EngineError error = readRows();
    const qint64 reported = notices.nowMs() - start;
    EXPECT_EQ(error.number, EngineError::ConnectionLost) << error.text.toStdString();
    EXPECT_TRUE(error.text.startsWith(QStringLiteral("De verbinding met de databaseserver is verbroken")));
    EXPECT_LT(reported, 20000);
    EXPECT_GE(reported, 600);
    EXPECT_LT(gaps.longestMs(), 250);

    ASSERT_TRUE(cluster->thaw());
    QCoreApplication::processEvents();
    EXPECT_FALSE(readRows().isSet());
    PendingError::clear();
    EXPECT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr, Tekst) VALUES (2, 'twee')")))
        << PendingError::get().text.toStdString();
}

// While one statement waits, the events that run may try another on the same connection (a
// timer, a paint): it is refused at once with a message of its own, and the first one ends
// normally once the server answers. A quiet wait (a grid reading rows while it paints) lets
// no event run.
TEST_F(ServerStall, AStatementWhileAnotherWaitsIsRefusedAndQuietWaitsRunNoEvents)
{
    test::ScriptedNotices notices;
    ASSERT_TRUE(cluster->freeze());
    EngineError second;
    bool secondRan = false;
    QTimer::singleShot(100, [&] {
        PendingError::clear();
        secondRan = true;
        if (!db->execute(QStringLiteral("INSERT INTO Regels (Nr, Tekst) VALUES (3, 'drie')")))
            second = PendingError::get();
        PendingError::clear(); // the refusal is this timer's, not the read's
    });
    QTimer::singleShot(400, [&] { cluster->thaw(); });
    const EngineError first = readRows();
    EXPECT_FALSE(first.isSet()) << first.text.toStdString();
    ASSERT_TRUE(secondRan);
    EXPECT_EQ(second.number, EngineError::Locked) << second.text.toStdString();
    EXPECT_EQ(second.text,
              QStringLiteral("De databaseserver is nog bezig met een vorige opdracht; probeer het zo opnieuw."));
    EXPECT_EQ(notices.shown, 0); // answered before the notice was due

    ASSERT_TRUE(cluster->freeze());
    bool ranMeanwhile = false;
    QTimer::singleShot(50, [&] { ranMeanwhile = true; });
    QTimer::singleShot(300, [&] { cluster->thaw(); }); // never runs while the wait is quiet
    std::thread thawer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        cluster->thaw();
    });
    {
        QuietServerWait quiet;
        EXPECT_FALSE(readRows().isSet());
    }
    thawer.join();
    EXPECT_FALSE(ranMeanwhile);
    EXPECT_EQ(notices.shown, 0);
    QCoreApplication::processEvents();
}
