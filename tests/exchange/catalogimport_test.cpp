/*
 * Runs the catalog import end to end against a freshly built catalog in a temporary directory.
 * Each test writes the delivered text files into an import folder and runs CatalogImport in one of
 * two modes: file mode (ARTINFO.TXT with its pair files, then a restart) or update mode
 * (VDCDINFO). It then checks the stored rows, the messages the scripted UI recorded, what the
 * window and meter were told, the recorded actions, the scan file, the import note and the
 * settings. Subclasses of RecordingWindow act at a batch point through refresh or
 * setStatusCaption, to cancel, cut the server connection, read the note or watch the log. A second
 * fixture repeats cases on each engine, and a third runs on the server only.
 */
#include "app/core/privateprofile.h"
#include "app/core/quickpak.h"
#include "app/core/settings.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/journalmode.h"
#include "catalogdb/scanfile.h"
#include "exchange/catalogimport.h"
#include "exchange/importrecord.h"
#include "bothengines.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// Serves as both the import's window and its own progress meter and keeps every call in order.
// refresh and setStatusCaption are where the subclasses below act during a run.
struct RecordingWindow : ImportWindow, ProgressMeter {
    QStringList captions, labels, statuses;
    QList<int> percents;
    QList<bool> enabled;

    ProgressMeter& progress() override { return *this; }
    void setStatusCaption(const QString& text) override { statuses << text; }
    void setMainWindowEnabled(bool e) override { enabled << e; }
    // The comma operator appends to both lists.
    void open(const QString& c, const QString& l) override { captions << c, labels << l; }
    void setLabel(const QString& l) override { labels << l; }
    void setPercent(int p) override { percents << p; }
    void refresh() override {}
    void close() override {}
};

