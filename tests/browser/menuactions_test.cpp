// The file menu's exports and the reorganisation, driven through the main window's menus.
#include "browser/frmartinfo.h"

#include "browser/databaseservices.h"

#include "app/core/helpwindow.h"
#include "tools/demodata/wholesalerhelp.h"

#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "browser/articlegrid.h"
#include "browser/datacontrol.h"
#include "browser/recordsetmodel.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogpresence.h"
#include "catalogdb/catalogreorganisation.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/databasehandles.h"
#include "catalogdb/scanfile.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace vandrel;

namespace {

// Each test gets a fresh catalog and orders database in its own temporary directory, four known
// articles, and a loaded main window. The ScriptedUi member supplies the answers to file dialogs
// and message boxes that the window asks for during a test.
class MenuActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program state, column layouts and window settings are process-wide, so they are
        // reset here; otherwise one test's paths or layouts would carry into the next.
        programState() = ProgramState();
        columnLayouts() = ColumnLayouts();
        windowSettings() = WindowSettings();
        const QString d = dir.path();
        // Every folder setting points at the temporary directory, so the window, the exports and
        // the help all look for their files there.
        programState().programDirectory = programState().productFile = programState().indexFile =
            programState().digitalFile = programState().helpFile = d;
        // Group names as number|name lines with CR LF endings, written before the databases are
        // built.
        QFile f(d + "GRPINFO.TXT");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1|Sanitair\r\n102|Kranen\r\n1020010|Kogelkranen\r\n5|Gereedschap\r\n501|Zagen\r\n");
        f.close();
        BuildCatalogDatabase(d, 0);
        BuildOrdersDatabase(d);
        // The catalog is opened here only so the articles can be inserted directly; it is closed
        // again before the window opens its own handles.
        ASSERT_EQ(OpenCatalogDatabases(d), OpenOutcome::Opened);
        Database* db = databaseHandles().catalog.get();
        // Group 10200: numbers and descriptions in different orders; one without EAN.
        const struct {
            int number;
            const char* group;
            const char* description;
            const char* ean;
        } articles[] = {
            {1234567, "102001003", "Kogelkraan 15 mm knel", "8712345000011"},
            {1234568, "102001003", "Afsluiter 22 mm", ""},
            {1234570, "102001099", "Boiler kraan", "8712345000013"},
            {2000001, "501000000", "IJzerzaag 300 mm", "8712345000014"},
        };
        for (const auto& a : articles) {
            // The description fills both Beschrijving and Omschrijving (%3 twice). An empty EAN
            // becomes SQL NULL rather than an empty string. The values are pasted in unescaped, so
            // a description with an apostrophe would break the statement.
            ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, "
                                                   "Omschrijving, BrutoPrijs, KortingGroep, Per, EANNummer) "
                                                   "VALUES (%1, '%2', '%3', '%3', 12.5, 7, 1, %4)")
                                        .arg(a.number)
                                        .arg(QLatin1String(a.group), QLatin1String(a.description),
                                             *a.ean ? QStringLiteral("'%1'").arg(QLatin1String(a.ean))
                                                    : QStringLiteral("NULL"))));
        }
        databaseHandles().closeAll();
        // The date is written in yyyyMMdd form as today's, so the stored last products update is
        // current whenever the test runs.
        PrivateProfile::writeString("Updates", "LastProducts", QDate::currentDate().toString("yyyyMMdd"),
                                    settingsFileName());
        MainWindowServices s = databaseServices();
        // The window gets no illustration database opener; the other services are the normal ones.
        s.openIllustrationDatabase = nullptr;
        window = std::make_unique<FrmArtinfo>(s);
        ASSERT_TRUE(window->Form_Load());
        window->resize(1000, 700);
        // Pending show and layout events are run now, so the grid and its header are in their
        // final state before a test reads them.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // HelpWindow::existing() may be null when no help was opened; deleting a null pointer does
        // nothing.
        delete HelpWindow::existing();
        // The window goes first, then every database handle still open is closed, so the next
        // SetUp starts with no open files.
        window.reset();
        databaseHandles().closeAll();
    }

    // Reads the display text, not the raw value, of one field in every row of the main grid's
    // model. It therefore sees the grid's formatting, e.g. padding and decimal commas.
    QStringList gridColumn(const QString& field)
    {
        RecordsetModel* m = window->table3()->recordsetModel();
        QStringList values;
        for (int r = 0; r < m->rowCount(); ++r)
            values << m->data(m->index(r, m->columnOf(field)), Qt::DisplayRole).toString();
        return values;
    }

    // Returns no lines when the file is missing. Splitting on '\n' leaves an empty piece after the
    // final line break, which removeLast drops, so a header plus three rows gives four entries.
    QList<QByteArray> exportedLines()
    {
        QFile f(dir.file("export.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeLast();
        return lines;
    }

    // The temporary directory that holds every file the fixture and the tests create.
    test::TestDir dir;
    test::ScriptedUi ui;
    std::unique_ptr<FrmArtinfo> window;
};

TEST_F(MenuActionsTest, StandardExportWritesTheGridsRowsInTheGridsOrder)
{
    // Jet's '*' wildcard picks the three 102… articles. Ordered by description this gives
    // Afsluiter (1234568), Boiler (1234570) and Kogelkraan (1234567), which differs from number
    // order, so the check shows that the export follows the grid.
    window->data3()->setRecordSource(QStringLiteral("SELECT ArtikelNr, Beschrijving FROM Products "
                                                    "WHERE ProduktGroep LIKE '102*' ORDER BY Beschrijving"));
    window->data3()->refresh();
    const QStringList shown = gridColumn(QStringLiteral("ArtikelNr"));
    ASSERT_EQ(shown, (QStringList{"1234568", "1234570", "1234567"}));

    // Answers are queued before the trigger because the export runs synchronously inside
    // trigger(): first the target file, then OK on the completion message.
    ui.expectFile(dir.file("export.txt"));
    ui.expectMessage(MsgAnswer::Ok);
    window->action(QStringLiteral("mnuExportStdASCII"))->trigger();

    const QList<QByteArray> lines = exportedLines();
    // One header line and one line per exported article.
    ASSERT_EQ(lines.size(), 4);
    QStringList exported;
    for (const QByteArray& l : lines.mid(1))
        exported << QString::number(l.split('|').first().toInt());
    EXPECT_EQ(exported, shown);
    // In the standard export the number is followed by the group, the discount group 7 and two
    // empty fields, and only then the description.
    EXPECT_TRUE(lines[1].startsWith("1234568|102001003|7|||Afsluiter 22 mm|")) << lines[1].constData();
    EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("Export van 3 artikelgegevens is gereed")});
    EXPECT_TRUE(window->isEnabled());
    // The caption shown after the export has finished.
    EXPECT_EQ(window->data3()->caption(), QStringLiteral("Vandrel Productcatalogus"));
}

