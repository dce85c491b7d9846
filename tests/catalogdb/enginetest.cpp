/*
 * Checks the database layer's tables, recordsets, seeks, edits, transactions, locks and LIKE
 * handling; the TEST_P cases run once on each engine through the EngineOnBoth fixture, and
 * onServer() tells a test which engine it is on. smallDb builds a five-row table whose text key
 * holds a null, a case-only tie and mixed case, so index order, seeks and LIKE are visible in
 * which Nr values turn up. walk collects Nr in either direction. Errors are read through
 * PendingError, which tests clear just before the call whose error number they check. The plain
 * TEST cases cover engine-independent helpers: file checks, compact and repair, and JetFunctions'
 * like and val.
 */
#include "catalogdb/database.h"
#include "catalogdb/jetfunctions.h"
#include "catalogdb/jetsql.h"

#include "app/core/currency.h"

#include "bothengines.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace vandrel;

namespace {

// A small table with a unique key, a text key with duplicates and nulls.
std::unique_ptr<Database> smallDb(const QString& file)
{
    // ASSERT_* cannot be used in a function that returns a value, so failures are reported with
    // EXPECT and the null handle is returned.
    auto db = Database::create(file);
    EXPECT_TRUE(db) << PendingError::get().text.toStdString();
    if (!db)
        return db;
    TableDef td = db->createTableDef(QStringLiteral("Art"));
    td.appendField(td.createField(QStringLiteral("Nr"), Field::Long));
    // Groep holds at most 5 characters, which the write-check test relies on.
    td.appendField(td.createField(QStringLiteral("Groep"), Field::Text, 5));
    td.appendField(td.createField(QStringLiteral("Prijs"), Field::Currency));
    td.appendField(td.createField(QStringLiteral("Vlag"), Field::YesNo));
    td.appendField(td.createField(QStringLiteral("Datum"), Field::DateTime));
    // A unique primary key on Nr and a non-unique GroupKey on Groep.
    Index pk = td.createIndex(QStringLiteral("PrimaryKey"));
    pk.setFields(QStringLiteral("Nr"));
    pk.setPrimary(true);
    td.appendIndex(pk);
    Index gk = td.createIndex(QStringLiteral("GroupKey"));
    gk.setFields(QStringLiteral("Groep"));
    td.appendIndex(gk);
    EXPECT_TRUE(db->appendTableDef(td)) << PendingError::get().text.toStdString();
    auto rs = db->openRecordset(QStringLiteral("Art"), Recordset::Table);
    const struct {
        int nr;
        const char* groep;
        double prijs;
    } rows[] = {{30, "b", 1.23456}, {10, "A", 2}, {20, nullptr, 3}, {40, "a", 4}, {50, "C", 5}};
    for (const auto& r : rows) {
        EXPECT_TRUE(rs->addNew());
        rs->setValue(QStringLiteral("Nr"), r.nr);
        rs->setValue(QStringLiteral("Groep"), r.groep ? QVariant(QString::fromLatin1(r.groep)) : QVariant());
        rs->setValue(QStringLiteral("Prijs"), r.prijs);
        rs->setValue(QStringLiteral("Vlag"), true);
        EXPECT_TRUE(rs->update()) << PendingError::get().text.toStdString();
    }
    return db;
}

// Returns an empty list when the first move fails, e.g. on an empty recordset. Otherwise it reads
// Nr row by row until eof, or until bof going backwards.
QList<int> walk(Recordset& rs, bool forward = true)
{
    QList<int> nrs;
    if (forward ? !rs.moveFirst() : !rs.moveLast())
        return nrs;
    while (forward ? !rs.eof() : !rs.bof()) {
        nrs << rs.value(QStringLiteral("Nr")).toInt();
        forward ? rs.moveNext() : rs.movePrevious();
    }
    return nrs;
}

// The macro instantiates every TEST_P of this fixture once per engine.
class EngineOnBoth : public test::OnBothEngines {};
VANDREL_ON_BOTH_ENGINES(EngineOnBoth);

} // namespace

TEST_P(EngineOnBoth, TableRecordsetWalksIndexOrderWithNullsAndTies)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    auto rs = db->openRecordset(QStringLiteral("Art"), Recordset::Table);
    ASSERT_TRUE(rs);
    EXPECT_EQ(walk(*rs), (QList<int>{30, 10, 20, 40, 50})); // no index: insertion order
    ASSERT_TRUE(rs->setIndex(QStringLiteral("PrimaryKey")));
    EXPECT_EQ(walk(*rs), (QList<int>{10, 20, 30, 40, 50}));
    EXPECT_EQ(walk(*rs, false), (QList<int>{50, 40, 30, 20, 10}));
    // Text keys: null first, letter case ignored, ties in insertion order.
    ASSERT_TRUE(rs->setIndex(QStringLiteral("GroupKey")));
    // Trace: null (20) first, then A (10) and a (40) as a tie in insertion order, then b (30),
    // then C (50).
    EXPECT_EQ(walk(*rs), (QList<int>{20, 10, 40, 30, 50}));
    // Backwards is the exact reverse, ties included.
    EXPECT_EQ(walk(*rs, false), (QList<int>{50, 30, 40, 10, 20}));
    EXPECT_EQ(rs->recordCount(), 5);
}

