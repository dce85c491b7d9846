// The shipped help book, its search and the help window.
#include "app/core/helpbook.h"
#include "app/core/helpsystem.h"
#include "app/core/helpwindow.h"
#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "app/supportpage.h"
#include "printing/frmrapport.h"
#include "printing/frmtexteditor.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// A preprocessor definition. The tests read the help book from the source tree.
const QString sourceRoot = QStringLiteral(VANDREL_SOURCE_DIR);

// Reduces hits to bare file names, in the order search returned them, so expectations do not
// depend on the folder.
QStringList fileNames(const QList<HelpHit>& hits)
{
    QStringList names;
    for (const HelpHit& h : hits)
        names << QFileInfo(h.path).fileName();
    return names;
}

class HelpTest : public ::testing::Test {
protected:
    // Each test starts from a fresh program state. The program directory points at the test's own
    // temporary folder.
    void SetUp() override
    {
        programState() = ProgramState();
        programState().helpFile = sourceRoot + QLatin1Char('/'); // the book is its "help" folder
        programState().programDirectory = dir.path();
    }
    // Deletes the single help window so the next test starts without one. Some tests check that
    // existing() is null.
    void TearDown() override { delete HelpWindow::existing(); }

    test::TestDir dir;
    // Records message boxes. expectMessage sets the answer for the next one, and messages() and
    // messageTexts() list those shown.
    test::ScriptedUi ui;
};

TEST_F(HelpTest, EveryContentsEntryLinkAndPictureOfTheBookExists)
{
    const HelpBook book = HelpBook::load(sourceRoot + QStringLiteral("/help"));
    ASSERT_TRUE(book.isValid());
    EXPECT_EQ(book.startPage(), QStringLiteral("index.html"));
    // A page per window and task.
    for (const char* page :
         {"zoeken.html", "productgroepen.html", "details.html", "bestellingen.html",
          "offertes.html", "afdrukopties.html", "modeminstelling.html", "bestelling-verzenden.html",
          "catalogus-bijwerken.html", "exporteren.html", "reorganiseren.html", "hoofdvenster.html",
          "teksteditor.html", "afdrukvoorbeeld.html"})
        EXPECT_TRUE(book.pages().contains(QLatin1String(page))) << page;
    // The capture must be followed directly by the closing quote, so values holding "#" or ":" do
    // not match. For example, "page.html#top" and external links are skipped.
    static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"#:]+)\""));
    for (const QString& page : book.pages()) {
        QFile f(book.path(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString html = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
        // Each local reference, link or picture, must name a file in the book.
        for (auto m = reference.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(1);
            EXPECT_TRUE(QFileInfo::exists(book.path(target)))
                << page.toStdString() << " -> " << target.toStdString();
        }
    }
}

TEST_F(HelpTest, SearchFindsEveryPageWithAllWordsIgnoringCaseAndAccents)
{
    const HelpLibrary library = programHelpLibrary();
    ASSERT_FALSE(library.isEmpty());
    // The first hit is the page with the most matches.
    const QStringList offerte = fileNames(library.search(QStringLiteral("Offerte")));
    EXPECT_EQ(offerte.first(), QStringLiteral("offertes.html")); // most hits first
    EXPECT_TRUE(offerte.contains(QStringLiteral("afdrukopties.html")));
    EXPECT_FALSE(offerte.contains(QStringLiteral("productgroepen.html")));
    // Every word must occur; accents and case do not matter.
    EXPECT_EQ(fileNames(library.search(QStringLiteral("KOPIEER  klembord"))),
              QStringList{QStringLiteral("details.html")});
    EXPECT_TRUE(fileNames(library.search(QStringLiteral("kopiëren")))
                    .contains(QStringLiteral("lijst-afdrukken.html")));
    // One word found nowhere empties the result, and a query of blanks finds nothing.
    EXPECT_TRUE(library.search(QStringLiteral("offerte xyzzy")).isEmpty());
    EXPECT_TRUE(library.search(QStringLiteral("   ")).isEmpty());
}

TEST_F(HelpTest, HelpWindowShowsContentsSearchAndGoesBackAndForward)
{
    showHelpContents();
    HelpWindow* w = HelpWindow::existing();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->currentPath().endsWith(QStringLiteral("/help/index.html")));
    // The contents tree has at least six top-level entries.
    EXPECT_GE(w->contentsTree()->topLevelItemCount(), 6);
    EXPECT_TRUE(
        w->browser()->toPlainText().contains(QStringLiteral("Welkom bij de Vandrel Catalogus")));

    // Showing a page also selects its entry in the contents tree.
    showHelpPage(QStringLiteral("exporteren.html"));
    EXPECT_EQ(w->contentsTree()->currentItem()->text(0),
              QStringLiteral("Artikelgegevens exporteren"));
    auto* back = w->findChild<QToolButton*>(QStringLiteral("helpBack"));
    auto* forward = w->findChild<QToolButton*>(QStringLiteral("helpForward"));
    ASSERT_TRUE(back && forward);
    // After two pages the history allows going back, and after going back it allows going forward.
    EXPECT_TRUE(back->isEnabled());
    back->click();
    EXPECT_TRUE(w->currentPath().endsWith(QStringLiteral("index.html")));
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_TRUE(w->currentPath().endsWith(QStringLiteral("exporteren.html")));

    // "&Zoeken..." opens the same window on its search.
    showHelpSearch();
    // The search opens in the same window rather than a second one.
    EXPECT_EQ(HelpWindow::existing(), w);
    w->showSearch(QStringLiteral("offerte"));
    ASSERT_GE(w->searchResults()->count(), 2);
    EXPECT_EQ(w->searchResults()->item(0)->text(), QStringLiteral("Offertes maken"));
    // Emitting the list's itemClicked signal stands in for a mouse click.
    w->searchResults()->itemClicked(w->searchResults()->item(0));
    EXPECT_TRUE(w->currentPath().endsWith(QStringLiteral("offertes.html")));
}

