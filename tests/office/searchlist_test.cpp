#include "browser/articlesearch.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/field.h"
#include "catalogdb/scanfile.h"
#include "catalogdb/tabledef.h"
#include "exchange/articleexport.h"
#include "exchange/catalogimport.h"
#include "pgcluster.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vandrel;
using namespace vandrel::test;

namespace {

struct QuietWindow final : ImportWindow, ProgressMeter {
    ProgressMeter& progress() override { return *this; }
    void setStatusCaption(const QString&) override {}
    void setMainWindowEnabled(bool) override {}
    void open(const QString&, const QString&) override {}
    void setLabel(const QString&) override {}
    void setPercent(int) override {}
    void refresh() override {}
    void close() override {}
};

// Two seats of one office on one catalog, each with its own connection, searching as the
// main window does: ScanTemp emptied, the hits put in within one transaction, the list read.
class SearchList : public ::testing::Test {
protected:
    void SetUp() override
    {
        VANDREL_REQUIRE_PG(pg);
        cluster_ = pg;
        database_ = pg->createDatabase();
        selectEngine(pg->settings(database_));
        BuildCatalogDatabase(dir_.path(), 0);
        first_ = Database::open(dir_.file(catalogDatabaseName));
        second_ = Database::open(dir_.file(catalogDatabaseName));
        ASSERT_TRUE(first_ && second_);
        // The working names the program gives the columns at its first opening.
        for (const char* table : {"Products", "ScanTemp"}) {
            auto td = first_->tableDef(QLatin1String(table));
            ASSERT_TRUE(td->field(QStringLiteral("ArtikelNummer"))->setName(QStringLiteral("ArtikelNr")));
            ASSERT_TRUE(td->field(QStringLiteral("PrijsPer"))->setName(QStringLiteral("Per")));
        }
        for (int number = 1000001; number <= 1000010; ++number)
            ASSERT_TRUE(first_->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, Beschrijving, BrutoPrijs, Per) "
                                                       "VALUES (%1, 'Artikel %1', 10, 1)")
                                            .arg(number)));
    }
    void TearDown() override
    {
        first_.reset();
        second_.reset();
        Database::closeAll();
        selectFileEngine();
    }

    // The search's writes: the list emptied, then the hits in one transaction.
    static void fill(Database& seat, const QString& hits)
    {
        ASSERT_TRUE(seat.execute(QStringLiteral("DELETE * FROM ScanTemp")));
        ASSERT_TRUE(seat.beginTrans());
        ASSERT_TRUE(seat.execute(articlesearch::descriptionInsert(hits)));
        ASSERT_TRUE(seat.commitTrans());
    }
    // The list grid's rows, as it reads them (a dynaset over the list's source).
    static std::string list(Database& seat)
    {
        auto rs = seat.openRecordset(articlesearch::scanTempSource(QStringLiteral("ArtikelNr, Beschrijving")),
                                     Recordset::Dynaset, Recordset::ReadOnly);
        if (!rs)
            return "<error: " + PendingError::get().text.toStdString() + ">";
        QStringList numbers;
        for (; rs->hasCurrent(); rs->moveNext())
            numbers << rs->value(QStringLiteral("ArtikelNr")).toString();
        numbers.sort();
        return numbers.join(u',').toStdString();
    }
    // Ends one seat's server session, as a lost connection does.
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
    ScriptedUi ui_;
    PgCluster* cluster_ = nullptr;
    QString database_;
    std::unique_ptr<Database> first_, second_;
};

} // namespace

