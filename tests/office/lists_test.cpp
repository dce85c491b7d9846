// The lists of the main window on the demo catalog, on both engines: the same rows in the
// same order, an engine error reported as one (never an empty list), and the lists that
// must work on the first try after the server came back.
#include "browser/frmartinfo.h"

#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "browser/articlegrid.h"
#include "browser/databaseservices.h"
#include "browser/datacontrol.h"
#include "browser/klasseform.h"
#include "browser/recordsetmodel.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/databasehandles.h"
#include "catalogdb/postgres/pgwait.h"
#include "catalogdb/scanfile.h"
#include "exchange/catalogimport.h"
#include "bothengines.h"
#include "scriptednotice.h"
#include "scriptedui.h"
#include "testdir.h"
#include "tools/demodata/demodata.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

using namespace vandrel;
using namespace vandrel::test;

QT_BEGIN_NAMESPACE
// Lists in failures as text.
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << '"' << list.join(" | ").toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

struct QuietImport final : ImportWindow, ProgressMeter {
    ProgressMeter& progress() override { return *this; }
    void setStatusCaption(const QString&) override {}
    void setMainWindowEnabled(bool) override {}
    void open(const QString&, const QString&) override {}
    void setLabel(const QString&) override {}
    void setPercent(int) override {}
    void refresh() override {}
    void close() override {}
};

class MainWindowLists : public OnBothEngines {
protected:
    static void SetUpTestSuite()
    {
        demo_ = new TestDir;
        world_ = new demodata::CatalogWorld(options());
        ASSERT_TRUE(demodata::writeDelivery(demo_->path(), options()));
    }
    static void TearDownTestSuite()
    {
        delete world_;
        world_ = nullptr;
        delete demo_;
        demo_ = nullptr;
    }
    static demodata::Options options()
    {
        demodata::Options o;
        o.articles = 1500;
        o.date = QDate::currentDate(); // fresh: the start-up keeps the catalog
        return o;
    }

    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        programState() = ProgramState();
        columnLayouts() = ColumnLayouts();
        windowSettings() = WindowSettings();
        const QString d = dir_.path();
        for (const char* name : {"GRPINFO.TXT", "ARTINFO.TXT", "ADDIINFO.TXT", "ALTEINFO.TXT", "VDCDROM4.MDB"})
            ASSERT_TRUE(QFile::copy(demo_->path() + name, d + name));
        programState().programDirectory = programState().productFile = programState().indexFile =
            programState().digitalFile = programState().helpFile = d;
        BuildCatalogDatabase(d, 0);
        BuildOrdersDatabase(d);
        ASSERT_EQ(OpenCatalogDatabases(d), OpenOutcome::Opened);
        {
            QuietImport w;
            CatalogImport import(*databaseHandles().catalog, w);
            ui_.expectMessage(MsgAnswer::Ok); // "De aanmaak van artikelinformatie is gereed..."
            ASSERT_TRUE(import.run(d, false));
        }
        databaseHandles().closeAll();
        PrivateProfile::writeString("Updates", "LastProducts", QDate::currentDate().toString("yyyyMMdd"),
                                    settingsFileName());
        ui_.clearRecorded();
    }
    void TearDown() override
    {
        if (cluster())
            cluster()->thaw(); // a stall test that failed half way
        pgwait::setLimits({});
        window_.reset();
        databaseHandles().closeAll();
        OnBothEngines::TearDown();
    }

    FrmArtinfo& start()
    {
        MainWindowServices s = databaseServices();
        s.catalogWatchIntervalMs = 0;
        window_ = std::make_unique<FrmArtinfo>(s);
        EXPECT_TRUE(window_->Form_Load());
        window_->resize(1100, 760);
        QCoreApplication::processEvents();
        return *window_;
    }

    // Enter in the search box with the mode and text.
    void search(const QString& mode, const QString& text)
    {
        window_->cmbZoek()->setCurrentText(mode);
        window_->txtZoek()->setText(text);
        window_->TxtZoek_KeyPress(13);
    }

    // A column of the list as the grid shows it.
    static QStringList shown(ArticleGrid* grid, const QString& field = QStringLiteral("ArtikelNr"))
    {
        QStringList cells;
        RecordsetModel* m = grid->recordsetModel();
        const int col = m->columnOf(field);
        for (int r = 0; col >= 0 && r < m->rowCount(); ++r)
            cells << m->data(m->index(r, col), Qt::DisplayRole).toString();
        return cells;
    }

    static QStringList items(QComboBox* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }

    // The rows of a statement on the catalog, first column, as text.
    static QStringList column(Database* db, const QString& statement)
    {
        QStringList values;
        auto rs = db->openRecordset(statement, Recordset::ForwardOnly, Recordset::ReadOnly);
        for (; rs && rs->hasCurrent(); rs->moveNext())
            values << rs->value(0).toString();
        return values;
    }

    // The first occurrences, compared without regard to letter case.
    static QStringList firsts(const QStringList& values)
    {
        QStringList out, seen;
        for (const QString& v : values)
            if (!seen.contains(v.toLower())) {
                seen << v.toLower();
                out << v;
            }
        return out;
    }

    // What the value lists of the classification window must hold for a group, in their
    // order: each value as the group's articles first show it (by group, then article
    // number); a colour as the series' fans first hold it (by fan, then colour code).
    QStringList expectedValues(const QString& group, int n, int type)
    {
        Database* catalog = databaseHandles().catalog.get();
        const QString where = QStringLiteral(" FROM Products WHERE ProduktGroep LIKE '%1*' AND Klassificatie_%2 > '0' "
                                             "ORDER BY ProduktGroep, ArtikelNr")
                                  .arg(group)
                                  .arg(n);
        if (type != 6)
            return firsts(column(catalog, QStringLiteral("SELECT Klassificatie_%1").arg(n) + where));
        const QStringList series = column(catalog, QStringLiteral("SELECT SerieKode") + where);
        Database* pictures = databaseHandles().illustration.get();
        QStringList fans;
        for (const QString& code : series)
            fans << column(pictures, QStringLiteral("SELECT KleurenWaaier FROM Series WHERE SerieKode = ") + code);
        QStringList colours;
        QStringList seen;
        auto rs = pictures->openRecordset(QStringLiteral("SELECT KleurNaam, KleurCode, KleurenWaaier FROM "
                                                         "ColorSpecifications ORDER BY KleurenWaaier, KleurCode"),
                                          Recordset::ForwardOnly, Recordset::ReadOnly);
        for (; rs && rs->hasCurrent(); rs->moveNext()) {
            const QString key = rs->value(0).toString().toLower() + u'|' + rs->value(1).toString();
            if (fans.contains(rs->value(2).toString()) && !seen.contains(key)) {
                seen << key;
                colours << rs->value(0).toString();
            }
        }
        return colours;
    }

    KlasseForm* openClassification()
    {
        window_->cmbZoek()->setCurrentText(QStringLiteral("Klassificatie"));
        window_->CmbZoek_Click();
        return window_->findChild<KlasseForm*>();
    }

    static inline TestDir* demo_ = nullptr;
    static inline demodata::CatalogWorld* world_ = nullptr;
    TestDir dir_;
    ScriptedUi ui_;
    std::unique_ptr<FrmArtinfo> window_;
};

} // namespace