TEST_P(EngineOnBoth, SeekEqualAndGreaterOrEqual)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    auto rs = db->openRecordset(QStringLiteral("Art"), Recordset::Table);
    ASSERT_TRUE(rs->setIndex(QStringLiteral("PrimaryKey")));
    // Seeking 30 lands on the first inserted row, whose price 1.23456 comes back rounded to
    // 1.2346.
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 30));
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value(QStringLiteral("Groep")).toString(), QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(rs->value(QStringLiteral("Prijs")).toDouble(), 1.2346); // four decimals
    EXPECT_EQ(rs->value(QStringLiteral("Vlag")), QVariant(true));
    // A seek that finds nothing still returns true; only noMatch reports the miss.
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 31));
    EXPECT_TRUE(rs->noMatch());
    // Nothing equals 31, so >= lands on 40, and moving on from there continues in index order to
    // 50.
    ASSERT_TRUE(rs->seek(QStringLiteral(">="), 31));
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value(0).toInt(), 40);
    rs->moveNext();
    EXPECT_EQ(rs->value(0).toInt(), 50);
    // 51 is beyond the largest key, so even >= finds nothing.
    ASSERT_TRUE(rs->seek(QStringLiteral(">="), 51));
    EXPECT_TRUE(rs->noMatch());
    // Text keys compare without regard to case.
    ASSERT_TRUE(rs->setIndex(QStringLiteral("GroupKey")));
    // "B" finds "b" (30). For >= "a" the first of the tied A/a keys in index order is 10.
    ASSERT_TRUE(rs->seek(QStringLiteral("="), QStringLiteral("B")));
    EXPECT_EQ(rs->value(0).toInt(), 30);
    ASSERT_TRUE(rs->seek(QStringLiteral(">="), QStringLiteral("a")));
    EXPECT_EQ(rs->value(0).toInt(), 10);
    // Seek without an index, or on a dynaset, is an engine error.
    auto dyn = db->openRecordset(QStringLiteral("Art"));
    ASSERT_TRUE(dyn);
    PendingError::clear();
    EXPECT_FALSE(dyn->seek(QStringLiteral("="), 10));
    EXPECT_EQ(PendingError::get().number, EngineError::NotSupported);
}

// A seek reads the index; the rest of the row is read when first asked for, and a row
// another copy deleted in between is a deleted row, not another row's values.
TEST_P(EngineOnBoth, SeekReadsTheRestOfTheRowWhenAskedFor)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    auto rs = db->openRecordset(QStringLiteral("Art"), Recordset::Table);
    ASSERT_TRUE(rs->setIndex(QStringLiteral("PrimaryKey")));
    // The seek lands on 40. Another handle then changes 40's group before anything but the key is
    // read, and the value read afterwards is the new one.
    ASSERT_TRUE(rs->seek(QStringLiteral(">="), 35));
    auto other = Database::open(dir.file(QStringLiteral("a.mdb")));
    ASSERT_TRUE(other && other->execute(QStringLiteral("UPDATE Art SET Groep = 'z' WHERE Nr = 40")));
    EXPECT_EQ(rs->value(QStringLiteral("Nr")).toInt(), 40);
    EXPECT_EQ(rs->value(QStringLiteral("Groep")).toString(), QStringLiteral("z"));
    // Editing a row found by a seek starts from all its values.
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 30));
    // Only Vlag is changed; the check below shows that Groep and Prijs keep their values after the
    // update.
    ASSERT_TRUE(rs->edit());
    rs->setValue(QStringLiteral("Vlag"), false);
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(rs->value(QStringLiteral("Groep")).toString(), QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(rs->value(QStringLiteral("Prijs")).toDouble(), 1.2346);

    ASSERT_TRUE(rs->seek(QStringLiteral("="), 50));
    // Row 50 is deleted by the other handle after the seek; reading the rest of it then yields an
    // invalid value and RecordDeleted.
    ASSERT_TRUE(other->execute(QStringLiteral("DELETE * FROM Art WHERE Nr = 50")));
    PendingError::clear();
    EXPECT_FALSE(rs->value(QStringLiteral("Groep")).isValid());
    EXPECT_EQ(PendingError::get().number, EngineError::RecordDeleted);
    // PendingError is reached through static calls, so its state is cleared before the test ends.
    PendingError::clear();
}

