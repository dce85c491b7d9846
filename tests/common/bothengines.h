#pragma once

// Tests that run once on each engine: the local SQLite files and the office server
// (PostgreSQL, a fresh database of the test cluster per test). The same test body, so the
// two engines are held to one behaviour.

#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "pgcluster.h"

#include <gtest/gtest.h>

#include <string>

namespace vandrel::test {

enum class EngineKind { Sqlite, Postgres };

inline std::string engineName(const ::testing::TestParamInfo<EngineKind>& info)
{
    return info.param == EngineKind::Sqlite ? "SQLite" : "PostgreSQL";
}

class OnBothEngines : public ::testing::TestWithParam<EngineKind> {
protected:
    void SetUp() override
    {
        if (GetParam() != EngineKind::Postgres)
            return;
        VANDREL_REQUIRE_PG(pg);
        cluster_ = pg;
        database_ = pg->createDatabase();
        ASSERT_FALSE(database_.isEmpty());
        selectEngine(pg->settings(database_));
    }
    void TearDown() override
    {
        Database::closeAll();
        selectFileEngine();
    }
    bool onServer() const { return GetParam() == EngineKind::Postgres; }
    PgCluster* cluster() const { return cluster_; }
    const QString& serverDatabase() const { return database_; }

private:
    PgCluster* cluster_ = nullptr;
    QString database_;
};

} // namespace vandrel::test

#define VANDREL_ON_BOTH_ENGINES(Suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(, Suite,                                                                         \
                             ::testing::Values(::vandrel::test::EngineKind::Sqlite,                           \
                                               ::vandrel::test::EngineKind::Postgres),                        \
                             ::vandrel::test::engineName)
