// Faults of the office server as the engine layer meets them: a connection cut in the
// middle of work (a backend ended, the server stopped), a wrong password.

#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/keyedwriter.h"

#include "pgcluster.h"

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

class ServerFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        VANDREL_REQUIRE_PG(pg);
        cluster = pg;
        database = pg->createDatabase();
        selectEngine(pg->settings(database));
        db = Database::create(QStringLiteral("/data/FAULTS.MDB"));
        ASSERT_TRUE(db) << PendingError::get().text.toStdString();
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE Regels (Nr LONG, Tekst TEXT(20))")));
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr, Tekst) VALUES (1, 'een')")));
    }
    void TearDown() override
    {
        db.reset();
        Database::closeAll();
        if (cluster && !cluster->isRunning())
            cluster->start();
        selectFileEngine();
    }
    // Bulk (Nr, Tekst), keyed by Nr: the table the writers fill.
    void addBulkTable()
    {
        TableDef td = db->createTableDef(QStringLiteral("Bulk"));
        td.appendField(td.createField(QStringLiteral("Nr"), Field::Long));
        td.appendField(td.createField(QStringLiteral("Tekst"), Field::Text, 20));
        Index pk = td.createIndex(QStringLiteral("PrimaryKey"));
        pk.setFields(QStringLiteral("Nr"));
        pk.setPrimary(true);
        td.appendIndex(pk);
        ASSERT_TRUE(db->appendTableDef(td));
    }
    // Rows as another seat sees them (a connection of its own).
    qint64 rowsSeenElsewhere()
    {
        auto other = Database::open(QStringLiteral("/data/FAULTS.MDB"));
        if (!other)
            return -1;
        return other->openRecordset(QStringLiteral("SELECT Nr FROM Regels"))->recordCount();
    }

    test::PgCluster* cluster = nullptr;
    QString database;
    std::unique_ptr<Database> db;
};

constexpr int connectionLost = 3146;

} // namespace

// A connection lost halfway through a transaction: the statement fails with an engine
// error, nothing of the transaction is stored, and the next action works again.
TEST_F(ServerFault, LostConnectionMidTransactionStoresNothingAndTheNextActionReconnects)
{
    ASSERT_TRUE(db->beginTrans());
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr, Tekst) VALUES (2, 'twee')")));
    ASSERT_GE(cluster->terminateBackends(database), 1);

    PendingError::clear();
    EXPECT_FALSE(db->execute(QStringLiteral("INSERT INTO Regels (Nr, Tekst) VALUES (3, 'drie')")));
    EXPECT_EQ(PendingError::get().number, connectionLost);
    EXPECT_TRUE(PendingError::get().text.contains(QStringLiteral("verbroken"))) << PendingError::get().text.toStdString();
    // The transaction went with the connection: nothing more is written as if in it (a
    // later insert would otherwise land outside any transaction), and it cannot commit.
    PendingError::clear();
    EXPECT_FALSE(db->execute(QStringLiteral("INSERT INTO Regels (Nr, Tekst) VALUES (3, 'drie')")));
    EXPECT_EQ(PendingError::get().number, connectionLost);
    PendingError::clear();
    EXPECT_FALSE(db->commitTrans());
    EXPECT_EQ(PendingError::get().number, connectionLost);
    EXPECT_TRUE(db->rollback());

    EXPECT_EQ(rowsSeenElsewhere(), 1);
    auto rs = db->openRecordset(QStringLiteral("SELECT Nr FROM Regels"));
    ASSERT_TRUE(rs) << PendingError::get().text.toStdString();
    EXPECT_EQ(rs->recordCount(), 1);
    EXPECT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr, Tekst) VALUES (4, 'vier')")));
    EXPECT_EQ(rowsSeenElsewhere(), 2);
}

