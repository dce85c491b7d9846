// The quotation window driven as a user drives it: through the main window's quotation
// menu, keys on the list and in the editors, drops from the article list, the popup menu,
// the print options and the Action channel.
#include "documentsfixture.h"

#include "app/core/sharedstate.h"
#include "browser/articleclipboard.h"
#include "browser/articlegrid.h"
#include "browser/recordsetmodel.h"
#include "documents/documentaction.h"
#include "documents/frmoffparam.h"
#include "documents/frmofferte.h"
#include "documents/quotationcalc.h"
#include "documents/quotationfile.h"
#include "documents/quotationline.h"
#include "printing/frmtexteditor.h"
#include "printing/recordingprintdevice.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace vandrel;
using vandrel::test::DocumentsFixture;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Fixture for driving quotation windows through the main window. Each test calls start() first.
// TearDown deletes every quotation window still open, so the next test starts with none.
class QuotationWindowTest : public DocumentsFixture {
protected:
    void TearDown() override
    {
        // The windows are gathered as QPointer guards and deleted afterwards. A window destroyed
        // while another is being deleted then reads as null instead of dangling.
        QList<QPointer<FrmOfferte>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* q = qobject_cast<FrmOfferte*>(w))
                windows << q;
        }
        qDeleteAll(windows); // a null guard deletes nothing
        // The text editor is reached through existing() rather than through a quotation window.
        // Hiding it keeps a later test's isVisible check from passing on an editor left over from
        // this one.
        if (frmTextEditor* e = frmTextEditor::existing())
            e->hide();
        // The base fixture cleans up last, once no quotation window is left open.
        DocumentsFixture::TearDown();
    }

    // Only visible windows count, so a window that has closed but is not yet deleted is left out.
    // newQuotation compares this list before and after the menu click.
    static QList<FrmOfferte*> quotationWindows()
    {
        QList<FrmOfferte*> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* q = qobject_cast<FrmOfferte*>(w); q && q->isVisible())
                windows << q;
        }
        return windows;
    }

    // "&Nieuw" of the quotation menu; the window it opened, active as a user's would be.
    FrmOfferte* newQuotation()
    {
        // The new window is the one absent from this earlier list. The method returns null when
        // the click opened none, which callers check with ASSERT_NE.
        const QList<FrmOfferte*> before = quotationWindows();
        main->OMenu_Click(1);
        for (FrmOfferte* w : quotationWindows()) {
            if (!before.contains(w)) {
                QApplication::setActiveWindow(w);
                return w;
            }
        }
        return nullptr;
    }

    // Replaces every line and makes row 0 current, so a key sent to the list afterwards acts on
    // the first line unless the test picks another row.
    static void setLines(FrmOfferte* w, const QStringList& lines)
    {
        w->list()->clear();
        w->list()->addItems(lines);
        w->list()->setCurrentRow(0);
    }

    // Finds a child editor by object name; returns null when no child has that name.
    static QLineEdit* box(FrmOfferte* w, const char* name) { return w->findChild<QLineEdit*>(name); }
};