TEST_P(EngineOnBoth, DynasetBookmarksPositionsFindAndEdits)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    // In Nr order the rows are 10, 20, 30, 40, 50; Dubbele prijs is twice each price.
    auto rs = db->openRecordset(QStringLiteral("SELECT Nr, Groep, Prijs * 2 AS [Dubbele prijs] FROM Art ORDER BY Nr"));
    ASSERT_TRUE(rs) << PendingError::get().text.toStdString();
    EXPECT_EQ(rs->recordCount(), 5);
    EXPECT_EQ(rs->fieldNames(), (QStringList{"Nr", "Groep", "Dubbele prijs"}));
    // The position is zero-based: 3 is the fourth row, 40.
    ASSERT_TRUE(rs->setAbsolutePosition(3));
    EXPECT_EQ(rs->value(0).toInt(), 40);
    const auto mark = rs->bookmark();
    rs->moveFirst();
    ASSERT_TRUE(rs->setBookmark(mark));
    // Field names are looked up regardless of letter case.
    EXPECT_EQ(rs->value(QStringLiteral("nr")).toInt(), 40);
    // LIKE ignores case, so 'a*' matches A (10) and a (40); the third search finds nothing.
    ASSERT_TRUE(rs->findFirst(QStringLiteral("Groep LIKE 'a*'")));
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value(0).toInt(), 10);
    ASSERT_TRUE(rs->findNext(QStringLiteral("Groep LIKE 'a*'")));
    EXPECT_EQ(rs->value(0).toInt(), 40);
    ASSERT_TRUE(rs->findNext(QStringLiteral("Groep LIKE 'a*'")));
    EXPECT_TRUE(rs->noMatch());
    // Criteria on a computed column of the recordset.
    ASSERT_TRUE(rs->findFirst(QStringLiteral("[Dubbele prijs] = 6")));
    EXPECT_EQ(rs->value(0).toInt(), 20);

    // Edit, add (comes at the end), delete (the next row follows).
    ASSERT_TRUE(rs->edit());
    ASSERT_TRUE(rs->setValue(QStringLiteral("Groep"), QStringLiteral("Z")));
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("Z"));
    PendingError::clear();
    ASSERT_TRUE(rs->edit());
    // A computed column refuses a value; cancelUpdate then discards the pending edit.
    EXPECT_FALSE(rs->setValue(2, 1)); // computed
    rs->cancelUpdate();
    ASSERT_TRUE(rs->addNew());
    rs->setValue(0, 5);
    // The new row 5 goes to the end rather than into Nr order, so moveLast finds it. moveFirst
    // then stands on 10, and after deleting 10 the next row is 20.
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(rs->recordCount(), 6);
    rs->moveLast();
    EXPECT_EQ(rs->value(0).toInt(), 5);
    rs->moveFirst();
    ASSERT_TRUE(rs->deleteRecord());
    EXPECT_FALSE(rs->hasCurrent());
    rs->moveNext();
    EXPECT_EQ(rs->value(0).toInt(), 20);
    EXPECT_EQ(rs->recordCount(), 5);
}

TEST_P(EngineOnBoth, WriteChecksFollowTheColumnTypes)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    auto rs = db->openRecordset(QStringLiteral("Art"), Recordset::Table);
    struct Case {
        const char* field;
        QVariant value;
        int error;
    } cases[] = {
        {"Groep", QStringLiteral("123456"), EngineError::FieldTooSmall},
        {"Nr", 3000000000.0, EngineError::NumericOverflow},
        {"Nr", QStringLiteral("abc"), EngineError::DataTypeMismatch},
        {"Datum", QStringLiteral("geen datum"), EngineError::DataTypeMismatch},
        {"Nr", 10, EngineError::DuplicateKey},
        {"Nr", QVariant(), 3058},
    };
    for (const Case& c : cases) {
        PendingError::clear();
        ASSERT_TRUE(rs->addNew());
        // Each case sets Nr to an unused 99 first, so only the tested field can fail; the Nr cases
        // overwrite it.
        rs->setValue(QStringLiteral("Nr"), 99);
        const bool set = rs->setValue(QString::fromLatin1(c.field), c.value);
        // Some errors come from setValue and some only from update. When setValue refuses, update
        // is not called, and the error checked is setValue's.
        const bool ok = set && rs->update();
        EXPECT_FALSE(ok) << c.field;
        EXPECT_EQ(PendingError::get().number, c.error) << c.field;
        // Each failed row is cancelled, so the table keeps its five rows.
        rs->cancelUpdate();
    }
    EXPECT_EQ(rs->recordCount(), 5);
    // Money goes in exactly and comes back as the same amount.
    ASSERT_TRUE(rs->addNew());
    rs->setValue(QStringLiteral("Nr"), 70);
    // Built from a raw value and read back with currency(), so the comparison never goes through a
    // double.
    rs->setValue(QStringLiteral("Prijs"), QVariant::fromValue(Currency::fromRaw(123456789)));
    ASSERT_TRUE(rs->update());
    // A date goes in and comes back as the same moment.
    ASSERT_TRUE(rs->addNew());
    rs->setValue(QStringLiteral("Nr"), 60);
    const QDateTime when(QDate(2024, 1, 31), QTime(13, 5, 0));
    rs->setValue(QStringLiteral("Datum"), when);
    ASSERT_TRUE(rs->update());
    // seek needs an index to be set first.
    rs->setIndex(QStringLiteral("PrimaryKey"));
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 60));
    EXPECT_EQ(rs->value(QStringLiteral("Datum")).toDateTime(), when);
    ASSERT_TRUE(rs->seek(QStringLiteral("="), 70));
    EXPECT_EQ(rs->currency(QStringLiteral("Prijs")), Currency::fromRaw(123456789));
}

