/*
 * Exercises CatalogReorganisation on a catalog seeded with 3000 articles, 2000 of which are
 * deleted again, so the file carries free pages to compact. SetUp builds that catalog, each test
 * runs the reorganisation, and the results are then read through a separate read-only SQLite
 * connection that bypasses the engine layer under test. The beforeReplace hook gives access to the
 * moment between compaction and replacement: tests use it to probe locking, list files beside the
 * catalog, or kill the process. Other copies of the program are played by raw SQLite connections
 * and CatalogPresence announcements.
 */
#include "catalogdb/catalogpresence.h"
#include "catalogdb/catalogreorganisation.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/scanfile.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vandrel;

namespace {

// Progress sink that keeps every label passed to open and setLabel, in order, and every percent,
// so tests can check the phase sequence; refresh and close do nothing.
struct RecordingMeter final : ProgressMeter {
    QStringList labels;
    QList<int> percents;
    void open(const QString&, const QString& l) override { labels << l; }
    void setLabel(const QString& l) override { labels << l; }
    void setPercent(int p) override { percents << p; }
    void refresh() override {}
    void close() override {}
};

class ReorganisationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildCatalogDatabase(dir.path(), 0);
        auto db = Database::open(catalogFile());
        ASSERT_TRUE(db);
        // The column is renamed before any insert; every later statement here, including the
        // default query of rows(), uses ArtikelNr, so this must succeed first.
        ASSERT_TRUE(db->tableDef(QStringLiteral("Products"))->field(QStringLiteral("ArtikelNummer"))->setName(QStringLiteral("ArtikelNr")));
        // 3000 articles, two thirds of them deleted again: the file keeps the free pages.
        ASSERT_TRUE(db->beginTrans());
        // Each row carries a long description, so that deleting most of them leaves many pages
        // free in the file.
        for (int n = 1; n <= 3000; ++n)
            ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, BrutoPrijs) "
                                                   "VALUES (%1, '10200', 'Kogelkraan %1 mm met een lange omschrijving "
                                                   "die ruimte inneemt', %1.25)").arg(1000000 + n)));
        ASSERT_TRUE(db->commitTrans());
        // Numbers run from 1000001 to 1003000, so keeping only ArtikelNr <= 1001000 leaves exactly
        // 1000 rows (1000001..1001000), a count several tests assert.
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE * FROM Products WHERE ArtikelNr > 1001000")));
    }

    QString catalogFile() const { return dir.file(catalogDatabaseName); }
    QString tempFile() const { return dir.file(CatalogReorganisation::temporaryName); }

    // Every row's content, read without the engine layer.
    QStringList rows(const char* sql = "SELECT ArtikelNr, Beschrijving, BrutoPrijs FROM Products ORDER BY ArtikelNr")
    {
        sqlite3* raw = nullptr;
        QStringList out;
        // If open or prepare fails, the result is just an empty list, which then fails the
        // comparisons. Each row is its columns joined by '|', e.g. "1000001|Kogelkraan 1000001 mm
        // ...|1000001.25".
        if (sqlite3_open_v2(QFile::encodeName(catalogFile()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(raw, sql, -1, &s, nullptr) == SQLITE_OK) {
                while (sqlite3_step(s) == SQLITE_ROW) {
                    QStringList cols;
                    for (int i = 0; i < sqlite3_column_count(s); ++i)
                        cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                    out << cols.join(QLatin1Char('|'));
                }
            }
            // Finalize and close run even after a failed prepare or open: SQLite treats a null
            // statement as a no-op, and a failed open can still return a handle that must be
            // closed.
            sqlite3_finalize(s);
        }
        sqlite3_close(raw);
        return out;
    }

    // integrity_check yields a single "ok" row on a sound file and one row per problem otherwise,
    // so the joined text is exactly "ok" only when nothing is wrong.
    QString integrity() { return rows("PRAGMA integrity_check").join(QLatin1Char(';')); }

    // An absent or unreadable scan file reads as empty, which fails the content checks.
    QByteArray scanFile() const
    {
        QFile f(dir.file(scanFileName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void writeScanFile(const QByteArray& bytes)
    {
        QFile f(dir.file(scanFileName));
        // Truncate makes the new bytes replace any earlier content completely.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    test::TestDir dir;
    test::ScriptedUi ui;
    RecordingMeter meter;
};

TEST_F(ReorganisationTest, CompactsKeepsEveryRowAndRewritesTheScanFile)
{
    const QStringList before = rows();
    ASSERT_EQ(before.size(), 1000);
    const qint64 sizeBefore = QFileInfo(catalogFile()).size();
    // Stale scan content, which the run must replace with the surviving articles.
    writeScanFile("@1|oud@");

    CatalogReorganisation reorganisation(dir.path(), meter);
    // From the compaction to the replacement no other copy can even read the catalog.
    int otherRead = SQLITE_OK;
    // The hook runs between compaction and replacement; a second connection tries a plain read
    // there, and its result code is kept for checking after the run.
    reorganisation.setBeforeReplace([&] {
        sqlite3* other = nullptr;
        sqlite3_open_v2(QFile::encodeName(catalogFile()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        otherRead = sqlite3_exec(other, "SELECT count(*) FROM Products", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    });
    const CatalogReorganisation::Result r = reorganisation.run();

    ASSERT_EQ(r.outcome, CatalogReorganisation::Outcome::Done) << r.message.toStdString();
    // BUSY shows the run holds a lock strong enough to block even readers while it swaps the file.
    EXPECT_EQ(otherRead, SQLITE_BUSY);
    // Two thirds of the rows were deleted, so real compaction must leave less than half the
    // original size.
    EXPECT_LT(QFileInfo(catalogFile()).size(), sizeBefore / 2);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(Database::checkFile(catalogFile()), Database::FileState::Usable);
    EXPECT_FALSE(QFileInfo::exists(tempFile()));
    const QByteArray scan = scanFile();
    // The scan file starts with the lowest remaining number, includes the last kept article
    // 1001000 and none of the deleted ones, and ends with 512 '@' bytes.
    EXPECT_TRUE(scan.startsWith("@1000001|Kogelkraan 1000001 mm"));
    EXPECT_TRUE(scan.contains("@1001000|"));
    EXPECT_FALSE(scan.contains("@1001001|"));
    EXPECT_TRUE(scan.endsWith(QByteArray(512, '@')));
    // The first two progress labels must be the check/repair phase, then the compression phase, in
    // that order.
    EXPECT_EQ(meter.labels.mid(0, 2), (QStringList{QStringLiteral("Verwerken database: controle/reparatie..."),
                                                   QStringLiteral("Verwerken database: compressie...")}));
    EXPECT_TRUE(meter.percents.contains(50) && meter.percents.contains(75) && meter.percents.contains(100));
}

TEST_F(ReorganisationTest, AnotherCopyHoldingAWriteLockChangesNothing)
{
    const QStringList before = rows();
    const QByteArray bytesBefore = [&] {
        QFile f(catalogFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(catalogFile()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and leaving the transaction open keeps it held
    // during the run.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Products SET KortingGroep = 3 WHERE ArtikelNr = 1000001", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    CatalogReorganisation reorganisation(dir.path(), meter);
    // A 100 ms busy timeout lets the run give up quickly instead of waiting on the held lock.
    reorganisation.setBusyTimeout(100);
    CatalogReorganisation::Result r = reorganisation.run();
    EXPECT_EQ(r.outcome, CatalogReorganisation::Outcome::InUse);
    EXPECT_TRUE(r.message.contains(QStringLiteral("in gebruik door een ander exemplaar")));
    EXPECT_FALSE(QFileInfo::exists(tempFile()));
    QFile f(catalogFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A byte-for-byte comparison proves the refused run did not touch the catalog at all.
    EXPECT_EQ(f.readAll(), bytesBefore);

    // Once the other copy lets go, the same run goes through.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same object is reused, so a refused run must leave it ready for another attempt.
    r = reorganisation.run();
    EXPECT_EQ(r.outcome, CatalogReorganisation::Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(rows(), before);
}

// On a network share the catalog has a rollback journal, and a copy that is not reading
// or writing just now holds no lock on it: only its presence on the lock file shows it.
TEST_F(ReorganisationTest, AnIdleCopyOnARollbackJournalCatalogStopsItThenTheFileKeepsItsAccess)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(catalogFile()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Switching to DELETE journal mode and reading once leaves this connection open but idle,
    // holding no lock on the file.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; SELECT count(*) FROM Products", nullptr, nullptr, nullptr),
              SQLITE_OK);
    CatalogPresence otherCopy;
    // Only this announcement tells the reorganisation that another copy is open.
    ASSERT_TRUE(otherCopy.announce(dir.path()));
    // A non-default mode is set so that the replacement can be checked to carry it over.
    ASSERT_EQ(::chmod(QFile::encodeName(catalogFile()).constData(), 0660), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(catalogFile()).constData(), &before), 0);
    const QStringList rowsBefore = rows();

    CatalogReorganisation reorganisation(dir.path(), meter);
    CatalogReorganisation::Result r = reorganisation.run();
    EXPECT_EQ(r.outcome, CatalogReorganisation::Outcome::InUse);
    EXPECT_TRUE(r.message.contains(QStringLiteral("ander exemplaar van de Vandrel Catalogus dat nog geopend is")))
        << r.message.toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(catalogFile()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // not replaced
    // An unchanged mtime shows the file was not written either.
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_FALSE(QFileInfo::exists(tempFile()));
    // The other copy still writes to the file it has.
    EXPECT_EQ(sqlite3_exec(other, "UPDATE Products SET KortingGroep = 3 WHERE ArtikelNr = 1000001", nullptr, nullptr, nullptr),
              SQLITE_OK);

    // The other copy ends: the run goes through, and the new file keeps the old one's access.
    sqlite3_close(other);
    otherCopy.withdraw();
    r = reorganisation.run();
    ASSERT_EQ(r.outcome, CatalogReorganisation::Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(rows().size(), rowsBefore.size());
    ASSERT_EQ(::stat(QFile::encodeName(catalogFile()).constData(), &after), 0);
    // A new inode shows the file really was replaced, while mode and group match the old file.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0660u);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // The presence held during the run is let go: a new copy can announce itself.
    CatalogPresence laterCopy;
    EXPECT_TRUE(laterCopy.announce(dir.path()));
}

// A copy that ended without folding its write-ahead log back: the commits in the log are
// part of the catalog, and the replacement must neither lose them nor leave the old log
// beside the new file (where it would be played into it).
TEST_F(ReorganisationTest, CommitsLeftInTheWriteAheadLogAreKept)
{
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(catalogFile()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // NO_CKPT_ON_CLOSE stops the close from checkpointing, so the update stays only in the
        // -wal file, as if the copy had ended without folding it back.
        sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL; UPDATE Products SET Beschrijving = 'uit het log' "
                                      "WHERE ArtikelNr = 1000500",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    }
    // Confirms the log really holds data before the run.
    ASSERT_GT(QFileInfo(catalogFile() + QStringLiteral("-wal")).size(), 0);
    // The raw reader applies the log, so before already contains the updated description.
    const QStringList before = rows();
    ASSERT_TRUE(before.contains(QStringLiteral("1000500|uit het log|1000500.25")));

    CatalogReorganisation reorganisation(dir.path(), meter);
    QStringList besideAtReplace;
    reorganisation.setBeforeReplace([&] {
        // Records every file matching the pattern just before replacement; it must be empty,
        // meaning the log was folded in and removed before the new file went in.
        besideAtReplace = QDir(dir.path()).entryList({QStringLiteral("VD-CLNT4.MDB-*")}, QDir::Files);
    });
    const CatalogReorganisation::Result r = reorganisation.run();

    ASSERT_EQ(r.outcome, CatalogReorganisation::Outcome::Done) << r.message.toStdString();
    EXPECT_TRUE(besideAtReplace.isEmpty()) << besideAtReplace.join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(catalogFile() + QStringLiteral("-wal")));
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(scanFile().contains("@1000500|uit het log"));
}

TEST_F(ReorganisationTest, KilledBetweenCompactionAndReplacementLeavesAUsableCatalog)
{
    const QStringList before = rows();
    // The run happens in a forked child, so it can be killed at the hook without ending the test
    // process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CatalogReorganisation reorganisation(dir.path(), meter);
        // SIGKILL cannot be caught, so the child dies with no cleanup right before the
        // replacement.
        reorganisation.setBeforeReplace([] { ::raise(SIGKILL); });
        reorganisation.run();
        ::_exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checks that the child died from that signal rather than exiting earlier.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_TRUE(QFileInfo::exists(tempFile())); // the compacted copy was ready
    EXPECT_EQ(Database::checkFile(catalogFile()), Database::FileState::Usable);
    EXPECT_TRUE(Database::open(catalogFile()) != nullptr);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    EXPECT_EQ(rows(), before);

    // The next run starts over and clears the leftover.
    CatalogReorganisation again(dir.path(), meter);
    // A fresh object starting over must finish despite the leftover compacted copy.
    EXPECT_EQ(again.run().outcome, CatalogReorganisation::Outcome::Done);
    EXPECT_FALSE(QFileInfo::exists(tempFile()));
    EXPECT_EQ(rows(), before);
}

TEST_F(ReorganisationTest, DamagedTablePageIsRecoveredAsFarAsItCanBeRead)
{
    {
        // No free pages left that look like table pages.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(catalogFile()).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "VACUUM", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    QFile f(catalogFile());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // SQLite stores the page size big-endian at header offsets 16 and 17.
    const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
    // Table leaf pages (type 13) holding rows; the one in the middle gets its cell
    // pointers pointed past the page's end.
    QList<int> leaves;
    // The loop starts at the second page, because the first carries the 100-byte file header ahead
    // of its b-tree header; the bound keeps only whole pages. Offsets 3 and 4 of a page header
    // hold the cell count.
    for (int p = 1; (p + 1) * pageSize <= bytes.size(); ++p) {
        const int at = p * pageSize;
        const int cells = (quint8(bytes[at + 3]) << 8) | quint8(bytes[at + 4]);
        if (quint8(bytes[at]) == 13 && cells > 2)
            leaves << p;
    }
    ASSERT_GT(leaves.size(), 10);
    const int page = leaves[leaves.size() / 2] * pageSize;
    // A leaf header is 8 bytes, so bytes 8 to 15 are the first four two-byte cell pointers; each
    // becomes 0xFFFF, which lies past the end of the page.
    for (int i = 8; i < 8 + 2 * 4; ++i)
        bytes[page + i] = char(0xFF);
    f.seek(0);
    f.write(bytes);
    f.close();
    // Confirms the damage is visible before the run.
    ASSERT_NE(integrity(), QStringLiteral("ok"));

    CatalogReorganisation reorganisation(dir.path(), meter);
    const CatalogReorganisation::Result r = reorganisation.run();

    ASSERT_EQ(r.outcome, CatalogReorganisation::Outcome::Recovered) << r.message.toStdString();
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("De artikeldatabase was beschadigd.")));
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
    const qsizetype kept = rows().size();
    // Some rows must be lost, since the run cannot read the damaged page in full.
    EXPECT_LT(kept, 1000);
    EXPECT_GT(kept, 900); // only the damaged page's rows are gone
    EXPECT_EQ(Database::checkFile(catalogFile()), Database::FileState::Usable);
    EXPECT_TRUE(scanFile().endsWith(QByteArray(512, '@')));
    EXPECT_FALSE(QFileInfo::exists(tempFile()));
}

} // namespace
