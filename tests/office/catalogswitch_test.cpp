/*
 * Checks that a catalog update imported through one connection is seen by a second connection of
 * the same server database only as the whole old catalog or the whole new one. The fixture opens
 * two handles on one catalog, an importer and a reader, and imports a 300-article catalog. A test
 * then imports an update while BatchWindow's refresh hook lets the reader look at every batch
 * point. The update is killed, cancelled or committed, and CatalogChangeWatch must report a switch
 * exactly once and only after a commit. A second test checks that a watch whose look failed pauses
 * its next looks.
 */
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/field.h"
#include "catalogdb/scanfile.h"
#include "catalogdb/tabledef.h"
#include "exchange/catalogchangewatch.h"
#include "exchange/catalogimport.h"
#include "exchange/importrecord.h"
#include "exchange/officeimporttransaction.h"
#include "exchange/officevalues.h"
#include "pgcluster.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// What another seat reads of the catalog: the number of articles and the sum of a price.
struct CatalogView {
    // Both values are text so that view() can carry an engine error in them and a failed read
    // shows its reason in the assertion.
    QString count, priceSum;
    bool operator==(const CatalogView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CatalogView& view)
{
    return out << view.count.toStdString() << " articles, prices " << view.priceSum.toStdString();
}

// An update record: number, price (field 12), description; the other fields fixed.
QByteArray record(int number, int price, const QByteArray& description = "Kogelkraan")
{
    // The first field is the article number and the twelfth the price in cents, so a price of 1000
    // reads back as 10 in BrutoPrijs.
    return QByteArray::number(number) + "|5|0101|77|2|0|LEV-1|8712345678901|12|Kraan|1|" + QByteArray::number(price)
        + "|3|10|1|1|1500|1|0|20240115|K1|K2|K3|K4|" + description + "|Offertetekst|\r\n";
}

// The progress window of the importing seat; refresh() runs at every batch point, where the
// import used to commit: there the other seat looks.
struct BatchWindow final : ImportWindow, ProgressMeter {
    std::function<void(int batch)> atBatch;
    int batches = 0;
    ProgressMeter& progress() override { return *this; }
    void setStatusCaption(const QString&) override {}
    void setMainWindowEnabled(bool) override {}
    void open(const QString&, const QString&) override {}
    void setLabel(const QString&) override {}
    void setPercent(int) override {}
    // The counter rises before the call, so the first batch point passes 1 to atBatch.
    void refresh() override
    {
        if (atBatch)
            atBatch(++batches);
    }
    void close() override {}
};

class CatalogSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a Postgres cluster the test is skipped here, before any database is made.
        VANDREL_REQUIRE_PG(pg);
        cluster_ = pg;
        database_ = pg->createDatabase();
        // This points the engine at the server database; TearDown switches back to the file engine
        // so later tests run on local files.
        selectEngine(pg->settings(database_));
        BuildCatalogDatabase(dir_.path(), 0);
        importer_ = Database::open(dir_.file(catalogDatabaseName));
        reader_ = Database::open(dir_.file(catalogDatabaseName));
        ASSERT_TRUE(importer_ && reader_);
        // The working column names, as a delivered catalog gets them at its first opening.
        ASSERT_GE(renameOldCatalogColumns(*importer_).recognised, 4);
        QDir().mkpath(dir_.file("update"));
        // The catalog before: 300 articles at 10,00.
        QByteArray before;
        for (int i = 1; i <= 300; ++i)
            before += record(1000000 + i, 1000);
        // The base import gives 300 times 10, which is the 3000 checked below.
        ASSERT_TRUE(importUpdate(before));
        old_ = view();
        ASSERT_EQ(old_, (CatalogView{"300", "3000"}));
    }
    void TearDown() override
    {
        importer_.reset();
        reader_.reset();
        Database::closeAll();
        selectFileEngine();
    }

    bool importUpdate(const QByteArray& records, const std::function<void(CatalogImport&, int)>& atBatch = {})
    {
        QFile file(dir_.file("update/VDCDINFO"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // The trailer record ends the update file and goes after the records.
        file.write(records + "9999999|20261214|\r\n");
        file.close();
        BatchWindow window;
        CatalogImport import(*importer_, window);
        if (atBatch)
            window.atBatch = [&](int batch) { atBatch(import, batch); };
        import.setProductFileDirectory(dir_.path());
        import.setSettingsFile(dir_.file("VANDREL4.INI"));
        return import.run(dir_.file("update/"), true);
    }

    CatalogView view()
    {
        auto rs = reader_->openRecordset(QStringLiteral("SELECT Count(*) AS N, Sum(BrutoPrijs) AS S FROM Products"),
                                         Recordset::ForwardOnly, Recordset::ReadOnly);
        // On a failed read the reader's pending error text lands in priceSum, so a mismatch shows
        // why.
        if (!rs || !rs->hasCurrent())
            return {QStringLiteral("<error>"), PendingError::get().text};
        // The sum is written without decimals, matching the whole numbers in the expected views.
        return {rs->value(0).toString(), QString::number(rs->value(1).toDouble(), 'f', 0)};
    }
    // The version is a value in the office table; a commit must change it and a rollback must
    // leave it.
    std::optional<QString> version() { return OfficeValues(reader_.get()).read(OfficeImportTransaction::versionName); }

    TestDir dir_;
    ScriptedUi ui_;
    PgCluster* cluster_ = nullptr;
    QString database_;
    std::unique_ptr<Database> importer_, reader_;
    CatalogView old_;
};

} // namespace