TEST_P(MainWindowLists, ListsComeInTheOrderOfTheLocalFiles)
{
    FrmArtinfo& w = start();
    Database* catalog = databaseHandles().catalog.get();
    const auto ascending = [](QStringList numbers) {
        std::sort(numbers.begin(), numbers.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return numbers;
    };
    // The search lists: by article number, every hit once.
    struct Search {
        const char* mode;
        QString text;
        QStringList hits; // the articles that must come
    };
    // The hits of a name search: the codes from the illustrations, their articles from the
    // catalog (each handle reads its own file).
    const auto articlesOf = [&](const QString& codeQuery, const QString& codeField) {
        QStringList codes = column(databaseHandles().illustration.get(), codeQuery);
        return column(catalog, QStringLiteral("SELECT ArtikelNr FROM Products WHERE %1 IN (%2)")
                                   .arg(codeField, codes.isEmpty() ? QStringLiteral("-1") : codes.join(u',')));
    };
    const QString maker = world_->manufacturers().first().name.mid(2, 5).toLower();
    const QString serie = world_->series().first().name;
    const Search searches[] = {
        {"Fabrikant", maker,
         articlesOf(QStringLiteral("SELECT FabrikantKode FROM Manufacturers WHERE FabrikantNaam LIKE '*%1*'").arg(maker),
                    QStringLiteral("FabrikantKode"))},
        {"Productreeks", serie,
         articlesOf(QStringLiteral("SELECT SerieKode FROM Series WHERE SerieNaam LIKE '*%1*'").arg(serie),
                    QStringLiteral("SerieKode"))},
        {"Omschrijving", QStringLiteral("kraan"), {}},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.mode);
        search(s.mode, s.text);
        const QStringList listed = shown(w.table3());
        ASSERT_GT(listed.size(), 1) << w.data3()->caption().toStdString();
        EXPECT_EQ(listed, ascending(listed));
        if (!s.hits.isEmpty()) {
            EXPECT_EQ(listed, ascending(s.hits));
        }
    }

    // The value lists of the classification window, whose first value is the one chosen.
    KlasseForm* form = openClassification();
    ASSERT_TRUE(form);
    Database* pictures = databaseHandles().illustration.get();
    int lists = 0, colourLists = 0;
    for (int g = 0; g < form->groupList()->count(); ++g) {
        form->groupList()->setCurrentIndex(g);
        const QString code = QString::number(form->groupList()->itemData(g).toInt());
        auto row = pictures->openRecordset(QStringLiteral("SELECT * FROM ProductGroups WHERE ProduktGroep = '%1'").arg(code),
                                           Recordset::ForwardOnly, Recordset::ReadOnly);
        ASSERT_TRUE(row && row->hasCurrent()) << code.toStdString();
        for (int k = 0; k < KlasseForm::propertyCount; ++k) {
            const QVariant type = row->value(QStringLiteral("KlassificatieType_%1").arg(k + 1));
            if (type.isNull() || type.toInt() == 0)
                continue;
            SCOPED_TRACE(QStringLiteral("%1, property %2").arg(form->groupList()->itemText(g)).arg(k + 1).toStdString());
            EXPECT_EQ(items(form->valueList(k)), expectedValues(code, k + 1, type.toInt()));
            ++lists;
            colourLists += type.toInt() == 6 && form->valueList(k)->count() > 0;
        }
    }
    // As the local file gave them before the order was explicit: the first value is the
    // group's first article's, not the smallest.
    form->groupList()->setCurrentText(QStringLiteral("Douche- en badkranen"));
    EXPECT_EQ(items(form->valueList(0)), QStringList({"150", "120"}));
    EXPECT_GT(lists, 50);
    EXPECT_GT(colourLists, 5) << "the colour lists read the catalog across files on both engines";
    EXPECT_TRUE(ui_.messages().isEmpty()) << ui_.messages().first().text.toStdString();
}