// 26 fields, or fewer; field numbers as the article file counts them (1-based).
QByteArray article(int number, const QMap<int, QByteArray>& fields = {}, int count = 26)
{
    // Defaults for fields 2 to 26; field 1 is the number. The tests trace these: field 12 "1999"
    // becomes BrutoPrijs 19.99, field 17 "1500" becomes NettoPrijs 15.0, field 2 gives
    // KortingGroep, field 3 the group code and field 7 ArtNummerLev. Field 20 gives Mutatiedatum,
    // field 21 Klassificatie_1, field 25 Beschrijving and field 26 OfferteOms.
    QMap<int, QByteArray> f{{2, "5"},           {3, "0101"},      {4, "77"},    {5, "2"},
                            {6, "0"},           {7, "LEV-1"},     {8, "8712345678901"},
                            {9, "12"},          {10, "Kraan"},    {11, "1"},    {12, "1999"},
                            {13, "3"},          {14, "10"},       {15, "1"},    {16, "1"},
                            {17, "1500"},       {18, "1"},        {19, "0"},    {20, "20240115"},
                            {21, "K1"},         {22, "K2"},       {23, "K3"},   {24, "K4"},
                            {25, "Kogelkraan 15 mm"}, {26, "Offertetekst"}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        f[it.key()] = it.value();
    QByteArray line = QByteArray::number(number) + "|";
    // A count below 26 stops early: 25 leaves out the quote text, and 24 makes a record the import
    // skips.
    for (int i = 2; i <= count; ++i)
        line += f.value(i) + "|";
    return line + "\r\n";
}

class CatalogImportTest : public ::testing::Test {
protected:
    // Every test starts from a freshly built catalog. The import files go into an import
    // subfolder, while the scan file is written to the test directory itself.
    void SetUp() override
    {
        BuildCatalogDatabase(dir.path(), 0);
        db = Database::open(dir.file(catalogDatabaseName));
        ASSERT_TRUE(db);
        // The working column names, as a delivered catalog gets them at its first opening.
        ASSERT_GE(renameOldCatalogColumns(*db).recognised, 4);
        importDir = dir.path() + QStringLiteral("import/");
        QDir().mkpath(importDir);
        productDir = dir.path();
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(importDir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Builds a new CatalogImport for each call and copies its counts out before it goes out of
    // scope. Update mode reads VDCDINFO, and file mode reads ARTINFO.TXT with its pair files and
    // then asks for a restart.
    bool run(bool updateMode)
    {
        CatalogImport import(*db, window, actions());
        import.setProductFileDirectory(productDir);
        const bool ok = import.run(importDir, updateMode);
        counts = import.counts();
        return ok;
    }

    // The actions only record what would happen, so nothing is started, closed or restarted.
    // startProgram keeps just the file name, so the expected list does not depend on the temporary
    // path.
    ImportActions actions()
    {
        ImportActions a;
        a.startProgram = [this](const QString& p) { calls << QStringLiteral("start ") + QFileInfo(p).fileName(); };
        a.closeDatabase = [this] { calls << QStringLiteral("close"); };
        a.restartProgram = [this] { calls << QStringLiteral("restart"); };
        return a;
    }

    // "<absent>" tells a missing row apart from a null column.
    QVariant product(int number, const char* column)
    {
        auto rs = db->openRecordset(QStringLiteral("Products"), Recordset::Table);
        rs->setIndex(QStringLiteral("PrimaryKey"));
        rs->seek(QStringLiteral("="), number);
        return rs->noMatch() ? QVariant(QStringLiteral("<absent>")) : rs->value(QLatin1String(column));
    }

    // Joins the first column of each row with commas; a query that fails to open gives an empty
    // string.
    QString column(const QString& sql)
    {
        auto rs = db->openRecordset(sql, Recordset::Dynaset);
        QStringList values;
        for (; rs && !rs->eof(); rs->moveNext())
            values << rs->value(0).toString();
        return values.join(QLatin1Char(','));
    }

    // Inserts a row with only a number and a description, as a product present before the import.
    void addProduct(int number, const QString& text)
    {
        auto rs = db->openRecordset(QStringLiteral("Products"), Recordset::Table);
        rs->addNew();
        rs->setValue(QStringLiteral("ArtikelNr"), number);
        rs->setValue(QStringLiteral("Beschrijving"), text);
        ASSERT_TRUE(rs->update());
    }

    // The "<missing>" default tells an absent key apart from an empty stored value.
    QString lastProducts()
    {
        return PrivateProfile::getString(QStringLiteral("Updates"), QStringLiteral("LastProducts"),
                                         QStringLiteral("<missing>"), settingsFileName());
    }

    test::TestDir dir;
    test::ScriptedUi ui;
    std::unique_ptr<Database> db;
    QString importDir, productDir;
    RecordingWindow window;
    QStringList calls;
    CatalogImport::Counts counts;
};

} // namespace

TEST_F(CatalogImportTest, FileModeImportsEverythingThenRestarts)
{
    // 1000003 is in the catalog beforehand and withdrawn in the file, so the import must remove
    // it. 1000001 must be overwritten with the file's values.
    addProduct(1000003, QStringLiteral("gaat vervallen"));
    addProduct(1000001, QStringLiteral("oude tekst"));
    QByteArray file = article(1000001, {{12, "1999"}, {21, ""}})
                      // split over two lines: the description spans the break
                      + "1000002|5|0101|77|2|0|LEV|871|12|Kraan|1|250|3|10|1|1|100|1|0|20240115|K1|K2|K3|K4|Eerste regel\r\n"
                        "tweede regel|Offerte|\r\n"
                      + article(1000003, {{25, "*** vervallen ***"}}) + article(1000004, {{25, "*** VERVALLEN ***"}})
                      + article(1000005, {{25, "Knie 22 mm"}}, 25) + article(1000006, {{26, " "}})
                      + article(1000007, {}, 24); // too few fields: skipped
    write(QStringLiteral("ARTINFO.TXT"), file);
    // ADDIINFO.TXT lines hold number, complement and quantity. ALTEINFO.TXT lines hold number and
    // alternative, and its single-field last line yields no row.
    write(QStringLiteral("ADDIINFO.TXT"), "1000001|1000002|2\r\n1000001|1000005|1\r\n1000002|1000001|3\r\n");
    write(QStringLiteral("ALTEINFO.TXT"), "1000001|1000006\r\n1000002|1000005\r\n9999999\r\n");
    ui.expectMessage(MsgAnswer::Ok);

    ASSERT_TRUE(run(false));

    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text,
              QStringLiteral("De aanmaak van artikelinformatie is gereed. Klik op OK om het programma opnieuw op te starten"));
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("De eerste keer opstarten..."));
    // The database is closed first, then the program is restarted.
    EXPECT_EQ(calls, (QStringList{"close", "restart"}));

    // 1000003 and 1000004 are withdrawn and 1000007 has only 24 fields, so four articles remain.
    EXPECT_EQ(column(QStringLiteral("SELECT ArtikelNr FROM Products ORDER BY ArtikelNr")),
              QStringLiteral("1000001,1000002,1000005,1000006"));
    EXPECT_EQ(counts.articles, 6) << "both withdrawn records count, the short one does not";
    EXPECT_DOUBLE_EQ(product(1000001, "BrutoPrijs").toDouble(), 19.99);
    EXPECT_DOUBLE_EQ(product(1000001, "NettoPrijs").toDouble(), 15.0);
    EXPECT_EQ(product(1000001, "Beschrijving").toString(), QStringLiteral("Kogelkraan 15 mm"));
    EXPECT_EQ(product(1000001, "Klassificatie_1").toString(), QStringLiteral("0")) << "an empty field reads as 0";
    EXPECT_EQ(product(1000001, "KortingGroep").toInt(), 5);
    EXPECT_EQ(product(1000001, "Per").toInt(), 1);
    EXPECT_EQ(product(1000001, "OfferteOms").toString(), QStringLiteral("Offertetekst"));
    // The line break inside the split record stays in the description.
    EXPECT_EQ(product(1000002, "Beschrijving").toString(), QStringLiteral("Eerste regel\r\ntweede regel"));
    EXPECT_DOUBLE_EQ(product(1000002, "BrutoPrijs").toDouble(), 2.5);
    // 25 fields: its own description, not the previous record's field 26.
    EXPECT_EQ(product(1000005, "OfferteOms").toString(), QStringLiteral("Knie 22 mm"));
    // A quote text of only a space falls back to the description.
    EXPECT_EQ(product(1000006, "OfferteOms").toString(), QStringLiteral("Kogelkraan 15 mm"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products WHERE Flagged = TRUE OR Deleted = TRUE")),
              QStringLiteral("0"));
    // Filled without its secondary indexes, the table has them all again.
    EXPECT_FALSE(productSecondaryIndexesMissing(*db));
    EXPECT_EQ(db->tableDef(QStringLiteral("Products"))->indexCount(), 6);
    // Lowercase 'lev' finds the row stored with LEV, so this comparison ignores case.
    EXPECT_EQ(column(QStringLiteral("SELECT ArtikelNr FROM Products WHERE ArtNummerLev = 'lev' ORDER BY ArtikelNr")),
              QStringLiteral("1000002"));

    // Every valid line of ADDIINFO.TXT and ALTEINFO.TXT, the last one too.
    EXPECT_EQ(column(QStringLiteral("SELECT ArtikelNr & '-' & ComplementNummer & 'x' & Aantal FROM Additionals "
                                    "ORDER BY ArtikelNr, ComplementNummer")),
              QStringLiteral("1000001-1000002x2,1000001-1000005x1,1000002-1000001x3"));
    EXPECT_EQ(column(QStringLiteral("SELECT ArtikelNr & '-' & AlternatiefArtikel FROM Alternatives ORDER BY ArtikelNr")),
              QStringLiteral("1000001-1000006,1000002-1000005"));

    // Each stored article is written as @number|description in number order, line breaks kept,
    // followed by 512 @ bytes.
    QFile scan(productDir + scanFileName);
    ASSERT_TRUE(scan.open(QIODevice::ReadOnly));
    EXPECT_EQ(scan.readAll(), QByteArray("@1000001|Kogelkraan 15 mm@1000002|Eerste regel\r\ntweede regel"
                                         "@1000005|Knie 22 mm@1000006|Kogelkraan 15 mm")
                                  + QByteArray(512, '@'));

    // The progress window opens three times under the import caption and once for building the
    // scan file.
    EXPECT_EQ(window.captions,
              (QStringList{"Product update", "Product update", "Product update", "ZT-Scanfile v2.0"}));
    EXPECT_TRUE(window.labels.contains(QStringLiteral("Verwerken databasegegevens...")));
    EXPECT_TRUE(window.labels.contains(QStringLiteral("Verwerken alternatieve artikelen...")));
    ASSERT_FALSE(window.enabled.isEmpty());
    // The main window is disabled first and enabled again at the end.
    EXPECT_FALSE(window.enabled.first());
    EXPECT_TRUE(window.enabled.last());
    EXPECT_EQ(lastProducts(), QStringLiteral("<missing>")) << "file mode leaves LastProducts alone";
}

TEST_F(CatalogImportTest, UpdateModeStoresTheEndRecordDate)
{
    // The end record is 9999999 followed by a date, and that date is stored. With no end record,
    // or with "ENDE|", the key is written empty. "ENDE|" still ends the pass, since 1000002 after
    // it stays absent.
    const QList<std::pair<QByteArray, QString>> cases{
        {"999999920240131|\r\n", QStringLiteral("20240131")},
        {"", QString()},
        {"ENDE|\r\n", QString()},
    };
    for (const auto& [end, expected] : cases) {
        // With no end record no second article follows, so 1000002 is absent in every case.
        write(QStringLiteral("VDCDINFO"), article(1000001) + end + (end.isEmpty() ? QByteArray() : article(1000002)));
        ASSERT_TRUE(run(true));
        EXPECT_EQ(lastProducts(), expected) << end.toStdString();
        EXPECT_EQ(programState().lastProducts, expected);
        EXPECT_EQ(product(1000002, "ArtikelNr").toString(), QStringLiteral("<absent>")) << "the pass ended";
        EXPECT_EQ(counts.articles, 1);
    }
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(calls.isEmpty()) << "no restart in update mode";
}

TEST_F(CatalogImportTest, UpdateModeStartsOrCleansUpTheProgramUpdate)
{
    // With CDUPDATE.DEL next to CDUPDATE.EXE, both files are deleted and nothing is started.
    write(QStringLiteral("VDCDINFO"), article(1000001));
    write(QStringLiteral("CDUPDATE.EXE"), "x");
    write(QStringLiteral("CDUPDATE.DEL"), "x");
    ASSERT_TRUE(run(true));
    EXPECT_FALSE(QFile::exists(importDir + QStringLiteral("CDUPDATE.EXE")));
    EXPECT_FALSE(QFile::exists(importDir + QStringLiteral("CDUPDATE.DEL")));
    EXPECT_TRUE(calls.isEmpty());

    // With CDUPDATE.EXE alone, the user is told and the program is started.
    write(QStringLiteral("CDUPDATE.EXE"), "x");
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(run(true));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Software upgrade"));
    EXPECT_TRUE(ui.messages()[0].text.startsWith(QStringLiteral("Er is nieuwe update van de Vandrel Showrom")));
    EXPECT_EQ(calls, (QStringList{"start CDUPDATE.EXE"}));
}

TEST_F(CatalogImportTest, ADatabaseErrorOnOneArticleIsShownAndTheImportGoesOn)
{
    QByteArray file;
    // Article 7's group code is too long for its column, and article 8 has letters in field 2.
    // Each is refused with its own warning, and the run goes on.
    for (int i = 1; i <= 250; ++i)
        file += article(1000000 + i, i == 7 ? QMap<int, QByteArray>{{3, "GROEPCODE-TE-LANG"}}
                                     : i == 8 ? QMap<int, QByteArray>{{2, "abc"}}
                                              : QMap<int, QByteArray>{});
    write(QStringLiteral("VDCDINFO"), file);
    ui.expectMessage(MsgAnswer::Ok);
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(run(true));
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_TRUE(ui.messages()[0].text.endsWith(QStringLiteral(" bij artikel 1000007")));
    EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("ProduktGroep")));
    EXPECT_TRUE(ui.messages()[1].text.endsWith(QStringLiteral(" bij artikel 1000008")));
    for (const Message& m : ui.messages()) {
        EXPECT_EQ(m.title, CatalogImport::messageTitle);
        EXPECT_EQ(m.icon, MsgIcon::Warning);
    }
    // 250 records minus the two refused ones leave 248 rows.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products")), QStringLiteral("248"));
    EXPECT_EQ(product(1000007, "ArtikelNr").toString(), QStringLiteral("<absent>"));
    EXPECT_EQ(counts.articles, 250) << "a record whose store failed still counts";
    // The status caption and meter move every 100 records.
    EXPECT_EQ(window.statuses, (QStringList{" 100 records verwerkt...", " 200 records verwerkt..."}));
    // Progress is measured against the 250 records: 100 records is 40 percent and 200 is 80.
    EXPECT_EQ(window.percents.mid(0, 2), (QList<int>{40, 80}));
}