// A new quotation opens with today's date in the reference and delivery boxes, one blank line,
// nothing changed, and one row reserved in the store under the window's tag.
TEST_F(QuotationWindowTest, NewQuotationReservesItsCode)
{
    start();
    FrmOfferte* w = newQuotation();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Offerte [Nieuw]");
    EXPECT_EQ(box(w, "txtReferentie")->text(), "offerte van " + QDate::currentDate().toString("dd-MM-yyyy"));
    EXPECT_EQ(box(w, "txtLeverdatum")->text(), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    // One empty string, not an empty list: a new quotation holds a single blank line.
    EXPECT_EQ(w->lines(), QStringList{QString()});
    EXPECT_FALSE(w->changed());
    EXPECT_EQ(rowsInStore(w->tag().toInt()), 1); // the reserving row
    EXPECT_EQ(w->findChild<QLabel*>("Label2")->text(), "(Alle vermelde prijzen zijn in Euro en exclusief btw)");
    // Menu entries that need a quotation window follow the open windows.
    EXPECT_TRUE(main->findChild<QAction*>("OMenu5")->isEnabled());
}

// The save and trash toolbar buttons stay off until a document window exists. They then act on the
// quotation even while the order menu entries are disabled.
TEST_F(QuotationWindowTest, ToolbarSaveAndDeleteReachTheOnlyQuotationWindow)
{
    start();
    QAction* save = main->findChild<QAction*>("SaveFile");
    QAction* trash = main->findChild<QAction*>("Trashbin");
    ASSERT_TRUE(save && trash);
    EXPECT_FALSE(save->isEnabled()); // no document window open
    EXPECT_FALSE(trash->isEnabled());

    // Only a quotation is open: the buttons act on it, though the order entries are off.
    FrmOfferte* w = newQuotation();
    ASSERT_NE(w, nullptr);
    // It lost the focus to the main window.
    shared().LastDocumentWindow = w;
    shared().LastQuotationWindow = w;
    EXPECT_FALSE(main->findChild<QAction*>("EMenu6")->isEnabled());
    ASSERT_TRUE(save->isEnabled());
    ASSERT_TRUE(trash->isEnabled());
    // expectFile queues the name the next file dialog returns. The save writes there, and
    // fileRequests shows the dialog was asked once, with the quotation title.
    const QString file = dir.file("knop.vdo");
    ui.expectFile(file);
    save->trigger();
    ASSERT_EQ(ui.fileRequests().size(), 1);
    EXPECT_EQ(ui.fileRequests()[0].title, "Opslaan Offerte");
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(w->windowTitle(), "Offerte [" + file + "]");
}

// A digit typed on an article line opens the line editors and treats the price as a line amount.
// The amount is rescaled to the new quantity.
TEST_F(QuotationWindowTest, TypingADigitOnAnArticleLineRescalesTheAmount)
{
    start();
    FrmOfferte* w = newQuotation();
    setLines(w, {"2\t1000001\t20,00\tWastafel", quotation::subtotalLine()});
    // Worked example: 2 pieces at 20,00 gives 10,00 each; typing 5 gives 5 x 10,00 = 50,00, and
    // the subtotal line below follows.
    QTest::keyClick(w->list(), Qt::Key_5);
    EXPECT_TRUE(box(w, "txtAantal")->isVisible());
    EXPECT_EQ(box(w, "txtAantal")->text(), "5");
    EXPECT_EQ(box(w, "txtPrijs")->text(), "50,00");
    EXPECT_EQ(w->lines()[0], "5\t1000001\t50,00\tWastafel");
    EXPECT_EQ(w->lines()[1], "\tSubtot:\t50,00\t "); // the amount change recalculates
    EXPECT_TRUE(w->changed());
    // The editor boxes sit exactly over the current line.
    const QRect row = w->list()->visualItemRect(w->list()->item(0));
    EXPECT_EQ(box(w, "txtAantal")->geometry().top(), row.top());
    EXPECT_EQ(box(w, "txtAantal")->geometry().left(), row.left());

    // "." types as ","; the amount box takes only amount characters.
    QLineEdit* amount = box(w, "txtPrijs");
    amount->clear();
    // The "x" is refused and "." becomes ",", so "12.5x%" arrives as "12,5%".
    QTest::keyClicks(amount, "12.5x%");
    EXPECT_EQ(amount->text(), "12,5%");
    // Leaving the number box with another number looks the article up (Per 10).
    QLineEdit* article = box(w, "txtArtikel");
    article->setFocus();
    QCoreApplication::processEvents();
    // setText alone does not look anything up. The lookup runs when focus leaves the box, which
    // the setFocus on txtOms and the processed events deliver.
    article->setText("1234567");
    box(w, "txtOms")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->lines()[0], "5\t1234567\t6,25\tKnie 15 mm"); // 5 x 12,50 / 10
    // Focus on the list hides the article editor.
    w->list()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(box(w, "txtAantal")->isVisible());
}

