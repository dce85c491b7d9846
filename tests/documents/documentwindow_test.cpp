// The life cycle both document windows share: save dialogs that never overwrite unasked,
// quotations from templates, PDFs that say what they are, and the menus' letters.
#include "documentsfixture.h"

#include "app/core/printtarget.h"
#include "documents/documentaction.h"
#include "documents/documentdate.h"
#include "documents/orderlinesmodel.h"
#include "documents/documentfile.h"
#include "documents/frmofferte.h"
#include "documents/frmoffparam.h"
#include "documents/orderprint.h"
#include "documents/quotationfile.h"
#include "documents/quotationtemplate.h"
#include "printing/recordingprintdevice.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QTableView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <set>

using namespace vandrel;
using vandrel::test::DocumentsFixture;
using vandrel::test::readFile;
using vandrel::test::writeFile;

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // On a timeout or a nonzero exit code the output is a "<program failed>" marker. A content
    // check then fails and shows which tool failed.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void trigger(QWidget* window, const char* name)
{
    QAction* a = window->findChild<QAction*>(QString::fromLatin1(name));
    // A missing action ends only this helper, with the action's name in the failure message.
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
}

// Answers the print options dialog when it shows (it is modal).
void answerOptions(bool ok, const std::function<void(frmOffParam*)>& set = {})
{
    // The callback runs once the modal dialog's event loop is going. `set` adjusts the visible
    // frmOffParam first; `ok` then presses Command2 to accept or Command1 to cancel.
    QTimer::singleShot(0, [ok, set] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<frmOffParam*>(w); d && d->isVisible()) {
                if (set)
                    set(d);
                ok ? d->Command2_Click() : d->Command1_Click();
                return;
            }
        }
    });
}

} // namespace

using DocumentWindowTest = DocumentsFixture;

// The save dialog: the extension goes on before the question about an existing file, a
// wildcard name is refused, and No asks for another name.
TEST_F(DocumentWindowTest, SaveDialogAsksAboutTheFileWithItsExtension)
{
    const QString existing = dir.file("badkamer.vdo");
    writeFile(existing, "oud");
    // answers are fed to the file dialog in order, and nullopt cancels it. replies answer message
    // boxes in order. chosen is the expected result, and messageStarts are the expected starts of
    // the messages shown.
    struct Case {
        const char* name;
        QList<std::optional<QString>> answers;
        QList<MsgAnswer> replies;
        std::optional<QString> chosen;
        QStringList messageStarts;
    };
    const QString question = QDir::toNativeSeparators(existing) + " bestaat al.";
    // One case traced: "badkamer" gets ".vdo" appended, and badkamer.vdo exists. The question
    // comes up, the answer is No, the dialog opens again and is cancelled, so the result is
    // nullopt after one message. "*.vdo" and "b?d" are each refused with a message answered Ok
    // before "tuin" yields tuin.vdo.
    const Case cases[] = {
        {"bare name of an existing file, No, then cancel", {dir.file("badkamer"), std::nullopt}, {MsgAnswer::No},
         std::nullopt, {question}},
        {"bare name of an existing file, Yes", {dir.file("badkamer")}, {MsgAnswer::Yes}, existing, {question}},
        {"a new bare name: no question", {dir.file("nieuw")}, {}, dir.file("nieuw.vdo"), {}},
        {"a name with its own extension is kept", {dir.file("lijst.txt")}, {}, dir.file("lijst.txt"), {}},
        {"wildcards refused, then a good name", {dir.file("*.vdo"), dir.file("b?d"), dir.file("tuin")},
         {MsgAnswer::Ok, MsgAnswer::Ok}, dir.file("tuin.vdo"), {"De naam *.vdo bevat", "De naam b?d bevat"}},
        {"cancel", {std::nullopt}, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clearRecorded();
        for (const auto& a : c.answers)
            ui.expectFile(a);
        for (MsgAnswer r : c.replies)
            ui.expectMessage(r);
        FileDialogRequest request;
        request.title = QStringLiteral("Opslaan Offerte");
        request.fileName = QStringLiteral("*.vdo");
        // The request's file name "*.vdo" is what the dialog first offers; "vdo" is the extension
        // that goes on bare names.
        EXPECT_EQ(askSaveFileName(request, QStringLiteral("vdo")), c.chosen);
        ASSERT_EQ(ui.messages().size(), c.messageStarts.size());
        for (int i = 0; i < c.messageStarts.size(); ++i) {
            EXPECT_TRUE(ui.messages()[i].text.startsWith(c.messageStarts[i])) << ui.messages()[i].text.toStdString();
            EXPECT_EQ(ui.messages()[i].title, "Opslaan Offerte");
        }
        // No answers left over means every scripted dialog and message was actually shown.
        EXPECT_EQ(ui.pendingAnswers(), 0);
    }
    // Even the Yes case only returns the name, so the existing file keeps its contents.
    EXPECT_EQ(readFile(existing), "oud");
}

// Through the windows: neither an order nor a quotation replaces a file unasked, and a
// quotation saved as "*.vdo" makes no such file.
TEST_F(DocumentWindowTest, WindowsNeverReplaceAFileUnasked)
{
    start();
    const QString order = dir.file("Bestelling.vdb");
    writeFile(order, "oude bestelling");
    FrmBestel* w = newOrder();
    ASSERT_NE(w, nullptr);
    // The bare name "Bestelling" becomes Bestelling.vdb, which exists. No refuses to replace it,
    // and the repeated dialog is cancelled, so nothing is written and the title stays "Bestelling
    // [Nieuw]".
    ui.expectFile(dir.file("Bestelling"));
    ui.expectMessage(MsgAnswer::No);
    ui.expectFile(std::nullopt);
    DocumentAction::send(w, "SAVEAS");
    EXPECT_EQ(readFile(order), "oude bestelling");
    EXPECT_EQ(w->windowTitle(), "Bestelling [Nieuw]");
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QDir::toNativeSeparators(order) + " bestaat al.\nWilt u het vervangen?");
    EXPECT_EQ(ui.messages()[0].defaultButton, 1); // No

    FrmOfferte* q = newQuotation();
    ASSERT_NE(q, nullptr);
    ui.clearRecorded();
    // The quotation's first answer, "*.vdo", is refused with an Ok message. The next name keeps
    // its own .vdb extension, and Yes agrees to replace the order file.
    ui.expectFile(dir.file("*.vdo"));
    ui.expectMessage(MsgAnswer::Ok);
    ui.expectFile(dir.file("Bestelling.vdb"));
    ui.expectMessage(MsgAnswer::Yes);
    DocumentAction::send(q, "SAVEAS");
    EXPECT_FALSE(QFileInfo::exists(dir.file("*.vdo")));
    EXPECT_EQ(ui.fileRequests()[0].fileName, "*.vdo");
    EXPECT_EQ(ui.messages().size(), 2);
    // The order file now holds the quotation and the window takes it as its path.
    EXPECT_TRUE(readFile(order).startsWith("offerte van ")); // replaced, as answered
    EXPECT_EQ(q->documentPath(), order);
}