TEST_F(MenuActionsTest, OverviewExportWritesTheVisibleColumnsAsShown)
{
    // No record source is set, so the grid shows all four articles: one header line plus four
    // rows.
    ui.expectFile(dir.file("export.txt"));
    ui.expectMessage(MsgAnswer::Ok);
    window->action(QStringLiteral("mnuExportHuidig"))->trigger();

    const QList<QByteArray> lines = exportedLines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("ArtikelNr")) << lines[0].constData();
    // One '|' per model column means each caption is followed by a separator, including the last.
    EXPECT_EQ(lines[0].count('|'), window->table3()->recordsetModel()->columnCount());
    // The grid's number format: seven digits, then the description padded behind.
    EXPECT_TRUE(lines[1].startsWith("1234567")) << lines[1].constData();
    EXPECT_TRUE(lines[1].contains("|Kogelkraan 15 mm knel")) << lines[1].constData();
    // The price 12.5 appears as the grid shows it, with two decimals and a decimal comma.
    EXPECT_TRUE(lines[1].contains("12,50|")) << lines[1].constData();
}

TEST_F(MenuActionsTest, OverviewAfterAColumnDragKeepsEachValueUnderItsCaption)
{
    // The user drags the article number column to the far right.
    QHeaderView* header = window->table3()->horizontalHeader();
    RecordsetModel* model = window->table3()->recordsetModel();
    const int number = model->columnOf(QStringLiteral("ArtikelNr"));
    const int description = model->columnOf(QStringLiteral("Beschrijving"));
    ASSERT_GE(number, 0);
    ASSERT_GE(description, 0);
    // moveSection changes only the visual order; the model's column numbers stay the same. If the
    // export followed logical order, the number would not end up last.
    header->moveSection(header->visualIndex(number), header->count() - 1);
    ASSERT_EQ(header->logicalIndex(header->count() - 1), number);

    ui.expectFile(dir.file("export.txt"));
    ui.expectMessage(MsgAnswer::Ok);
    window->action(QStringLiteral("mnuExportHuidig"))->trigger();

    const QList<QByteArray> lines = exportedLines();
    ASSERT_EQ(lines.size(), 5);
    QList<QByteArray> captions = lines[0].split('|');
    for (QByteArray& c : captions)
        c = c.trimmed();
    const qsizetype numberAt = captions.indexOf(QByteArray("ArtikelNr"));
    const qsizetype descriptionAt = captions.indexOf(QByteArray("Beschrijving"));
    // Because each caption ends with '|', splitting leaves one trailing piece.
    ASSERT_EQ(numberAt, captions.size() - 2) << lines[0].constData(); // the last, before the line end
    ASSERT_GE(descriptionAt, 0) << lines[0].constData();
    const QList<QByteArray> row = lines[1].split('|');
    // The data row is split the same way, so each value sits at its caption's index.
    EXPECT_EQ(row[numberAt].trimmed(), QByteArray("1234567")) << lines[1].constData();
    EXPECT_EQ(row[descriptionAt].trimmed(), QByteArray("Kogelkraan 15 mm knel")) << lines[1].constData();
}