// Ctrl+Delete, Shift+Insert, Ctrl+Return and Down on the last line change the list. Letters open
// the free-text editor.
TEST_F(QuotationWindowTest, ListKeysInsertRemoveAndBreakPages)
{
    start();
    FrmOfferte* w = newQuotation();
    QListWidget* list = w->list();
    setLines(w, {"een", "twee", "drie"});
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(w->lines(), (QStringList{"een", "twee", "drie"})); // Delete alone does nothing
    // Ctrl+Delete removes the current line "twee"; the current row stays 1 and now holds "drie".
    QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w->lines(), (QStringList{"een", "drie"}));
    EXPECT_EQ(list->currentRow(), 1);
    // Shift+Insert puts a blank line at the current row and pushes "drie" down.
    QTest::keyClick(list, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(w->lines(), (QStringList{"een", "", "drie"}));
    EXPECT_EQ(list->currentRow(), 1);
    // Ctrl+Return inserts the page-break line at the current row; the blank line it stood on moves
    // to row 2.
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w->lines(), (QStringList{"een", quotation::pageBreakLine(), "", "drie"}));
    list->setCurrentRow(3);
    QTest::keyClick(list, Qt::Key_Down); // on the last line: a new one
    EXPECT_EQ(w->lines().size(), 5);
    EXPECT_EQ(list->currentRow(), 4);
    // Up and Down reduce a multiple selection to the current line first.
    list->selectAll();
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->selectedItems().size(), 1);

    // A letter opens the free-text editor with that letter typed; Escape puts the line
    // back; Enter starts a new line below.
    list->setCurrentRow(0);
    // The letter is appended to the line's text: "een" plus "s" gives "eens".
    QTest::keyClick(list, Qt::Key_S, Qt::NoModifier);
    QLineEdit* edit = box(w, "txtEdit");
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(w->lines()[0], "eens");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(w->lines()[0], "een");
    EXPECT_FALSE(edit->isVisible());
    // The quote key opens the editor without adding a quote, so " twee" typed after it gives "een
    // twee".
    QTest::keyClick(list, '"');
    QTest::keyClicks(edit, " twee");
    // Return commits the line and opens a blank line below. The current row moves to it and the
    // editor stays open there.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w->lines()[0], "een twee");
    EXPECT_EQ(w->lines()[1], "");
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(edit->isVisible());
    // Keys that mean nothing change nothing.
    QTest::keyClick(edit, Qt::Key_Escape);
    const QStringList before = w->lines();
    // Sent to the list rather than to the editor, "+" and Return are ignored.
    QTest::keyClick(list, '+');
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(w->lines(), before);
}

