// The description search's seeks asked a page at a time (Recordset::seekAhead): the same
// articles as one seek per hit, on both engines; on the server the page's answers are what
// one statement found.

#include "app/core/quickpak.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/recordset.h"
#include "catalogdb/scanfile.h"

#include "bothengines.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vandrel;
namespace qp = vandrel::quickpak;

namespace {

class SeekAhead : public test::OnBothEngines {
protected:
    void SetUp() override
    {
        test::OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BuildCatalogDatabase(dir.path(), 0);
        db = Database::open(dir.file(catalogDatabaseName));
        ASSERT_TRUE(db);
        db->tableDef(QStringLiteral("Products"))->field(QStringLiteral("ArtikelNummer"))->setName(QStringLiteral("ArtikelNr"));
        // Articles 1000, 1003, 1006, ... 1897: every third number.
        QStringList rows;
        for (int k = 1000; k < 1900; k += 3)
            rows << QStringLiteral("(%1, 'kraan %1')").arg(k);
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, Beschrijving) VALUES ") + rows.join(u',')))
            << PendingError::get().text.toStdString();
    }
    void TearDown() override
    {
        db.reset();
        test::OnBothEngines::TearDown();
    }
    std::unique_ptr<Recordset> productsByKey()
    {
        auto rs = db->openRecordset(QStringLiteral("Products"), Recordset::Table);
        if (rs)
            rs->setIndex(QStringLiteral("PrimaryKey"));
        return rs;
    }
    // What seek(">=", key) stands on: the article number, or -1 for no match.
    static int seekOne(Recordset& rs, qint64 key)
    {
        if (!rs.seek(QStringLiteral(">="), QVariant(key)) || rs.noMatch())
            return -1;
        return rs.value(QStringLiteral("ArtikelNr")).toInt();
    }

    test::TestDir dir;
    test::ScriptedUi ui;
    std::unique_ptr<Database> db;
};
VANDREL_ON_BOTH_ENGINES(SeekAhead);

} // namespace

// Asked ahead or one by one, every seek lands on the same row: a present key, a key between
// two articles (the next higher), one below the first, one past the last (no match), the
// same key twice, and a key that was not asked ahead (sought as usual).
TEST_P(SeekAhead, SeeksAskedAheadLandWhereSingleSeeksLand)
{
    struct Case {
        qint64 key;
        int expected;
    };
    const QList<Case> cases = {{1003, 1003}, {1004, 1006}, {5, 1000}, {1898, -1}, {1897, 1897}, {1003, 1003}};
    auto rs = productsByKey();
    ASSERT_TRUE(rs);
    QList<qint64> keys;
    for (const Case& c : cases)
        keys << c.key;
    rs->seekAhead(keys);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(seekOne(*rs, c.key), c.expected);
        if (c.expected > 0) {
            // The rest of the row comes with it, and the recordset moves on from there.
            EXPECT_EQ(rs->value(QStringLiteral("Beschrijving")).toString(), QStringLiteral("kraan %1").arg(c.expected));
            if (c.expected < 1897) {
                ASSERT_TRUE(rs->moveNext());
                EXPECT_EQ(rs->value(QStringLiteral("ArtikelNr")).toInt(), c.expected + 3);
            }
        }
    }
    EXPECT_EQ(seekOne(*rs, 1502), 1504); // not asked ahead
    EXPECT_FALSE(PendingError::isSet()) << PendingError::get().text.toStdString();
}

// On the server the answers are what the one statement found: a row another seat deletes
// afterwards is still found by its seek (its other values then read as deleted, as after
// any seek), until the recordset is asked anew. On SQLite nothing is kept ahead.
TEST_P(SeekAhead, AnswersAreWhatTheOneStatementFound)
{
    auto rs = productsByKey();
    ASSERT_TRUE(rs);
    rs->seekAhead({1003, 1006});
    auto otherSeat = Database::open(dir.file(catalogDatabaseName));
    ASSERT_TRUE(otherSeat);
    ASSERT_TRUE(otherSeat->execute(QStringLiteral("DELETE FROM Products WHERE ArtikelNr = 1003")));
    EXPECT_EQ(seekOne(*rs, 1003), onServer() ? 1003 : 1006);
    if (onServer()) {
        EXPECT_FALSE(rs->value(QStringLiteral("Beschrijving")).isValid());
        EXPECT_EQ(PendingError::get().number, EngineError::RecordDeleted);
        PendingError::clear();
    }
    ASSERT_TRUE(rs->requery());
    EXPECT_EQ(seekOne(*rs, 1003), 1006);
}

// A description search over more hits than one page (pages of 64, 128, ...) finds the same
// articles on both engines, a key no longer present giving the next higher article, and
// one past the last article none.
TEST_P(SeekAhead, DescriptionSearchOverSeveralPages)
{
    QByteArray scan;
    QList<int> expected;
    for (int k = 1000; k < 1900; ++k) {
        scan += "@" + QByteArray::number(k) + "|kraan " + QByteArray::number(k);
        expected << (k % 3 == 1 ? k : k + (3 - (k - 1000) % 3)); // every third is present
    }
    scan += "@1950|kraan weg" + QByteArray(512, '@');
    expected.removeAll(1900); // 1898 and 1899 have no article from them on
    const QString file = dir.file(scanFileName);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(scan);
    }
    auto rs = productsByKey();
    ASSERT_TRUE(rs);
    int handle = 0;
    qp::FOpenAll(file, 0, 0, handle);
    QList<int> found;
    qint32 state = -1;
    db->beginTrans(); // as the main window searches
    while (ScanFind(handle, *rs, state, QStringLiteral("kraan")) && found.size() < 2000)
        found << rs->value(QStringLiteral("ArtikelNr")).toInt();
    db->commitTrans();
    EXPECT_EQ(state, -1);
    qp::FClose(handle);
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(PendingError::isSet()) << PendingError::get().text.toStdString();
}