TEST_P(EngineOnBoth, FieldRenameInPlaceCarriesTheIndex)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    // The table is found under "ART" but keeps its stored name "Art".
    auto td = db->tableDef(QStringLiteral("ART"));
    ASSERT_TRUE(td);
    EXPECT_EQ(td->name(), QStringLiteral("Art"));
    ASSERT_EQ(td->fieldCount(), 5);
    EXPECT_EQ(td->field(1).type(), Field::Text);
    EXPECT_EQ(td->field(1).size(), 5);
    EXPECT_EQ(td->field(2).type(), Field::Currency);
    // The column is renamed in place. The definition fetched again by position shows that the
    // primary key's field list follows the new name.
    ASSERT_TRUE(td->field(0).setName(QStringLiteral("ArtikelNr")));
    auto again = db->tableDef(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->field(0).name(), QStringLiteral("ArtikelNr"));
    ASSERT_EQ(again->indexCount(), 2);
    EXPECT_EQ(again->index(0).name(), QStringLiteral("PrimaryKey"));
    EXPECT_EQ(again->index(0).fields(), QStringLiteral("ArtikelNr"));
    EXPECT_TRUE(again->index(0).primary());
    // A primary index is unique as well; GroupKey is not.
    EXPECT_TRUE(again->index(0).unique());
    EXPECT_FALSE(again->index(1).unique());
    // Appending an existing column fails and changes nothing.
    PendingError::clear();
    // "groep" clashes with the existing Groep despite the case difference, so the append fails and
    // sets an error.
    EXPECT_FALSE(again->appendField(again->createField(QStringLiteral("groep"), Field::Text, 255)));
    EXPECT_TRUE(PendingError::isSet());
    EXPECT_EQ(db->tableDef(0)->fieldCount(), 5);
}

TEST_P(EngineOnBoth, TransactionsRollBackAndNest)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    ASSERT_TRUE(db->beginTrans());
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE * FROM Art WHERE Nr = 10")));
    ASSERT_TRUE(db->beginTrans());
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE * FROM Art")));
    // The rollback undoes only the inner transaction; committing the outer one keeps the deletion
    // of 10, leaving 4 rows.
    ASSERT_TRUE(db->rollback());
    ASSERT_TRUE(db->commitTrans());
    EXPECT_EQ(db->openRecordset(QStringLiteral("Art"))->recordCount(), 4);
    ASSERT_TRUE(db->beginTrans());
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE * FROM Art")));
    ASSERT_TRUE(db->rollback());
    EXPECT_EQ(db->openRecordset(QStringLiteral("Art"))->recordCount(), 4);
    PendingError::clear();
    // No transaction is open any more, so the commit fails.
    EXPECT_FALSE(db->commitTrans());
}

TEST_P(EngineOnBoth, SecondConnectionSeesCommittedRowsAndWaitsForLocks)
{
    test::TestDir dir;
    const QString file = dir.file(QStringLiteral("a.mdb"));
    auto first = smallDb(file);
    auto second = Database::open(file);
    ASSERT_TRUE(second);
    auto rs = first->openRecordset(QStringLiteral("SELECT * FROM Art"));
    // An open recordset holds no lock: the other handle can write.
    ASSERT_TRUE(second->execute(QStringLiteral("UPDATE Art SET Groep = 'X' WHERE Nr = 30")));
    // requery fetches the rows again, so the change made by the other handle becomes visible.
    ASSERT_TRUE(rs->requery());
    ASSERT_TRUE(rs->findFirst(QStringLiteral("Nr = 30")));
    EXPECT_EQ(rs->value(QStringLiteral("Groep")).toString(), QStringLiteral("X"));
    // Halfway through a forward-only walk and a join copied aside, the file is free too.
    auto walk = first->openRecordset(QStringLiteral("SELECT * FROM Art"), Recordset::ForwardOnly);
    auto join = first->openRecordset(QStringLiteral("SELECT a.Nr FROM Art a, Art b WHERE a.Nr = b.Nr"));
    ASSERT_TRUE(walk && join);
    // Each recordset has moved one row when the other handle deletes; the delete succeeding shows
    // that neither holds the file.
    ASSERT_TRUE(walk->moveNext());
    ASSERT_TRUE(join->moveNext());
    ASSERT_TRUE(second->execute(QStringLiteral("DELETE * FROM Art WHERE Nr = 50")));
    // The joined rows were read when the recordset opened, so the deletion does not change its
    // count.
    EXPECT_EQ(join->recordCount(), 5); // a snapshot
}