TEST_F(SearchList, EachSeatsListShowsExactlyItsOwnHits)
{
    // An office database from before: hits of the old shared list still stored on the server.
    ASSERT_TRUE(cluster_->execute(QStringLiteral("INSERT INTO vd_clnt4.\"ScanTemp\" (\"ArtikelNr\") VALUES (1000009)"),
                                  database_));

    // Interleaved as two seats searching at the same moment.
    ASSERT_TRUE(first_->execute(QStringLiteral("DELETE * FROM ScanTemp")));
    ASSERT_TRUE(second_->execute(QStringLiteral("DELETE * FROM ScanTemp")));
    ASSERT_TRUE(first_->beginTrans());
    ASSERT_TRUE(second_->beginTrans());
    ASSERT_TRUE(first_->execute(articlesearch::descriptionInsert(QStringLiteral(",1000001,1000002,1000003"))));
    ASSERT_TRUE(second_->execute(articlesearch::descriptionInsert(QStringLiteral(",1000004,1000005"))));
    ASSERT_TRUE(first_->commitTrans());
    EXPECT_EQ(list(*second_), "1000004,1000005") << "its own hits before its commit";
    ASSERT_TRUE(second_->commitTrans());
    EXPECT_EQ(list(*first_), "1000001,1000002,1000003");
    EXPECT_EQ(list(*second_), "1000004,1000005");

    // A new search of one seat empties only its own list.
    fill(*second_, QStringLiteral(",1000006"));
    EXPECT_EQ(list(*first_), "1000001,1000002,1000003");
    EXPECT_EQ(list(*second_), "1000006");

    // A search that is rolled back (the seat's transaction lost) leaves the list usable.
    ASSERT_TRUE(first_->beginTrans());
    ASSERT_TRUE(first_->execute(articlesearch::descriptionInsert(QStringLiteral(",1000007"))));
    first_->rollback();
    EXPECT_EQ(list(*first_), "1000001,1000002,1000003");

    // After a lost connection the seat starts with an empty list, then searches as before.
    killSession(*first_);
    first_->execute(QStringLiteral("SELECT 1")); // reports the loss once
    PendingError::clear();
    EXPECT_EQ(list(*first_), "") << "an empty list, not an error";
    fill(*first_, QStringLiteral(",1000008"));
    EXPECT_EQ(list(*first_), "1000008");
    EXPECT_EQ(list(*second_), "1000006");
}

TEST_F(SearchList, ASearchIsNoChangeOfTheCatalog)
{
    // Also where an office database from before still has the change trigger on the list.
    struct Case {
        const char* what;
        bool oldTrigger;
    };
    for (const Case& c : {Case{"new office database", false}, Case{"office database from before", true}}) {
        SCOPED_TRACE(c.what);
        if (c.oldTrigger) {
            ASSERT_TRUE(cluster_->execute(QStringLiteral("CREATE TRIGGER jet_changed AFTER INSERT OR UPDATE OR DELETE "
                                                         "OR TRUNCATE ON vd_clnt4.\"ScanTemp\" FOR EACH STATEMENT "
                                                         "EXECUTE FUNCTION jet.jet_changed()"),
                                          database_));
        }
        const QString scanFile = dir_.file(QStringLiteral("VD-CLNT4.SCN"));
        ASSERT_EQ(RebuildScanFile(*first_, scanFile), 0);
        const auto before = first_->changeStamp();
        ASSERT_TRUE(before);
        fill(*second_, QStringLiteral(",1000001,1000002"));
        fill(*first_, QStringLiteral(",1000003"));
        EXPECT_EQ(first_->changeStamp(), before);
        EXPECT_TRUE(scanFileCurrent(*first_, scanFile)) << "no rebuild after another seat's search";
        // A change of the catalog still counts.
        ASSERT_TRUE(second_->execute(QStringLiteral("UPDATE Products SET BrutoPrijs = 11 WHERE ArtikelNr = 1000001")));
        EXPECT_GT(*first_->changeStamp(), *before);
        EXPECT_FALSE(scanFileCurrent(*first_, scanFile));
    }
}

TEST_F(SearchList, TheExportOfASearchListHoldsThatSeatsHits)
{
    fill(*first_, QStringLiteral(",1000002,1000005"));
    fill(*second_, QStringLiteral(",1000007"));
    const QString file = dir_.file(QStringLiteral("export.txt"));
    ui_.expectFile(file);
    ui_.expectMessage(MsgAnswer::Ok);
    QuietWindow window;
    ArticleExport exporter(window);
    ExportSource source;
    source.database = first_.get();
    source.recordSource = articlesearch::scanTempSource(QStringLiteral("ArtikelNr, Beschrijving"));
    source.recordCount = 2;
    ASSERT_TRUE(exporter.runStandard(source));
    EXPECT_EQ(exporter.lastCount(), 2);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QList<QByteArray> numbers;
    for (const QByteArray& line : in.readAll().split('\n').mid(1))
        if (!line.trimmed().isEmpty())
            numbers << line.left(line.indexOf('|'));
    EXPECT_EQ(numbers, (QList<QByteArray>{"1000002", "1000005"}));
}
