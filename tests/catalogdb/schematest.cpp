/*
 * Tests that BuildCatalogDatabase and BuildOrdersDatabase create the catalog and order files with
 * exactly the expected tables, fields and indexes, and that building again over an existing file
 * warns and leaves its bytes unchanged. They also cover append mode adding OfferteOms to an older
 * catalog, the sqlite3 command-line tool reading the same schema, and dropping the Products
 * secondary indexes and then restoring them. The helpers turn a TableDef into a compact string, so
 * each schema check is a single string comparison. ScriptedUi records every message the builds
 * show; expectMessage is called before the action that should show one.
 */
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"

#include "scriptedui.h"
#include "bothengines.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

using namespace vandrel;

namespace {

// Each field becomes name:type. The size is added in parentheses only for Text fields, and
// attributes after @ only when they are nonzero. So in "ProduktGroep:10(14)" the parentheses mean
// Field::Text, whose number is 10.
QString describeFields(const TableDef& td)
{
    QStringList out;
    for (int i = 0; i < td.fieldCount(); ++i) {
        const Field& f = td.field(i);
        QString s = f.name() + u':' + QString::number(f.type());
        if (f.type() == Field::Text)
            s += u'(' + QString::number(f.size()) + u')';
        if (f.attributes())
            s += u'@' + QString::number(f.attributes());
        out << s;
    }
    return out.join(u' ');
}

// Each index becomes name=fields, plus " U" if unique and " P" if primary, in the order tableDef
// lists them. Multi-field keys show their fields joined by semicolons, as in
// "ArtikelNummer;ComplementNummer".
QString describeIndexes(const TableDef& td)
{
    QStringList out;
    for (const Index& ix : td.indexes())
        out << ix.name() + u'=' + ix.fields() + (ix.unique() ? QStringLiteral(" U") : QString())
                   + (ix.primary() ? QStringLiteral(" P") : QString());
    return out.join(QStringLiteral(", "));
}

// Runs the sqlite3 tool with -readonly, so a check cannot change the file. Stderr is appended to
// stdout, so an SQL error becomes part of the returned string and fails the comparison instead of
// vanishing. A run longer than 30 s returns a marker text instead.
QString sqliteCli(const QString& file, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-readonly"), file, sql});
    if (!p.waitForFinished(30000))
        return QStringLiteral("(sqlite3 did not finish)");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
}

// SHA-256 of the whole file, used to prove a second build wrote nothing at all.
QByteArray digest(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

const QString productsAsCreated = QStringLiteral(
    "ArtikelNummer:4 KortingGroep:3 ProduktGroep:10(14) TekeningNummer:4 TekeningRangVolgorde:3 LijnTekeningNummer:4 "
    "ArtNummerLev:10(15) EANNummer:10(14) FabrikantKode:3 Omschrijving:10(255) EenheidKode:3 BrutoPrijs:5 SerieKode:3 "
    "VerpaktPer:3 BestelbaarPer:3 PrijsPer:3 NettoPrijs:5 Beschikbaarheid:3 StatusKode:2 Mutatiedatum:8 "
    "Klassificatie_1:10(255) Klassificatie_2:10(255) Klassificatie_3:10(255) Klassificatie_4:10(255) "
    "Beschrijving:10(255) OfferteOms:10(255) Flagged:1 Deleted:1");

class SchemaOnBoth : public test::OnBothEngines {};
// Registers SchemaOnBoth through the bothengines.h macro, so each TEST_P case below runs as a
// parameterized test of this fixture.
VANDREL_ON_BOTH_ENGINES(SchemaOnBoth);

} // namespace

TEST_P(SchemaOnBoth, BuildCreatesTheFourCatalogTablesAsDescribed)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    // Mode 0 creates a new catalog; the nonzero modes further down append to an existing one.
    BuildCatalogDatabase(dir.path(), 0);
    // No message may appear; if one does, its text is printed to explain the failure.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();

    const QString file = dir.file(QStringLiteral("VD-CLNT4.MDB"));
    auto db = Database::open(file);
    ASSERT_TRUE(db);
    QStringList names;
    for (const TableDef& td : db->tableDefs())
        names << td.name();
    // QStringList comparison is ordered, so this also pins the order in which the four tables are
    // created.
    EXPECT_EQ(names, (QStringList{"Products", "ScanTemp", "Additionals", "Alternatives"}));