TEST_P(EngineOnBoth, ClosedDatabaseFailsCleanly)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    auto rs = db->openRecordset(QStringLiteral("Art"), Recordset::Table);
    db->close();
    PendingError::clear();
    // After close, the recordset's moves fail with ObjectClosed, and the database refuses
    // statements.
    EXPECT_FALSE(rs->moveNext());
    EXPECT_EQ(PendingError::get().number, EngineError::ObjectClosed);
    EXPECT_FALSE(db->execute(QStringLiteral("DELETE * FROM Art")));
}

TEST_P(EngineOnBoth, ReadOnlyHandlesRefuseWrites)
{
    test::TestDir dir;
    const QString file = dir.file(QStringLiteral("a.mdb"));
    // The returned handle is destroyed at the end of this statement, before the file is opened
    // again.
    smallDb(file);
    // Opened with both flags set; the test expects this handle to refuse every write.
    auto db = Database::open(file, true, true);
    ASSERT_TRUE(db);
    PendingError::clear();
    EXPECT_FALSE(db->execute(QStringLiteral("DELETE * FROM Art")));
    EXPECT_EQ(PendingError::get().number, EngineError::ReadOnly);
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Art"), Recordset::ForwardOnly, Recordset::ReadOnly);
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->edit());
    int n = 0;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        ++n;
    EXPECT_EQ(n, 5);
    // A forward-only recordset cannot move back.
    EXPECT_FALSE(rs->movePrevious());
}

TEST(Engine, CheckFileTellsMissingDamagedAndUsable)
{
    test::TestDir dir;
    const QString good = dir.file(QStringLiteral("a.mdb"));
    smallDb(good);
    EXPECT_EQ(Database::checkFile(good), Database::FileState::Usable);
    EXPECT_EQ(Database::checkFile(dir.file(QStringLiteral("none.mdb"))), Database::FileState::Missing);

    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The QFile is destroyed when the lambda returns, which closes it and writes its bytes out
    // before checkFile reads the file.
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile out(dir.file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        return dir.file(name);
    };
    QByteArray noise(8192, '\0');
    // A deterministic byte pattern that is not a database.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) & 0xff);
    EXPECT_EQ(Database::checkFile(write(QStringLiteral("noise.mdb"), noise)), Database::FileState::Damaged);
    EXPECT_EQ(Database::checkFile(write(QStringLiteral("cut.mdb"), bytes.left(bytes.size() - 4096))),
              Database::FileState::Damaged);
    EXPECT_EQ(Database::checkFile(write(QStringLiteral("half.mdb"), bytes.left(bytes.size() / 2 + 100))),
              Database::FileState::Damaged);
    // An empty file counts as damaged, not missing, because it exists.
    EXPECT_EQ(Database::checkFile(write(QStringLiteral("empty.mdb"), {})), Database::FileState::Damaged);
}

TEST(Engine, CompactIntoNewFileAndRepairInPlace)
{
    test::TestDir dir;
    const QString file = dir.file(QStringLiteral("a.mdb"));
    // The database is closed before it is compacted.
    smallDb(file)->close();
    const QString copy = dir.file(QStringLiteral("VDTEMP.MDB"));
    ASSERT_TRUE(Database::compact(file, copy)) << PendingError::get().text.toStdString();
    // Compacting never overwrites: with the target already there it fails.
    EXPECT_FALSE(Database::compact(file, copy)); // the target exists
    // repair works on the file in place; the reopened copy still has all rows and both indexes.
    ASSERT_TRUE(Database::repair(copy));
    auto db = Database::open(copy);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->openRecordset(QStringLiteral("Art"))->recordCount(), 5);
    EXPECT_EQ(db->tableDef(QStringLiteral("Art"))->indexCount(), 2);
}

namespace {
// Jet-style patterns: * matches any run of characters, ? one character, # one digit, [..] a set,
// [!..] its complement, and [*] a literal star. %, _ and . are ordinary characters. Letter case is
// ignored, Ä and ä included.
const struct LikeCase {
    const char* text;
    const char* pattern;
    bool match;
} likeCases[] = {
    {"Thermostatische KRAAN 15mm", "*kraan*", true},
    {"kraan", "*kraan*", true},
    {"kra", "*kraan*", false},
    {"AB-123", "ab*", true},
    {"xab", "ab*", false},
    {"a1c", "a#c", true},
    {"abc", "a#c", false},
    {"abc", "a?c", true},
    {"ac", "a?c", false},
    {"b", "[a-c]", true},
    {"d", "[a-c]", false},
    {"d", "[!a-c]", true},
    {"a*", "a[*]", true},
    {"50%", "50%", true},
    {"500", "50%", false},
    {"a_c", "a_c", true},
    {"abc", "a_c", false},
    {"", "*", true},
    {"x.y", "x.y", true},
    {"xzy", "x.y", false},
    {"Ä", "ä", true},
    // Fixed prefixes (on the server folded on both sides, for its index).
    {"ÄBC", "äb*", true},
    {"50%x", "50%*", true},
    {"500x", "50%*", false},
    {"a_cd", "a_c*", true},
    {"abcd", "a_c*", false},
};
} // namespace