// Grid rows dropped, and clipboard rows pasted, go in above the current line. Copy and cut work on
// the selected lines.
TEST_F(QuotationWindowTest, DroppedAndPastedRowsGoAboveTheCurrentLine)
{
    FrmArtinfo& m = start();
    FrmOfferte* w = newQuotation();
    setLines(w, {"kop", "slot"});
    w->list()->setCurrentRow(1);
    ArticleGrid* grid = m.table3();
    grid->clearSelection();
    for (int number : {1234568, 1000001}) {
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            if (grid->recordsetModel()->value(r, grid->recordsetModel()->columnOf("ArtikelNr")).toInt() == number)
                grid->selectionModel()->select(grid->model()->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Both articles go in above "slot" with quantity 1 and the catalog price. The current row
    // follows "slot" to row 3.
    w->List1_DragDrop(*grid);
    EXPECT_EQ(w->lines(), (QStringList{"kop", "1\t1234568\t5,00\tKnie 22 mm", "1\t1000001\t120,00\tWastafel 60 cm",
                                       "slot"}));
    EXPECT_EQ(w->list()->currentRow(), 3);
    EXPECT_TRUE(w->changed());

    ClipboardArticle text;
    text.description = "Alleen tekst";
    ClipboardArticle article;
    article.quantity = 3;
    article.articleNumber = 42;
    article.description = "Uit de lijst";
    article.gross = Currency::fromCents(375);
    // One article row and one row with only a description. The text-only row pastes as its bare
    // description.
    articleClipboard().replace({article, text});
    w->list()->setCurrentRow(0);
    // Pasted above row 0. Article 42 is padded to seven digits as "0000042", and 375 cents is
    // written "3,75".
    w->mnuT_Click(5);
    EXPECT_EQ(w->lines().mid(0, 3), (QStringList{"3\t0000042\t3,75\tUit de lijst", "Alleen tekst", "kop"}));

    // Copying takes the selected lines back onto the clipboard, in list order.
    w->list()->clearSelection();
    // Rows are selected in the order 3, 0, 1; the copy below still takes them as rows 0, 1, 3.
    w->list()->item(3)->setSelected(true);
    w->list()->item(0)->setSelected(true);
    w->list()->item(1)->setSelected(true);
    w->mnuT_Click(4);
    ASSERT_EQ(articleClipboard().count(), 3);
    EXPECT_EQ(articleClipboard().rows()[0], article);
    EXPECT_EQ(articleClipboard().rows()[1].description, "Alleen tekst");
    EXPECT_EQ(articleClipboard().rows()[2].articleNumber, 1234568);
    // The system clipboard gets the same lines as text, each ended by CR LF, the last one
    // included.
    EXPECT_EQ(QApplication::clipboard()->text(), "3\t0000042\t3,75\tUit de lijst\r\nAlleen tekst\r\n1\t1234568\t5,00\tKnie 22 mm\r\n");
    // Removes the rows still selected (0, 1 and 3), leaving "kop", the 1000001 line and "slot".
    w->mnuT_Click(6);
    EXPECT_EQ(w->lines(), (QStringList{"kop", "1\t1000001\t120,00\tWastafel 60 cm", "slot"}));
    w->list()->clearSelection();
    // With nothing selected, copying only shows a message, which the queued Ok answers.
    ui.expectMessage(MsgAnswer::Ok);
    w->mnuT_Click(4);
    EXPECT_EQ(ui.messages().last().text, "U dient eerst 1 of meerdere regels te selecteren");
}

// Menu entries insert subtotal, discount, VAT and total lines at the current row. The VAT checkbox
// and a menu entry re-price the article lines from the catalog.
TEST_F(QuotationWindowTest, CalculationLinesAndTheVatSwitch)
{
    start();
    FrmOfferte* w = newQuotation();
    setLines(w, {"2\t1000001\t20,00\tWastafel", "1\t2000001\t5,00\tZaag", ""});
    w->list()->setCurrentRow(2);
    w->mnuEdit_Click(2); // subtotal
    w->list()->setCurrentRow(3);
    w->mnuEdit_Click(1); // discount
    w->list()->setCurrentRow(4);
    w->mnuEdit_Click(3); // VAT
    w->list()->setCurrentRow(5);
    w->mnuEdit_Click(4); // total
    EXPECT_EQ(w->list()->currentRow(), 5);
    // Worked: 20,00 + 5,00 = 25,00; the discount is 0%; 19% of 25,00 is 4,75; total 25,00 + 4,75 =
    // 29,75.
    EXPECT_EQ(w->lines().mid(2, 4), (QStringList{"\tSubtot:\t25,00\t ", "\tKorting:\t0%\t ", "19%\tBTW:\t4,75\t ",
                                                 "\tTotaal:\t29,75\t "}));
    // The VAT switch re-prices from the catalog, with VAT.
    w->findChild<QCheckBox*>("chkBTW")->click();
    EXPECT_EQ(w->findChild<QLabel*>("Label2")->text(), "(Alle vermelde prijzen zijn in Euro en inclusief btw)");
    EXPECT_EQ(w->lines()[0], "2\t1000001\t285,60\tWastafel"); // 2 x 120,00 x 1.19
    // With prices now inclusive of VAT, the VAT line adds 0,00.
    EXPECT_EQ(w->lines()[4], "19%\tBTW:\t0,00\t ");
    // Re-pricing asks first.
    ui.expectMessage(MsgAnswer::No);
    w->findChild<QCheckBox*>("chkBTW")->setChecked(false);
    w->mnuEdit_Click(6);
    EXPECT_EQ(w->lines()[0], "2\t1000001\t285,60\tWastafel");
    // After No, the inclusive 285,60 stays. After Yes, the lines are re-priced without VAT: 2 x
    // 120,00 = 240,00.
    ui.expectMessage(MsgAnswer::Yes);
    w->mnuEdit_Click(6);
    EXPECT_EQ(ui.messages().last().title, "Prijzen herberekenen");
    EXPECT_EQ(w->lines()[0], "2\t1000001\t240,00\tWastafel");
    // The typed 5,00 is replaced by the catalog price: 1 x 8,00.
    EXPECT_EQ(w->lines()[1], "1\t2000001\t8,00\tZaag");
}

TEST_F(QuotationWindowTest, SavedQuotationLoadsBackIdentical)
{
    start();
    FrmOfferte* w = newQuotation();
    // 600 characters, longer than a quotation file keeps for a line.
    const QString longLine = QString(600, QLatin1Char('x'));
    setLines(w, {"2\t1000001\t240,00\tWastafel", quotation::pageBreakLine(), quotation::subtotalLine(), "", longLine});
    box(w, "txtLeverdatum")->setText("9-12-2026");
    const QString file = dir.file("klant.vdo");
    ui.expectFile(file);
    DocumentAction::send(w, "SAVE"); // never saved: asks for a name
    EXPECT_EQ(w->windowTitle(), "Offerte [" + file + "]");
    EXPECT_EQ(ui.fileRequests().last().title, "Opslaan Offerte");
    const QByteArray saved = readBytes(file);
    EXPECT_TRUE(saved.contains("\r\n9-12-2026\r\n")); // the date as typed
    // The file ends with a line end, a carriage return and the Ctrl-Z marker.
    EXPECT_TRUE(saved.endsWith("\r\n\r\x1a"));

    ui.expectFile(file);
    main->OMenu_Click(2);
    FrmOfferte* opened = nullptr;
    // Picks the visible quotation window other than w, which is the one the open menu made.
    for (FrmOfferte* q : quotationWindows())
        opened = q != w ? q : opened;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), "Offerte [" + file + "]");
    // The date typed as "9-12-2026" comes back in the short format, with its leading zero.
    EXPECT_EQ(box(opened, "txtLeverdatum")->text(), "09-12-2026");
    QStringList expected = w->lines();
    expected.last() = QString(512, QLatin1Char('x')); // a quotation file keeps 512 characters of a line
    EXPECT_EQ(opened->lines(), expected);
    EXPECT_FALSE(opened->changed());
    // Saved again, the file is the same but for what the load changed.
    box(opened, "txtLeverdatum")->setText("9-12-2026");
    opened->list()->item(4)->setText(longLine);
    opened->list()->setCurrentRow(0);
    // No file answer is queued: called with a name, SaveOfferte writes there directly.
    ASSERT_TRUE(opened->SaveOfferte(dir.file("weer.vdo")));
    EXPECT_EQ(readBytes(dir.file("weer.vdo")), saved);
}

