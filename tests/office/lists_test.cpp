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
#include "catalogdb/scanfile.h"
#include "exchange/catalogimport.h"
#include "bothengines.h"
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
    EXPECT_EQ(lists > 50, true) << lists;
    EXPECT_GT(colourLists, 5) << "the colour lists read the catalog across files on both engines";
    EXPECT_TRUE(ui_.messages().isEmpty()) << ui_.messages().first().text.toStdString();
}

VANDREL_ON_BOTH_ENGINES(MainWindowLists);
