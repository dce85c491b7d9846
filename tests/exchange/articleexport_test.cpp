#include "app/core/celltext.h"
#include "app/core/cp1252.h"
#include "app/core/soundsave.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/scanfile.h"
#include "exchange/articleexport.h"
#include "exchange/catalogimport.h"
#include "bothengines.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>


#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace vandrel;

namespace {

struct RecordingWindow final : ImportWindow, ProgressMeter {
    QStringList statuses;
    QList<bool> enabled;
    ProgressMeter& progress() override { return *this; }
    void setStatusCaption(const QString& text) override { statuses << text; }
    void setMainWindowEnabled(bool e) override { enabled << e; }
    void open(const QString&, const QString&) override {}
    void setLabel(const QString&) override {}
    void setPercent(int) override {}
    void refresh() override {}
    void close() override {}
};

// Each test on the local file and on the office server: the same bytes from both.
class ArticleExportTest : public test::OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BuildCatalogDatabase(dir.path(), 0);
        db = Database::open(dir.file(catalogDatabaseName));
        ASSERT_TRUE(db);
        // The working column names, as a delivered catalog gets them at its first opening.
        ASSERT_GE(renameOldCatalogColumns(*db).recognised, 4);
        // Group 10200 holds four articles whose description order differs from their
        // number order; one has no EAN number, one a description with an accent.
        add(1000004, "10200", "Afsluiter", "8712345000004", 12.5);
        add(1000001, "10200", "Zeskant nippel", "8712345000001", 3.0);
        add(1000003, "10200", QString::fromUtf8("Kogelkraan ¾ inch"), QString(), 21.1234);
        add(1000002, "10200", "Bocht 90", "8712345000002", 1.75);
        add(2000001, "20100", "Radiator", "8712345999999", 250.0);
    }

    void TearDown() override
    {
        db.reset();
        OnBothEngines::TearDown();
    }

    void add(int number, const QString& group, const QString& text, const QString& ean, double gross)
    {
        auto rs = db->openRecordset(QStringLiteral("Products"), Recordset::Table);
        rs->addNew();
        rs->setValue(QStringLiteral("ArtikelNr"), number);
        rs->setValue(QStringLiteral("ProduktGroep"), group);
        rs->setValue(QStringLiteral("KortingGroep"), 7);
        rs->setValue(QStringLiteral("ArtNummerLev"), QStringLiteral("LEV-%1").arg(number));
        if (!ean.isEmpty())
            rs->setValue(QStringLiteral("EANNummer"), ean);
        rs->setValue(QStringLiteral("Omschrijving"), text);
        rs->setValue(QStringLiteral("Beschrijving"), text);
        rs->setValue(QStringLiteral("EenheidKode"), 1);
        rs->setValue(QStringLiteral("BrutoPrijs"), gross);
        rs->setValue(QStringLiteral("VerpaktPer"), 1);
        rs->setValue(QStringLiteral("BestelbaarPer"), 1);
        rs->setValue(QStringLiteral("Per"), 1);
        ASSERT_TRUE(rs->update());
    }

    QString exportFile() const { return dir.file(QStringLiteral("export.txt")); }

    QByteArray readExport() const
    {
        QFile f(exportFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }

    // The lines the file must hold, read straight from the file with SQLite's own API, or
    // from the server with libpq's (serverSql: the same statement in the server's SQL).
    QList<QByteArray> independentReading(const char* sql, const char* serverSql)
    {
        if (onServer())
            return serverReading(serverSql);
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(dir.file(catalogDatabaseName)).constData(), &raw,
                                  SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql, -1, &s, nullptr), SQLITE_OK);
        QList<QByteArray> lines;
        while (sqlite3_step(s) == SQLITE_ROW) {
            QString text;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                QString v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                if (sqlite3_column_type(s, i) == SQLITE_FLOAT) // the locale's decimal comma
                    v = QLocale().toString(sqlite3_column_double(s, i), 'g', 15);
                text += v + QLatin1Char('|');
            }
            lines << text.toLatin1() + "\r\n";
        }
        sqlite3_finalize(s);
        sqlite3_close(raw);
        return lines;
    }

    QList<QByteArray> serverReading(const char* sql)
    {
        PGconn* pg = PQconnectdb(cluster()->settings(serverDatabase()).connectionInfo().toUtf8().constData());
        EXPECT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
        PQclear(PQexec(pg, "SET search_path TO vd_clnt4, jet"));
        PGresult* r = PQexec(pg, sql);
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(pg);
        QList<QByteArray> lines;
        for (int row = 0; row < PQntuples(r); ++row) {
            QString text;
            for (int i = 0; i < PQnfields(r); ++i) {
                QString v = QString::fromUtf8(PQgetvalue(r, row, i));
                if (PQftype(r, i) == 1700 && !PQgetisnull(r, row, i)) // numeric: the locale's decimal comma
                    v = QLocale().toString(v.toDouble(), 'g', 15);
                text += v + QLatin1Char('|');
            }
            lines << text.toLatin1() + "\r\n";
        }
        PQclear(r);
        PQfinish(pg);
        return lines;
    }

    ExportSource source(const QString& recordSource)
    {
        ExportSource s;
        s.database = db.get();
        s.recordSource = recordSource;
        auto rs = db->openRecordset(recordSource, Recordset::Dynaset, Recordset::ReadOnly);
        s.recordCount = rs ? rs->recordCount() : 0;
        return s;
    }

    test::TestDir dir;
    test::ScriptedUi ui;
    std::unique_ptr<Database> db;
    RecordingWindow window;
};

