#include "catalogdb/sqlite/sqliteconnection.h"
#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/journalmode.h"

#include "testdir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace vandrel;

namespace {

QString journalOf(Database& db)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(sqliteHandle(*db.connection()), "PRAGMA journal_mode", -1, &s, nullptr);
    QString mode;
    if (sqlite3_step(s) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return mode;
}

} // namespace

TEST(JournalMode, NetworkFileSystemsAreRecognisedByType)
{
    const struct {
        qint64 magic;
        bool network;
        const char* what;
    } cases[] = {
        {0x6969, true, "nfs"},        {0xFF534D42, true, "cifs"},  {0xFE534D42, true, "smb2"},
        {0x517B, true, "smbfs"},      {0x65735546, true, "fuse"},  {0x01021997, true, "9p"},
        {0xEF53, false, "ext4"},      {0x01021994, false, "tmpfs"}, {0x58465342, false, "xfs"},
        {0x9123683E, false, "btrfs"}, {0x4D44, false, "vfat"},     {0x5346544E, false, "ntfs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isNetworkFileSystemType(c.magic), c.network) << c.what;
}

TEST(JournalMode, OpenUsesTheChosenJournalAndTwoCopiesShareTheFile)
{
    test::TestDir dir;
    const QString file = dir.file(QStringLiteral("a.mdb"));
    const QString expected = journalModeFor(file) == JournalMode::WriteAheadLog ? QStringLiteral("wal")
                                                                                : QStringLiteral("delete");
    {
        auto first = Database::create(file);
        ASSERT_TRUE(first);
        EXPECT_EQ(journalOf(*first), expected);
        ASSERT_TRUE(first->execute(QStringLiteral("CREATE TABLE T (N INTEGER)")));
        auto second = Database::open(file);
        ASSERT_TRUE(second);
        EXPECT_EQ(journalOf(*second), expected);
        // A write of one copy inside its transaction does not stop the other from reading,
        // and each sees the other's committed rows.
        ASSERT_TRUE(first->beginTrans());
        ASSERT_TRUE(first->execute(QStringLiteral("INSERT INTO T VALUES (1)")));
        auto before = second->openRecordset(QStringLiteral("SELECT N FROM T"));
        ASSERT_TRUE(before);
        EXPECT_EQ(before->recordCount(), 0);
        ASSERT_TRUE(first->commitTrans());
        ASSERT_TRUE(second->execute(QStringLiteral("INSERT INTO T VALUES (2)")));
        auto after = first->openRecordset(QStringLiteral("SELECT N FROM T"));
        EXPECT_EQ(after->recordCount(), 2);
    }
    // With every copy closed the database is one file again, to copy or replace.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
    auto again = Database::open(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->openRecordset(QStringLiteral("SELECT N FROM T"))->recordCount(), 2);
}

// Bulk writing makes its log checkpoints on a thread of its own: the rows reach the
// database file while the writer goes on committing, nothing is lost, and the log is
// folded back and gone once the writer closes.
TEST(JournalMode, BulkWritingCheckpointsBesideTheWriter)
{
    test::TestDir dir;
    const QString file = dir.file(QStringLiteral("b.mdb"));
    if (journalModeFor(file) != JournalMode::WriteAheadLog)
        GTEST_SKIP() << "no write-ahead logging on this file system";
    {
        auto db = Database::create(file);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE T (N INTEGER, Tekst MEMO)")));
        const qint64 emptySize = QFileInfo(file).size();
        db->setBulkWriting(true);
        db->connection()->setLogCheckpoints(16, true); // small, so a few commits reach it
        EXPECT_TRUE(db->connection()->logCheckpointsInWorker());
        const QString text(2000, u'x');
        for (int batch = 0; batch < 200; ++batch) {
            ASSERT_TRUE(db->beginTrans());
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO T VALUES (%1, '%2')").arg(batch * 5 + i).arg(text)));
            ASSERT_TRUE(db->commitTrans());
        }
        // The worker folds the log into the file while the writer still has it open.
        for (int wait = 0; wait < 200 && QFileInfo(file).size() < emptySize + 1000000; ++wait)
            QThread::msleep(10);
        EXPECT_GE(QFileInfo(file).size(), emptySize + 1000000);
        db->setBulkWriting(false);
    }
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    auto db = Database::open(file);
    ASSERT_TRUE(db);
    auto rs = db->openRecordset(QStringLiteral("SELECT count(*), sum(N) FROM T"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0).toInt(), 1000);
    EXPECT_EQ(rs->value(1).toInt(), 999 * 1000 / 2);
}

// A catalogdb-level guard for the checkpointer's bound: rows go in for many rounds of the
// log while the writer never pauses, yet the log's file never grows past its limit and one
// commit, and it is empty once bulk writing ends.
TEST(JournalMode, BulkWritingKeepsTheLogBoundedAndTruncatesItAfter)
{
    test::TestDir dir;
    const QString file = dir.file(QStringLiteral("w.mdb"));
    if (journalModeFor(file) != JournalMode::WriteAheadLog)
        GTEST_SKIP() << "no write-ahead logging on this file system";
    auto db = Database::create(file);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE T (N INTEGER, Tekst MEMO)")));
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE INDEX TN ON T (N)")));
    constexpr int pages = 32; // the limit is one and a half times that
    db->setBulkWriting(true, pages);
    const QString text(1500, u'x');
    const qint64 frame = 4096 + 24;
    qint64 largest = 0;
    for (int batch = 0; batch < 400; ++batch) {
        ASSERT_TRUE(db->beginTrans());
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO T VALUES (%1, '%2')").arg((batch * 7919 + i) % 100003).arg(text)));
        ASSERT_TRUE(db->commitTrans());
        largest = std::max(largest, QFileInfo(file + QStringLiteral("-wal")).size());
    }
    // 2,000 rows of 1.5 KB went through: about 750 pages, many times the limit.
    EXPECT_LE(largest, (pages + pages / 2 + 8) * frame + 32);
    EXPECT_GT(QFileInfo(file).size(), 2000 * 1500);
    db->setBulkWriting(false);
    EXPECT_EQ(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
    auto rs = db->openRecordset(QStringLiteral("SELECT count(*) FROM T"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value(0).toInt(), 2000);
}