VANDREL_ON_BOTH_ENGINES(MainWindowLists);

// The office server on a bad day: down, then back.
class ServerLists : public MainWindowLists {};

TEST_P(ServerLists, WhileTheServerIsDownEverySearchSaysSoAndShowsNoList)
{
    FrmArtinfo& w = start();
    search("Omschrijving", "kraan");
    ASSERT_GT(shown(w.table3()).size(), 1);
    ASSERT_TRUE(cluster()->stop());
    ui_.allowUnexpectedOkMessages(true);
    const std::pair<const char*, QString> searches[] = {
        {"Omschrijving", "kraan"},
        {"Fabrikant", world_->manufacturers().first().name},
        {"Productreeks", world_->series().first().name},
        {"Productnummer", ""},
    };
    const auto reportedLoss = [&](const QString& what) {
        ASSERT_FALSE(ui_.messages().isEmpty()) << what.toStdString();
        for (const auto& m : ui_.messages()) {
            EXPECT_FALSE(m.text.contains("Er zijn geen artikelen gevonden")) << what.toStdString();
            EXPECT_TRUE(m.text.contains("verbinding met de databaseserver")) << what.toStdString() << ": "
                                                                             << m.text.toStdString();
        }
        ui_.clearRecorded();
    };
    for (const auto& [mode, text] : searches) {
        search(mode, text);
        reportedLoss(mode);
        EXPECT_TRUE(shown(w.table3()).isEmpty()) << mode;
        if (std::string(mode) != "Fabrikant" && std::string(mode) != "Productreeks") { // their names are read first
            EXPECT_TRUE(w.data3()->caption().startsWith("Fout bij zoeken: ")) << w.data3()->caption().toStdString();
        }
    }
    w.chooseGroup(101010000, "Wastafelkranen");
    reportedLoss("group");
    EXPECT_TRUE(shown(w.table3()).isEmpty());
    EXPECT_EQ(w.data3()->caption(), "Fout bij zoeken: Productgroep = Wastafelkranen");
    KlasseForm* form = openClassification();
    ASSERT_TRUE(form);
    reportedLoss("classification");
    EXPECT_EQ(form->groupList()->count(), 0);
}