TEST_F(CatalogImportTest, ChangeDatesCompareChronologically)
{
    // Four date forms plus an empty field.
    write(QStringLiteral("VDCDINFO"), article(1000001, {{20, "31-12-2023"}}) + article(1000002, {{20, "20240201"}})
                                          + article(1000003, {{20, "2024-01-15"}}) + article(1000004, {{20, ""}})
                                          + article(1000005, {{20, "09-06-2024"}}));
    ASSERT_TRUE(run(true));
    EXPECT_TRUE(ui.messages().isEmpty());
    auto rs = db->openRecordset(QStringLiteral("SELECT MAX(Mutatiedatum) AS M FROM Products"), Recordset::Dynaset);
    ASSERT_TRUE(rs && !rs->eof());
    // Stored as text, "31-12-2023" would sort highest. MAX gives 9 June 2024, so the field is read
    // day first and stored as a date.
    EXPECT_TRUE(rs->value(0).toString().startsWith(QStringLiteral("2024-06-09"))) << rs->value(0).toString().toStdString();
    EXPECT_EQ(product(1000001, "Mutatiedatum").toDateTime().date(), QDate(2023, 12, 31));
    // An empty date field leaves the column null.
    EXPECT_TRUE(product(1000004, "Mutatiedatum").isNull());
}