// A template starts a new quotation: today's date, no reference, nothing held, and
// several at once.
TEST_F(DocumentWindowTest, TwoQuotationsFromOneTemplateAreOpenAtOnceBothDatedToday)
{
    start();
    const QDate today(2026, 12, 14);
    // A fixed day from the clock makes the expected delivery date independent of when the test
    // runs.
    setDocumentClock([today] { return today; });
    const QString file = QDir(templatesFolder()).filePath("badkamer.vdo");
    // The template holds a reference, an old delivery date and a price of 100,00. A quotation
    // opened from it must show none of these.
    QuotationFileContent stored{"Badkamer Jansen", "01-03-2025", {"2\t1000001\t100,00\tWastafel", "Montage"}};
    writeFile(file, quotationfile::encode(stored));

    QList<FrmOfferte*> windows;
    for (int i = 0; i < 2; ++i) {
        ui.expectFile(file);
        windows << newQuotation(8);
        ASSERT_NE(windows.last(), nullptr);
    }
    EXPECT_NE(windows[0], windows[1]);
    for (FrmOfferte* w : windows) {
        EXPECT_EQ(w->findChild<QLineEdit*>("txtLeverdatum")->text(), documentDateText(today));
        EXPECT_EQ(w->findChild<QLineEdit*>("txtReferentie")->text(), "");
        // 2 pieces at the catalog's gross 120.00 give 240,00; the plain text line is unchanged.
        EXPECT_EQ(w->lines(), QStringList({"2\t1000001\t240,00\tWastafel", "Montage"}));
        EXPECT_EQ(w->windowTitle(), "Offerte [Nieuw]");
        EXPECT_FALSE(w->changed());
    }
    // Different tags show the two windows are separate documents, not one window shown twice.
    EXPECT_NE(windows[0]->tag(), windows[1]->tag());
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join('|').toStdString();

    // The template is free: it can be opened for writing as a document.
    DocumentFile held;
    QByteArray content;
    int error = 0;
    // The open succeeds only if no window still holds the template file. release() lets it go
    // again before its bytes are compared.
    EXPECT_TRUE(held.open(file, content, error)) << error;
    held.release();
    EXPECT_EQ(readFile(file), quotationfile::encode(stored));
}