TEST_P(ServerLists, AfterTheServerCameBackTheListsWorkAtOnce)
{
    FrmArtinfo& w = start();
    for (const char* how : {"restarted", "sessions ended"}) {
        SCOPED_TRACE(how);
        if (std::string(how) == "restarted")
            ASSERT_TRUE(cluster()->restart());
        else
            ASSERT_GT(cluster()->terminateBackends(serverDatabase()), 0);
        // The first action on each connection learns of the loss (and says so); the
        // next one has the server again.
        ui_.allowUnexpectedOkMessages(true);
        search("Productnummer", "");
        ui_.clearRecorded();
        ui_.allowUnexpectedOkMessages(false);

        // A name search reads the illustrations (a read-only handle) and then the catalog.
        search("Fabrikant", world_->manufacturers().first().name);
        EXPECT_GT(shown(w.table3()).size(), 1) << w.data3()->caption().toStdString();
        search("Productreeks", world_->series().first().name);
        EXPECT_GT(shown(w.table3()).size(), 1) << w.data3()->caption().toStdString();
        // The colour list copies its DISTINCT into a temporary table on that handle.
        KlasseForm* form = openClassification();
        ASSERT_TRUE(form);
        int colours = 0;
        for (int g = 0; g < form->groupList()->count(); ++g) {
            form->groupList()->setCurrentIndex(g);
            for (int k = 0; k < KlasseForm::propertyCount; ++k)
                if (form->valueList(k)->property("Tag").toString() == "Kleurnaam" && !form->valueList(k)->isHidden())
                    colours += form->valueList(k)->count();
        }
        EXPECT_GT(colours, 10);
        EXPECT_TRUE(ui_.messages().isEmpty()) << ui_.messages().first().text.toStdString();
        form->close();
    }
}

// The server stops answering (every process stopped, as behind a dead switch) while the user
// searches: the window keeps turning, the notice offers Annuleren, which ends the search
// within 2 s with a message that says so (no "no articles"), and once the server answers
// again the next search works. Left alone, the search reports the lost connection (limits
// shortened here; by default about 12 s).
TEST_P(ServerLists, AStalledServerDuringASearchKeepsTheWindowTurning)
{
    FrmArtinfo& w = start();
    const QString maker = world_->manufacturers().first().name;
    search("Fabrikant", maker);
    const QStringList before = shown(w.table3());
    ASSERT_GT(before.size(), 1);
    ui_.allowUnexpectedOkMessages(true);
    const auto onlyMessageSays = [&](const QString& fragment) {
        ASSERT_EQ(ui_.messages().size(), 1);
        EXPECT_TRUE(ui_.messages().first().text.contains(fragment)) << ui_.messages().first().text.toStdString();
        EXPECT_FALSE(ui_.messages().first().text.contains("Er zijn geen artikelen gevonden"));
        ui_.clearRecorded();
    };
    {
        ScriptedNotices notices(300);
        ASSERT_TRUE(cluster()->freeze());
        EventGaps gaps;
        search("Fabrikant", maker);
        const qint64 ended = notices.nowMs();
        EXPECT_EQ(notices.shown, 1);
        ASSERT_GE(notices.cancelledAtMs, 0);
        EXPECT_LT(ended - notices.cancelledAtMs, 2000);
        EXPECT_LT(gaps.longestMs(), 250);
        onlyMessageSays("afgebroken (Annuleren)");
        // The makers' names could not be read: nothing changed yet, the list stays as it was.
        EXPECT_EQ(shown(w.table3()), before);
    }
    {
        ScriptedNotices notices; // nobody presses Annuleren
        pgwait::setLimits({.noticeAfterMs = 500, .cancelGraceMs = 1500, .probeAfterMs = 800, .probeLimitMs = 1500});
        QCoreApplication::processEvents(); // the next action
        EventGaps gaps;
        const qint64 start = notices.nowMs();
        search("Fabrikant", maker);
        EXPECT_LT(notices.nowMs() - start, 20000);
        EXPECT_LT(gaps.longestMs(), 250);
        pgwait::setLimits({});
        onlyMessageSays("verbinding met de databaseserver is verbroken");
    }
    {
        // The description search after the loss: the reconnect finds no server either, and
        // says so.
        ScriptedNotices notices;
        pgwait::setLimits({.noticeAfterMs = 500, .cancelGraceMs = 1500, .probeAfterMs = 800, .probeLimitMs = 1500,
                           .connectLimitMs = 1500});
        QCoreApplication::processEvents();
        search("Omschrijving", "kraan");
        pgwait::setLimits({});
        onlyMessageSays("databaseserver");
        EXPECT_TRUE(shown(w.table3()).isEmpty());
    }
    ASSERT_TRUE(cluster()->thaw());
    QCoreApplication::processEvents();
    search("Fabrikant", maker);
    EXPECT_EQ(shown(w.table3()), before);
    EXPECT_TRUE(ui_.messages().isEmpty()) << ui_.messages().first().text.toStdString();
}