// An RTF file chosen from the quotation open dialog goes to the text editor. The quotation window
// opened for it closes.
TEST_F(QuotationWindowTest, OpeningAnRtfFileHandsItToTheTextEditor)
{
    start();
    const QString rtf = dir.file("offerte.RTF");
    QFile f(rtf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1\\ansi Offerte voor de badkamer\\par}");
    f.close();
    ui.expectFile(rtf);
    main->OMenu_Click(2);
    // settle lets the deferred close of the empty quotation window run before the window list is
    // read.
    settle();
    EXPECT_TRUE(quotationWindows().isEmpty()); // the empty quotation window closed
    frmTextEditor* editor = frmTextEditor::existing();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->tag(), rtf);
    EXPECT_TRUE(editor->rtfText()->toPlainText().contains("Offerte voor de badkamer"));
}

TEST_F(QuotationWindowTest, ClosingAsksOnlyWhenChanged)
{
    start();
    FrmOfferte* w = newQuotation();
    // The guard becomes null once the window is deleted, so the later checks never touch a freed
    // window.
    QPointer<FrmOfferte> guard = w;
    QTest::keyClick(w->list(), Qt::Key_A);
    ASSERT_TRUE(w->changed());
    // Cancel on the save question keeps the window open.
    ui.expectMessage(MsgAnswer::Cancel);
    w->Command1_Click(0); // "&Sluiten"
    EXPECT_EQ(ui.messages().last().text, "Deze offerte is gewijzigd. Wilt u de wijzigingen opslaan?");
    EXPECT_TRUE(guard && guard->isVisible());
    ui.expectMessage(MsgAnswer::Yes);
    // Yes starts a save, but the file dialog returns no name, so the window stays open.
    ui.expectFile(std::nullopt); // the save dialog cancelled: stays
    w->close();
    EXPECT_TRUE(guard && guard->isVisible());
    // settle lets the deferred deletion run. The shared last-quotation pointer is then cleared.
    // pendingAnswers of 0 shows every queued answer was used.
    w->Command1_Click(2); // "&Annuleren": no question
    settle();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(shared().LastQuotationWindow, nullptr);
    EXPECT_EQ(ui.pendingAnswers(), 0);
}