TEST_F(CatalogImportTest, AMissingArticleFileChangesNothing)
{
    addProduct(1000001, QStringLiteral("blijft"));
    write(QStringLiteral("ADDIINFO.TXT"), "1000001|1000002|2\r\n");
    ui.expectMessage(MsgAnswer::Ok);
    // Without ARTINFO.TXT the run fails before changing anything. The existing product stays,
    // ADDIINFO.TXT is not read and no scan file is built.
    EXPECT_FALSE(run(false));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("ARTINFO.TXT")));
    EXPECT_EQ(ui.messages()[0].title, CatalogImport::messageTitle);
    EXPECT_EQ(product(1000001, "Beschrijving").toString(), QStringLiteral("blijft"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Additionals")), QStringLiteral("0"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(QFile::exists(productDir + scanFileName));
}

TEST_F(CatalogImportTest, MissingPairFilesLeaveTheirTablesEmpty)
{
    // This row was present before the run, and it must be gone even though no ADDIINFO.TXT is
    // delivered.
    auto rs = db->openRecordset(QStringLiteral("Additionals"), Recordset::Table);
    rs->addNew();
    rs->setValue(QStringLiteral("ArtikelNr"), 1);
    rs->setValue(QStringLiteral("ComplementNummer"), 2);
    ASSERT_TRUE(rs->update());
    write(QStringLiteral("VDCDINFO"), article(1000001));
    ASSERT_TRUE(run(true));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Additionals")), QStringLiteral("0"));
    EXPECT_EQ(counts.additionals, 0);
}

TEST_F(CatalogImportTest, AnEndRecordClosesThePairFilesAndIsNeverARow)
{
    // The last real line is still imported; the end record, wherever the file ends, not.
    const QList<std::pair<QByteArray, QByteArray>> cases{
        {"1000001|1000002|2\r\n1000002|1000001|3\r\n9999999|20240131|\r\n", "1000001|1000006\r\n9999999|20240131|"},
        {"1000001|1000002|2\r\n1000002|1000001|3\r\n9999999|20240131|", "1000001|1000006\r\n9999999|20240131|\r\n"},
        {"1000001|1000002|2\r\n1000002|1000001|3", "1000001|1000006"},
    };
    // The cases put the end record in either file, with and without a final line end, and the last
    // case has no end record and an unterminated last line.
    for (const auto& [addi, alte] : cases) {
        write(QStringLiteral("VDCDINFO"), article(1000001));
        write(QStringLiteral("ADDIINFO.TXT"), addi);
        write(QStringLiteral("ALTEINFO.TXT"), alte);
        ASSERT_TRUE(run(true));
        EXPECT_EQ(column(QStringLiteral("SELECT ArtikelNr & '-' & ComplementNummer FROM Additionals ORDER BY ArtikelNr")),
                  QStringLiteral("1000001-1000002,1000002-1000001"))
            << addi.toStdString();
        EXPECT_EQ(column(QStringLiteral("SELECT ArtikelNr & '-' & AlternatiefArtikel FROM Alternatives")),
                  QStringLiteral("1000001-1000006"))
            << alte.toStdString();
        EXPECT_EQ(counts.additionals, 2);
        EXPECT_EQ(counts.alternatives, 1);
    }
    // No warnings: an end record is not taken for a bad line.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
}

TEST_F(CatalogImportTest, TheCatalogNotesAnImportUnderWayAndFinished)
{
    EXPECT_FALSE(ImportRecord::read(*db)) << "a new catalog holds no note";
    EXPECT_FALSE(ImportRecord::interrupted(*db));

    // Seen from inside the import: the note says "under way" while articles are stored.
    struct Peek final : RecordingWindow {
        // Set before the run. The note is read at the first status caption, while the import is
        // still storing articles.
        Database* db = nullptr;
        std::optional<ImportRecord::Entry> seen;
        void setStatusCaption(const QString& text) override
        {
            // Only the first caption is sampled, which comes after the first 100 articles.
            if (!seen)
                seen = ImportRecord::read(*db);
            RecordingWindow::setStatusCaption(text);
        }
    } peek;
    peek.db = db.get();
    QByteArray file;
    for (int i = 1; i <= 150; ++i)
        file += article(1000000 + i);
    write(QStringLiteral("VDCDINFO"), file);
    CatalogImport import(*db, peek, actions());
    import.setProductFileDirectory(productDir);
    // A one-second margin before the run starts.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(import.run(importDir, true));
    ASSERT_TRUE(peek.seen);
    EXPECT_FALSE(peek.seen->finished);
    EXPECT_EQ(peek.seen->directory, importDir);
    EXPECT_TRUE(peek.seen->updateMode);

    const auto after = ImportRecord::read(*db);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->finished);
    // The finished note counts all 150 articles.
    EXPECT_EQ(after->articles, 150);
    EXPECT_GE(after->started, before);
    EXPECT_GE(after->ended, after->started);
    EXPECT_FALSE(ImportRecord::interrupted(*db));
    EXPECT_EQ(db->tableDefCount(), 5) << "one table more, and the four the program checks for";
}