TEST_P(ArticleExportTest, StandardExportOfGroupOrderedByDescriptionMatchesAnIndependentReading)
{
    const QString grid = QStringLiteral("SELECT ArtikelNr, Beschrijving, Brutoprijs AS [Bruto excl] FROM Products "
                                        "WHERE ProduktGroep LIKE '10200*' ORDER BY Omschrijving");
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Ok);
    ArticleExport exporter(window);
    ASSERT_TRUE(exporter.runStandard(source(grid)));

    EXPECT_EQ(ui.fileRequests().at(0).title, QStringLiteral("Exporteren artikelgegevens"));
    EXPECT_EQ(ui.fileRequests().at(0).fileName, QStringLiteral("Vandrel.txt"));
    EXPECT_EQ(ui.fileRequests().at(0).filter, QStringLiteral("Tekstbestanden (*.txt)|*.txt|Alle bestanden (*.*)|*.*||"));
    EXPECT_EQ(ui.messageTexts().last(), QStringLiteral("Export van 4 artikelgegevens is gereed"));
    EXPECT_EQ(ui.messages().last().icon, MsgIcon::Information);
    EXPECT_EQ(window.enabled, (QList<bool>{false, true}));

    QByteArray expected = "ArtikelNr|ProduktGroep|KortingGroep|ArtNummerLev|EANNummer|Omschrijving|Eenheidkode|"
                          "Brutoprijs|VerpaktPer|BestelbaarPer|Per|NettoPrijs|\r\n";
    const QList<QByteArray> rows = independentReading(
        "SELECT ArtikelNr, ProduktGroep, KortingGroep, ArtNummerLev, EANNummer, Omschrijving, EenheidKode, "
        "BrutoPrijs, VerpaktPer, BestelbaarPer, Per, NettoPrijs FROM Products "
        "WHERE ProduktGroep LIKE '10200%' ORDER BY Omschrijving COLLATE NOCASE",
        "SELECT \"ArtikelNr\", \"ProduktGroep\", \"KortingGroep\", \"ArtNummerLev\", \"EANNummer\", \"Omschrijving\", "
        "\"EenheidKode\", \"BrutoPrijs\", \"VerpaktPer\", \"BestelbaarPer\", \"Per\", \"NettoPrijs\" FROM \"Products\" "
        "WHERE \"ProduktGroep\" LIKE '10200%' ORDER BY lower(\"Omschrijving\")");
    ASSERT_EQ(rows.size(), 4);
    for (const QByteArray& r : rows)
        expected += r;
    // The independent reading knows nothing of the code page: the accent is the one
    // byte Windows-1252 has for it.
    expected.replace(QByteArray("\xC2\xBE"), QByteArray("\xBE"));
    const QByteArray written = readExport();
    EXPECT_EQ(written, expected);
    // The grid's order (by description), and the article without EAN number.
    EXPECT_TRUE(written.contains("\r\n1000004|10200|7|LEV-1000004|8712345000004|Afsluiter|1|12,5|1|1|1||\r\n"
                                 "1000002|"));
    EXPECT_TRUE(written.contains("1000003|10200|7|LEV-1000003||Kogelkraan \xBE inch|1|21,1234|"));
}