TEST_F(HelpTest, PagesWithAPictureNeedNoSidewaysScrollInASmallWindow)
{
    showHelpPage(QStringLiteral("hoofdvenster.html"));
    HelpWindow* w = HelpWindow::existing();
    ASSERT_TRUE(w);
    QTextBrowser* page = w->browser();
    // The width of the first picture in the shown document, or -1 when the page has none.
    const auto pictureWidth = [&] {
        for (QTextBlock b = page->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (const QTextImageFormat f = it.fragment().charFormat().toImageFormat(); f.isValid())
                    return f.width();
        return qreal(-1);
    };
    // In a small window the picture must shrink below the viewport width, leaving the horizontal
    // scroll bar with no range.
    w->resize(700, 520);
    QCoreApplication::processEvents();
    EXPECT_GT(pictureWidth(), 100);
    EXPECT_LT(pictureWidth(), page->viewport()->width());
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);

    // Room again: the page's own width (600), on this page and the next one.
    w->resize(1400, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(pictureWidth(), 600);
    w->resize(700, 520);
    QCoreApplication::processEvents();
    // After shrinking back, the next page's picture is scaled to the small window too.
    showHelpPage(QStringLiteral("details.html"));
    EXPECT_LT(pictureWidth(), page->viewport()->width());
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
}

TEST_F(HelpTest, F1OpensThePageTheActiveWindowNames)
{
    // Makes F1 open the help page of the active window.
    installHelpKey();
    QWidget window;
    // The page is set on the top-level window, and F1 pressed in a child still finds it.
    setHelpPage(&window, QStringLiteral("bestellingen.html"));
    auto* child = new QWidget(&window);
    child->setFocusPolicy(Qt::StrongFocus);
    window.show();
    child->setFocus();
    QTest::keyClick(child, Qt::Key_F1);
    ASSERT_TRUE(HelpWindow::existing());
    EXPECT_TRUE(
        HelpWindow::existing()->currentPath().endsWith(QStringLiteral("bestellingen.html")));

    // The program's windows are known by name.
    QWidget order;
    // A window known only by this object name maps to the orders page.
    order.setObjectName(QStringLiteral("FrmBestel"));
    order.show();
    QTest::keyClick(&order, Qt::Key_F1);
    EXPECT_TRUE(HelpWindow::existing()->currentPath().endsWith(QStringLiteral("bestellingen.html")));

    // A window without a page of its own gets the contents.
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_F1);
    EXPECT_TRUE(HelpWindow::existing()->currentPath().endsWith(QStringLiteral("index.html")));
}