// The server stopped and started again: in between every action is an engine error (never
// a crash or a hang), afterwards the same handle works.
TEST_F(ServerFault, StoppedServerGivesEngineErrorsUntilItIsBack)
{
    auto table = db->openRecordset(QStringLiteral("Regels"), Recordset::Table);
    ASSERT_TRUE(table);
    ASSERT_TRUE(cluster->stop());
    PendingError::clear();
    EXPECT_FALSE(db->execute(QStringLiteral("DELETE FROM Regels")));
    EXPECT_EQ(PendingError::get().number, connectionLost);
    PendingError::clear();
    EXPECT_FALSE(db->openRecordset(QStringLiteral("SELECT * FROM Regels")));
    EXPECT_TRUE(PendingError::isSet());
    PendingError::clear();
    EXPECT_FALSE(Database::open(QStringLiteral("/data/FAULTS.MDB")));
    EXPECT_TRUE(PendingError::get().text.contains(QStringLiteral("databaseserver"))) << PendingError::get().text.toStdString();

    ASSERT_TRUE(cluster->start());
    PendingError::clear();
    EXPECT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr, Tekst) VALUES (5, 'vijf')")))
        << PendingError::get().text.toStdString();
    EXPECT_EQ(rowsSeenElsewhere(), 2);
}

// Rows held back for one COPY at the commit, the connection lost before they are sent: the
// commit fails once with the engine error (no refusal per row), nothing of the batch is
// stored, and the writer works again once the transaction is rolled back.
TEST_F(ServerFault, LostConnectionBeforeHeldBackRowsAreSentFailsTheCommitOnceAndStoresNone)
{
    ASSERT_NO_FATAL_FAILURE(addBulkTable());
    auto writer = KeyedWriter::open(*db, QStringLiteral("Bulk"), {QStringLiteral("Nr"), QStringLiteral("Tekst")});
    ASSERT_TRUE(writer);
    int refused = 0;
    writer->onRefusedRow([&refused](const std::vector<qint64>&, const EngineError&) { ++refused; });
    const auto rowsOnServer = [this](std::shared_ptr<Connection> c) {
        EngineError e;
        auto s = c->prepareSingle(QStringLiteral("SELECT COUNT(*) FROM Bulk"), e);
        return s && s->step() == Statement::RowReady ? s->columnInt64(0) : -1;
    };

    ASSERT_TRUE(db->beginTrans());
    for (int nr = 1; nr <= 50; ++nr) {
        writer->startRow();
        ASSERT_TRUE(writer->setNumber(0, nr) && writer->setText(1, "regel") && writer->insert());
    }
    // Held back: the server has none of them yet (asked past the database, which would send them).
    EXPECT_EQ(rowsOnServer(db->connection()), 0);
    ASSERT_GE(cluster->terminateBackends(database), 1);
    PendingError::clear();
    EXPECT_FALSE(db->commitTrans());
    EXPECT_EQ(PendingError::get().number, connectionLost);
    EXPECT_EQ(refused, 0);
    PendingError::clear();
    EXPECT_TRUE(db->rollback());
    auto other = Database::open(QStringLiteral("/data/FAULTS.MDB"));
    ASSERT_TRUE(other);
    EXPECT_EQ(rowsOnServer(other->connection()), 0);

    ASSERT_TRUE(db->beginTrans());
    writer->startRow();
    ASSERT_TRUE(writer->setNumber(0, 51) && writer->setText(1, "weer") && writer->insert());
    ASSERT_TRUE(db->commitTrans()) << PendingError::get().text.toStdString();
    EXPECT_EQ(rowsOnServer(other->connection()), 1);
}