TEST_F(MenuActionsTest, ReorganisationAnsweredNoChangesNothing)
{
    // The file's modification time is the evidence that a declined reorganisation never touched
    // the catalog.
    const QDateTime before = QFileInfo(dir.file(catalogDatabaseName)).lastModified();
    ui.expectMessage(MsgAnswer::No);
    // Menu entry 7 starts the reorganisation; its first message asks Yes/No, and No ends it here.
    window->HMenu_Click(7);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Reorganiseren artikelgegevens"));
    EXPECT_EQ(ui.messages()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(ui.messages()[0].defaultButton, 1); // No
    EXPECT_EQ(QFileInfo(dir.file(catalogDatabaseName)).lastModified(), before);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->databases().catalog);
}

TEST_F(MenuActionsTest, ReorganisationRunsAndTheWindowGoesOnWithItsDatabases)
{
    ui.expectMessage(MsgAnswer::Yes);
    // Yes to the question, then OK on the closing message.
    ui.expectMessage(MsgAnswer::Ok);
    window->HMenu_Click(7);
    EXPECT_EQ(ui.messageTexts().last(), QStringLiteral("De reorganisatie is succesvol voltooid."));
    EXPECT_TRUE(window->isEnabled());
    ASSERT_TRUE(window->databases().catalog);
    // The grid is loaded again from the reorganised catalog and still holds all four articles.
    EXPECT_EQ(gridColumn(QStringLiteral("ArtikelNr")).size(), 4);
    EXPECT_TRUE(QFileInfo::exists(dir.file(scanFileName)));
    // Afterwards the scan file exists and the temporary database is gone.
    EXPECT_FALSE(QFileInfo::exists(dir.file(CatalogReorganisation::temporaryName)));
}

TEST_F(MenuActionsTest, ReorganisationWhileAnotherCopyWritesTellsSoAndReopens)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dir.file(catalogDatabaseName)).constData(), &other,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once. The connection keeps that lock during the
    // whole click, because the rollback comes only afterwards and leaves the data unchanged.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Products SET KortingGroep = 1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ui.expectMessage(MsgAnswer::Yes);
    ui.expectMessage(MsgAnswer::Ok);
    window->HMenu_Click(7);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_TRUE(ui.messageTexts()[1].contains(QStringLiteral("in gebruik door een ander exemplaar")));
    EXPECT_EQ(ui.messages()[1].icon, MsgIcon::Warning);
    EXPECT_TRUE(window->isEnabled());
    // After the refusal the window reopens its catalog and the grid again shows all four rows.
    ASSERT_TRUE(window->databases().catalog);
    EXPECT_EQ(gridColumn(QStringLiteral("ArtikelNr")).size(), 4);
}

// A second copy on a share (rollback journal), idle: no lock on the catalog, only its
// presence. Nothing is replaced and the user is told why.
TEST_F(MenuActionsTest, ReorganisationWithAnIdleSecondCopyTellsSoAndReplacesNothing)
{
    // A plain open without a transaction takes no lock; only the presence announcement below
    // signals the second copy.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dir.file(catalogDatabaseName)).constData(), &other,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    CatalogPresence otherCopy;
    ASSERT_TRUE(otherCopy.announce(dir.path()));
    struct stat before {};
    // The inode is taken before the click. A catalog swapped for a new file would get a new inode
    // even with equal contents, so comparing inodes shows whether the file was replaced.
    ASSERT_EQ(::stat(QFile::encodeName(dir.file(catalogDatabaseName)).constData(), &before), 0);

    ui.expectMessage(MsgAnswer::Yes);
    ui.expectMessage(MsgAnswer::Ok);
    window->HMenu_Click(7);
    // The connection is closed only after the click, so it is open while the reorganisation
    // checks.
    sqlite3_close(other);

    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_TRUE(ui.messageTexts()[1].contains(QStringLiteral("ander exemplaar van de Vandrel Catalogus dat nog geopend is")))
        << ui.messageTexts()[1].toStdString();
    EXPECT_EQ(ui.messages()[1].icon, MsgIcon::Warning);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file(catalogDatabaseName)).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(window->isEnabled());
    ASSERT_TRUE(window->databases().catalog);
    EXPECT_EQ(gridColumn(QStringLiteral("ArtikelNr")).size(), 4);
}