    auto products = db->tableDef(QStringLiteral("Products"));
    EXPECT_EQ(describeFields(*products), productsAsCreated);
    // Index order is pinned too: PrimaryKey comes first, then the five secondary keys.
    EXPECT_EQ(describeIndexes(*products),
              QStringLiteral("PrimaryKey=ArtikelNummer U P, GroupKey=ProduktGroep, SeriesKey=SerieKode, "
                             "SupplCodeKey=ArtNummerLev, EANKey=EANNummer, DrawingKey=TekeningNummer"));
    auto scan = db->tableDef(QStringLiteral("ScanTemp"));
    EXPECT_EQ(describeFields(*scan), QStringLiteral("ArtikelNummer:4 Beschrijving:10(255) ArtNummerLev:10(15) "
                                                    "EANNummer:10(14) BrutoPrijs:5 PrijsPer:3 NettoPrijs:5 KortingGroep:3"));
    EXPECT_EQ(describeIndexes(*scan), QStringLiteral("PrimaryKey=ArtikelNummer U P"));
    auto add = db->tableDef(QStringLiteral("Additionals"));
    EXPECT_EQ(describeFields(*add), QStringLiteral("ArtikelNummer:4 ComplementNummer:4 Aantal:3"));
    EXPECT_EQ(describeIndexes(*add), QStringLiteral("PrimaryKey=ArtikelNummer;ComplementNummer U P"));
    auto alt = db->tableDef(QStringLiteral("Alternatives"));
    EXPECT_EQ(describeFields(*alt), QStringLiteral("ArtikelNummer:4 AlternatiefArtikel:4"));
    EXPECT_EQ(describeIndexes(*alt), QStringLiteral("PrimaryKey=ArtikelNummer;AlternatiefArtikel U P"));
}

TEST(CatalogSchema, BuildOnAnExistingFileLeavesItUntouched)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    BuildCatalogDatabase(dir.path(), 0);
    const QString file = dir.file(QStringLiteral("VD-CLNT4.MDB"));
    const QByteArray before = digest(file);
    // The Ok answer is queued before the second build, which is the call that shows the warning.
    ui.expectMessage(MsgAnswer::Ok);
    BuildCatalogDatabase(dir.path(), 0);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("ERROR: Database Already Exists, Creation Aborted"));
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Warning);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Build DataBase"));
    // An equal digest shows the refused build did not even rewrite the file's bytes.
    EXPECT_EQ(digest(file), before);

    ui.expectMessage(MsgAnswer::Ok);
    // The first orders build shows nothing, so the single queued answer is for the second build,
    // and its warning is message 1 after the catalog's message 0.
    BuildOrdersDatabase(dir.path());
    BuildOrdersDatabase(dir.path());
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(ui.messages()[1].text, QStringLiteral("ERROR: Database Already Exists, Creation Aborted"));
    EXPECT_EQ(ui.messages()[1].title, QStringLiteral("Build Orders DataBase"));
}

TEST(CatalogSchema, AppendModeAddsOfferteOmsOnceAndNeedsAFile)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    const QString file = dir.file(QStringLiteral("VD-CLNT4.MDB"));
    {
        // An older database: Products without OfferteOms.
        auto db = Database::create(file);
        TableDef td = db->createTableDef(QStringLiteral("Products"));
        td.appendField(td.createField(QStringLiteral("ArtikelNr"), Field::Long));
        ASSERT_TRUE(db->appendTableDef(td));
    }
    BuildCatalogDatabase(dir.path(), 1);
    // A second append, with another nonzero mode, finds the column already present, changes
    // nothing and shows nothing.
    BuildCatalogDatabase(dir.path(), 7); // present now: nothing changes, nothing shown
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
    {
        auto db = Database::open(file);
        // The existing field is kept, and OfferteOms is added after it as Text of size 255.
        EXPECT_EQ(describeFields(*db->tableDef(QStringLiteral("Products"))), QStringLiteral("ArtikelNr:4 OfferteOms:10(255)"));
    }

    test::TestDir empty;
    ui.expectMessage(MsgAnswer::Ok);
    // Append mode on a directory without a catalog warns and must not create the file.
    BuildCatalogDatabase(empty.path(), 1);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("ERROR: Could Not Access Database"));
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Warning);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Append DataBase"));
    EXPECT_FALSE(QFile::exists(empty.file(QStringLiteral("VD-CLNT4.MDB"))));
}

