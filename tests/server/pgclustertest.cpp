// The test cluster itself: other suites build on these promises.
#include "pgcluster.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

using vandrel::test::PgCluster;

namespace {

// Checks the connection result, copies libpq's message into error when asked, and calls PQfinish
// in every case, because PQconnectdb returns a connection object that must be freed even when the
// attempt fails.
bool connects(const vandrel::ServerSettings& s, QString* error = nullptr)
{
    PGconn* c = PQconnectdb(s.connectionInfo().toUtf8().constData());
    const bool ok = PQstatus(c) == CONNECTION_OK;
    if (error)
        *error = QString::fromUtf8(PQerrorMessage(c));
    PQfinish(c);
    return ok;
}

} // namespace

TEST(PgCluster, givesEachTestAnEmptyDatabaseOfItsOwn)
{
    VANDREL_REQUIRE_PG(pg);
    const QString first = pg->createDatabase();
    const QString second = pg->createDatabase();
    EXPECT_NE(first, second);
    // The table goes into the first database only; the count of public tables in the second must
    // stay "0", which shows the two databases are separate.
    ASSERT_TRUE(pg->execute("CREATE TABLE Products (ArtikelNr integer primary key)", first));
    EXPECT_EQ(pg->queryValue("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'", second), "0");
    EXPECT_TRUE(connects(pg->settings(first)));
    EXPECT_TRUE(pg->socketDirectory().startsWith('/'));
}

TEST(PgCluster, rolesLogInOnlyWithTheirPasswordAndTheirRights)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    const QString other = pg->createDatabase();
    // The password holds a colon and a backslash, characters that need escaping in connection
    // strings and password files; the login below shows both reach the server unchanged.
    ASSERT_TRUE(pg->createRole("balie1", "geheim:1\\x", {db}));
    QString error;
    EXPECT_TRUE(connects(pg->settings(db, "balie1"), &error)) << error.toStdString();
    // The role was granted only db, so entering other fails on rights; the message is checked as
    // well, so a failure for another reason does not pass.
    EXPECT_FALSE(connects(pg->settings(other, "balie1"), &error));
    EXPECT_TRUE(error.contains("permission denied")) << error.toStdString();
    // The server now expects "fout", so the login that worked before fails on authentication
    // rather than on rights.
    pg->setPassword("balie1", "fout");
    EXPECT_FALSE(connects(pg->settings(db, "balie1"), &error));
    EXPECT_TRUE(error.contains("password authentication failed")) << error.toStdString();
}

TEST(PgCluster, serverStopsStartsAndEndsConnections)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    PGconn* held = PQconnectdb(pg->settings(db).connectionInfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(held), CONNECTION_OK);
    // The count of ended backends must be exactly 1, the held connection, and the query on it must
    // then fail.
    EXPECT_EQ(pg->terminateBackends(db), 1);
    PGresult* r = PQexec(held, "SELECT 1");
    EXPECT_NE(PQresultStatus(r), PGRES_TUPLES_OK);
    PQclear(r);
    PQfinish(held);

    // Stopping and starting keeps the data: the same database refuses connections while stopped
    // and accepts them again after the restart.
    ASSERT_TRUE(pg->stop());
    EXPECT_FALSE(pg->isRunning());
    EXPECT_FALSE(connects(pg->settings(db)));
    ASSERT_TRUE(pg->start());
    EXPECT_TRUE(connects(pg->settings(db)));
}