namespace {

// Sets the print options dialog when it shows, then presses "&OK" (or "&Annuleren").
void answerOptions(const std::function<void(frmOffParam*)>& set, bool ok = true)
{
    // The zero timer fires once the dialog's modal loop runs, because the button click blocks
    // inside the dialog. It must be queued before the call that opens the options. If no options
    // dialog is visible when it fires, it does nothing.
    QTimer::singleShot(0, [set, ok] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<frmOffParam*>(w); d && d->isVisible()) {
                set(d);
                d->findChild<QPushButton*>(ok ? "Command2" : "Command1")->click();
                return;
            }
        }
    });
}

// Clicks only when the state differs, so the change goes through the box's click as a user's
// would, and a box already right is left alone.
void tick(frmOffParam* d, const char* name, bool on)
{
    QCheckBox* c = d->findChild<QCheckBox*>(name);
    if (c->isChecked() != on)
        c->click();
}

} // namespace

// The print options dialog controls paper printing, RTF into the text editor, and a tab-separated
// file. Settings are stored only when the dialog is accepted.
TEST_F(QuotationWindowTest, PrintOptionsAndTheThreeOutputs)
{
    start();
    FrmOfferte* w = newQuotation();
    setLines(w, {"2\t1000001\t240,00\tWastafel", "\tSubtot:\t240,00\t "});

    // Cancelled: nothing printed, nothing stored; the dialog keeps what the user left.
    RecordingPrintDevice printer;
    // While this object lives, print jobs go to the recorder instead of a printer.
    ScopedPrintDevice toRecorder(printer);
    answerOptions([](frmOffParam* d) {
        tick(d, "chkPrintOfferte", true);
        EXPECT_FALSE(d->findChild<QCheckBox*>("chkPrintCodes")->isChecked());
        // With printing the quotation ticked, the codes box is unchecked and disabled.
        EXPECT_FALSE(d->findChild<QCheckBox*>("chkPrintCodes")->isEnabled());
        tick(d, "chkExportOptions", true);
        EXPECT_FALSE(d->findChild<QWidget*>("Frame1")->isEnabled());
        EXPECT_TRUE(d->findChild<QRadioButton*>("optUitvoer0")->isEnabled());
    }, false);
    // Cancelled: no job ends, and the setting lookup falls back to its "-" default, so nothing was
    // stored.
    w->Command1_Click(1);
    EXPECT_EQ(printer.jobsEnded(), 0);
    EXPECT_EQ(PrivateProfile::getString("PrintSettings", "PrintOfferte", "-", settingsFileName()), "-");
    answerOptions([](frmOffParam* d) {
        EXPECT_TRUE(d->findChild<QCheckBox*>("chkPrintOfferte")->isChecked()); // as left
        tick(d, "chkPrintOfferte", false);
        EXPECT_TRUE(d->findChild<QCheckBox*>("chkPrintCodes")->isEnabled());
        tick(d, "chkPrintCodes", true);
        tick(d, "chkExportOptions", false);
        d->findChild<QLineEdit*>("Text14")->setText("35");
    });
    w->Command1_Click(1);
    ASSERT_EQ(printer.jobsEnded(), 1);
    EXPECT_TRUE(printer.texts().contains("1000001"));
    // The first printed item sits 35 mm down, in twips, within one twip.
    EXPECT_NEAR(printer.items().first().pos.y(), 35 * kTwipsPerMm, 1);
    EXPECT_EQ(PrivateProfile::getString("PrintSettings", "FirstPageTopMargin", "-", settingsFileName()), "35");
    EXPECT_EQ(PrivateProfile::getString("PrintSettings", "PrintCodes", "-", settingsFileName()), "1");
    EXPECT_EQ(PrivateProfile::getString("PrintSettings", "PrintEditor", "-", settingsFileName()), "FALSE");

    // A margin that is no number is refused with a message.
    ui.expectMessage(MsgAnswer::Ok);
    // Clicking OK with "twee" shows the message, answered by the queued Ok, and the dialog stays.
    // After the margin is set to 20, answerOptions' own OK click is accepted and makes the second
    // job.
    answerOptions([](frmOffParam* d) {
        d->findChild<QLineEdit*>("Text10")->setText("twee");
        d->findChild<QPushButton*>("Command2")->click();
        EXPECT_TRUE(d->isVisible());
        d->findChild<QLineEdit*>("Text10")->setText("20");
    });
    w->Command1_Click(1);
    EXPECT_EQ(ui.messages().last().text, "Vul bij \"Links:\" een aantal millimeters in (0 tot 999).");
    EXPECT_EQ(printer.jobsEnded(), 2);

    // RTF into the text editor.
    const QString cwd = QDir::currentPath();
    // The RTF export writes Offerte.rtf into the current directory, so the test directory is made
    // current for this call and then restored.
    QDir::setCurrent(dir.path());
    answerOptions([](frmOffParam* d) {
        tick(d, "chkExportOptions", true);
        d->findChild<QRadioButton*>("optUitvoer0")->setChecked(true);
    });
    w->Command1_Click(1);
    QDir::setCurrent(cwd);
    frmTextEditor* editor = frmTextEditor::existing();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->rtfText()->toPlainText().contains("Wastafel"));
    EXPECT_TRUE(QFile::exists(dir.file("Offerte.rtf")));

    // The tab file: the dialog's name, then the bytes.
    ui.expectFile(dir.file("offerte.tab"));
    // Export is not ticked here; the dialog keeps it as the previous run left it.
    answerOptions([](frmOffParam* d) { d->findChild<QRadioButton*>("optUitvoer1")->setChecked(true); });
    w->Command1_Click(1);
    EXPECT_EQ(ui.fileRequests().last().title, "Exporteren huidige offerte");
    EXPECT_EQ(ui.fileRequests().last().fileName, "offerte.tab");
    // The tab file puts the description before the price, the reverse of the list. The subtotal
    // line gets a blank in the description column.
    EXPECT_EQ(readBytes(dir.file("offerte.tab")), "2\t1000001\tWastafel\t240,00\r\n\tSubtot:\t \t240,00\r\n");
    // A file that cannot be made is reported with its error number.
    ui.expectFile(dir.file("geen/map/offerte.tab"));
    ui.expectMessage(MsgAnswer::Ok);
    answerOptions([](frmOffParam*) {});
    w->Command1_Click(1);
    EXPECT_TRUE(ui.messages().last().text.startsWith("Er is een DOS-fout opgetreden: "));
    EXPECT_EQ(ui.messages().last().title, "Exporteren");
}