TEST_F(CatalogSwitch, AnotherSeatReadsTheOldCatalogOrTheNewOneNeverHalfAnImport)
{
    // Every old price doubles, 300 articles come in and one goes.
    QByteArray update;
    for (int i = 1; i <= 300; ++i)
        update += record(1000000 + i, 2000);
    for (int i = 301; i <= 600; ++i)
        update += record(1000000 + i, 500);
    update += record(1000150, 0, "*** VERVALLEN ***");
    // Worked out: 300 at 20 plus 300 at 5 gives 7500 over 600 articles; article 1000150 is dropped
    // with its 20, leaving 599 and 7480.
    const CatalogView fresh{"599", "7480"};
    const std::optional<QString> versionBefore = version();
    ASSERT_TRUE(versionBefore) << "the first import, into an empty catalog in batches, gives a version too";

    // The cases run in this order on one catalog, so the two failed imports must leave the old
    // catalog for the committing case.
    enum class Ending { Commits, Cancelled, SeatKilled };
    struct Case {
        const char* what;
        Ending ending;
    };
    for (const Case& c : {Case{"a seat killed mid-import", Ending::SeatKilled}, Case{"cancelled", Ending::Cancelled},
                          Case{"committed", Ending::Commits}}) {
        SCOPED_TRACE(c.what);
        ui_.allowUnexpectedOkMessages(true); // the importing seat's own messages
        QList<CatalogView> seen;
        CatalogChangeWatch otherSeat(0), importingSeat(0);
        otherSeat.watch(reader_.get());
        importingSeat.watch(importer_.get());
        bool noticedEarly = false;
        const bool done = importUpdate(update, [&](CatalogImport& import, int batch) {
            seen << view();
            // A switch is only looked for while the reader still sees the old catalog, so any
            // notice here came before the commit.
            if (seen.last() == old_)
                noticedEarly = noticedEarly || otherSeat.changed();
            if (batch == 3 && c.ending == Ending::Cancelled)
                import.cancel();
            // Only the importer's open write transaction holds a transactionid ExclusiveLock, so
            // this ends that session mid-import; 10000 is the wait in milliseconds.
            if (batch == 3 && c.ending == Ending::SeatKilled) {
                // The importing seat's connection ends as if its computer died.
                ASSERT_TRUE(cluster_->execute(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM "
                                                             "pg_stat_activity WHERE pid IN (SELECT pid FROM pg_locks "
                                                             "WHERE locktype = 'transactionid' AND mode = 'ExclusiveLock')"),
                                              database_));
            }
        });
        seen << view();
        // The end at batch 3 gives at least three looks during the import plus the final one.
        ASSERT_GE(seen.size(), 4) << "the reader looked while the import ran";
        EXPECT_FALSE(noticedEarly) << "nothing is noticed before the commit";
        // No look may show a mix: 599 articles at the old prices, or fewer at the new ones, would
        // fail here.
        for (const CatalogView& v : seen)
            EXPECT_TRUE(v == old_ || v == fresh) << v;
        if (c.ending == Ending::Commits) {
            EXPECT_TRUE(done);
            EXPECT_EQ(seen.first(), old_) << "nothing is seen before the commit";
            EXPECT_EQ(seen.last(), fresh);
            EXPECT_NE(version(), versionBefore) << "the seats notice the switch by the version";
            EXPECT_FALSE(ImportRecord::interrupted(*reader_));
            EXPECT_TRUE(otherSeat.changed()) << "the other seat notices the switch";
            // The second call must be false, because a switch is reported once.
            EXPECT_FALSE(otherSeat.changed()) << "once";
            // The importing seat takes the new version as its own, so its watch reports nothing.
            importingSeat.acceptCurrent();
            EXPECT_FALSE(importingSeat.changed()) << "a seat's own import is no other seat's";
        } else {
            EXPECT_FALSE(otherSeat.changed());
            EXPECT_FALSE(done);
            EXPECT_EQ(seen.last(), old_) << "nothing of the import stays";
            EXPECT_EQ(version(), versionBefore);
            // The broken import leaves a record, so the next start can offer it again.
            EXPECT_TRUE(ImportRecord::interrupted(*reader_)) << "offered again at the next start";
        }
    }
}

// With the server away, a look fails; the next looks pause instead of waiting for the server
// at every click, and after the pause a switch is noticed again.
TEST_F(CatalogSwitch, ALookThatCannotReachTheServerPausesTheNextLooks)
{
    CatalogChangeWatch watch(0, 400);
    watch.watch(reader_.get());
    // With the server stopped the look fails, and that failure must not count as a switch.
    ASSERT_TRUE(cluster_->stop());
    EXPECT_FALSE(watch.changed());
    ASSERT_TRUE(cluster_->start());
    // The version changes behind the watch, which would be a switch if the watch looked now.
    ASSERT_TRUE(cluster_->execute(QStringLiteral("UPDATE vd_clnt4.\"KantoorWaarden\" SET \"Waarde\" = 'anders' "
                                                 "WHERE \"Naam\" = '%1'")
                                      .arg(OfficeImportTransaction::versionName),
                                  database_));
    EXPECT_FALSE(watch.changed()) << "pausing after the failed look";
    // The sleep outlasts the 400 given to the watch, so the next call looks again and finds the
    // changed version.
    QThread::msleep(450);
    EXPECT_TRUE(watch.changed());
}