TEST_F(CatalogImportTest, AnArticleFileWithoutArticlesSaysSoAndDoesNotRestart)
{
    // An empty file, blank lines, a line with too few fields and a lone Ctrl-Z byte all count as
    // no articles.
    const QList<QByteArray> files{QByteArray(), QByteArray("\r\n\r\n"), QByteArray("geen artikelen|\r\n"),
                                  QByteArray("\x1a")};
    for (const QByteArray& bytes : files) {
        // Messages from the previous case are cleared, so each case's single warning is counted
        // alone.
        ui.clearRecorded();
        write(QStringLiteral("ARTINFO.TXT"), bytes);
        ui.expectMessage(MsgAnswer::Ok);
        // The run still succeeds, but it shows a warning and asks for no restart.
        EXPECT_TRUE(run(false));
        ASSERT_EQ(ui.messages().size(), 1) << bytes.toStdString();
        EXPECT_TRUE(ui.messages()[0].text.startsWith(QStringLiteral("Er zijn geen artikelen ingelezen")));
        EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Warning);
        EXPECT_TRUE(calls.isEmpty()) << "no restart: the next copy would import nothing again";
        EXPECT_EQ(counts.articles, 0);
    }
}

namespace {

// Overwrites pages in the middle of the file, as a failing disk would.
void damagePages(const QString& file, qint64 firstPage, qint64 pages)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Pages are 4096 bytes. The file must reach past the damaged range, so the write overwrites
    // pages rather than extending the file.
    const qint64 pageSize = 4096;
    ASSERT_GT(f.size(), (firstPage + pages) * pageSize);
    f.seek(firstPage * pageSize);
    f.write(QByteArray(pages * pageSize, '\xA5'));
}

} // namespace

TEST_F(CatalogImportTest, ADamagedDatabaseStopsTheImportWithOneMessage)
{
    // 3000 rows in one transaction make the file large enough to reach past page 100.
    ASSERT_TRUE(db->beginTrans());
    for (int i = 1; i <= 3000; ++i)
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, Beschrijving, OfferteOms) VALUES "
                                               "(%1, 'Een lange omschrijving van artikel %1', 'Offertetekst %1')")
                                    .arg(1000000 + i)));
    ASSERT_TRUE(db->commitTrans());
    // The damage is done while no connection holds the file open.
    db.reset();
    damagePages(dir.file(catalogDatabaseName), 40, 60);
    db = Database::open(dir.file(catalogDatabaseName));
    ASSERT_TRUE(db);

    QByteArray file;
    for (int i = 1; i <= 3000; ++i)
        file += article(1000000 + i);
    write(QStringLiteral("ARTINFO.TXT"), file);
    write(QStringLiteral("ADDIINFO.TXT"), "1000001|1000002|2\r\n");
    ui.expectMessage(MsgAnswer::Ok);
    // The import fails as a whole, with one critical message rather than one per article.
    EXPECT_FALSE(run(false));

    ASSERT_EQ(ui.messages().size(), 1) << ui.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(ui.messages()[0].text.startsWith(QStringLiteral("De artikeldatabase kan niet worden bijgewerkt:")));
    EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("beschadigd")));
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(calls.isEmpty()) << "no restart after a stop";
    EXPECT_LT(counts.articles, 3000);
    EXPECT_FALSE(QFile::exists(productDir + scanFileName)) << "no scan file of a partial catalog";
    ASSERT_FALSE(window.enabled.isEmpty());
    EXPECT_TRUE(window.enabled.last()) << "the main window is usable again";
}

// The restart closes the catalog (the program ends this copy next): nothing of the import
// may touch the database after that (a fault the address sanitizer shows).
TEST_F(CatalogImportTest, NothingTouchesTheDatabaseAfterItIsClosedForTheRestart)
{
    write(QStringLiteral("ARTINFO.TXT"), article(1000001));
    ui.expectMessage(MsgAnswer::Ok);
    ImportActions a;
    // Destroys the database, as the real close does before the restart. Anything the import then
    // does with it touches freed memory.
    a.closeDatabase = [this] { db.reset(); };
    {
        CatalogImport import(*db, window, a);
        import.setProductFileDirectory(productDir);
        EXPECT_TRUE(import.run(importDir, false));
    }
    // The import was destroyed at the closing brace above, after the database was already gone.
    EXPECT_FALSE(db);
    auto reopened = Database::open(dir.file(catalogDatabaseName));
    ASSERT_TRUE(reopened);
    // The one article was committed before the close.
    auto rs = reopened->openRecordset(QStringLiteral("SELECT ArtikelNr FROM Products"));
    EXPECT_EQ(rs->recordCount(), 1);
}

