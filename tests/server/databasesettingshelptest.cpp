// The help book's page on the office server: F1 in "Database-instelling..." opens it, and
// the contents and the search lead to it as to every other page.
#include "browser/databasesettingsform.h"

#include "app/core/helpbook.h"
#include "app/core/helpsystem.h"
#include "app/core/helpwindow.h"
#include "app/core/settings.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QComboBox>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// The source tree's root; the help book lives in its help folder.
const QString sourceRoot = QStringLiteral(VANDREL_SOURCE_DIR);
const QString page = QStringLiteral("kantoorserver.html");

// Hit paths become bare file names, so they compare with page whatever folder the library
// resolved.
QStringList fileNames(const QList<HelpHit>& hits)
{
    QStringList names;
    for (const HelpHit& h : hits)
        names << QFileInfo(h.path).fileName();
    return names;
}

} // namespace

TEST(DatabaseSettingsHelp, f1OpensTheOfficeServerPageThatTheContentsAndTheSearchFind)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    // A fresh ProgramState keeps earlier tests' settings out before help is pointed at the source
    // tree.
    programState() = ProgramState();
    programState().helpFile = sourceRoot + QLatin1Char('/'); // the book is its "help" folder
    programState().programDirectory = dir.path();
    installHelpKey();

    DatabaseSettingsForm form(dir.file("VANDREL4.INI"));
    form.show();
    // With the help key installed, F1 on a control inside the form must open the office server
    // page.
    QTest::keyClick(form.findChild<QComboBox*>("cmbTlsMode"), Qt::Key_F1);
    ASSERT_TRUE(HelpWindow::existing());
    EXPECT_TRUE(HelpWindow::existing()->currentPath().endsWith("/help/" + page))
        << HelpWindow::existing()->currentPath().toStdString();
    // The window is deleted so it doesn't outlive the test.
    delete HelpWindow::existing();

    const HelpBook book = HelpBook::load(sourceRoot + "/help");
    // The page must be listed in the book's contents, under the same title the page itself gives.
    const auto entry = std::find_if(book.contents().begin(), book.contents().end(),
                                    [](const HelpEntry& e) { return e.page == page; });
    ASSERT_NE(entry, book.contents().end());
    EXPECT_EQ(entry->title, "Kantoorserver");
    EXPECT_EQ(HelpLibrary::pageTitle(book.path(page)), "Kantoorserver");

    const HelpLibrary library = programHelpLibrary();
    // Each phrase must find the page among its hits.
    for (const char* words : {"verify-full", "Wachten op de databaseserver", "office-backup.sh", "eigen aanmelding",
                              "Database-instelling certificaat"})
        EXPECT_TRUE(fileNames(library.search(QString::fromUtf8(words))).contains(page)) << words;
    EXPECT_EQ(fileNames(library.search("kantoor-CA")).value(0), page);
}