TEST(JetFunctions, LikePatterns)
{
    for (const auto& c : likeCases)
        EXPECT_EQ(JetFunctions::like(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " LIKE " << c.pattern;
    // An unclosed bracket is not a pattern: like returns no value rather than false.
    EXPECT_FALSE(JetFunctions::like(QStringLiteral("a"), QStringLiteral("[a")).has_value());
}

// LIKE through the engine: a pattern written in the statement and one read from a column
// (on the server the one is translated beforehand, the other converted when it runs).
TEST_P(EngineOnBoth, LikeMatchesTheSameOnBothEngines)
{
    test::TestDir dir;
    auto db = Database::create(dir.file(QStringLiteral("like.mdb")));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE Cases (Nr LONG, Tekst TEXT(40), Patroon TEXT(40))")))
        << PendingError::get().text.toStdString();
    int nr = 0;
    QList<int> expected;
    for (const auto& c : likeCases) {
        ++nr;
        // Each case's row is inserted before its own queries, and every query is limited to that
        // row by Nr.
        auto rs = db->openRecordset(QStringLiteral("Cases"), Recordset::Table);
        ASSERT_TRUE(rs->addNew());
        rs->setValue(QStringLiteral("Nr"), nr);
        rs->setValue(QStringLiteral("Tekst"), QString::fromUtf8(c.text));
        rs->setValue(QStringLiteral("Patroon"), QString::fromUtf8(c.pattern));
        ASSERT_TRUE(rs->update()) << PendingError::get().text.toStdString();
        if (c.match)
            expected << nr;
        auto literal = db->openRecordset(QStringLiteral("SELECT Nr FROM Cases WHERE Nr = %1 AND Tekst LIKE %2")
                                             .arg(nr)
                                             .arg(JetSql::quoteText(QString::fromUtf8(c.pattern))));
        ASSERT_TRUE(literal) << PendingError::get().text.toStdString();
        // NOT LIKE must give the exact complement of LIKE on every case.
        EXPECT_EQ(literal->recordCount(), c.match ? 1 : 0) << c.text << " LIKE " << c.pattern;
        auto negated = db->openRecordset(QStringLiteral("SELECT Nr FROM Cases WHERE Nr = %1 AND Tekst NOT LIKE %2")
                                             .arg(nr)
                                             .arg(JetSql::quoteText(QString::fromUtf8(c.pattern))));
        ASSERT_TRUE(negated) << PendingError::get().text.toStdString();
        EXPECT_EQ(negated->recordCount(), c.match ? 0 : 1) << c.text << " NOT LIKE " << c.pattern;
    }
    // With the pattern taken from a column, the matching rows must be exactly the expected case
    // numbers, in order.
    auto byColumn = db->openRecordset(QStringLiteral("SELECT Nr FROM Cases WHERE Tekst LIKE Patroon ORDER BY Nr"));
    ASSERT_TRUE(byColumn) << PendingError::get().text.toStdString();
    QList<int> found;
    for (; byColumn->hasCurrent(); byColumn->moveNext())
        found << byColumn->value(0).toInt();
    EXPECT_EQ(found, expected);
    // Functions of the dialect, text compared without regard to case.
    auto fn = db->openRecordset(QStringLiteral("SELECT VAL(' 95 mm') AS v, MID('abcdef', 2, 3) AS m, UCASE('ab') & 1 AS u, "
                                               "LEN(Tekst) AS l, IIF(Nr > 1, 'ja', 'nee') AS i, NZ(NULL, 7) AS z "
                                               "FROM Cases WHERE Tekst = 'KRAAN'"));
    ASSERT_TRUE(fn) << PendingError::get().text.toStdString();
    ASSERT_EQ(fn->recordCount(), 1);
    EXPECT_DOUBLE_EQ(fn->value(0).toDouble(), 95);
    EXPECT_EQ(fn->value(1).toString(), QStringLiteral("bcd"));
    EXPECT_EQ(fn->value(2).toString(), QStringLiteral("AB1"));
    EXPECT_EQ(fn->value(3).toInt(), 5);
    EXPECT_EQ(fn->value(4).toString(), QStringLiteral("ja"));
    EXPECT_EQ(fn->value(5).toInt(), 7);
}

TEST(JetFunctions, ValTakesTheLeadingNumber)
{
    EXPECT_DOUBLE_EQ(JetFunctions::val(QStringLiteral("  95 mm")), 95);
    // Spaces inside the number are skipped, so "1 2 3" reads as 123. Reading stops at the first
    // other character.
    EXPECT_DOUBLE_EQ(JetFunctions::val(QStringLiteral("1 2 3")), 123);
    EXPECT_DOUBLE_EQ(JetFunctions::val(QStringLiteral("-2.5e2x")), -250);
    // &H marks a hexadecimal number: 1F is 31.
    EXPECT_DOUBLE_EQ(JetFunctions::val(QStringLiteral("&H1F")), 31);
    EXPECT_DOUBLE_EQ(JetFunctions::val(QStringLiteral("abc")), 0);
    // The comma is not a decimal separator, so reading stops there and gives 12.
    EXPECT_DOUBLE_EQ(JetFunctions::val(QStringLiteral("12,5")), 12);
}

// As the classic engine without its fail-on-error option: rows that would break a key
// are skipped, the others are stored. The server skips them on inserting; an update that
// would break a key is refused as a whole there, and changes nothing.
TEST_P(EngineOnBoth, ExecuteSkipsRowsThatBreakAKey)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    // Nr + 10 gives 40, 20, 30, 50 and 60. Only 60 is not already a key, so one row is stored and
    // the other four are skipped.
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Art (Nr, Groep) SELECT Nr + 10, 'n' FROM Art")))
        << PendingError::get().text.toStdString();
    EXPECT_EQ(db->recordsAffected(), 1);
    // The group 'n' is found as 'N' because text comparison ignores case.
    auto rs = db->openRecordset(QStringLiteral("SELECT Nr FROM Art WHERE Groep = 'N'"));
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_EQ(rs->value(0).toInt(), 60);
    // Turning 60 into 10 breaks the key. Either way no row changes and 60 stays.
    const bool updated = db->execute(QStringLiteral("UPDATE Art SET Nr = 10 WHERE Nr = 60"));
    EXPECT_EQ(updated, !onServer());
    if (onServer()) {
        EXPECT_EQ(PendingError::get().number, EngineError::DuplicateKey);
    }
    EXPECT_EQ(db->recordsAffected(), 0);
    EXPECT_EQ(db->openRecordset(QStringLiteral("SELECT Nr FROM Art WHERE Nr = 60"))->recordCount(), 1);
}

TEST_P(EngineOnBoth, ForEachRowVisitsTheIndexOrderInOnePass)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    auto rs = db->openRecordset(QStringLiteral("Art"), Recordset::Table);
    // The index order is 20, 10, 40, 30, 50.
    ASSERT_TRUE(rs->setIndex(QStringLiteral("GroupKey"))); // with a null and equal keys in other letter case
    const QList<int> moved = walk(*rs);
    const int nr = rs->fieldIndex(QStringLiteral("Nr"));
    const int groep = rs->fieldIndex(QStringLiteral("Groep"));
    QList<int> visited;
    QList<bool> priceRead;
    // Only Nr and Groep are read during the pass, so Prijs is invalid inside the callback. A full
    // pass ends at eof.
    ASSERT_TRUE(rs->forEachRow({nr, groep}, [&] {
        visited << rs->value(nr).toInt();
        priceRead << rs->value(QStringLiteral("Prijs")).isValid();
        return true;
    }));
    EXPECT_EQ(visited, moved);
    EXPECT_EQ(priceRead, QList<bool>(moved.size(), false)) << "only the asked columns are read";
    EXPECT_TRUE(rs->eof());

    // Stopped early, it stands on that row with every value.
    visited.clear();
    ASSERT_TRUE(rs->forEachRow({nr}, [&] {
        visited << rs->value(nr).toInt();
        // The callback returns false on the third row, which stops the pass there. That row is
        // then current with all its values, and moveNext carries on from it.
        return visited.size() < 3;
    }));
    EXPECT_EQ(visited, moved.mid(0, 3));
    EXPECT_EQ(rs->value(nr).toInt(), moved[2]);
    EXPECT_TRUE(rs->value(QStringLiteral("Prijs")).isValid());
    ASSERT_TRUE(rs->moveNext());
    EXPECT_EQ(rs->value(nr).toInt(), moved[3]);
}