TEST_P(ArticleExportTest, PriceColumnsOfTheOverviewCarryTheThousandsSeparatorTheStandardExportDoesNot)
{
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, BrutoPrijs, "
                                           "NettoPrijs) VALUES (5000001, '50000', 'Ketel', 4157.1, 1234567.891)")));
    const QString grid = QStringLiteral("SELECT ArtikelNr, BrutoPrijs AS [Bruto excl], NettoPrijs AS [Netto excl] "
                                        "FROM Products WHERE ProduktGroep = '50000'");
    ExportSource s = source(grid);
    s.columns = {{QStringLiteral("ArtikelNr"), -1, 7, QStringLiteral("0000000"), false},
                 {QStringLiteral("Bruto excl"), -1, 10, QStringLiteral("Standard"), true},
                 {QStringLiteral("Netto excl"), -1, 13, QStringLiteral("Standard"), true}};
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(ArticleExport(window).runOverview(s));
    // The overview writes the cells as the grid shows them ("Standard")...
    EXPECT_TRUE(readExport().contains("\r\n5000001|  4.157,10| 1.234.567,89|\r\n")) << readExport().toStdString();
    // ... the standard export the database's text of the fields.
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Yes); // replace the overview just written
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(ArticleExport(window).runStandard(s));
    EXPECT_TRUE(readExport().contains("|4157,1|")) << readExport().toStdString();
    EXPECT_FALSE(readExport().contains("4.157")) << readExport().toStdString();
}

