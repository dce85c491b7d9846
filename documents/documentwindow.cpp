/*
 * Runs the life cycle that order and quotation windows share, leaving fields, lines, file format
 * and printout to subclasses through the virtual hooks. Commands arrive as captions on the
 * DocumentAction, are parsed in Action_Change and run by the cmd methods, which call the hooks in
 * a fixed order: the code is drawn before a document is filled or loaded, and on unload the rows
 * go before the code hold and the file. changed_ is set by header edits except while filling_ is
 * true, and cleared after each new, load or close. unloading_ lets closeEvent accept and keeps a
 * closing window from marking itself last. Menu entries and buttons mostly send their command
 * through the same channel, so the busy check applies to them too.
 */
#include "documents/documentwindow.h"

#include "app/core/helpers.h"
#include "app/core/quickpak.h"
#include "app/core/ui.h"
#include "documents/documentcode.h"
#include "documents/documentpdf.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vandrel {

// Only the Shift bit is tested, so Ctrl+Shift+F10 also matches.
bool isContextMenuKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Menu ||
           (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier));
}

// dialogFileName_ starts as the bare pattern, e.g. "*.vdb". The file gets the orders database for
// its office holds, so that database must outlive the window.
DocumentWindow::DocumentWindow(const DocumentWindowKind& kind, Database* orders, QWidget* parent)
    : QWidget(parent, Qt::Window), orders_(orders), kind_(kind)
{
    setObjectName(kind_.windowName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kind_.word);
    dialogFileName_ = QStringLiteral("*.") + kind_.extension;
    Action_ = new DocumentAction(this);
    connect(Action_, &DocumentAction::captionChanged, this, &DocumentWindow::Action_Change);
    file_.setOfficeDatabase(orders_);
}

// A discarded window never ran unload, so its file and code hold are let go here.
DocumentWindow::~DocumentWindow()
{
    file_.release();
    codeHold_.release();
}

// ---------------------------------------------------------------------------------------
// The command channel
// ---------------------------------------------------------------------------------------

void DocumentWindow::Action_Change(const QString& caption)
{
    // While a printout runs (it lets window events run) the document stays as it is: no
    // command, the close box included, is carried out meanwhile.
    if (busy())
        return;
    // FromTemplate and Invalid go to the subclass first; the error text appears only when
    // otherCommand returns false.
    const DocumentCommand command = parseDocumentCommand(caption);
    switch (command) {
    case DocumentCommand::None: return;
    case DocumentCommand::New: cmdNew(); break;
    case DocumentCommand::Open: cmdOpen(true); break;
    case DocumentCommand::FastOpen: cmdOpen(false); break;
    case DocumentCommand::Save: cmdSave(); break;
    case DocumentCommand::SaveAs: cmdSaveAs(); break;
    case DocumentCommand::Close: cmdClose(); break;
    case DocumentCommand::Delete: cmdDelete(); break;
    case DocumentCommand::FromTemplate:
    case DocumentCommand::Invalid:
        if (!otherCommand(command))
            msgBox(invalidCommandText(caption, kind_.windowName), MsgIcon::Critical);
        break;
    }
}

bool DocumentWindow::drawCode()
{
    // codeHold_ is passed along with the database; no value back means there is no orders
    // database.
    const std::optional<int> code = drawDocumentCode(orders_, codeHold_);
    if (!code) {
        // Without the orders database no document can be kept. Only this window goes:
        // ending the whole program here would drop the other windows' unsaved work.
        reportOrdersDatabaseMissing();
        discard();
        return false;
    }
    // The code becomes the tag as decimal text (42 gives "42"), set before codeDrawn so the
    // subclass can read tag().
    tag_ = QString::number(*code);
    codeDrawn();
    return true;
}

void DocumentWindow::discard()
{
    // Set first, so deactivation while hiding does not mark this window as the last one, and a
    // close that arrives meanwhile is accepted.
    unloading_ = true;
    hide();
    deleteLater();
}