TEST_P(ServerLists, AReadOnlyHandleRefusesWritesButKeepsItsTemporaryTables)
{
    start();
    Database* pictures = databaseHandles().illustration.get();
    for (const char* write : {"DELETE * FROM Series", "UPDATE Series SET SerieNaam = 'x'",
                              "INSERT INTO Series (SerieKode) VALUES (999)", "CREATE TABLE Nieuw (A LONG)",
                              "DROP TABLE Series", "CREATE INDEX Naam ON Series (SerieNaam)"}) {
        SCOPED_TRACE(write);
        PendingError::clear();
        EXPECT_FALSE(pictures->execute(write));
        EXPECT_EQ(PendingError::get().number, EngineError::ReadOnly);
    }
    PendingError::clear();
    const QStringList distinct = column(pictures, "SELECT DISTINCT KleurenWaaier FROM Series ORDER BY KleurenWaaier");
    EXPECT_GT(distinct.size(), 2) << PendingError::get().text.toStdString();
    EXPECT_EQ(column(pictures, "SELECT COUNT(*) FROM Series").value(0).toInt(), world_->series().size());
}

TEST_P(ServerLists, AnotherSeatsUpdateLeavesTheGridsAsAFreshSearchShowsThem)
{
    FrmArtinfo& w = start();
    // A list read from the catalog itself (a search list holds copies of the rows).
    const QString supplierNumbers = QStringLiteral("AN-1");
    search("Productnummer", supplierNumbers);
    const QString number = shown(w.table3()).value(3);
    ASSERT_TRUE(w.GetArtikel(number));
    w.DetailsVisible(true);
    w.DMenu_Click(0); // back to the list, the details' grid keeps its rows
    // What a grid shows: every cell as text, and the column widths.
    const auto look = [](ArticleGrid* grid) {
        QStringList cells;
        for (int c = 0; c < grid->recordsetModel()->columnCount(); ++c)
            cells << QString::number(grid->columnWidth(c)) + ": " + shown(grid, grid->recordsetModel()->fieldName(c)).join(u';');
        return cells;
    };

    // Another seat imports an update: one price changes.
    QFile artinfo(dir_.file("ARTINFO.TXT"));
    ASSERT_TRUE(artinfo.open(QIODevice::ReadOnly));
    QByteArray record;
    for (const QByteArray& line : artinfo.readAll().split('\n'))
        if (line.startsWith(number.toLatin1() + '|') && line.count('|') == 26)
            record = line;
    ASSERT_FALSE(record.isEmpty());
    QList<QByteArray> fields = record.split('|');
    fields[11] = "12345";
    QDir().mkpath(dir_.file("update"));
    QFile update(dir_.file("update/VDCDINFO"));
    ASSERT_TRUE(update.open(QIODevice::WriteOnly));
    update.write(fields.join('|') + "\n9999999|" + QDate::currentDate().toString("yyyyMMdd").toLatin1() + "|\r\n");
    update.close();
    {
        auto otherSeat = Database::open(dir_.file(catalogDatabaseName));
        ASSERT_TRUE(otherSeat);
        QuietImport window;
        CatalogImport import(*otherSeat, window);
        import.setProductFileDirectory(dir_.file("other/"));
        QDir().mkpath(dir_.file("other"));
        import.setSettingsFile(dir_.file("other/VANDREL4.INI"));
        ui_.allowUnexpectedOkMessages(true);
        ASSERT_TRUE(import.run(dir_.file("update/"), true));
        ui_.allowUnexpectedOkMessages(false);
    }
    ui_.clearRecorded();

    // The seat's next key: the grids follow the update.
    QTest::keyClick(w.txtZoek(), Qt::Key_End);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.data3()->caption(), "De artikelgegevens zijn bijgewerkt door een andere werkplek.");
    const QStringList list = look(w.table3());
    const QStringList details = look(w.table());
    EXPECT_TRUE(list.join(u'\n').contains("123,45")) << "the new price, formatted";

    search("Productnummer", supplierNumbers);
    ASSERT_TRUE(w.GetArtikel(number));
    EXPECT_EQ(list, look(w.table3()));
    EXPECT_EQ(details, look(w.table()));
    EXPECT_TRUE(ui_.messages().isEmpty()) << ui_.messages().first().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, ServerLists, ::testing::Values(EngineKind::Postgres), engineName);