TEST_P(ArticleExportTest, StandardQueryFollowsTheShownSelection)
{
    struct Case {
        const char* recordSource;
        const char* query;
    } cases[] = {
        {"SELECT ArtikelNr FROM Products ORDER BY ProduktGroep, ArtikelNr", "SELECT * FROM Products ORDER BY ArtikelNr"},
        {"SELECT ArtikelNr FROM Products where EANNummer LIKE '87*' ORDER BY ArtikelNr",
         "SELECT * FROM Products where EANNummer LIKE '87*' ORDER BY ArtikelNr"},
        // The description search lists ScanTemp: its articles, not the whole catalog.
        {"SELECT ArtikelNr, Beschrijving FROM ScanTemp",
         "SELECT * FROM Products WHERE ArtikelNr IN (SELECT ArtikelNr FROM ScanTemp) ORDER BY ArtikelNr"},
        {"ScanTemp", "SELECT * FROM Products WHERE ArtikelNr IN (SELECT ArtikelNr FROM ScanTemp) ORDER BY ArtikelNr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArticleExport::standardQuery(QLatin1String(c.recordSource)), QLatin1String(c.query)) << c.recordSource;

    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO ScanTemp (ArtikelNr, Beschrijving) VALUES (2000001, 'Radiator')")));
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Ok);
    ArticleExport exporter(window);
    ASSERT_TRUE(exporter.runStandard(source(QStringLiteral("SELECT ArtikelNr, Beschrijving FROM ScanTemp"))));
    EXPECT_EQ(exporter.lastCount(), 1);
    EXPECT_TRUE(readExport().endsWith("\r\n2000001|20100|7|LEV-2000001|8712345999999|Radiator|1|250|1|1|1||\r\n"));
}

TEST_P(ArticleExportTest, CancelAndEmptyListWriteNothing)
{
    QFile old(exportFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();

    // Cancelled dialog: no message, the existing file untouched.
    ui.expectFile(std::nullopt);
    ArticleExport exporter(window);
    EXPECT_FALSE(exporter.runStandard(source(QStringLiteral("SELECT ArtikelNr FROM Products"))));
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(readExport(), QByteArray("old contents"));

    // An empty list: the message, and no dialog.
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(exporter.runOverview(source(QStringLiteral("SELECT ArtikelNr FROM Products WHERE ArtikelNr = 1"))));
    EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("Er zijn geen records geselecteerd")});
    EXPECT_EQ(ui.messages().last().icon, MsgIcon::Critical);
    EXPECT_EQ(ui.fileRequests().size(), 1);

    // A folder that does not exist: the file error, nothing written.
    ui.clearRecorded();
    ui.expectFile(dir.file(QStringLiteral("geen/map/x.txt")));
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(exporter.runStandard(source(QStringLiteral("SELECT ArtikelNr FROM Products"))));
    EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("Er is een DOS-fout opgetreden: 76")});
    EXPECT_EQ(ui.messages().last().title, QStringLiteral("Exporteren"));

    // A selection the engine cannot read (the related-articles union): a message, and the
    // old file stays as it was.
    ui.clearRecorded();
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Yes); // replace the old export
    ui.expectMessage(MsgAnswer::Ok);
    ExportSource broken = source(QStringLiteral("SELECT ArtikelNr FROM Products"));
    broken.recordSource = QStringLiteral("SELECT '1' AS Aantal, ArtikelNr FROM Products WHERE Products.ArtikelNr = 1000001 "
                                         "UNION SELECT Aantal, Products.ArtikelNr FROM Products, Additionals WHERE "
                                         "(Additionals.ArtikelNr = 1000001)");
    EXPECT_FALSE(exporter.runStandard(broken));
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_TRUE(ui.messageTexts().at(1).startsWith(QStringLiteral("De geselecteerde artikelen kunnen niet")));
    EXPECT_EQ(readExport(), QByteArray("old contents"));
    EXPECT_EQ(window.enabled.size() % 2, 0); // every disable was given back
}

TEST_P(ArticleExportTest, OverviewWritesTheVisibleColumnsPaddedAsShown)
{
    for (int n = 3000000; n < 3000060; ++n)
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, BrutoPrijs) "
                                               "VALUES (%1, '30000', 'Knie %1', 1.5)").arg(n)));
    ExportSource s = source(QStringLiteral("SELECT ArtikelNr, Beschrijving, BrutoPrijs AS [Bruto excl] FROM Products "
                                           "WHERE ProduktGroep = '30000' ORDER BY ArtikelNr DESC"));
    s.columns = {{QStringLiteral("ArtikelNr"), -1, 9, QStringLiteral("0000000"), false},
                 {QStringLiteral("Beschrijving"), -1, 6, QString(), false},
                 {QStringLiteral("Bruto excl"), -1, 8, QStringLiteral("Standard"), true}};
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Ok);
    ArticleExport exporter(window);
    ASSERT_TRUE(exporter.runOverview(s));
    EXPECT_EQ(ui.fileRequests().at(0).title, QStringLiteral("Exporteren huidig overzicht"));
    EXPECT_EQ(ui.messageTexts().last(), QStringLiteral("Export van 60 artikelgegevens is gereed"));

    const QList<QByteArray> lines = readExport().split('\n');
    ASSERT_EQ(lines.size(), 62); // header, 60 rows, nothing after the last CR LF
    // Header cut to the width; cells padded but never cut; right alignment in front.
    EXPECT_EQ(lines[0], QByteArray("ArtikelNr|Beschr|Bruto ex|\r"));
    EXPECT_EQ(lines[1], QByteArray("3000059  |Knie 3000059|    1,50|\r"));
    EXPECT_EQ(lines[60], QByteArray("3000000  |Knie 3000000|    1,50|\r"));
    // The status caption every 25 rows.
    EXPECT_EQ(window.statuses, (QStringList{QStringLiteral("Bezig met exporteren: 25 records gereed..."),
                                            QStringLiteral("Bezig met exporteren: 50 records gereed...")}));
}

} // namespace