void DocumentWindow::showAt150()
{
    // On a small screen the window takes what there is.
    if (const QScreen* s = screen()) {
        // A 1200-pixel window on a screen with 1024 available shrinks to 1024 less 300 twips; a
        // smaller window keeps its size. The 300-twip margin leaves room for the 150-twip offset
        // below.
        const QRect room = s->availableGeometry();
        resize(std::min(width(), room.width() - twipsToPixelsX(300)),
               std::min(height(), room.height() - twipsToPixelsY(300)));
    }
    move(twipsToPixelsX(150), twipsToPixelsY(150));
    show();
}

void DocumentWindow::setCaptionForPath(const QString& path)
{
    setWindowTitle(kind_.word + QStringLiteral(" [") + path + QStringLiteral("]"));
}

void DocumentWindow::setNewCaption()
{
    setWindowTitle(kind_.word + QStringLiteral(" [Nieuw]"));
}

void DocumentWindow::setDocumentPath(const QString& path)
{
    documentPath_ = path;
    // An empty path puts the dialog back on the "*.ext" pattern and the caption on "[Nieuw]";
    // otherwise the dialog starts at the file itself.
    if (path.isEmpty()) {
        dialogFileName_ = QStringLiteral("*.") + kind_.extension;
        setNewCaption();
    } else {
        dialogFileName_ = path;
        setCaptionForPath(path);
    }
}

void DocumentWindow::cmdNew()
{
    if (!drawCode())
        return;
    // Filling writes the header fields, and their textChanged would otherwise mark the new
    // document as changed.
    filling_ = true;
    fillNewDocument();
    filling_ = false;
    setNewCaption();
    showAt150();
    newDocumentShown();
    // Cleared last, because newDocumentShown runs with filling_ already false.
    changed_ = false;
}

void DocumentWindow::cmdOpen(bool withDialog)
{
    // FASTOPEN skips the dialog and opens dialogFileName_ as it stands.
    QString path = dialogFileName_;
    if (withDialog) {
        FileDialogRequest request;
        request.title = kind_.openTitle;
        request.filter = kind_.fileFilter;
        request.fileName = QStringLiteral("*.") + kind_.extension;
        const std::optional<QString> chosen = Ui::instance().openFileName(request);
        if (!chosen) {
            discard(); // the window was made for this command only
            return;
        }
        path = *chosen;
        dialogFileName_ = path;
        // A file the subclass handles elsewhere draws no code, and the window is not shown here.
        if (openElsewhere(path))
            return;
    }
    if (!drawCode())
        return;
    // A failed load still shows the window, emptied by loadFailed; the cleared path makes a later
    // SAVE go through SAVEAS.
    const bool loaded = loadDocument(path);
    if (!loaded)
        loadFailed();
    showAt150();
    activateWindow();
    setDocumentPath(loaded ? path : QString());
    // Loading fills the header fields, whose edits set the flag; the freshly read document starts
    // unchanged.
    changed_ = false;
}

void DocumentWindow::cmdSave()
{
    activateWindow();
    if (documentPath_.isEmpty()) {
        // Sent through the channel rather than called directly, so the busy check in Action_Change
        // applies again.
        DocumentAction::send(this, QStringLiteral("SAVEAS"));
        return;
    }
    saveChecked(documentPath_);
}