TEST_F(DocumentWindowTest, AnUnreadableTemplateIsToldAndGivesAnEmptyNewQuotation)
{
    start();
    // A path with no file behind it: reading fails, the error is shown once, and the window still
    // opens.
    ui.expectFile(dir.file("bestaat-niet.vdo"));
    ui.expectMessage(MsgAnswer::Ok);
    FrmOfferte* w = newQuotation(8);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].text.startsWith("Fout tijdens inlezen " + dir.file("bestaat-niet.vdo")));
    // A quotation with nothing loaded has one empty line and today's date.
    EXPECT_EQ(w->lines(), QStringList({""}));
    EXPECT_EQ(w->findChild<QLineEdit*>("txtLeverdatum")->text(), documentDateText(documentToday()));
}

// Every PDF carries the document's title: in its metadata, in its offered name and in the
// mail's attachment, whose name holds no commas.
TEST_F(DocumentWindowTest, PdfsCarryTheDocumentsTitle)
{
    start();
    FrmBestel* w = newOrder();
    ASSERT_NE(w, nullptr);
    // The comma in the reference shows how the PDF name differs from its title.
    w->findChild<QLineEdit*>("txtReferentie")->setText("Jansen, Noord");
    w->linesModel()->setData(w->linesModel()->index(0, 1), "1234567", Qt::EditRole);

    const QString pdf = dir.file("order.pdf");
    ui.expectFile(pdf);
    trigger(w, "mnuFilePdf");
    const FileDialogRequest& request = ui.fileRequests().last();
    // The offered file name has the comma replaced by "_", while the PDF's Title metadata, read
    // with pdfinfo, keeps "Jansen, Noord".
    EXPECT_EQ(request.directory + request.fileName,
              QDir(printtarget::pdfFolder()).filePath("Bestelling Jansen_ Noord.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression("Title: +Bestelling Jansen, Noord\n")))
        << run("pdfinfo", {pdf}).toStdString();

    // Saved: the file's name is the title.
    const QString saved = dir.file("klant-jansen.vdb");
    ui.expectFile(saved);
    DocumentAction::send(w, "SAVEAS");
    // After saving, the title is built from the file's base name without its extension.
    EXPECT_EQ(w->documentTitle(), "Bestelling klant-jansen");
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join('|').toStdString();
}

// The quotation's PDF asks the print options as printing does; under the default options
// (no heading block) it still starts by saying what it is and for whom.
TEST_F(DocumentWindowTest, QuotationPdfAsksThePrintOptionsAndSaysWhatItIs)
{
    start();
    FrmOfferte* w = newQuotation();
    ASSERT_NE(w, nullptr);
    w->list()->clear();
    w->list()->addItems({"Geachte heer Jansen,", "2\t1000001\t240,00\tWastafel"});
    w->findChild<QLineEdit*>("txtReferentie")->setText("Badkamer Jansen");

    answerOptions(false);
    trigger(w, "mnuFilePdf");
    // Cancelling the options dialog stops the action before any file dialog, so no request is
    // recorded.
    EXPECT_TRUE(ui.fileRequests().isEmpty()); // cancelled: no PDF asked for

    const QString pdf = dir.file("offerte.pdf");
    ui.expectFile(pdf);
    answerOptions(true);
    trigger(w, "mnuFilePdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // -layout keeps printed lines together, so the first non-blank line is the first line of the
    // page.
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    const QString first = text.trimmed().section('\n', 0, 0);
    EXPECT_TRUE(first.contains("Offerte:") && first.contains("Badkamer Jansen")) << text.toStdString();
    // The reference heading comes before the letter's first line.
    EXPECT_LT(text.indexOf("Badkamer Jansen"), text.indexOf("Geachte heer Jansen"));
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression("Title: +Offerte Badkamer Jansen\n")));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join('|').toStdString();
}

// A long order: every line whole on one page, and each following page opens with the
// page number and the column heading.
TEST_F(DocumentWindowTest, MultiPageOrderKeepsLinesWholeAndRepeatsTheHeading)
{
    OrderFileContent order;
    order.reference = "Project Noord";
    order.deliveryDate = "15-12-2026";
    order.address = "Dorpsstraat 1";
    // 65 lines numbered 1000001 to 1000065. 750 and 510 cents print as "7,50" and "5,10", text
    // that only the amount columns hold.
    for (int i = 1; i <= 65; ++i)
        order.lines << OrderFileLine{i, 1000000 + i, QStringLiteral("Regel %1").arg(i), Currency::fromCents(750),
                                     Currency::fromCents(510)};
    RecordingPrintDevice device;
    printOrder(device, order, {});
    ASSERT_GE(device.pageCount(), 2);
    QMap<QString, QSet<int>> pagesOfLine; // a line's own texts: quantity, number, description, amounts
    for (const PrintItem& item : device.items(PrintItem::Kind::Text)) {
        // Matches a seven-digit number starting "10000" and captures its last two digits. For
        // example 1000042 gives "42", so each line has its own key.
        static const QRegularExpression number(QStringLiteral("^10000(\\d\\d)$"));
        if (const auto m = number.match(item.text.trimmed()); m.hasMatch())
            pagesOfLine[m.captured(1)].insert(item.page);
    }
    // 65 keys show that every article number was printed.
    ASSERT_EQ(pagesOfLine.size(), 65);
    // Each line's texts and amounts stand on the page of its article number.
    const QList<PrintItem> texts = device.items(PrintItem::Kind::Text);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString t = texts[i].text.trimmed();
        if (!t.startsWith("10000") || t.size() != 7)
            continue;
        int amounts = 0;
        // For each article number, the next two amount texts after it must be on the same page and
        // at the same height. A line split across a page break fails here.
        for (qsizetype j = i + 1; j < texts.size() && amounts < 2; ++j) {
            if (texts[j].text.trimmed() == "7,50" || texts[j].text.trimmed() == "5,10") {
                EXPECT_EQ(texts[j].page, texts[i].page) << "line " << t.toStdString();
                EXPECT_DOUBLE_EQ(texts[j].pos.y(), texts[i].pos.y()) << "line " << t.toStdString();
                ++amounts;
            }
        }
        EXPECT_EQ(amounts, 2) << t.toStdString();
    }
    for (int page = 2; page <= device.pageCount(); ++page) {
        QStringList onPage;
        for (const PrintItem& item : device.pages()[page - 1].items)
            if (item.kind == PrintItem::Kind::Text)
                onPage << item.text.trimmed();
        ASSERT_GE(onPage.size(), 4);
        // Every page after the first begins with the document heading and its own page number, for
        // example "Pagina 2".
        EXPECT_TRUE(onPage.join(' ').startsWith("Vandrel bestelling Project Noord Pagina " + QString::number(page)))
            << onPage.join(' ').toStdString();
        EXPECT_TRUE(onPage.contains("Aant") && onPage.contains("Omschrijving") && onPage.contains("Inkoop"));
    }
}

