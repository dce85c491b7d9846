/*
 * Builds, for each test, a data folder holding a group file, the catalog and orders databases and
 * four catalog articles, then starts the main window on it as the program does and reaches the
 * order and quotation windows through its menus. SetUp writes everything and then closes every
 * database handle, so that start() opens them itself through the main window's services. start()
 * must run before newOrder or newQuotation, because both click menus of `main`. Those helpers find
 * the window a click opened by comparing the top-level widgets before and after the click.
 * TearDown deletes every document window and the main window, closes the databases and clears any
 * document clock a test set.
 */
#pragma once

// A program's data folder with a small catalog, the main window started on it as the
// program starts it, and the order windows reached through its menus.
#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "browser/databaseservices.h"
#include "browser/frmartinfo.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/databasehandles.h"
#include "documents/documentservices.h"
#include "documents/frmbestel.h"
#include "documents/frmofferte.h"
#include "documents/orderrules.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

namespace vandrel::test {

// One catalog row. gross and net are decimal text that goes unquoted into the SQL as numbers. per
// and availability go into the Per and Beschikbaarheid columns.
struct FixtureArticle {
    int number;
    const char* description;
    const char* gross;
    const char* net;
    int per;
    int availability;
};

// Prices per Per pieces, so the drop's division shows.
inline const FixtureArticle fixtureArticles[] = {
    {1000001, "Wastafel 60 cm", "120.00", "96.00", 1, 0},
    {1234567, "Knie 15 mm", "12.50", "10.00", 10, 1},
    {1234568, "Knie 22 mm", "25.00", "20.00", 5, 3},
    {2000001, "IJzerzaag 300 mm", "8.00", "6.40", 1, 0},
};

class DocumentsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global program state, column layouts and window settings are reset, so no earlier
        // test's values carry over.
        programState() = ProgramState();
        columnLayouts() = ColumnLayouts();
        windowSettings() = WindowSettings();
        const QString d = dir.path();
        // Every program path points at the one test folder, so the catalog, index and help files
        // are all looked up there.
        programState().programDirectory = programState().productFile = programState().indexFile =
            programState().digitalFile = programState().helpFile = d;
        QFile f(d + "GRPINFO.TXT");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two product groups, one per CRLF-terminated line in "number|name" form.
        f.write("1|Sanitair\r\n102|Kranen\r\n");
        f.close();
        BuildCatalogDatabase(d, 0);
        BuildOrdersDatabase(d);
        // SetUp fails unless the freshly built databases open.
        ASSERT_EQ(OpenCatalogDatabases(d), OpenOutcome::Opened);
        Database* db = databaseHandles().catalog.get();
        for (const FixtureArticle& a : fixtureArticles) {
            // Each article goes into product group 102000000 with discount group 7; only the
            // description is quoted.
            ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, "
                                                   "BrutoPrijs, NettoPrijs, KortingGroep, Per, Beschikbaarheid) "
                                                   "VALUES (%1, '102000000', '%2', %3, %4, 7, %5, %6)")
                                        .arg(a.number)
                                        .arg(QString::fromUtf8(a.description), a.gross, a.net)
                                        .arg(a.per)
                                        .arg(a.availability)));
        }
        // The handles are closed again so the main window opens the databases itself when start()
        // runs.
        databaseHandles().closeAll();
        // Today's date, in yyyyMMdd form, goes into the settings file under Updates/LastProducts.
        PrivateProfile::writeString("Updates", "LastProducts", QDate::currentDate().toString("yyyyMMdd"),
                                    settingsFileName());
    }
    void TearDown() override
    {
        for (FrmBestel* w : orderWindows())
            delete w;
        // The quotations are held through QPointer, so a window already destroyed by an earlier
        // delete in this loop is not deleted again.
        QList<QPointer<FrmOfferte>> quotations;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* q = qobject_cast<FrmOfferte*>(w))
                quotations << q;
        }
        qDeleteAll(quotations); // a null guard deletes nothing
        // The main window is hidden before it is destroyed.
        if (main)
            main->hide();
        main.reset();
        databaseHandles().closeAll();
        // Clears any clock a test set with setDocumentClock.
        setDocumentClock({});
    }

    FrmArtinfo& start()
    {
        MainWindowServices s = databaseServices();
        // No illustration database is opened for these tests.
        s.openIllustrationDatabase = nullptr;
        addDocumentServices(s);
        main = std::make_unique<FrmArtinfo>(s);
        // An EXPECT rather than an ASSERT lets start() still return the window when loading
        // reports failure.
        EXPECT_TRUE(main->Form_Load());
        main->resize(1000, 700);
        // Queued events from loading and resizing are processed before the test goes on.
        QCoreApplication::processEvents();
        return *main;
    }

    static QList<FrmBestel*> orderWindows()
    {
        QList<FrmBestel*> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Only visible order windows count, so hidden ones are neither returned nor deleted in
            // TearDown.
            if (auto* b = qobject_cast<FrmBestel*>(w); b && b->isVisible())
                windows << b;
        }
        return windows;
    }

    // "&Nieuw" of the order menu; the window it opened.
    FrmBestel* newOrder()
    {
        const QList<FrmBestel*> before = orderWindows();
        main->EMenu_Click(1);
        for (FrmBestel* w : orderWindows()) {
            // The first visible order window that was not there before the click is the new one;
            // nullptr means the click opened none.
            if (!before.contains(w))
                return w;
        }
        return nullptr;
    }

    // An entry of the quotation menu ("&Nieuw" 1, "Nieuw uit s&jabloon..." 8); the window
    // it opened.
    FrmOfferte* newQuotation(int menuEntry = 1)
    {
        // Every top-level widget is recorded, so a quotation that was already open is never taken
        // for the new one.
        QList<QWidget*> before = QApplication::topLevelWidgets();
        main->OMenu_Click(menuEntry);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* q = qobject_cast<FrmOfferte*>(w); q && q->isVisible() && !before.contains(q))
                return q;
        }
        return nullptr;
    }

    static int rowsInStore(int orderCode)
    {
        auto rs = databaseHandles().orders->openRecordset(
            QStringLiteral("SELECT ID FROM BestelRegels WHERE OrderCode = %1").arg(orderCode));
        // -1 means the recordset could not be opened, which is distinct from a count of 0 rows.
        return rs ? int(rs->recordCount()) : -1;
    }

    // Lets deleted windows go.
    static void settle()
    {
        // Three rounds, because deleting one window can post further deferred deletes that a
        // single round would leave pending.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Members are destroyed in reverse order: main, then ui, then the test folder.
    TestDir dir;
    ScriptedUi ui;
    std::unique_ptr<FrmArtinfo> main;
};

} // namespace vandrel::test