bool DocumentWindow::saveChecked(const QString& path)
{
    QString target = path;
    // Also makes sure of the office hold. target is a copy because the "Opslaan als..." answer
    // replaces it.
    const DocumentFile::OnDisk found = file_.beforeSave(target);
    if (found != DocumentFile::OnDisk::AsKnown) {
        const QString shown = QDir::toNativeSeparators(target);
        const bool removed = found == DocumentFile::OnDisk::Removed;
        // Annuleren is the default: an Enter pressed out of habit overwrites nobody's work.
        const int answer = msgBoxWithCaptions(
            removed ? shown + QStringLiteral(" is intussen verwijderd.")
                    : shown + QStringLiteral(" is intussen door een andere werkplek gewijzigd."),
            MsgIcon::Warning,
            {removed ? QStringLiteral("&Opslaan") : QStringLiteral("&Overschrijven"), QStringLiteral("Opslaan &als..."),
             QStringLiteral("Annuleren")},
            windowTitle(), 2);
        // Answer 0 saves or overwrites, 1 asks for another name, and any other answer cancels.
        if (answer == 1) {
            const std::optional<QString> chosen = askDocumentFileName(kind_.saveAsTitle);
            if (!chosen)
                return false;
            target = *chosen; // the same file again was asked about by the dialog
        } else if (answer != 0) {
            return false;
        }
        // Also for a name picked under "Opslaan als...": the dialog already asked about replacing
        // it, so the next save there goes ahead.
        file_.acceptOnDisk(target);
    }
    // On failure saveDocument has shown its message; the document path stays as it was.
    if (!saveDocument(target))
        return false;
    // The caption and dialog name follow only a save that succeeded.
    if (target != documentPath_)
        setDocumentPath(target);
    return true;
}

std::optional<QString> DocumentWindow::askDocumentFileName(const QString& title)
{
    FileDialogRequest request;
    request.title = title;
    request.filter = kind_.fileFilter;
    request.fileName = documentPath_.isEmpty() ? QStringLiteral("*.") + kind_.extension : documentPath_;
    return askSaveFileName(request, kind_.extension);
}

void DocumentWindow::cmdSaveAs()
{
    activateWindow();
    const std::optional<QString> chosen = askDocumentFileName(kind_.saveAsTitle);
    if (chosen)
        saveChecked(*chosen);
}

void DocumentWindow::cmdClose()
{
    // Yes always opens the close-save dialog, even for a document that has a path. A cancelled
    // dialog or failed save keeps the window open; No closes without saving.
    if (changed_) {
        activateWindow();
        const MsgAnswer answer = msgBox(kind_.changedQuestion, MsgIcon::Question, MsgButtons::YesNoCancel, windowTitle());
        if (answer == MsgAnswer::Cancel)
            return;
        if (answer == MsgAnswer::Yes) {
            const std::optional<QString> chosen = askDocumentFileName(kind_.closeSaveTitle);
            if (!chosen || !saveChecked(*chosen))
                return;
        }
        changed_ = false;
    }
    unload();
}

void DocumentWindow::cmdDelete()
{
    activateWindow();
    if (msgBox(kind_.deleteQuestion, MsgIcon::Question, MsgButtons::YesNo, windowTitle()) != MsgAnswer::Yes)
        return;
    // Let go before removing, so this window's own handle and hold are not on the file it deletes.
    // A never-saved document removes nothing and only unloads.
    file_.release();
    changed_ = false;
    if (!documentPath_.isEmpty())
        quickpak::KillFile(documentPath_);
    unload();
}

void DocumentWindow::unload()
{
    // Rows go before the code hold, since the hold lasts as long as rows are kept under the code;
    // the file is let go before the window hides.
    unloading_ = true;
    releaseRows();
    codeHold_.release();
    file_.release();
    hide();
    // Deleted here rather than by close(): when the close box started this, Qt is still
    // handling that close and would take a second one for the same, keeping the window
    // (and its backing store) for the rest of the run.
    deleteLater();
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // Only after unload or discard does a close go through; any other close becomes the CLOSE
    // command.
    if (unloading_) {
        event->accept();
        return;
    }
    // All closing goes through "CLOSE", which asks to save first. Sent through the empty
    // text, so a close box clicked after a cancelled question asks again.
    event->ignore();
    DocumentAction::send(this, QStringLiteral("CLOSE"));
}