TEST_F(CatalogImportTest, AFullDiskStopsTheImportWithOneMessage)
{
    // The engine keeps the limit at the catalog's present size: it may not grow at all,
    // and every further article fails as it would on a full disk.
    ASSERT_TRUE(db->execute(QStringLiteral("PRAGMA max_page_count = 1")));

    // 3000 articles, so the failure comes long before the end of the file.
    QByteArray file;
    for (int i = 1; i <= 3000; ++i)
        file += article(1000000 + i);
    write(QStringLiteral("ARTINFO.TXT"), file);
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(run(false));

    ASSERT_EQ(ui.messages().size(), 1) << ui.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(ui.messages()[0].text.startsWith(QStringLiteral("De artikeldatabase kan niet worden bijgewerkt:")));
    EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("De schijf is vol")));
    EXPECT_TRUE(calls.isEmpty()) << "no restart after a stop";
    EXPECT_LT(counts.articles, 3000);
    ASSERT_FALSE(window.enabled.isEmpty());
    EXPECT_TRUE(window.enabled.last()) << "the main window is usable again";
}

namespace {

// The log's size and its round (the checkpoint sequence number in its header, which goes
// up each time the log is started over), read at every batch point of the import.
struct LogWatch final : RecordingWindow {
    QString log;
    qint64 largest = 0;
    int batches = 0;
    std::optional<quint32> firstRound, lastRound;
    void refresh() override
    {
        // Counted at every refresh, that is, at every batch point.
        ++batches;
        QFile f(log);
        // QFile::size works from the name alone, so the size is taken even if opening fails.
        largest = std::max(largest, f.size());
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray header = f.read(16);
            // A log truncated to nothing has no header, so no round is read from it.
            if (header.size() == 16) {
                // Bytes 12 to 15 of the header, read big-endian.
                const quint32 round = quint32(quint8(header[12])) << 24 | quint32(quint8(header[13])) << 16
                                      | quint32(quint8(header[14])) << 8 | quint32(quint8(header[15]));
                if (!firstRound)
                    firstRound = round;
                lastRound = round;
            }
        }
    }
};

// An update into a catalog that holds its articles already (each article then touches its
// row and every index) writes many times the checkpoint interval into the log: the log is
// started over again and again and never grows past its limit and one batch, and is
// truncated to nothing once the import ends. The interval is small here, so a few
// thousand articles pass many checkpoints.
TEST_F(CatalogImportTest, TheLogStaysSmallThroughAnUpdateAndIsTruncatedAfter)
{
    const QString catalog = dir.file(catalogDatabaseName);
    // The test needs the log file, which only write-ahead logging keeps.
    if (journalModeFor(catalog) != JournalMode::WriteAheadLog)
        GTEST_SKIP() << "no write-ahead logging on this file system";
    constexpr int articles = 3000;
    QByteArray first, second;
    for (int i = 0; i < articles; ++i) {
        // 7919 is prime and shares no factor with 1000000, so i from 0 to 2999 gives 3000
        // different numbers in scattered order. For example, i = 1 gives 1007919 and i = 2 gives
        // 1015838.
        const int number = 1000000 + (i * 7919) % 1000000;
        first += article(number, {{7, "LEV-" + QByteArray::number(i)}, {25, "Kogelkraan " + QByteArray::number(i)}});
        // The second pass changes fields 7, 8, 12 and 25 of every article, so each one touches its
        // row and several indexes.
        second += article(number, {{7, "NW-" + QByteArray::number(i * 31)},
                                   {8, QByteArray::number(8719000000000LL + i * 37)},
                                   {12, QByteArray::number(2000 + i)},
                                   {25, "Vernieuwd " + QByteArray::number(i)}});
    }
    write(QStringLiteral("VDCDINFO"), first);
    // The first pass fills the catalog, so the second one updates existing rows.
    ASSERT_TRUE(run(true));
    ASSERT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products")), QString::number(articles));

    write(QStringLiteral("VDCDINFO"), second);
    LogWatch watch;
    watch.log = catalog + QStringLiteral("-wal");
    // A checkpoint interval of 64 pages, small enough that 3000 articles pass many checkpoints.
    constexpr int pages = 64;
    CatalogImport import(*db, watch, actions());
    import.setProductFileDirectory(productDir);
    import.setLogCheckpointPages(pages);
    ASSERT_TRUE(import.run(importDir, true));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();

    // 3000 articles at 100 per batch give at least 30 batch points.
    EXPECT_GE(watch.batches, articles / 100);
    ASSERT_TRUE(watch.firstRound && watch.lastRound);
    EXPECT_GE(*watch.lastRound - *watch.firstRound, 5u) << "the log was started over only a few times";
    // The limit (one and a half intervals) and what one batch of 100 articles adds.
    const qint64 frame = 4096 + 24;
    // Each frame is a 4096-byte page plus a 24-byte frame header, and the file has a 32-byte
    // header. The limit is 96 frames, one batch may add 150 more, so the bound is (64 + 32 + 150)
    // × 4120 + 32 = 1013552 bytes.
    EXPECT_LE(watch.largest, (pages + pages / 2 + 150) * frame + 32);
    EXPECT_EQ(QFileInfo(watch.log).size(), 0) << "the log is truncated after the import";
    // Nothing was lost on the way.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products WHERE Beschrijving LIKE 'Vernieuwd *'")),
              QString::number(articles));
    // The last article has i = 2999: 2999 × 7919 = 23749081, so its number is 1749081.
    EXPECT_EQ(product(1000000 + (2999 * 7919) % 1000000, "Beschrijving").toString(), QStringLiteral("Vernieuwd 2999"));
}

