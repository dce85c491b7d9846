// The printout as a PDF file, by e-mail, and quotations from templates, driven through
// the windows' menus.
#include "documentsfixture.h"

#include "documents/documentaction.h"
#include "documents/frmofferte.h"
#include "documents/frmoffparam.h"
#include "documents/orderlinesmodel.h"
#include "documents/quotationfile.h"
#include "app/core/printtarget.h"
#include "app/core/soundsave.h"
#include "documents/quotationoutput.h"
#include "documents/quotationprintoptions.h"
#include "printing/formatprint.h"
#include "printing/printdevice.h"
#include "printing/recordingprintdevice.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace vandrel;
using vandrel::test::DocumentsFixture;

namespace {

// The words of a text, sorted: a PDF's text comes out in its own reading order and
// spacing, but holds exactly the printout's words.
QStringList words(const QString& text)
{
    // Splitting on any run of whitespace and dropping empty pieces makes line breaks, tabs and
    // doubled spaces count the same. Sorting then drops the order. So two texts compare equal
    // exactly when they hold the same words the same number of times, for example "b a\n a" and "a
    // a b".
    QStringList w = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    std::sort(w.begin(), w.end());
    return w;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    // pdftotext writes the text as UTF-8 to standard output ("-" as the output name). A timeout
    // after 30 seconds or a nonzero exit code gives a fixed marker text, so a comparison with the
    // printout's words sees that marker rather than an empty text.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

void trigger(QWidget* window, const char* name)
{
    // The lookup searches all descendants by object name. When the action is absent, the ASSERT
    // ends only this helper, and the failure message carries the name.
    QAction* a = window->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
}

// Takes the print options dialog (modal) as it stands when it shows.
void answerOptions()
{
    // The zero-delay single shot runs from the event loop that the modal dialog starts. It is
    // queued just before the menu action, so it finds the dialog already visible and presses
    // Command2, the button the window tests use to accept. If no frmOffParam is visible when it
    // fires, it does nothing.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<frmOffParam*>(w); d && d->isVisible()) {
                d->Command2_Click();
                return;
            }
        }
    });
}

// A stand-in mail program on the PATH that records its arguments, one a line.
class StandInMail {
public:
    // PATH is saved before it is changed so the destructor can put it back. dir_ is declared
    // before oldPath_ and is therefore built first, so the temporary folder exists when the body
    // writes into it.
    explicit StandInMail(int exitCode = 0) : oldPath_(qgetenv("PATH"))
    {
        const QString script = dir_.filePath(QStringLiteral("xdg-email"));
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        // The script writes each argument on its own line to the log, replacing any earlier log,
        // and then exits with the given code. A nonzero code lets a test see how a failing mail
        // program is handled.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit %2\n")
                    .arg(log(), QString::number(exitCode))
                    .toUtf8());
        f.close();
        // Owner read, write and execute are enough for the shell to run the script under the
        // test's own user.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Prepending the folder with the POSIX ':' separator makes it the first place searched, so
        // a lookup of xdg-email finds this script before any installed program.
        qputenv("PATH", dir_.path().toUtf8() + ':' + oldPath_);
    }
    // The destructor body runs before the members are destroyed, so PATH is restored first;
    // QTemporaryDir then removes the folder with the script and its log.
    ~StandInMail() { qputenv("PATH", oldPath_); }
    QString log() const { return dir_.filePath(QStringLiteral("args.txt")); }
    QStringList arguments() const
    {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The result is empty when the script never ran, because then no log exists. Empty lines
        // are skipped, so empty arguments do not appear in the list.
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

} // namespace

class DocumentPdfTest : public DocumentsFixture {
protected:
    // Sets the order's reference to "Project Noord" and types two article numbers into column 1 of
    // the first two rows, which must already exist in the model. 1234567 resolves to "Knie 15 mm"
    // and 1000001 to "Wastafel 60 cm" from the fixture catalog, and the tests look for those
    // descriptions later.
    FrmBestel* orderWithLines()
    {
        FrmBestel* w = newOrder();
        w->findChild<QLineEdit*>("txtReferentie")->setText("Project Noord");
        OrderLinesModel* model = w->linesModel();
        model->setData(model->index(0, 1), "1234567", Qt::EditRole);
        model->setData(model->index(1, 1), "1000001", Qt::EditRole);
        return w;
    }
};