// A VAT rate typed on the VAT line is recalculated with each key. The result matches a full
// recalculation, including after a paste that recalculates nothing by itself.
TEST_F(QuotationWindowTest, VatRateTypedInTheArticleEditorAgreesWithAFreshRecalculation)
{
    start();
    FrmOfferte* w = newQuotation();
    ASSERT_NE(w, nullptr);
    // What reopening the saved quotation and recalculating it would show.
    const auto fresh = [w] {
        QStringList lines = w->lines();
        recalcQuotation(lines, RecalcOptions{});
        return lines;
    };
    const struct {
        const char* rate; // typed into the quantity box of the VAT line ("." types as ",")
        bool afterPaste;  // a line of 1,04 pasted first, which recalculates nothing by itself
        const char* vat;
        const char* total;
    } cases[] = {
        {"12.345%", false, "1,24", "11,25"}, // 10,01 x 12,345 % = 1,2357
        {"21%", false, "2,10", "12,11"},
        {"6,5%", false, "0,65", "10,66"},
        {"0%", false, "0,00", "10,01"},
        {"21%", true, "2,32", "13,37"}, // 11,05 x 21 %
    };
    // Worked for 21%: 10,01 x 0,21 = 2,1021, shown as 2,10, for a total of 12,11. For 6,5%:
    // 0,65065 gives 0,65 and 10,66.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        setLines(w, {"1\t1000001\t10,01\tWastafel", quotation::vatLine(), quotation::totalLine(), ""});
        w->Recalc(false);
        int vatRow = 1;
        if (c.afterPaste) {
            // One clipboard row: quantity 1, article 4242, price 1,04. Pasted above the VAT line,
            // it moves that line to row 2; then 10,01 + 1,04 = 11,05, whose 21% is 2,3205, giving
            // 2,32 and a total of 13,37.
            articleClipboard().replace({{1, 4242, "Stop", Currency::fromCents(104), {}, 1}});
            w->list()->setCurrentRow(1);
            w->mnuT_Click(5);
            vatRow = 2;
        }
        w->list()->setCurrentRow(vatRow);
        w->list()->setFocus();
        QTest::keyClick(w->list(), Qt::Key_Space); // the rate is edited in the quantity box
        QLineEdit* rate = box(w, "txtAantal");
        ASSERT_TRUE(rate->isVisible());
        // Selecting all first makes the typed rate replace the old one instead of adding to it.
        rate->selectAll();
        QTest::keyClicks(rate, c.rate);
        EXPECT_EQ(w->lines(), fresh());
        EXPECT_EQ(quotation::field(w->lines()[vatRow], 3), c.vat);
        EXPECT_EQ(quotation::field(w->lines()[vatRow + 1], 3), c.total);
        EXPECT_EQ(box(w, "txtPrijs")->text(), c.vat); // the box shows what the line holds
        // Editing on in the other boxes keeps the line as the recalculation made it.
        QTest::keyClicks(box(w, "txtOms"), "x");
        EXPECT_EQ(w->lines(), fresh());
        w->list()->setFocus();
    }
}