// Closing the main window cancels the import: the batches committed so far stay, the
// note "under way" stays (the next start offers the import again), the reading thread
// has ended when run() returns, nothing is shown and the program is not restarted.
TEST_F(CatalogImportTest, ACancelKeepsTheCommittedBatchesAndLeavesTheImportToBeOfferedAgain)
{
    QByteArray file;
    for (int i = 1; i <= 2000; ++i)
        file += article(1000000 + i);
    write(QStringLiteral("ARTINFO.TXT"), file);
    write(QStringLiteral("ADDIINFO.TXT"), "1000001|1000002|1|\r\n1000002|1000003|1|\r\n");
    // Counts this process's threads through the Linux /proc/self/task directory.
    const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const qsizetype threadsBefore = threads();

    struct Closer final : RecordingWindow {
        CatalogImport* import = nullptr;
        // Cancels at the refresh that follows the third status caption, when 300 articles have
        // been committed.
        void refresh() override
        {
            // The close comes while the third batch's events run.
            if (statuses.size() == 3)
                import->cancel();
        }
    } closer;
    CatalogImport import(*db, closer, actions());
    closer.import = &import;
    import.setProductFileDirectory(productDir);
    // A cancelled run returns false and reports both cancelled and stopped.
    EXPECT_FALSE(import.run(importDir, false));
    EXPECT_TRUE(import.cancelled());
    EXPECT_TRUE(import.stopped());
    EXPECT_EQ(threads(), threadsBefore) << "the reading thread is gone";
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u',').toStdString();
    // The three committed batches of 100 stay.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products")), QStringLiteral("300"));
    // The pair files are never reached.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Additionals")), QStringLiteral("0"));
    // The note still says under way, so the import is offered again.
    EXPECT_TRUE(ImportRecord::interrupted(*db));
    EXPECT_FALSE(closer.enabled.isEmpty());
    EXPECT_TRUE(closer.enabled.last()) << "the main window is given back";
}

// The same import on each engine. On the office server new articles go in bulk at each
// batch's commit; a batch the server refuses (an article twice) is written again record by
// record, so what is stored and what is said is the same as on the local file.
class CatalogImportOnBoth : public test::OnBothEngines {
protected:
    void SetUp() override
    {
        test::OnBothEngines::SetUp();
        // Stops early when the base set-up skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        BuildCatalogDatabase(dir.path(), 0);
        db = Database::open(dir.file(catalogDatabaseName));
        ASSERT_TRUE(db);
        // The working column names, as a delivered catalog gets them at its first opening.
        ASSERT_GE(renameOldCatalogColumns(*db).recognised, 4);
        importDir = dir.path() + QStringLiteral("import/");
        QDir().mkpath(importDir);
    }
    void TearDown() override
    {
        // The catalog is closed before the base tear-down runs.
        db.reset();
        test::OnBothEngines::TearDown();
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(importDir + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString column(const QString& sql)
    {
        auto rs = db->openRecordset(sql, Recordset::Dynaset);
        QStringList values;
        for (; rs && !rs->eof(); rs->moveNext())
            values << rs->value(0).toString();
        return values.join(QLatin1Char(','));
    }

    test::TestDir dir;
    test::ScriptedUi ui;
    std::unique_ptr<Database> db;
    QString importDir;
};

// Runs each TEST_P of this fixture once for every engine.
VANDREL_ON_BOTH_ENGINES(CatalogImportOnBoth);

TEST_P(CatalogImportOnBoth, RefusedRecordsArticlesTwiceAndWithdrawnEndTheSameOnBothEngines)
{
    QByteArray file;
    // 250 records, in batches 1 to 100, 101 to 200 and 201 to 250. Of the 250 own numbers, 60,
    // 120, 150, 210 and 220 are never written, 7, 8 and 160 are refused, and the withdrawn records
    // remove 1000030 and 1000180. That leaves 250 - 5 - 3 - 2 = 240 rows.
    for (int i = 1; i <= 250; ++i) {
        if (i == 120) // article 110 again, in the next batch of 100: its second values win
            file += article(1000110, {{25, "Tweede"}});
        else if (i == 150) // twice in one batch
            file += article(1000140, {{25, "Nogmaals"}});
        // Withdrawn: stored earlier in the same batch, stored in an earlier batch, never stored.
        else if (i == 60 || i == 210 || i == 220)
            file += article(i == 60 ? 1000030 : i == 210 ? 1000180 : 1000999, {{25, "*** VERVALLEN ***"}});
        else
            file += article(1000000 + i, i == 7 || i == 160 ? QMap<int, QByteArray>{{3, "GROEPCODE-TE-LANG"}}
                                         : i == 8           ? QMap<int, QByteArray>{{2, "abc"}}
                                                            : QMap<int, QByteArray>{});
    }
    write(QStringLiteral("VDCDINFO"), file);
    for (int i = 0; i < 3; ++i)
        ui.expectMessage(MsgAnswer::Ok);
    RecordingWindow window;
    CatalogImport import(*db, window);
    import.setProductFileDirectory(dir.path());
    import.setSettingsFile(dir.file(QStringLiteral("VANDREL4.INI")));
    ASSERT_TRUE(import.run(importDir, true));
    QStringList endings;
    for (const Message& m : ui.messages())
        endings << m.text.mid(m.text.lastIndexOf(QStringLiteral(" bij artikel ")));
    EXPECT_EQ(endings.join(u'|').toStdString(), " bij artikel 1000007| bij artikel 1000008| bij artikel 1000160");
    // One error per refused article, and none for the repeated or withdrawn ones.
    EXPECT_EQ(import.counts().errors, 3);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products")), QStringLiteral("240"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products WHERE ArtikelNr IN (1000030, 1000180, 1000999)")),
              QStringLiteral("0"));
    // 1000150 never appears, so two descriptions come back: 1000110's second value and 1000140's
    // repeat.
    EXPECT_EQ(column(QStringLiteral("SELECT Beschrijving FROM Products WHERE ArtikelNr IN (1000110, 1000140, 1000150) "
                                    "ORDER BY ArtikelNr")),
              QStringLiteral("Tweede,Nogmaals"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products WHERE ArtikelNr IN (1000007, 1000008, 1000160)")),
              QStringLiteral("0"));
    // The import's own notes after it built the scan file leave that file current: the
    // importing seat does not build it again at its next start.
    EXPECT_TRUE(scanFileCurrent(*db, dir.path() + scanFileName));
}

