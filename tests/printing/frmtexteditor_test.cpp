/*
 * Tests for the editor window that is shared through frmTextEditor::instance(). Each test runs in
 * a fresh temporary directory, drives the editor through its methods and actions, and checks the
 * document, the files written and the messages recorded. A scripted UI answers message boxes and
 * file dialogs from a queue of prepared answers. TearDown clears the modified flag before closing
 * so that no save question is asked, then runs deferred deletes so the closed window is gone.
 * Files are read back as bytes or parsed with readRtf, and printing is captured by a
 * RecordingPrintDevice.
 */
#include "printing/frmtexteditor.h"
#include "printing/frmrapport.h"
#include "printing/previewcontrol.h"
#include "printing/recordingprintdevice.h"
#include "printing/rtfreader.h"

#include "app/core/helpers.h"
#include "app/core/soundsave.h"

#include "scriptedui.h"
#include "testdir.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// Returns the marker "<missing>" instead of an empty array when the file cannot be opened, so an
// existing empty file (as after flushing an empty buffer) stays distinguishable from no file at
// all.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every test gets a fresh editor in a fresh current directory.
class TextEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so TearDown can restore it; the editor writes Offerte.rtf into the current
        // directory, which the tests look for under dir_.
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        editor_ = &frmTextEditor::instance();
    }
    void TearDown() override
    {
        // existing() rather than instance(), so a test that already closed the editor does not get
        // a new window created just to be closed.
        if (frmTextEditor* e = frmTextEditor::existing()) {
            // With the flag cleared, close() has no unsaved changes to ask about, so no queued
            // answer is needed here.
            e->rtfText()->document()->setModified(false);
            e->close();
        }
        // Closing only schedules deletion; running the posted DeferredDelete events destroys the
        // window before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir::setCurrent(previous_);
    }
    QTextEdit& text() { return *editor_->rtfText(); }
    // Clears the modified flag after loading, so only edits made later in a test count as changes
    // that Close, New or Save react to.
    void setText(const QString& plain)
    {
        text().setPlainText(plain);
        text().document()->setModified(false);
    }
    // The anchor goes to from and the cursor to to; from equal to to leaves a bare caret with no
    // selection.
    void select(int from, int to)
    {
        QTextCursor c = text().textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        text().setTextCursor(c);
    }

    // A new temporary directory for each test; ui_ records every message and file request and
    // hands out the answers queued with expectMessage and expectFile.
    test::TestDir dir_;
    test::ScriptedUi ui_;
    QString previous_;
    frmTextEditor* editor_ = nullptr;
};

} // namespace

// WriteText appends each fragment to rtfBuffer; an empty call flushes it: the buffer is written to
// Offerte.rtf, loaded into the editor and cleared. A second flush with nothing buffered writes an
// empty file and empties the text.
TEST_F(TextEditor, WriteTextCollectsAndStoresOfferteRtf)
{
    EXPECT_EQ(&frmTextEditor::instance(), editor_);
    editor_->WriteText("a");
    editor_->WriteText("b");
    EXPECT_EQ(editor_->rtfBuffer(), "ab");
    EXPECT_FALSE(QFile::exists(dir_.file("Offerte.rtf")));
    editor_->WriteText("");
    EXPECT_EQ(readFile(dir_.file("Offerte.rtf")), "ab");
    EXPECT_EQ(text().toPlainText(), "ab");
    EXPECT_TRUE(editor_->rtfBuffer().isEmpty());

    editor_->WriteText("");
    EXPECT_EQ(readFile(dir_.file("Offerte.rtf")), "");
    EXPECT_TRUE(text().toPlainText().isEmpty());

    // An RTF quotation, in the ANSI code page, arrives formatted.
    editor_->WriteText("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\f0\\fs20 ");
    editor_->WriteText(QString::fromUtf8("\\par {\\b Offerte:} café\r\n"));
    editor_->WriteText("\\par }\r\n");
    editor_->WriteText("");
    // The é sent as UTF-8 is stored as a single byte of the ANSI code page declared by \ansi.
    EXPECT_TRUE(readFile(dir_.file("Offerte.rtf")).contains("caf\xe9"));
    // Each \par gives a paragraph break, hence the newline before and after the line.
    EXPECT_EQ(text().toPlainText(), QString::fromUtf8("\nOfferte: café\n"));
    QTextCursor c(text().document());
    // Position 0 is the leading empty paragraph, so position 2 falls inside "Offerte", which was
    // written inside {\b ...}.
    c.setPosition(2);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(ui_.messages().isEmpty());
}