TEST_F(HelpTest, F1InTheTextEditorAndThePrintPreviewOpensTheirPages)
{
    installHelpKey();
    frmTextEditor& editor = frmTextEditor::instance();
    editor.showNormal();
    // F1 is pressed in the editor's text control, not the window itself.
    QTest::keyClick(editor.rtfText(), Qt::Key_F1);
    ASSERT_TRUE(HelpWindow::existing());
    EXPECT_TRUE(HelpWindow::existing()->currentPath().endsWith(QStringLiteral("/teksteditor.html")))
        << HelpWindow::existing()->currentPath().toStdString();
    editor.close();

    frmRapport preview;
    preview.show();
    QTest::keyClick(&preview, Qt::Key_F1);
    EXPECT_TRUE(HelpWindow::existing()->currentPath().endsWith(QStringLiteral("/afdrukvoorbeeld.html")))
        << HelpWindow::existing()->currentPath().toStdString();
    // Carries out pending deleteLater deletions before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(HelpTest, MissingBookOrTopicGetsAMessage)
{
    // The help folder points at the empty test folder, so the book is missing. The user gets one
    // message and no window opens.
    programState().helpFile = dir.path();
    ui.expectMessage(MsgAnswer::Ok);
    showHelpContents();
    EXPECT_FALSE(HelpWindow::existing());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(
        ui.messageTexts()[0].startsWith(QStringLiteral("Het helpbestand is niet gevonden")));

    // The program's book is there but the wholesaler's pages are not.
    ui.expectMessage(MsgAnswer::Ok);
    // A topic number in the wholesaler's help file that is not present gives a message naming the
    // topic.
    showHelpTopic(sourceRoot + QStringLiteral("/Vandrel catalogus.chm"), 461);
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(ui.messageTexts()[1],
              QStringLiteral("Het helponderwerp 461 is niet gevonden. De helpinformatie van de "
                             "groothandel ontbreekt of is onvolledig."));
}

TEST_F(HelpTest, SupportEntryOpensTheInstallationsSupportAddress)
{
    const QString ini = dir.file(QStringLiteral("VANDREL4.INI"));
    QList<QUrl> opened;
    bool browserStarts = true;
    // Stands in for the browser: it records each address and reports success as browserStarts
    // says.
    const UrlOpener open = [&](const QUrl& url) {
        opened << url;
        return browserStarts;
    };

    // A first use writes the default address, so the user finds the key.
    openSupportAddress(open, ini);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("http://www.orbisnet.nl/support.html"))});
    EXPECT_EQ(PrivateProfile::getString(QStringLiteral("Orbisnet"), QStringLiteral("SupportAddress"), QString(), ini),
              QStringLiteral("http://www.orbisnet.nl/support.html"));

    // The address the installation configured, read again at each click.
    PrivateProfile::writeString(QStringLiteral("Orbisnet"), QStringLiteral("SupportAddress"),
                                QStringLiteral("https://hulp.example.nl/vandrel"), ini);
    openSupportAddress(open, ini);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://hulp.example.nl/vandrel")));
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(HelpWindow::existing());

    // No browser that takes it: the user is told which address to open.
    browserStarts = false;
    ui.expectMessage(MsgAnswer::Ok);
    openSupportAddress(open, ini);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messageTexts()[0].contains(QStringLiteral("https://hulp.example.nl/vandrel")));

    // An address left empty: the book's own support page, no browser.
    PrivateProfile::writeString(QStringLiteral("Orbisnet"), QStringLiteral("SupportAddress"), QString(), ini);
    openSupportAddress(open, ini);
    EXPECT_EQ(opened.size(), 3);
    ASSERT_TRUE(HelpWindow::existing());
    EXPECT_TRUE(HelpWindow::existing()->currentPath().endsWith(QStringLiteral("/help/ondersteuning.html")));
}

} // namespace