// As the import writes (in bulk), a batch that is its transaction's only work goes to the
// server with its commit, and the program goes on without waiting. The connection lost
// before the server stored it: the next step fails once with the engine error, nothing of
// that batch is stored, and the action after it works on a new connection.
TEST_F(ServerFault, RowsSentAheadOfALostConnectionFailTheNextStepOnceAndStoreNone)
{
    ASSERT_NO_FATAL_FAILURE(addBulkTable());
    EngineError e;
    const auto pid = db->connection()->selectServerRow("SELECT pg_backend_pid()", e);
    ASSERT_TRUE(pid) << e.text.toStdString();
    // Another seat's insert of the same key, not yet committed: the batch waits for it
    // on the server, so the connection is surely cut before the batch is stored.
    auto other = Database::open(QStringLiteral("/data/FAULTS.MDB"));
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->beginTrans());
    ASSERT_TRUE(other->execute(QStringLiteral("INSERT INTO Bulk (Nr, Tekst) VALUES (1, 'ander')")));

    db->setBulkWriting(true);
    auto writer = KeyedWriter::open(*db, QStringLiteral("Bulk"), {QStringLiteral("Nr"), QStringLiteral("Tekst")});
    ASSERT_TRUE(writer);
    int refused = 0;
    writer->onRefusedRow([&refused](const std::vector<qint64>&, const EngineError&) { ++refused; });
    const auto writeBatch = [&](int from, int to) {
        for (int nr = from; nr <= to; ++nr) {
            writer->startRow();
            if (!(writer->setNumber(0, nr) && writer->setText(1, "regel") && writer->insertOrUpdate({nr})))
                return false;
        }
        return true;
    };
    // A first commit prepares the statement (which waits for the server), as the import's
    // first batch does.
    ASSERT_TRUE(db->beginTrans() && db->commitTrans());
    ASSERT_TRUE(db->beginTrans());
    ASSERT_TRUE(writeBatch(1, 50));
    ASSERT_TRUE(db->commitTrans()) << PendingError::get().text.toStdString(); // sent ahead
    ASSERT_TRUE(cluster->execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(QString::fromUtf8(pid->front()))));
    ASSERT_TRUE(other->rollback());

    ASSERT_TRUE(db->beginTrans());
    ASSERT_TRUE(writeBatch(51, 60));
    PendingError::clear();
    EXPECT_FALSE(db->commitTrans());
    EXPECT_EQ(PendingError::get().number, connectionLost);
    EXPECT_EQ(refused, 0);
    PendingError::clear();
    EXPECT_TRUE(db->rollback());
    EXPECT_EQ(other->openRecordset(QStringLiteral("SELECT Nr FROM Bulk"))->recordCount(), 0);

    ASSERT_TRUE(db->beginTrans());
    ASSERT_TRUE(writeBatch(61, 62));
    ASSERT_TRUE(db->commitTrans()) << PendingError::get().text.toStdString();
    ASSERT_TRUE(db->connection()->finishSentAhead()) << db->connection()->errorFor(1).text.toStdString();
    EXPECT_EQ(other->openRecordset(QStringLiteral("SELECT Nr FROM Bulk"))->recordCount(), 2);
    EXPECT_EQ(refused, 0);
}

TEST_F(ServerFault, WrongPasswordIsAnEngineErrorNamingTheServer)
{
    ASSERT_TRUE(cluster->createRole(QStringLiteral("zaal"), QStringLiteral("geheim"), {database}));
    cluster->setPassword(QStringLiteral("zaal"), QStringLiteral("fout"));
    selectEngine(cluster->settings(database, QStringLiteral("zaal")));
    PendingError::clear();
    EXPECT_FALSE(Database::open(QStringLiteral("/data/FAULTS.MDB")));
    EXPECT_EQ(PendingError::get().number, 3151);
    EXPECT_TRUE(PendingError::get().text.contains(QStringLiteral("databaseserver"))) << PendingError::get().text.toStdString();
}

// A table opened as the connection is lost: the engine error says so (never that the table
// or its index is missing, which would have a seat search without its index); the next
// opening finds both.
TEST_F(ServerFault, TableOpenedOnALostConnectionReportsTheLossNotAMissingIndex)
{
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE UNIQUE INDEX NrKey ON Regels (Nr)")));
    ASSERT_GE(cluster->terminateBackends(database), 1);
    PendingError::clear();
    EXPECT_FALSE(db->openRecordset(QStringLiteral("Regels"), Recordset::Table));
    EXPECT_EQ(PendingError::get().number, connectionLost) << PendingError::get().text.toStdString();

    PendingError::clear();
    auto table = db->openRecordset(QStringLiteral("Regels"), Recordset::Table);
    ASSERT_TRUE(table) << PendingError::get().text.toStdString();
    EXPECT_TRUE(table->setIndex(QStringLiteral("NrKey"))) << PendingError::get().text.toStdString();
}