// A directory occupying the file's name makes writing fail: one warning is shown, the text is
// still loaded and the buffer is still cleared.
TEST_F(TextEditor, OfferteRtfThatCannotBeWrittenIsReportedAndStillShown)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("Offerte.rtf")); // a folder where the file goes
    ui_.expectMessage(MsgAnswer::Ok);
    editor_->WriteText("{\\rtf1 niet opgeslagen}");
    editor_->WriteText("");
    ASSERT_EQ(ui_.messages().size(), 1);
    EXPECT_TRUE(ui_.messages()[0].text.startsWith(
        "Het bestand Offerte.rtf kan niet worden geschreven"));
    EXPECT_EQ(ui_.messages()[0].icon, MsgIcon::Warning);
    EXPECT_EQ(text().toPlainText(), "niet opgeslagen");
    EXPECT_TRUE(editor_->rtfBuffer().isEmpty());
}

// The toolbar button menu and the mnuStyleFieldDef actions must insert the same text for each of
// the FieldCount fields; field 7 brings its own line breaks.
TEST_F(TextEditor, FieldsFromMenuAndToolbarList)
{
    auto* button = editor_->findChild<QToolButton*>("FieldList");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Invoegvelden");
    const QList<QAction*> entries = button->menu()->actions();
    ASSERT_EQ(entries.size(), frmTextEditor::FieldCount);
    const char* const expected[] = {"@LIDNUMMER@", "@NAAM@", "@ADRES@", "@POSTCODE@",
                                    "@WOONPLAATS@", "@BOEKINGSDATUM@", "@UITLEENTERMIJN@",
                                    "\n@ARTIKELEN@\n", "@BRIEFDATUM@"};
    for (int i = 0; i < frmTextEditor::FieldCount; ++i) {
        EXPECT_EQ(entries[i]->text(), frmTextEditor::fieldCaption(i));
        setText("");
        entries[i]->trigger();
        EXPECT_EQ(text().toPlainText(), expected[i]) << i;
        setText("");
        editor_->findChild<QAction*>(QString("mnuStyleFieldDef%1").arg(i))->trigger();
        EXPECT_EQ(text().toPlainText(), expected[i]) << i;
    }

    // "Artikelen" in the middle of a line stands on a line of its own.
    setText("abcdef");
    // Caret between "abc" and "def", so field 7's surrounding newlines split the line into three
    // blocks.
    select(3, 3);
    editor_->mnuStyleFieldDef(7);
    ASSERT_EQ(text().document()->blockCount(), 3);
    EXPECT_EQ(text().document()->findBlockByNumber(0).text(), "abc");
    EXPECT_EQ(text().document()->findBlockByNumber(1).text(), "@ARTIKELEN@");
    EXPECT_EQ(text().document()->findBlockByNumber(2).text(), "def");
    // One undo restores "abcdef", so the whole insertion is a single undo step.
    editor_->mnuEditUndo();
    EXPECT_EQ(text().toPlainText(), "abcdef");
}