// Every menu of the document windows and the main window's document menus: each
// accelerator letter once.
TEST_F(DocumentWindowTest, AcceleratorLettersAreUniqueInEveryMenu)
{
    start();
    FrmBestel* order = newOrder();
    FrmOfferte* quotation = newQuotation();
    ASSERT_TRUE(order && quotation);
    QList<QMenu*> menus;
    for (QWidget* w : QList<QWidget*>{order, quotation, main.get()})
        menus += w->findChildren<QMenu*>();
    int checked = 0;
    for (QMenu* menu : menus) {
        std::set<QChar> letters;
        for (QAction* a : menu->actions()) {
            const QString text = a->text();
            const qsizetype amp = text.indexOf('&');
            // Separators, hidden actions and texts with no '&' or only a trailing '&' carry no
            // accelerator and are skipped.
            if (a->isSeparator() || !a->isVisible() || amp < 0 || amp + 1 >= text.size())
                continue;
            // The letter is lowercased before it is inserted, so "&A" and "&a" count as the same
            // letter. A failed insert means the letter is already used in this menu.
            EXPECT_TRUE(letters.insert(text[amp + 1].toLower()).second)
                << menu->objectName().toStdString() << " / " << menu->title().toStdString() << ": "
                << text.toStdString();
        }
        ++checked;
    }
    // At least 6 menus must have been checked, so the test cannot pass on too few menus found.
    EXPECT_GE(checked, 6);
    // The document entries stand in the windows' own menu bar.
    for (QWidget* w : QList<QWidget*>{order, quotation}) {
        auto* bar = w->findChild<QMenuBar*>("mnuBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->actions().first()->text(), "&Bestand");
        for (const char* name : {"mnuFileSave", "mnuFileSaveAs", "mnuFilePdf", "mnuFileMail", "mnuFilePrint"})
            EXPECT_NE(w->findChild<QAction*>(name), nullptr) << name;
    }
    EXPECT_NE(quotation->findChild<QAction*>("mnuFileTemplate"), nullptr);
    EXPECT_EQ(order->findChild<QAction*>("mnuFileSave")->shortcut(), QKeySequence(QKeySequence::Save));

    // The lists' right-button menus open from the keyboard too (menu key, Shift+F10).
    const std::pair<QWidget*, QWidget*> lists[] = {{order, order->table()}, {quotation, quotation->list()}};
    for (const auto& [window, list] : lists) {
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
            auto* popup = window->findChild<QMenu*>("mnuTabel");
            ASSERT_NE(popup, nullptr);
            // The popup is hidden before each key, so being visible afterwards can only come from
            // that key press.
            popup->hide();
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(list, &press);
            EXPECT_TRUE(popup->isVisible()) << window->objectName().toStdString() << " key " << key;
            popup->hide();
        }
    }
}