// Cancelled while the third batch's events run (the main window closed): on both engines
// the two committed batches stay and are what another seat sees, and the database is at
// once usable again (on the server nothing of the batches sent ahead is left open).
TEST_P(CatalogImportOnBoth, ACancelKeepsTheCommittedBatchesAndLeavesTheDatabaseUsable)
{
    QByteArray file;
    for (int i = 1; i <= 500; ++i)
        file += article(1000000 + i);
    write(QStringLiteral("VDCDINFO"), file);
    struct Closer final : RecordingWindow {
        CatalogImport* import = nullptr;
        void refresh() override
        {
            if (statuses.size() == 3)
                import->cancel();
        }
    } closer;
    CatalogImport import(*db, closer);
    closer.import = &import;
    import.setProductFileDirectory(dir.path());
    import.setSettingsFile(dir.file(QStringLiteral("VANDREL4.INI")));
    // A cancelled run returns false without showing any message.
    EXPECT_FALSE(import.run(importDir, true));
    EXPECT_TRUE(import.cancelled());
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
    // No transaction is left open on either engine.
    EXPECT_FALSE(db->inTransaction());
    // A second connection sees what the first one committed.
    auto other = Database::open(dir.file(catalogDatabaseName));
    ASSERT_TRUE(other);
    auto seen = other->openRecordset(QStringLiteral("SELECT COUNT(*) FROM Products"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->value(0).toInt(), 300);
    // A write succeeds right after the cancel.
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE * FROM Products WHERE ArtikelNr = 1000001")))
        << PendingError::get().text.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products")), QStringLiteral("299"));
}

// The connection to the server lost while a batch is held back for its COPY: the import
// stops with one message (the engine error, not one per article), nothing of that batch
// is stored, no transaction is left open, and the next action works again.
class CatalogImportOnServer : public CatalogImportOnBoth {};
// Server engine only; the empty prefix leaves the suite under its own name.
INSTANTIATE_TEST_SUITE_P(, CatalogImportOnServer, ::testing::Values(test::EngineKind::Postgres), test::engineName);

TEST_P(CatalogImportOnServer, AConnectionLostAtABatchStopsTheImportWithOneMessage)
{
    QByteArray file;
    for (int i = 1; i <= 250; ++i)
        file += article(1000000 + i);
    write(QStringLiteral("VDCDINFO"), file);
    ui.expectMessage(MsgAnswer::Ok);
    struct Cutter final : RecordingWindow {
        std::function<void()> cut;
        // Runs the cut once, at the refresh after the first status caption. std::exchange clears
        // it before the call, so later refreshes do nothing.
        void refresh() override
        {
            // After the first batch's commit, while the second one is being read.
            if (statuses.size() == 1 && cut)
                std::exchange(cut, nullptr)();
        }
    } window;
    // Ends at least one server session on the test database.
    window.cut = [this] { ASSERT_GE(cluster()->terminateBackends(serverDatabase()), 1); };
    CatalogImport import(*db, window);
    import.setProductFileDirectory(dir.path());
    import.setSettingsFile(dir.file(QStringLiteral("VANDREL4.INI")));
    EXPECT_FALSE(import.run(importDir, true));
    EXPECT_TRUE(import.stopped());
    ASSERT_EQ(ui.messages().size(), 1) << ui.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("verbroken"))) << ui.messages()[0].text.toStdString();
    EXPECT_FALSE(ui.messages()[0].text.contains(QStringLiteral("bij artikel")));
    EXPECT_FALSE(db->inTransaction());
    // Only the first batch of 100, committed before the cut, stays.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM Products")), QStringLiteral("100"));
    EXPECT_TRUE(ImportRecord::interrupted(*db));
}

// Rows that went in by COPY leave the server believing the table empty until autovacuum
// comes by, and it would then read every row for the list's order instead of its index:
// the end of the import has the table counted.
TEST_P(CatalogImportOnServer, ATableFilledInBulkIsCountedForTheServersPlans)
{
    QByteArray file;
    for (int i = 1; i <= 250; ++i)
        file += article(1000000 + i);
    write(QStringLiteral("VDCDINFO"), file);
    RecordingWindow window;
    CatalogImport import(*db, window);
    import.setProductFileDirectory(dir.path());
    import.setSettingsFile(dir.file(QStringLiteral("VANDREL4.INI")));
    ASSERT_TRUE(import.run(importDir, true)) << ui.messageTexts().join(u'|').toStdString();
    EngineError error;
    // reltuples is the server's row estimate for the table. It reads 250 only if the table was
    // counted after the bulk load.
    const auto counted = db->connection()->selectServerRow(
        "SELECT reltuples::bigint FROM pg_class WHERE oid = 'vd_clnt4.\"Products\"'::regclass", error);
    ASSERT_TRUE(counted.has_value()) << error.text.toStdString();
    EXPECT_EQ(counted->value(0), QByteArray("250"));
}

} // namespace