TEST_F(DocumentPdfTest, OrderPdfHoldsExactlyThePrintoutsText)
{
    start();
    FrmBestel* w = orderWithLines();
    ASSERT_EQ(w->content().lines.size(), 2);
    RecordingPrintDevice printer;
    {
        // The printout goes to the recorder only while `toRecorder` lives, and that block closes
        // before the PDF menu is used. The recorded texts are the reference that the PDF's words
        // must match.
        ScopedPrintDevice toRecorder(printer);
        w->Command1_Click(1);
    }
    // Exactly one finished job shows that the print actually ran.
    ASSERT_EQ(printer.jobsEnded(), 1);

    const QString pdf = dir.file("bestelling.pdf");
    // The file dialog that the PDF action opens next is answered with this path.
    ui.expectFile(pdf);
    trigger(w, "mnuPdf");
    EXPECT_EQ(ui.fileRequests().last().title, "Opslaan als PDF");
    // Never saved: offered under its title, in the folder of PDF printouts.
    EXPECT_EQ(ui.fileRequests().last().directory + ui.fileRequests().last().fileName,
              QDir(printtarget::pdfFolder()).filePath("Bestelling Project Noord.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // The two sides match word for word once both are sorted. Finding "Knie 15 mm" in the PDF also
    // proves that the typed article number was looked up in the catalog.
    EXPECT_EQ(words(pdfText(pdf)), words(printer.texts().join(' ')));
    EXPECT_TRUE(pdfText(pdf).contains("Knie 15 mm"));
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(DocumentPdfTest, QuotationPdfHoldsThePrintoutUnderTheUsersPrintOptions)
{
    start();
    FrmOfferte* w = newQuotation();
    ASSERT_NE(w, nullptr);
    w->list()->clear();
    w->list()->addItems({"2\t1000001\t240,00\tWastafel", "\tSubtot:\t240,00\t "});
    w->list()->setCurrentRow(0);
    w->findChild<QLineEdit*>("txtReferentie")->setText("Badkamer Jansen");

    // One pass stores PrintCodes "1" and the next stores "0". Each pass prints the same quotation
    // straight to a recorder under the loaded options, then makes the PDF through the menu, so
    // both must agree under either setting.
    for (const char* codes : {"1", "0"}) {
        SCOPED_TRACE(codes);
        PrivateProfile::writeString("PrintSettings", "PrintCodes", codes, settingsFileName());
        const QuotationPrintOptions options = QuotationPrintOptions::load();
        RecordingPrintDevice printer;
        QuotationOutputSource source{"Badkamer Jansen", w->findChild<QLineEdit*>("txtLeverdatum")->text(), w->lines(), nullptr, true};
        printQuotation(source, options, printer, [&printer](const QString& m) { FormatPrint(printer, m); });
        // A job that printQuotation leaves open is ended here so the recorded document is complete
        // before its texts are read.
        if (printer.jobActive())
            printer.endDoc();

        // Each pass writes its own file, so the exists check and the text read always concern this
        // pass's PDF.
        const QString pdf = dir.file(QStringLiteral("offerte-%1.pdf").arg(codes));
        ui.expectFile(pdf);
        answerOptions();
        trigger(w, "mnuPdf");
        EXPECT_TRUE(ui.fileRequests().last().fileName.endsWith("Badkamer Jansen.pdf"));
        ASSERT_TRUE(QFileInfo::exists(pdf));
        const QString text = pdfText(pdf);
        EXPECT_EQ(words(text), words(printer.texts().join(' ')));
        // For example, with codes "0" the right side is false, so the article number 1000001 must
        // be missing from the PDF's text.
        EXPECT_EQ(text.contains("1000001"), QByteArray(codes) == "1"); // the option holds
    }
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(DocumentPdfTest, AFailedPdfWriteTellsWhyAndKeepsTheOldFile)
{
    start();
    FrmBestel* w = orderWithLines();
    const QString pdf = dir.file("bestelling.pdf");
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old contents "oud" are what must survive the failed save.
        old.write("oud");
    }
    soundsave::ScopedDiskFull full(100);
    ui.expectFile(pdf);
    // The first scripted answer agrees to replace the existing file; the Ok then acknowledges the
    // error message. That makes exactly two messages.
    ui.expectMessage(MsgAnswer::Yes); // replace the existing file
    ui.expectMessage(MsgAnswer::Ok);
    trigger(w, "mnuPdf");
    ASSERT_EQ(ui.messages().size(), 2);
    // The error names the file it could not write; the check at the end shows the earlier contents
    // were left in place.
    EXPECT_TRUE(ui.messages().last().text.startsWith("Fout tijdens opslaan " + pdf));
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "oud");
}

TEST_F(DocumentPdfTest, MailingHandsThePdfToTheMailProgram)
{
    start();
    FrmBestel* order = orderWithLines();
    {
        // Each mail script lives only inside its block, so PATH is restored at the block's end.
        StandInMail mail;
        trigger(order, "mnuMail");
        const QStringList args = mail.arguments();
        // Expected arguments, in order: "--attach", the PDF path, "--subject", and the document's
        // title.
        ASSERT_EQ(args.size(), 4);
        EXPECT_EQ(args[0], "--attach");
        EXPECT_TRUE(args[1].endsWith("/Bestelling Project Noord.pdf"));
        // The PDF is made under the system temporary folder in a folder of its own, and it is
        // named after the title. The test deletes that whole folder afterwards.
        EXPECT_TRUE(args[1].startsWith(QDir::tempPath()));
        EXPECT_EQ(args[2], "--subject");
        EXPECT_EQ(args[3], "Bestelling Project Noord");
        EXPECT_TRUE(pdfText(args[1]).contains("Knie 15 mm"));
        QDir(QFileInfo(args[1]).path()).removeRecursively();
    }
    FrmOfferte* quotation = newQuotation();
    ASSERT_NE(quotation, nullptr);
    quotation->findChild<QLineEdit*>("txtReferentie")->setText("Badkamer Jansen");
    {
        // Nothing on paper: no PDF, no mail, and the user is told.
        StandInMail mail;
        // The quotation has no lines of its own yet. The scripted Ok answers the "nothing on
        // paper" message, and the mail log stays empty because the script never ran.
        ui.expectMessage(MsgAnswer::Ok);
        answerOptions();
        trigger(quotation, "mnuMail");
        EXPECT_TRUE(mail.arguments().isEmpty());
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(ui.messages().last().text, "Er staat niets op de afdruk; er is geen PDF-bestand gemaakt.");
        // Clearing the record here means the isEmpty check further down sees only the messages of
        // the later mailing.
        ui.clearRecorded();
    }
    quotation->list()->clear();
    // With one article line the printout is no longer empty, so the PDF is made and handed on,
    // with the subject "Offerte Badkamer Jansen".
    quotation->list()->addItems({"2\t1000001\t240,00\tWastafel"});
    quotation->list()->setCurrentRow(0);
    {
        StandInMail mail;
        answerOptions();
        trigger(quotation, "mnuMail");
        const QStringList args = mail.arguments();
        ASSERT_EQ(args.size(), 4);
        EXPECT_EQ(args[3], "Offerte Badkamer Jansen");
        QDir(QFileInfo(args[1]).path()).removeRecursively();
    }
    EXPECT_TRUE(ui.messages().isEmpty());

    // No mail program: the user is told where the PDF is.
    StandInMail failing(3);
    ui.expectMessage(MsgAnswer::Ok);
    trigger(order, "mnuMail");
    ASSERT_EQ(ui.messages().size(), 1);
    const QStringList args = failing.arguments();
    ASSERT_EQ(args.size(), 4);
    EXPECT_TRUE(ui.messages().last().text.contains(QDir::toNativeSeparators(args[1])));
    EXPECT_TRUE(QFileInfo::exists(args[1])); // kept for attaching by hand
    QDir(QFileInfo(args[1]).path()).removeRecursively();
}

TEST_F(DocumentPdfTest, TemplateOpensAsANewQuotationWithTodaysPrices)
{
    start();
    // Saved as a template from a quotation window: into the templates folder.
    FrmOfferte* source = newQuotation();
    ASSERT_NE(source, nullptr);
    source->list()->clear();
    // The stored price is 100,00 for 2 pieces. The second line is plain text with no tabs and must
    // come back unchanged.
    source->list()->addItems({"2\t1000001\t100,00\tWastafel", "Montage volgens afspraak"});
    source->list()->setCurrentRow(0);
    const QString folder = QDir(dir.path()).filePath("sjablonen");
    const QString file = QDir(folder).filePath("badkamer.vdo");
    ui.expectFile(file);
    trigger(source, "mnuTemplate");
    // The template dialog opens in the templates folder under the data folder and offers only .vdo
    // files.
    EXPECT_EQ(ui.fileRequests().last().directory + ui.fileRequests().last().fileName, folder + "/*.vdo");
    ASSERT_TRUE(QFileInfo::exists(file));
    // Saving as a template leaves the window's own document new, with no path.
    EXPECT_EQ(source->windowTitle(), "Offerte [Nieuw]"); // its own document is unchanged
    delete source;

    ui.expectFile(file);
    // Menu entry 8 opens the scripted template as a quotation that has never been saved.
    FrmOfferte* w = newQuotation(8);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ui.fileRequests().last().title, "Nieuw uit sjabloon");
    EXPECT_EQ(ui.fileRequests().last().directory + ui.fileRequests().last().fileName, folder + "/*.vdo");
    EXPECT_EQ(w->windowTitle(), "Offerte [Nieuw]");
    EXPECT_TRUE(w->documentPath().isEmpty());
    ASSERT_GE(w->lines().size(), 2);
    // The price is recomputed from the catalog: gross 120.00 per 1 piece times a quantity of 2
    // gives 240,00, replacing the stored 100,00.
    EXPECT_EQ(w->lines()[0], "2\t1000001\t240,00\tWastafel"); // 2 x 120,00 from the catalog
    EXPECT_EQ(w->lines()[1], "Montage volgens afspraak");
    EXPECT_FALSE(w->changed());

    // Saving asks for a name: the template stays as it was.
    const QByteArray templateBytes = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const QString saved = dir.file("jansen.vdo");
    ui.expectFile(saved);
    // The window has no document path, so SAVE asks for a name. The scripted jansen.vdo becomes
    // the window's path and title, and the template stays as it was.
    DocumentAction::send(w, "SAVE");
    EXPECT_EQ(w->windowTitle(), "Offerte [" + saved + "]");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), templateBytes);
}
