// A seat's local scan file against the catalog it was built from: on the office server it
// is stale once any seat changed the catalog; on local files only a missing or cut-off
// file is.

#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/scanfile.h"

#include "bothengines.h"
#include "scriptedui.h"
#include "testdir.h"

#include <gtest/gtest.h>

using namespace vandrel;

namespace {
class ScanFileStamp : public test::OnBothEngines {};
VANDREL_ON_BOTH_ENGINES(ScanFileStamp);
} // namespace

TEST_P(ScanFileStamp, AnotherSeatsChangeMakesTheScanFileStaleOnTheServerOnly)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    BuildCatalogDatabase(dir.path(), 0);
    auto catalog = Database::open(dir.file(catalogDatabaseName));
    ASSERT_TRUE(catalog);
    ASSERT_TRUE(catalog->execute(QStringLiteral("INSERT INTO Products (ArtikelNummer, Beschrijving) VALUES (1000001, 'Kraan')")));
    const QString scan = dir.file(scanFileName);
    EXPECT_FALSE(scanFileCurrent(*catalog, scan)); // none yet
    ASSERT_EQ(RebuildScanFile(*catalog, scan), 0);
    EXPECT_TRUE(scanFileCurrent(*catalog, scan));

    // Another seat (a connection of its own) adds an article.
    auto otherSeat = Database::open(dir.file(catalogDatabaseName));
    ASSERT_TRUE(otherSeat);
    ASSERT_TRUE(otherSeat->execute(QStringLiteral("INSERT INTO Products (ArtikelNummer, Beschrijving) VALUES (1000002, 'Bocht')")));
    EXPECT_EQ(scanFileCurrent(*catalog, scan), !onServer());

    ASSERT_EQ(RebuildScanFile(*catalog, scan), 0);
    EXPECT_TRUE(scanFileCurrent(*catalog, scan));
    // Reading changes nothing.
    EXPECT_EQ(otherSeat->openRecordset(QStringLiteral("SELECT * FROM Products"))->recordCount(), 2);
    EXPECT_TRUE(scanFileCurrent(*catalog, scan));
}