void DocumentWindow::changeEvent(QEvent* event)
{
    // A window that loses activation, and is not going away, marks itself the last order or
    // quotation window and the last document window.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !unloading_)
        markLastWindow(true);
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------------------
// Buttons and the menu
// ---------------------------------------------------------------------------------------

void DocumentWindow::Command1_Click(int index)
{
    switch (index) {
    case 0: DocumentAction::send(this, QStringLiteral("CLOSE")); break;
    case 1: printDocument(); break;
    // "Annuleren" clears the flag first, so CLOSE asks nothing and the changes are dropped.
    case 2:
        changed_ = false;
        DocumentAction::send(this, QStringLiteral("CLOSE"));
        break;
    default: break;
    }
}

QList<QPushButton*> DocumentWindow::createButtons()
{
    QList<QPushButton*> buttons;
    const char* captions[] = {"&Sluiten", "Af&drukken", "&Annuleren"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(captions[i]), this);
        // Object names Command10 to Command12, after the button index.
        b->setObjectName(QStringLiteral("Command1%1").arg(i));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        buttons << b;
    }
    return buttons;
}

void DocumentWindow::layOutWindow(QWidget* body, QWidget* note)
{
    auto* buttons = new QHBoxLayout;
    if (note)
        buttons->addWidget(note, 1);
    else
        buttons->addStretch(1);
    Command1_ = createButtons();
    for (QPushButton* b : Command1_)
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    // fileMenu_ and ownEntriesEnd_ exist only from here on, so addFileMenuEntry needs layOutWindow
    // to have run.
    layout->setMenuBar(createDocumentMenu());
    // frame_ is added as it stands, so createHeaderFrame must run before layOutWindow; fieldLabel
    // also parents its labels to frame_.
    layout->addWidget(frame_);
    layout->addWidget(body, 1);
    layout->addLayout(buttons);
}

