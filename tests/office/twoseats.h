#pragma once

#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "pgcluster.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <memory>

namespace vandrel::test {

// Two seats of one office: each its own connection to the orders database on the server.
class TwoSeats : public ::testing::Test {
protected:
    void SetUp() override
    {
        VANDREL_REQUIRE_PG(pg);
        cluster_ = pg;
        database_ = pg->createDatabase();
        selectEngine(pg->settings(database_));
        BuildOrdersDatabase(dir_.path());
        first_ = Database::open(dir_.file("VD-ORDR4.MDB"));
        second_ = Database::open(dir_.file("VD-ORDR4.MDB"));
        ASSERT_TRUE(first_ && second_);
    }
    void TearDown() override
    {
        first_.reset();
        second_.reset();
        Database::closeAll();
        selectFileEngine();
    }
    // Ends the server session of whoever holds an office lock, and waits until it is gone.
    void killHolder()
    {
        ASSERT_TRUE(cluster_->execute(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_locks "
                                                     "WHERE locktype = 'advisory' AND granted"),
                                      database_));
    }
    // Ends one seat's server session (its connection cut off), and waits until it is gone.
    void killSession(Database& seat)
    {
        const auto pid = seat.openRecordset(QStringLiteral("SELECT pg_backend_pid() AS Backend"), Recordset::ForwardOnly,
                                            Recordset::ReadOnly);
        ASSERT_TRUE(pid && pid->hasCurrent());
        ASSERT_EQ(cluster_->queryValue(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid->value(0).toLongLong()),
                                       database_),
                  QStringLiteral("t"));
    }

    TestDir dir_;
    PgCluster* cluster_ = nullptr;
    QString database_;
    std::unique_ptr<Database> first_;
    std::unique_ptr<Database> second_;
};

} // namespace vandrel::test