// Save offers the tag as file name only when it is an RTF path; other tags and an empty tag give
// an empty name. A cancelled dialog (nullopt) writes nothing and leaves the tag unchanged.
TEST_F(TextEditor, SaveOffersTheTagAndWritesRtf)
{
    struct Case {
        QString tag;
        QString preset;
    } cases[] = {{"C:\\offertes\\Klant.RTF", "C:\\offertes\\Klant.RTF"},
                 {"klant.vdo", ""},
                 {"", ""}};
    for (const Case& c : cases) {
        editor_->setTag(c.tag);
        ui_.expectFile(std::nullopt);
        editor_->mnuFileSave();
        const FileDialogRequest& r = ui_.fileRequests().last();
        EXPECT_EQ(r.title, "Opslaan");
        EXPECT_EQ(r.filter, "Opgemaakte offerte (*.rtf)|*.rtf");
        EXPECT_EQ(r.fileName, c.preset) << c.tag.toStdString();
        EXPECT_EQ(editor_->tag(), c.tag);
    }
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty()); // cancelled: nothing

    setText("vet schuin gewoon");
    select(0, 3);
    editor_->toggleBold();
    select(4, 10);
    editor_->toggleItalic();
    EXPECT_TRUE(text().document()->isModified());
    // Given without an extension; the file is then read back as target + ".rtf", so saving adds
    // the extension.
    const QString target = dir_.file("brief");
    ui_.expectFile(target);
    editor_->action("Save")->trigger();
    // A successful save clears the modified flag.
    EXPECT_FALSE(text().document()->isModified());

    QTextDocument back;
    readRtf(readFile(target + ".rtf"), back);
    EXPECT_EQ(back.toPlainText(), "vet schuin gewoon");
    QTextCursor c(&back);
    // Positions 1, 6 and 13 fall inside "vet" (0 to 3), "schuin" (4 to 10) and "gewoon", which
    // were made bold, italic and left plain.
    c.setPosition(1);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(c.charFormat().fontItalic());
    c.setPosition(6);
    EXPECT_TRUE(c.charFormat().fontItalic());
    EXPECT_LT(c.charFormat().fontWeight(), QFont::DemiBold);
    c.setPosition(13);
    EXPECT_FALSE(c.charFormat().fontItalic());
    EXPECT_TRUE(ui_.messages().isEmpty());
}

// The first save writes brief.rtf; the second hits an existing file, so the first queued answer
// (Yes) confirms replacing it and the second (Ok) closes the disk-full error.
TEST_F(TextEditor, SaveOnAFullDiskKeepsTheOldFileAndTheChanges)
{
    const QString target = dir_.file("brief.rtf");
    setText("eerste versie");
    ui_.expectFile(target);
    editor_->mnuFileSave();
    const QByteArray before = readFile(target);
    ASSERT_TRUE(before.startsWith("{\\rtf"));

    setText("tweede versie, veel langer dan de eerste");
    // setText cleared the flag, so it is set again to give Save changes to write.
    text().document()->setModified(true);
    ui_.expectFile(target);
    ui_.expectMessage(MsgAnswer::Yes); // the file exists: replace it
    ui_.expectMessage(MsgAnswer::Ok);
    {
        // The full disk is simulated only while this scope lasts, so later writes work normally.
        soundsave::ScopedDiskFull full(40);
        editor_->mnuFileSave();
    }
    ASSERT_EQ(ui_.messages().size(), 2);
    EXPECT_TRUE(ui_.messages()[0].text.endsWith(" bestaat al.\nWilt u het vervangen?"));
    EXPECT_EQ(ui_.messages()[1].text, "Het bestand " + target + " kan niet worden opgeslagen: De schijf is vol");
    // The failed write leaves the earlier bytes untouched instead of a truncated file.
    EXPECT_EQ(readFile(target), before);
    EXPECT_TRUE(text().document()->isModified()); // nothing is called saved

    // The quotation's own copy, Offerte.rtf, on a full disk: the old one stays too.
    editor_->WriteText("{\\rtf1 oud}");
    editor_->WriteText("");
    const QByteArray offerte = readFile(dir_.file("Offerte.rtf"));
    ui_.expectMessage(MsgAnswer::Ok);
    {
        // Offerte.rtf goes through the same path: with the write failing, the previous file stays
        // and the new text is still shown.
        soundsave::ScopedDiskFull full(0);
        editor_->WriteText("{\\rtf1 nieuw}");
        editor_->WriteText("");
    }
    EXPECT_TRUE(ui_.messages().last().text.startsWith("Het bestand Offerte.rtf kan niet worden geschreven: De schijf is vol"));
    EXPECT_EQ(readFile(dir_.file("Offerte.rtf")), offerte);
    EXPECT_EQ(text().toPlainText(), "nieuw"); // shown all the same
}