namespace {

// The export and anything saved beside it.
QStringList exportFilesIn(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*export*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST_P(ArticleExportTest, FullDiskKeepsTheOldExportAndSaysSo)
{
    for (int n = 4000000; n < 4003000; ++n) // more than one block of the file
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving) "
                                               "VALUES (%1, '40000', 'Buis %1')").arg(n)));
    QFile old(exportFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    const QStringList before = exportFilesIn(dir.path());

    for (bool standard : {true, false}) {
        // A disk with room for 20,000 bytes: less than the export, more than one block.
        const soundsave::ScopedDiskFull disk(20000);
        ui.clearRecorded();
        ui.expectFile(exportFile());
        ui.expectMessage(MsgAnswer::Yes); // replace the old export
        ui.expectMessage(MsgAnswer::Ok);
        ArticleExport exporter(window);
        ExportSource s = source(QStringLiteral("SELECT ArtikelNr, Beschrijving FROM Products ORDER BY ArtikelNr"));
        s.columns = {{QStringLiteral("ArtikelNr"), 0, 9, QString(), false}};
        EXPECT_FALSE(standard ? exporter.runStandard(s) : exporter.runOverview(s));
        // The full disk's message, not "gereed"; the old file as it was, no temporary left.
        EXPECT_EQ(ui.messageTexts().mid(1), QStringList{QStringLiteral("Er is een DOS-fout opgetreden: 61")}) << standard;
        EXPECT_EQ(ui.messages().last().title, QStringLiteral("Exporteren"));
        EXPECT_EQ(readExport(), QByteArray("old contents"));
        EXPECT_EQ(exportFilesIn(dir.path()), before);
        EXPECT_EQ(window.enabled.size() % 2, 0);
    }
}

TEST_P(ArticleExportTest, LeftoversOfAnInterruptedSaveGoAtTheNextSave)
{
    const QString leftover = dir.file(QStringLiteral(".export.txt.a1B2c3"));
    const QStringList kept = {dir.file(QStringLiteral(".export.txt.bak")), dir.file(QStringLiteral(".other.txt.a1B2c3")),
                              dir.file(QStringLiteral("export.txt.a1B2c3"))};
    const QStringList all = QStringList(kept) << leftover;
    for (const QString& name : all) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Ok);
    ArticleExport exporter(window);
    ASSERT_TRUE(exporter.runStandard(source(QStringLiteral("SELECT ArtikelNr FROM Products"))));
    EXPECT_FALSE(QFile::exists(leftover));
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(name)) << name.toStdString();
    EXPECT_TRUE(readExport().startsWith("ArtikelNr|"));
}