QList<QAction*> DocumentWindow::createListMenu()
{
    mnuTabel_ = new QMenu(this);
    mnuTabel_->setObjectName(QStringLiteral("mnuTabel"));
    QList<QAction*> entries;
    // The "-" at index 2 still gets the name mnuT3 and a connection, so the remaining indices line
    // up with mnuT_Click's numbering (index + 1).
    const char* captions[] = {"&Alles selecteren", "&Opheffen selecties", "-", "&Kopiëren selectie", "&Plakken",
                              "&Wissen selectie"};
    for (int i = 0; i < 6; ++i) {
        QAction* a = QByteArray(captions[i]) == "-" ? mnuTabel_->addSeparator()
                                                    : mnuTabel_->addAction(QString::fromUtf8(captions[i]));
        a->setObjectName(QStringLiteral("mnuT%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { mnuT_Click(i + 1); });
        entries << a;
    }
    return entries;
}

QGroupBox* DocumentWindow::createHeaderFrame(const QString& caption, int maxLength)
{
    frame_ = new QGroupBox(caption, this);
    frame_->setObjectName(QStringLiteral("Frame1"));
    txtReferentie_ = new QLineEdit(frame_);
    txtReferentie_->setObjectName(QStringLiteral("txtReferentie"));
    txtLeverdatum_ = new QLineEdit(frame_);
    txtLeverdatum_->setObjectName(QStringLiteral("txtLeverdatum"));
    txtReferentie_->setMaxLength(maxLength);
    txtLeverdatum_->setMaxLength(maxLength);
    // Every edit of a header field sets the changed flag.
    connect(txtReferentie_, &QLineEdit::textChanged, this, [this] { setChanged(); });
    connect(txtLeverdatum_, &QLineEdit::textChanged, this, [this] { setChanged(); });
    return frame_;
}

QLabel* DocumentWindow::fieldLabel(const char* caption, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf8(caption), frame_);
    label->setBuddy(buddy);
    return label;
}

QMenuBar* DocumentWindow::createDocumentMenu()
{
    // The document's file entries in a visible place, each reachable by keyboard
    // (Alt+B, then its letter; the buttons keep Alt+S, Alt+D and Alt+A).
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mnuBar"));
    fileMenu_ = bar->addMenu(QStringLiteral("&Bestand"));
    fileMenu_->setObjectName(QStringLiteral("mnuFile"));
    const auto add = [this](const char* name, const char* caption, QKeySequence key, std::function<void()> run) {
        QAction* a = fileMenu_->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    const auto send = [this](const char* command) {
        // The command pointer is kept in the lambda; the callers pass string literals, which live
        // for the whole run.
        return [this, command] { DocumentAction::send(this, QString::fromLatin1(command)); };
    };
    add("mnuFileSave", "&Opslaan", QKeySequence::Save, send("SAVE"));
    add("mnuFileSaveAs", "Opslaan &als...", QKeySequence(), send("SAVEAS"));
    fileMenu_->addSeparator();
    add("mnuFilePdf", "Opslaan als &PDF...", QKeySequence(), [this] { savePdf(); });
    add("mnuFileMail", "&E-mailen...", QKeySequence(), [this] { mailPdf(); });
    // A window's own entries are inserted before this separator: after PDF and e-mail, before
    // printing.
    ownEntriesEnd_ = fileMenu_->addSeparator();
    // Printing and closing go through the button handler, so menu and buttons behave alike.
    add("mnuFilePrint", "Af&drukken", QKeySequence::Print, [this] { Command1_Click(1); });
    fileMenu_->addSeparator();
    add("mnuFileClose", "&Sluiten", QKeySequence(), [this] { Command1_Click(0); });
    return bar;
}

QAction* DocumentWindow::addFileMenuEntry(const char* name, const QString& caption, std::function<void()> run)
{
    auto* a = new QAction(caption, fileMenu_);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, std::move(run));
    fileMenu_->insertAction(ownEntriesEnd_, a);
    return a;
}

void DocumentWindow::addPdfEntries(QMenu* popup)
{
    // "P&DF": the letter P belongs to "&Plakken" in these menus.
    popup->addSeparator();
    QAction* pdf = popup->addAction(QStringLiteral("Opslaan als P&DF..."));
    pdf->setObjectName(QStringLiteral("mnuPdf"));
    connect(pdf, &QAction::triggered, this, &DocumentWindow::savePdf);
    QAction* mail = popup->addAction(QStringLiteral("&E-mailen..."));
    mail->setObjectName(QStringLiteral("mnuMail"));
    connect(mail, &QAction::triggered, this, &DocumentWindow::mailPdf);
}

// ---------------------------------------------------------------------------------------
// PDF and e-mail
// ---------------------------------------------------------------------------------------

QString DocumentWindow::documentTitle() const
{
    // "D:/Orders/Project Noord.vdb" gives "Bestelling Project Noord"; completeBaseName drops only
    // the last suffix ("a.b.vdb" gives "a.b"). An unsaved document with an empty reference gives
    // just "Bestelling".
    QString name = documentPath_.isEmpty() ? txtReferentie_->text().trimmed() : QFileInfo(documentPath_).completeBaseName();
    return name.isEmpty() ? kind_.word : kind_.word + QLatin1Char(' ') + name;
}

void DocumentWindow::savePdf()
{
    // Menu entries call this directly, outside Action_Change, so the busy check is repeated here.
    if (busy())
        return;
    const auto printout = pdfPrintout();
    // No printout means the user cancelled the print options, and no PDF is written.
    if (!printout)
        return;
    // Never saved: offered under its title ("Bestelling Project Noord.pdf").
    savePdfAs(defaultPdfPath(documentPath_, documentTitle()), documentTitle(), *printout);
}

void DocumentWindow::mailPdf()
{
    if (busy())
        return;
    const auto printout = pdfPrintout();
    if (!printout)
        return;
    // The title serves as the subject and the job name; mailDocumentPdf also names the PDF file
    // after the subject.
    mailDocumentPdf(documentTitle(), documentTitle(), *printout);
}

} // namespace vandrel