TEST_P(SchemaOnBoth, BuildCreatesBothOrderTablesAndKeepsLinesWithEqualNumbers)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    BuildOrdersDatabase(dir.path());
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
    auto db = Database::open(dir.file(QStringLiteral("VD-ORDR4.MDB")));
    ASSERT_TRUE(db);
    ASSERT_EQ(db->tableDefCount(), 2);
    auto lines = db->tableDef(QStringLiteral("BestelRegels"));
    EXPECT_EQ(describeFields(*lines),
              QStringLiteral("Aantal:4 Artikel:4 Omschrijving:12 Verkoop:5 Inkoop:5 RegelNummer:4 OrderCode:4 ID:4@16"));
    EXPECT_EQ(describeIndexes(*lines), QStringLiteral("PrimaryKey=ID U P, OrderKey=OrderCode;RegelNummer;ID U"));
    auto header = db->tableDef(QStringLiteral("BestelHeader"));
    EXPECT_EQ(describeFields(*header), QStringLiteral("OrderCode:4 Referentie:10(30) Leverdatum:8 Afhalen:1"));
    EXPECT_EQ(describeIndexes(*header), QStringLiteral("PrimaryKey=OrderCode U P"));

    auto rs = db->openRecordset(QStringLiteral("BestelRegels"), Recordset::Dynaset);
    // Two lines with OrderCode 7 and RegelNummer 1. Both updates must succeed, which they can only
    // because ID tells them apart.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(rs->addNew());
        rs->setValue(QStringLiteral("OrderCode"), 7);
        rs->setValue(QStringLiteral("RegelNummer"), 1);
        rs->setValue(QStringLiteral("Artikel"), 1234567 + i);
        rs->setValue(QStringLiteral("Verkoop"), 12.345678);
        ASSERT_TRUE(rs->update()) << PendingError::get().text.toStdString();
    }
    auto check = db->openRecordset(QStringLiteral("SELECT ID, Verkoop FROM BestelRegels WHERE OrderCode = 7 ORDER BY ID"));
    ASSERT_EQ(check->recordCount(), 2);
    check->moveFirst();
    const int firstId = check->value(0).toInt();
    // 12.345678 is written and 12.3457 comes back, so Verkoop keeps four decimals.
    EXPECT_DOUBLE_EQ(check->value(1).toDouble(), 12.3457);
    check->moveNext();
    // The second inserted line has a higher ID than the first.
    EXPECT_GT(check->value(0).toInt(), firstId);
}