// Skipped when neither libreoffice nor soffice is on the path. Otherwise the saved RTF is
// converted to UTF-8 text to check that é and € come out as written.
TEST_F(TextEditor, SavedFileOpensInLibreOffice)
{
    QString office = QStandardPaths::findExecutable("libreoffice");
    if (office.isEmpty())
        office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";

    setText(QString::fromUtf8("Offerte voor café\nTotaal € 12,50"));
    select(0, 7);
    editor_->toggleBold();
    ui_.expectFile(dir_.file("lo.rtf"));
    editor_->mnuFileSave();
    QProcess convert;
    convert.setWorkingDirectory(dir_.path());
    convert.start(office, {"--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir",
                           dir_.path(), dir_.file("lo.rtf")});
    // Conversion can take long when LibreOffice starts cold, hence two minutes.
    ASSERT_TRUE(convert.waitForFinished(120000));
    QString txt = QString::fromUtf8(readFile(dir_.file("lo.txt")));
    // LibreOffice's text export may start with a byte order mark and use CRLF line ends; both are
    // removed before comparing.
    txt.remove(QChar(0xFEFF));
    txt.replace("\r\n", "\n");
    EXPECT_EQ(txt.trimmed(), QString::fromUtf8("Offerte voor café\nTotaal € 12,50"));
    // And with its bold and italic: LibreOffice writes it back as RTF.
    QProcess again;
    again.setWorkingDirectory(dir_.path());
    // A separate output folder is needed because converting lo.rtf to RTF in the same folder would
    // produce a file with the same name.
    QDir(dir_.path()).mkdir("lo");
    again.start(office, {"--headless", "--convert-to", "rtf", "--outdir", dir_.file("lo"),
                         dir_.file("lo.rtf")});
    ASSERT_TRUE(again.waitForFinished(120000));
    QTextDocument back;
    readRtf(readFile(dir_.file("lo/lo.rtf")), back);
    QTextCursor c(&back);
    // Position 1 lies in "Offerte" (0 to 7, made bold) and position 10 in "voor", which was left
    // plain.
    c.setPosition(1);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
    c.setPosition(10);
    EXPECT_LT(c.charFormat().fontWeight(), QFont::DemiBold);
}

// The Bold, Italic, Underline and alignment actions are checked from the format at the cursor. A
// selection with mixed weight leaves Bold unchecked, and toggling then makes the whole selection
// bold.
TEST_F(TextEditor, StyleButtonsFollowTheSelection)
{
    setText("vet normaal");
    select(0, 3);
    editor_->action("Bold")->trigger();
    EXPECT_TRUE(editor_->action("Bold")->isChecked());
    select(4, 11);
    EXPECT_FALSE(editor_->action("Bold")->isChecked());
    select(0, 11); // mixed: released, and a toggle makes it all bold
    EXPECT_FALSE(editor_->action("Bold")->isChecked());
    editor_->toggleBold();
    EXPECT_TRUE(editor_->action("Bold")->isChecked());
    // A bare caret inside the now-bold text still reports bold.
    select(5, 5);
    EXPECT_TRUE(editor_->action("Bold")->isChecked());
    editor_->toggleUnderline();
    EXPECT_TRUE(editor_->action("Underline")->isChecked());
    EXPECT_FALSE(editor_->action("Italic")->isChecked());

    EXPECT_TRUE(editor_->action("Align Left")->isChecked());
    editor_->action("Center")->trigger();
    EXPECT_EQ(text().document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_TRUE(editor_->action("Center")->isChecked());
    EXPECT_FALSE(editor_->action("Align Left")->isChecked());
    editor_->setAlignment(Qt::AlignRight);
    EXPECT_TRUE(editor_->action("Align Right")->isChecked());
    EXPECT_FALSE(editor_->action("Center")->isChecked());

    // An ActivationChange while the window is not active unchecks all six style actions.
    QEvent deactivate(QEvent::ActivationChange); // the window is not active here
    QApplication::sendEvent(editor_, &deactivate);
    for (const char* key : {"Bold", "Italic", "Underline", "Align Left", "Center", "Align Right"})
        EXPECT_FALSE(editor_->action(key)->isChecked()) << key;
}

// applyFont sets every attribute of FontChoice on the selection, and selectionFont reads them back
// from the selection; the second word keeps its plain format.
TEST_F(TextEditor, FontChoiceIsPresetFromAndAppliedToTheSelection)
{
    setText("een twee");
    select(0, 3);
    FontChoice choice;
    choice.family = "Courier New";
    choice.pointSize = 14;
    choice.bold = true;
    choice.italic = true;
    choice.underline = true;
    choice.strikeOut = true;
    choice.color = QColor(255, 0, 0);
    editor_->applyFont(choice);
    select(0, 3);
    const FontChoice preset = editor_->selectionFont();
    EXPECT_EQ(preset.family, "Courier New");
    EXPECT_DOUBLE_EQ(preset.pointSize, 14);
    EXPECT_TRUE(preset.bold && preset.italic && preset.underline && preset.strikeOut);
    EXPECT_EQ(preset.color, QColor(255, 0, 0));
    select(4, 8);
    EXPECT_FALSE(editor_->selectionFont().bold);
    EXPECT_FALSE(editor_->selectionFont().strikeOut);
}

// Cut places both plain text and a text/rtf copy on the clipboard. Paste inserts only the plain
// text, so the HTML bold offered here is not taken over.
TEST_F(TextEditor, ClipboardCarriesTextAndRtfAndPastesText)
{
    setText("knip dit");
    select(0, 4);
    editor_->toggleBold();
    select(0, 4);
    editor_->mnuEditCut();
    EXPECT_EQ(text().toPlainText(), " dit");
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "knip");
    QTextDocument rtf;
    readRtf(data->data("text/rtf"), rtf);
    EXPECT_EQ(rtf.toPlainText(), "knip");

    auto* html = new QMimeData;
    html->setHtml("<b>vet</b>");
    html->setText("vet");
    // QClipboard takes ownership of the QMimeData, so it is not deleted here.
    QApplication::clipboard()->setMimeData(html);
    // After the cut the text is " dit"; pasting at 0 gives "vet dit", with position 1 inside the
    // pasted word.
    select(0, 0);
    editor_->action("Paste")->trigger();
    EXPECT_EQ(text().toPlainText(), "vet dit");
    QTextCursor c(text().document());
    c.setPosition(1);
    EXPECT_LT(c.charFormat().fontWeight(), QFont::DemiBold);
}