TEST_F(QuotationWindowTest, HeaderTextsOfTheLongestKindComeBackByteForByte)
{
    start();
    FrmOfferte* w = newQuotation();
    ASSERT_NE(w, nullptr);
    QLineEdit* reference = box(w, "txtReferentie");
    QLineEdit* date = box(w, "txtLeverdatum");
    reference->clear();
    // 130 characters are typed, but the box keeps 128.
    QTest::keyClicks(reference, QString(130, QLatin1Char('r')));
    date->clear();
    // Worked: 126 + 3 = 129 characters; the box keeps 128, so the "z" is dropped.
    QTest::keyClicks(date, QString(126, QLatin1Char('d')) + "xyz");
    EXPECT_EQ(reference->text().size(), 128); // what a line of the file gives back
    EXPECT_EQ(date->text(), QString(126, QLatin1Char('d')) + "xy");
    setLines(w, {"2\t1000001\t240,00\tWastafel"});

    const QString first = dir.file("lang.vdo");
    ASSERT_TRUE(w->SaveOfferte(first));
    FrmOfferte* reopened = newQuotation();
    ASSERT_NE(reopened, nullptr);
    // The file is loaded into a second new window, then saved again under another name.
    ASSERT_TRUE(reopened->LoadOfferte(first));
    EXPECT_EQ(box(reopened, "txtReferentie")->text(), reference->text());
    const QString second = dir.file("weer.vdo");
    ASSERT_TRUE(reopened->SaveOfferte(second));
    EXPECT_EQ(readBytes(second), readBytes(first));
    // No message appeared at any step: the long header texts were neither refused nor cut on
    // saving or loading.
    EXPECT_TRUE(ui.messages().isEmpty());
}