// The files are plain SQLite: the command-line tool sees the same schema.
TEST(CatalogSchema, CommandLineToolSeesTheSchema)
{
    // Skipped rather than failed on machines without the sqlite3 tool.
    if (QProcess::execute(QStringLiteral("sqlite3"), {QStringLiteral("-version")}) != 0)
        GTEST_SKIP() << "sqlite3 command-line tool not installed";
    test::TestDir dir;
    test::ScriptedUi ui;
    BuildCatalogDatabase(dir.path(), 0);
    BuildOrdersDatabase(dir.path());
    const QString catalog = dir.file(QStringLiteral("VD-CLNT4.MDB"));
    EXPECT_EQ(sqliteCli(catalog, QStringLiteral("SELECT count(*) FROM pragma_table_info('Products');")), QStringLiteral("28"));
    // Shows the declared column types SQLite stores for each field type, for example CURRENCY REAL
    // for the price fields.
    EXPECT_EQ(sqliteCli(catalog, QStringLiteral("SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('ScanTemp');")),
              QStringLiteral("ArtikelNummer INTEGER, Beschrijving VARCHAR(255), ArtNummerLev VARCHAR(15), EANNummer VARCHAR(14), "
                             "BrutoPrijs CURRENCY REAL, PrijsPer SMALLINT, NettoPrijs CURRENCY REAL, KortingGroep SMALLINT"));
    // Ordering by rowid gives creation order. The primary key's SQLite name joins table and index
    // with '!', the secondary keys with '.'.
    EXPECT_EQ(sqliteCli(catalog, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                                "WHERE type = 'index' AND tbl_name = 'Products' ORDER BY rowid);")),
              QStringLiteral("Products!PrimaryKey,Products.GroupKey,Products.SeriesKey,Products.SupplCodeKey,"
                             "Products.EANKey,Products.DrawingKey"));
    EXPECT_EQ(sqliteCli(catalog, QStringLiteral("SELECT group_concat(name, ',') FROM pragma_index_info('Additionals!PrimaryKey');")),
              QStringLiteral("ArtikelNummer,ComplementNummer"));
    EXPECT_EQ(sqliteCli(catalog, QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    const QString orders = dir.file(QStringLiteral("VD-ORDR4.MDB"));
    EXPECT_EQ(sqliteCli(orders, QStringLiteral("SELECT count(*) FROM pragma_table_info('BestelRegels');")), QStringLiteral("8"));
    EXPECT_EQ(sqliteCli(orders, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'BestelHeader';")),
              QStringLiteral("1"));
}

// An import into an empty catalog drops the five secondary indexes and builds them at
// the end; they come back exactly as a new catalog has them, on a handle of either kind,
// and with rows already in the table.
TEST(CatalogSchema, SecondaryIndexesLeftOutComeBackAsCreated)
{
    // Skipped rather than failed on machines without the sqlite3 tool.
    if (QProcess::execute(QStringLiteral("sqlite3"), {QStringLiteral("-version")}) != 0)
        GTEST_SKIP() << "sqlite3 command-line tool not installed";
    const QString indexesSql = QStringLiteral(
        "SELECT group_concat(name || ': ' || sql, ' | ') FROM "
        "(SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Products' ORDER BY name);");
    // The same round trip runs once on a shared handle and once on an exclusive one, which is
    // open's second argument.
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive handle" : "shared handle");
        test::TestDir dir;
        test::ScriptedUi ui;
        BuildCatalogDatabase(dir.path(), 0);
        const QString file = dir.file(catalogDatabaseName);
        // The index SQL of a freshly built catalog, used as the baseline the restored indexes must
        // match.
        const QString asCreated = sqliteCli(file, indexesSql);
        ASSERT_TRUE(asCreated.contains(QStringLiteral("Products.EANKey")));
        {
            auto db = Database::open(file, exclusive);
            ASSERT_TRUE(db);
            EXPECT_FALSE(productSecondaryIndexesMissing(*db));
            ASSERT_TRUE(dropProductSecondaryIndexes(*db));
            EXPECT_TRUE(productSecondaryIndexesMissing(*db));
            // The rows go in while the indexes are missing, so the restore has to index existing
            // data. The values 'a' and 'A' differ only in case.
            ASSERT_TRUE(db->execute(QStringLiteral(
                "INSERT INTO Products (ArtikelNummer, ProduktGroep, EANNummer) VALUES (1, 'a', '1'), (2, 'A', '2')")));
            int calls = 0;
            ASSERT_TRUE(restoreProductSecondaryIndexes(*db, [&calls] { ++calls; }))
                << PendingError::get().text.toStdString();
            EXPECT_FALSE(productSecondaryIndexesMissing(*db));
            // The connection that built them aside sees them at once, in its own queries too.
            auto rs = db->openRecordset(QStringLiteral("SELECT count(*) FROM Products WHERE ProduktGroep = 'a'"));
            ASSERT_TRUE(rs);
            EXPECT_EQ(rs->value(0).toInt(), 2);
        }
        // Read through the command-line tool after the handle is closed: the restored index SQL
        // must equal the baseline text exactly.
        EXPECT_EQ(sqliteCli(file, indexesSql), asCreated);
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
    }
}

// Another copy holding the write lock is waited for only as long as asked: with no wait
// the build fails at once, as busy, and leaves the indexes to a later try.
TEST(CatalogSchema, SecondaryIndexesWaitForAnotherWriterOnlyAsLongAsAsked)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    BuildCatalogDatabase(dir.path(), 0);
    auto db = Database::open(dir.file(catalogDatabaseName));
    ASSERT_TRUE(db);
    ASSERT_TRUE(dropProductSecondaryIndexes(*db));
    auto other = Database::open(dir.file(catalogDatabaseName));
    ASSERT_TRUE(other);
    // The second handle holds an open write transaction with an insert, so the restore cannot get
    // the write lock.
    ASSERT_TRUE(other->beginTrans());
    ASSERT_TRUE(other->execute(QStringLiteral("INSERT INTO Products (ArtikelNummer) VALUES (7)")));
    // Cleared first, so the Locked number checked below can only come from the restore call.
    PendingError::clear();
    // The third argument is the wait, here 0: the restore fails at once instead of waiting for the
    // other writer.
    EXPECT_FALSE(restoreProductSecondaryIndexes(*db, {}, 0));
    EXPECT_EQ(PendingError::get().number, EngineError::Locked) << PendingError::get().text.toStdString();
    PendingError::clear();
    // A failed restore leaves the indexes missing, for a later try.
    EXPECT_TRUE(productSecondaryIndexesMissing(*db));
    ASSERT_TRUE(other->commitTrans());
    // Once the other transaction commits, the same call with no wait succeeds.
    EXPECT_TRUE(restoreProductSecondaryIndexes(*db, {}, 0));
    EXPECT_FALSE(productSecondaryIndexesMissing(*db));
}