// A streamed recordset reads the rows as it moves: the same rows, order and values as a
// forward-only one with its key list, without a first pass over the selection.
TEST_P(EngineOnBoth, StreamedRecordsetGivesTheRowsOfTheOrdinaryOne)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    // Row 40 gets a real date, so the selection holds both null and non-null dates.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Art SET Vlag = TRUE, Datum = #2024-01-31# WHERE Nr = 40")));
    // Nr > 10 leaves four rows: 20, 30, 40 and 50.
    const QString sql = QStringLiteral("SELECT Nr, Groep, Prijs AS Bedrag, Vlag, Datum FROM Art WHERE Nr > 10 ORDER BY Groep, Nr");
    const auto rows = [&](int options) {
        QList<QVariantList> out;
        auto rs = db->openRecordset(sql, Recordset::ForwardOnly, options);
        EXPECT_TRUE(rs);
        for (; rs && rs->hasCurrent(); rs->moveNext()) {
            QVariantList r;
            for (int i = 0; i < rs->fieldCount(); ++i)
                r << rs->value(i);
            out << r;
        }
        return out;
    };
    const QList<QVariantList> ordinary = rows(Recordset::ReadOnly);
    ASSERT_EQ(ordinary.size(), 4);
    // The streamed recordset must match the ordinary one row for row.
    EXPECT_EQ(rows(Recordset::ReadOnly | Recordset::Streamed), ordinary);

    auto rs = db->openRecordset(sql, Recordset::ForwardOnly, Recordset::ReadOnly | Recordset::Streamed);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->fieldName(2), QStringLiteral("Bedrag"));
    EXPECT_EQ(rs->value(0), ordinary[0][0]);
    ASSERT_TRUE(rs->moveNext());
    // A streamed recordset counts only the rows it has read so far: two after one move.
    EXPECT_EQ(rs->recordCount(), 2); // the rows read so far
    ASSERT_TRUE(rs->moveFirst());     // starts the statement again
    EXPECT_EQ(rs->value(0), ordinary[0][0]);
    // Another reader's idle() resets the statement: the next row is still the next one.
    db->idle();
    ASSERT_TRUE(rs->moveNext());
    EXPECT_EQ(rs->value(0), ordinary[1][0]);
    while (rs->moveNext()) {
    }
    EXPECT_FALSE(rs->hasCurrent());
    EXPECT_TRUE(rs->eof());
    // The stored values as the engine holds them, for bulk writers; null without a row.
    auto stored = db->openRecordset(QStringLiteral("SELECT Nr, Groep, Prijs, Datum FROM Art WHERE Nr = 30 OR Nr = 40 "
                                                   "ORDER BY Nr"),
                                    Recordset::ForwardOnly, Recordset::ReadOnly | Recordset::Streamed);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->storedValue(0).kind, Recordset::StoredValue::Whole);
    EXPECT_EQ(stored->storedValue(0).whole, 30);
    EXPECT_EQ(stored->storedValue(1).kind, Recordset::StoredValue::Text);
    EXPECT_EQ(stored->storedValue(1).bytes, QByteArrayView("b"));
    EXPECT_EQ(stored->storedValue(2).kind, Recordset::StoredValue::Real);
    // The currency column is stored as a real already rounded to 1.2346.
    EXPECT_DOUBLE_EQ(stored->storedValue(2).real, 1.2346); // as the writer rounded it
    EXPECT_EQ(stored->storedValue(3).kind, Recordset::StoredValue::Null);
    // A column index beyond the selection gives Null.
    EXPECT_EQ(stored->storedValue(9).kind, Recordset::StoredValue::Null);
    ASSERT_TRUE(stored->moveNext());
    // Row 40's date is stored as text.
    EXPECT_EQ(stored->storedValue(3).bytes, QByteArrayView("2024-01-31 00:00:00"));
    EXPECT_FALSE(stored->moveNext());
    // Once past the last row, every stored value is Null.
    EXPECT_EQ(stored->storedValue(0).kind, Recordset::StoredValue::Null);
    // Both streamed recordsets are released before the delete, so no read holds the table.
    stored.reset();

    // No read left open: the table can be written and dropped.
    rs->close();
    EXPECT_TRUE(db->execute(QStringLiteral("DELETE FROM Art")));

    // Nothing selected: at the end at once.
    auto none = db->openRecordset(QStringLiteral("SELECT Nr FROM Art"), Recordset::ForwardOnly,
                                  Recordset::ReadOnly | Recordset::Streamed);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->hasCurrent());
    EXPECT_TRUE(none->eof());
}

// An insert without a column list fills the table's own columns in their order (the
// server's hidden row id takes none of the values).
TEST_P(EngineOnBoth, InsertWithoutColumnListFillsTheColumnsInOrder)
{
    test::TestDir dir;
    auto db = smallDb(dir.file(QStringLiteral("a.mdb")));
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE Kopie (Nr LONG, Groep TEXT(5))")));
    // Without a column list the values go to Kopie's columns in order: 30 b, 40 a and 50 C, then
    // 99 z.
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Kopie SELECT Nr, Groep FROM Art WHERE Nr >= 30")))
        << PendingError::get().text.toStdString();
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Kopie VALUES (99, 'z')"))) << PendingError::get().text.toStdString();
    auto rs = db->openRecordset(QStringLiteral("SELECT Nr, Groep FROM Kopie ORDER BY Nr"));
    ASSERT_TRUE(rs);
    QStringList rows;
    for (; rs->hasCurrent(); rs->moveNext())
        rows << rs->value(0).toString() + u'=' + rs->value(1).toString();
    EXPECT_EQ(rows, (QStringList{"30=b", "40=a", "50=C", "99=z"}));
}