TEST_P(ArticleExportTest, BothExportsWriteTheTextFormOfAwkwardValuesByteForByte)
{
    // Values of every kind the catalog can hold, stored as the engine stores them: the
    // exports write them straight from the stored value, and each must give exactly the
    // bytes of the text form (the standard export's database text, the grid's cell text).
    // The server holds only what its column types take (no text in a number column, no
    // bytes in a text one): there the rows keep to that, with a backslash and the extreme
    // whole numbers instead.
    const char* fileRows[] = {
        "12, '30000', -5, '  Knie  ', 'LEV', 12.5, 0.005, 1.7, NULL, 1",
        "-12, '30000', 2147483648, 'Kogelkraan \u00be inch', NULL, -3.25, -0.005, 'x7', '2024-02-29 00:00:00', 0",
        "123456789, '30000', 0, '\u00a0nbsp\u00a0', '\u03a9mega', 0.03125, 1.005, 7, '2024-02-29 13:45:00', NULL",
        "3000001, '30000', 1, 'tab\tin', '', 12.00001, 99999999999999.99, 1e15, 'geen datum', 1",
        "3000002, '30000', -1, '', 'x', -0.00001, -1234567.891, -2.5, NULL, 0",
        "3000003, '30000', 3, X'6162', X'00ff', 1e15, 'abc', NULL, NULL, NULL",
        "3000004, '30000', 4, NULL, NULL, NULL, NULL, 0.49999, NULL, NULL",
    };
    const char* serverRows[] = {
        "12, '30000', -5, '  Knie  ', 'LEV', 12.5, 0.005, 1.7, NULL, 1",
        "-12, '30000', 32767, 'Kogelkraan \u00be inch', NULL, -3.25, -0.005, 7, '2024-02-29 00:00:00', 0",
        "123456789, '30000', 0, '\u00a0nbsp\u00a0', '\u03a9mega', 0.03125, 1.005, 7, '2024-02-29 13:45:00', NULL",
        "3000001, '30000', 1, 'tab\tin', '', 12.00001, 99999999999999.99, -32768, NULL, 1",
        "3000002, '30000', -1, '', 'x', -0.00001, -1234567.891, -2.5, NULL, 0",
        "3000003, '30000', 3, 'C:\\map\\N', '\\', 123456789012.3456, NULL, NULL, NULL, NULL",
        "3000004, '30000', 4, NULL, NULL, NULL, NULL, 0.49999, NULL, NULL",
    };
    for (const char* values : onServer() ? serverRows : fileRows) {
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, KortingGroep, Beschrijving, "
                                               "Omschrijving, BrutoPrijs, NettoPrijs, EenheidKode, Mutatiedatum, Flagged) "
                                               "VALUES (%1)")
                                    .arg(QString::fromUtf8(values))))
            << values;
    }
    const QString grid = QStringLiteral("SELECT ArtikelNr, Beschrijving, BrutoPrijs, KortingGroep, NettoPrijs, "
                                        "EenheidKode, Mutatiedatum, Flagged FROM Products WHERE ProduktGroep = '30000' "
                                        "ORDER BY ArtikelNr");
    auto rs = db->openRecordset(grid, Recordset::Dynaset, Recordset::ReadOnly);
    ASSERT_TRUE(rs);

    // The overview: each field under several number formats and both alignments.
    ExportSource overview = source(grid);
    const QStringList formats = {QString(), QStringLiteral("0000000"), QStringLiteral("Standard")};
    QByteArray expected;
    for (int field = 0; field < rs->fieldCount(); ++field)
        for (const QString& format : formats) {
            overview.columns << ExportColumn{QStringLiteral("c"), field, 9, format, field % 2 == 0};
            expected += "c        |";
        }
    expected += "\r\n";
    for (rs->moveFirst(); rs->hasCurrent(); rs->moveNext()) {
        for (const ExportColumn& c : std::as_const(overview.columns)) {
            const QString cell = cellText(rs->value(c.field), c.numberFormat);
            expected += cp1252::fromUnicode(c.alignRight ? ArticleExport::padLeft(cell, c.width)
                                                         : ArticleExport::padRight(cell, c.width)) + '|';
        }
        expected += "\r\n";
    }
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(ArticleExport(window).runOverview(overview));
    EXPECT_EQ(readExport().toStdString(), expected.toStdString());
    // Spot checks against plain reading: zero-padded numbers, amounts rounded half away
    // from zero.
    EXPECT_TRUE(readExport().contains("  0000012|")) << readExport().toStdString();
    EXPECT_TRUE(readExport().contains(" 0,01|")) << readExport().toStdString();
    EXPECT_TRUE(readExport().contains(" -0,01|")) << readExport().toStdString();

    // The standard export: the database text of its twelve fields.
    const QString standard = ArticleExport::standardQuery(grid);
    auto all = db->openRecordset(standard, Recordset::Dynaset, Recordset::ReadOnly);
    ASSERT_TRUE(all);
    expected = "ArtikelNr|ProduktGroep|KortingGroep|ArtNummerLev|EANNummer|Omschrijving|Eenheidkode|"
               "Brutoprijs|VerpaktPer|BestelbaarPer|Per|NettoPrijs|\r\n";
    for (all->moveFirst(); all->hasCurrent(); all->moveNext()) {
        for (const QString& name : ArticleExport::standardFields())
            expected += cp1252::fromUnicode(ArticleExport::databaseText(all->value(all->fieldIndex(name)))) + '|';
        expected += "\r\n";
    }
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Yes); // replace the export written above
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(ArticleExport(window).runStandard(source(grid)));
    EXPECT_EQ(readExport().toStdString(), expected.toStdString());
    EXPECT_TRUE(readExport().contains("|12,5|")) << readExport().toStdString();
    EXPECT_TRUE(readExport().contains("|-0,005|")) << readExport().toStdString();
    EXPECT_TRUE(readExport().contains("|?mega|")) << readExport().toStdString(); // outside the code page
}