// Only order and quotation windows hold the databases: a help window stays open and the
// reorganisation runs; an order window stops it.
TEST_F(MenuActionsTest, ReorganisationRunsBesideAHelpWindowButNotBesideAnOrder)
{
    const QString programDirectory = programState().programDirectory;
    programState().programDirectory = QStringLiteral(VANDREL_SOURCE_DIR "/"); // the help book
    // Menu entry 1 opens the help window.
    window->HMenu_Click(1);
    programState().programDirectory = programDirectory; // the settings' defaults come from it
    ASSERT_TRUE(HelpWindow::existing() && HelpWindow::existing()->isVisible());
    ui.expectMessage(MsgAnswer::Yes);
    ui.expectMessage(MsgAnswer::Ok);
    window->HMenu_Click(7);
    EXPECT_EQ(ui.messageTexts().last(), QStringLiteral("De reorganisatie is succesvol voltooid."));
    // The help window is still there after a successful reorganisation.
    EXPECT_TRUE(HelpWindow::existing());

    // A bare QWidget named FrmBestel and made visible is enough to stop the reorganisation, so the
    // check goes by a shown widget with that object name.
    QWidget order;
    order.setObjectName(QStringLiteral("FrmBestel"));
    order.show();
    ui.expectMessage(MsgAnswer::Yes);
    ui.expectMessage(MsgAnswer::Ok);
    window->HMenu_Click(7);
    EXPECT_TRUE(ui.messageTexts().last().startsWith(QStringLiteral("Er zijn nog bestellingen of offertes geopend.")));
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(MenuActionsTest, HelpEntriesWholesalerTopicsAndF1OpenTheHelpWindow)
{
    // The program's book beside the program, the wholesaler's pages in the HelpFile folder.
    programState().programDirectory = QStringLiteral(VANDREL_SOURCE_DIR "/");
    // The wholesaler's help pages are written into the temporary directory, which SetUp made the
    // help folder.
    ASSERT_TRUE(demodata::writeWholesalerHelp(dir.path()));

    window->HMenu_Click(1);
    HelpWindow* help = HelpWindow::existing();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->currentPath().endsWith(QStringLiteral("/help/index.html")));
    // The wholesaler's book follows the program's in the contents.
    const QList<QTreeWidgetItem*> wholesaler =
        help->contentsTree()->findItems(QStringLiteral("Vandrel Groothandel"), Qt::MatchExactly);
    ASSERT_EQ(wholesaler.size(), 1);
    // The test expects exactly two wholesaler pages under that book.
    EXPECT_EQ(wholesaler[0]->childCount(), 2);

    // Menu entry 2 switches the help window to its second tab.
    window->HMenu_Click(2);
    EXPECT_EQ(help->findChild<QTabWidget*>(QStringLiteral("helpTabs"))->currentIndex(), 1);

    // Pop-up entries 1 and 4 open two of the wholesaler's pages. No message box is expected, so
    // neither may report a missing page.
    window->PMenu_Click(1);
    EXPECT_TRUE(help->currentPath().endsWith(QStringLiteral("groothandel/adresinformatie.html")));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Industrieweg 12")));
    window->PMenu_Click(4);
    EXPECT_TRUE(help->currentPath().endsWith(QStringLiteral("groothandel/leveringsvoorwaarden.html")));
    EXPECT_TRUE(ui.messages().isEmpty());

    window->table3()->setFocus();
    // F1 on the grid opens the main window's help page.
    QTest::keyClick(window->table3(), Qt::Key_F1);
    EXPECT_TRUE(help->currentPath().endsWith(QStringLiteral("/help/hoofdvenster.html")));
}

} // namespace

TEST_F(MenuActionsTest, ToServerOnLocalFilesSaysToChooseTheServerFirstAndCopiesNothing)
{
    // The orders file is read before the action so that a comparison afterwards can show nothing
    // was copied over it.
    const QByteArray ordersBefore = vandrel::test::readFile(dir.file(QStringLiteral("VD-ORDR4.MDB")));
    ui.expectMessage(MsgAnswer::Ok);
    auto* entry = window->findChild<QAction*>(QStringLiteral("mnuToServer"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("Naar de server..."));
    entry->trigger();
    ASSERT_EQ(ui.messages().size(), 1);
    // While the workstation still uses local files, the action only tells the user to choose the
    // server first.
    EXPECT_TRUE(ui.messageTexts()[0].startsWith(QStringLiteral("Deze werkplek werkt nog met de bestanden op deze computer.")));
    EXPECT_EQ(vandrel::test::readFile(dir.file(QStringLiteral("VD-ORDR4.MDB"))), ordersBefore);
    // The byte comparison above would prove little if ordersBefore held the text "<missing>"; this
    // rules that value out.
    EXPECT_NE(ordersBefore, QByteArray("<missing>"));
}