// Collects the open preview windows among the top-level widgets, so tests can count them.
QList<frmRapport*> previewWindows()
{
    QList<frmRapport*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmRapport*>(w))
            found << f;
    return found;
}

// Joins the text of every rich-text item the device recorded.
QString richText(const RecordingPrintDevice& device)
{
    QString text;
    for (const PrintItem& item : device.items(PrintItem::Kind::RichText))
        text += item.text;
    return text;
}

// ScopedPrintDevice routes printing to the recording device for this scope. An empty document
// opens no window and starts no job. A preview opens a window on page 1 with the blue Arial Narrow
// 8-point header font and no header or footer text. Each later request opens another window, while
// Print ends exactly one job without leaving a window.
TEST_F(TextEditor, PreviewAndPrintGoThroughThePreviewWindow)
{
    RecordingPrintDevice printer;
    ScopedPrintDevice redirect(printer);

    // An empty document opens nothing and prints nothing.
    setText("");
    editor_->action("Preview")->trigger();
    editor_->PrintData(false);
    // Runs deferred deletes first, so a window that was only scheduled for deletion is not
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(previewWindows().isEmpty());
    EXPECT_EQ(printer.jobsEnded(), 0);

    setText("Offerte voor de klant");
    editor_->action("Preview")->trigger();
    ASSERT_EQ(previewWindows().size(), 1);
    frmRapport* form = previewWindows()[0];
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Afdrukvoorbeeld: Tekstbewerker");
    PreviewControl* control = form->vsPrinter1();
    EXPECT_TRUE(control->preview());
    EXPECT_EQ(control->previewPage(), 1);
    EXPECT_EQ(control->pageCount(), 1);
    EXPECT_TRUE(richText(control->device()).contains("Offerte voor de klant"));
    EXPECT_EQ(control->headerColor(), QColor(0, 0, 255));
    EXPECT_EQ(control->headerFont().name, "Arial Narrow");
    EXPECT_DOUBLE_EQ(control->headerFont().size, 8);
    EXPECT_FALSE(control->headerFont().bold || control->headerFont().italic ||
                 control->headerFont().underline);
    EXPECT_TRUE(control->header().isEmpty() && control->footer().isEmpty());
    EXPECT_EQ(printer.jobsEnded(), 0); // a preview prints nothing by itself

    // Every request makes its own window.
    editor_->PrintData(true);
    EXPECT_EQ(previewWindows().size(), 2);

    // Printing goes straight to the printer, without a window left behind.
    editor_->action("Print")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(printer.jobsEnded(), 1);
    EXPECT_TRUE(richText(printer).contains("Offerte voor de klant"));
    EXPECT_EQ(previewWindows().size(), 2);
    for (frmRapport* f : previewWindows())
        f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ui_.messages().isEmpty());
}