TEST_P(ArticleExportTest, OverviewTakesEachColumnsOwnField)
{
    // The grid's columns after the user dragged the description in front of the number.
    ExportSource s = source(QStringLiteral("SELECT ArtikelNr, Beschrijving FROM Products WHERE ProduktGroep = '20100'"));
    s.columns = {{QStringLiteral("Beschrijving"), 1, 10, QString(), false},
                 {QStringLiteral("ArtikelNr"), 0, 8, QString(), true}};
    ui.expectFile(exportFile());
    ui.expectMessage(MsgAnswer::Ok);
    ArticleExport exporter(window);
    ASSERT_TRUE(exporter.runOverview(s));
    EXPECT_EQ(readExport(), QByteArray("Beschrijvi|ArtikelN|\r\nRadiator  | 2000001|\r\n"));
}

} // namespace

namespace {

// Values at the edges, each through both exports, under the Dutch locale and under one
// whose minus sign (U+2212) has no Windows-1252 byte.
struct EdgeRow {
    const char* what;
    const char* column;    // the Products column that holds the value
    const char* stored;    // SQL literal
    const char* standard;  // the field in the standard export (Windows-1252); null: not checked
    const char* expression; // the overview's column
    const char* format;
    const char* cell;      // the overview's cell before it is padded to 25 characters (Dutch
                           // grouping; the Swedish one is a no-break space)
    // Not stored alike on the server: beyond its money type (below 2^63 / 10^4), or a
    // literal's fifth decimal, which the server rounds half away from zero.
    bool fileOnly = false;
};

const EdgeRow edgeRows[] = {
    {"a price with VAT is rounded once", "BrutoPrijs", "0.8445", "0,8445", "(BrutoPrijs * 1.19)", "Standard", "1,00"},
    {"1e15 keeps its form", "BrutoPrijs", "1e15", "1000000000000000", "BrutoPrijs", "Standard",
     "1.000.000.000.000.000,00", true},
    // The stored double of 99999999999999,99 is also that of ...,98 (its neighbours lie
    // 1/64 apart): the shortest text that reads back as it, no noise digits.
    {"a huge amount shows no digits beyond its value", "BrutoPrijs", "99999999999999.99", "99999999999999,98",
     "BrutoPrijs", "Standard", "99.999.999.999.999,98"},
    {"a negative amount", "BrutoPrijs", "-3.25", "-3,25", "BrutoPrijs", "Standard", "-3,25"},
    {"a negative amount without format", "BrutoPrijs", "-3.25", "-3,25", "BrutoPrijs", "", "-3,25"},
    {"one character beyond the first plane is one ?", "Omschrijving", "'Kraan \U0001F600 rood'", "Kraan ? rood",
     "Omschrijving", "", "Kraan ? rood"},
    {"tabs and no-break spaces at the ends stay", "Omschrijving", "'\tKnie\u00a0'", "\tKnie\xa0", "Omschrijving", "",
     "\tKnie\xa0"},
    {"blanks and a line break at the ends go", "Omschrijving", "'  Knie 22  \r\n'", nullptr, "Omschrijving", "",
     "Knie 22"},
    {"half at the fifth decimal goes to even (down)", "NettoPrijs", "1.00005", "1", "NettoPrijs", "", "1", true},
    {"half at the fifth decimal goes to even (up)", "NettoPrijs", "1.00015", "1,0002", "NettoPrijs", "", "1,0002", true},
};

TEST_P(ArticleExportTest, EdgeValuesAreExactInBothExports)
{
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands), swedish(QLocale::Swedish, QLocale::Sweden);
    ASSERT_EQ(swedish.negativeSign(), QString(QChar(0x2212)));
    ASSERT_EQ(swedish.decimalPoint(), QStringLiteral(","));
    const QLocale before;
    for (const QLocale& locale : {dutch, swedish}) {
        QLocale::setDefault(locale);
        for (const EdgeRow& row : edgeRows) {
            if (row.fileOnly && onServer())
                continue;
            SCOPED_TRACE(std::string(row.what) + " / " + locale.name().toStdString());
            ASSERT_TRUE(db->execute(QStringLiteral("DELETE * FROM Products WHERE ArtikelNr = 4000001")));
            ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, %1) "
                                                   "VALUES (4000001, '40000', %2)")
                                        .arg(QLatin1String(row.column), QString::fromUtf8(row.stored))));
            const QString list = QStringLiteral("SELECT ArtikelNr, %1 AS [Kolom] FROM Products "
                                                "WHERE ProduktGroep = '40000' ORDER BY ArtikelNr")
                                     .arg(QLatin1String(row.expression));
            if (row.standard) {
                QFile::remove(exportFile()); // no question about replacing it
                ui.expectFile(exportFile());
                ui.expectMessage(MsgAnswer::Ok);
                ASSERT_TRUE(ArticleExport(window).runStandard(source(list)));
                const QList<QByteArray> lines = readExport().split('\n');
                ASSERT_GE(lines.size(), 2);
                const QList<QByteArray> fields = lines[1].split('|');
                int at = -1;
                for (int i = 0; i < ArticleExport::standardFields().size(); ++i)
                    if (ArticleExport::standardFields()[i].compare(QLatin1String(row.column), Qt::CaseInsensitive) == 0)
                        at = i;
                ASSERT_GE(at, 0);
                ASSERT_GT(fields.size(), at);
                EXPECT_EQ(fields[at].toStdString(), std::string(row.standard));
            }
            ExportSource overview = source(list);
            const bool number = QByteArray(row.column).endsWith("Prijs");
            overview.columns = {{QStringLiteral("Kolom"), 1, 25, QString::fromLatin1(row.format), number}};
            QFile::remove(exportFile());
            ui.expectFile(exportFile());
            ui.expectMessage(MsgAnswer::Ok);
            ASSERT_TRUE(ArticleExport(window).runOverview(overview));
            const QList<QByteArray> lines = readExport().split('\n');
            ASSERT_GE(lines.size(), 2);
            QByteArray cell(row.cell);
            if (locale == swedish && number)
                cell.replace('.', '\xa0');
            const QByteArray fill(25 - cell.size(), ' ');
            EXPECT_EQ(lines[1].toStdString(), ((number ? fill + cell : cell + fill) + "|\r").toStdString());
        }
    }
    QLocale::setDefault(before);
    // The grid shows the price with VAT as the overview writes it.
    EXPECT_EQ(cellText(QVariant(0.8445 * 1.19), QStringLiteral("Standard"), dutch), QStringLiteral("1,00"));
}

} // namespace

VANDREL_ON_BOTH_ENGINES(ArticleExportTest);