// Open loads the chosen file and stores its path as the tag, while a file that cannot be read
// gives a message and keeps the current text. With unsaved edits, Cancel stops Close, New and
// closing the window, and No goes ahead and discards them.
TEST_F(TextEditor, FileMenuAndClosing)
{
    // Open loads the chosen file and remembers it for saving.
    QFile rtf(dir_.file("brief.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write("{\\rtf1 uit een bestand}");
    rtf.close();
    ui_.expectFile(dir_.file("brief.rtf"));
    editor_->action("Open")->trigger();
    EXPECT_EQ(ui_.fileRequests().last().title, "Open");
    EXPECT_EQ(ui_.fileRequests().last().filter, "All Files (*.*)|*.*");
    EXPECT_EQ(text().toPlainText(), "uit een bestand");
    EXPECT_EQ(editor_->tag(), dir_.file("brief.rtf"));

    ui_.expectFile(dir_.file("bestaat-niet.rtf"));
    ui_.expectMessage(MsgAnswer::Ok);
    editor_->mnuFileOpen();
    EXPECT_TRUE(ui_.messageTexts().last().contains("kan niet worden gelezen"));
    EXPECT_EQ(text().toPlainText(), "uit een bestand");

    // Edits are not thrown away unasked.
    text().textCursor().insertText("extra ");
    ui_.expectMessage(MsgAnswer::Cancel);
    editor_->mnuFileClose();
    EXPECT_EQ(text().toPlainText(), "extra uit een bestand");
    ui_.expectMessage(MsgAnswer::No);
    editor_->mnuFileNew();
    EXPECT_TRUE(text().toPlainText().isEmpty());
    EXPECT_TRUE(editor_->tag().isEmpty());

    // Closing the editor leaves the other windows alone; the next use makes a new one.
    QWidget other;
    other.show();
    text().textCursor().insertText("weg");
    ui_.expectMessage(MsgAnswer::Cancel);
    // close() returns false when the question is cancelled, and the same window stays registered.
    EXPECT_FALSE(editor_->close());
    EXPECT_EQ(frmTextEditor::existing(), editor_);
    ui_.expectMessage(MsgAnswer::No);
    EXPECT_TRUE(editor_->close());
    // Only after deferred deletion does existing() return null; other top-level widgets stay open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmTextEditor::existing(), nullptr);
    EXPECT_TRUE(other.isVisible());
    // The next instance() builds a new, empty, minimised window with the plain caption.
    editor_ = &frmTextEditor::instance();
    EXPECT_TRUE(text().toPlainText().isEmpty());
    EXPECT_EQ(editor_->windowTitle(), "Tekstbewerker");
    EXPECT_TRUE(editor_->windowState() & Qt::WindowMinimized);
    // Zero pending answers proves each queued answer was used, so every expected question was
    // actually asked.
    EXPECT_EQ(ui_.pendingAnswers(), 0);
}

// The wrap width is the control's width less 400 twips in pixels. In a 20 by 20 window it must
// stay positive.
TEST_F(TextEditor, LayoutWrapsInsideTheControlAndSurvivesATinyWindow)
{
    editor_->setWindowState(Qt::WindowNoState);
    editor_->resize(800, 600);
    editor_->show();
    QCoreApplication::processEvents();
    const int wrap = text().lineWrapColumnOrWidth();
    EXPECT_EQ(wrap, text().width() - twipsToPixelsX(400));
    editor_->resize(20, 20);
    QCoreApplication::processEvents();
    EXPECT_GT(text().lineWrapColumnOrWidth(), 0);
}

// Without a colon the caption is prefixed with "Afdrukvoorbeeld: ". Otherwise everything after the
// first colon, leading space included, follows "Afdrukvoorbeeld:", so "a:b:c" gives
// "Afdrukvoorbeeld:b:c".
TEST(TextEditorCaption, PreviewCaption)
{
    EXPECT_EQ(frmTextEditor::previewCaption("Tekstbewerker"), "Afdrukvoorbeeld: Tekstbewerker");
    EXPECT_EQ(frmTextEditor::previewCaption("Tekst: brief.rtf"), "Afdrukvoorbeeld: brief.rtf");
    EXPECT_EQ(frmTextEditor::previewCaption("a:b:c"), "Afdrukvoorbeeld:b:c");
}
