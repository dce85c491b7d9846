#pragma once

#include "documents/documentaction.h"
#include "documents/documentfile.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QPushButton;

namespace vandrel {

class Database;
class PrintDevice;

// The keys that open a list's right-button menu from the keyboard: the menu key and
// Shift+F10.
bool isContextMenuKey(const QKeyEvent* event);

// What tells an order window from a quotation window in the life cycle they share.
struct DocumentWindowKind {
    QString windowName;      // "FrmBestel": the object name and the invalid-command text
    QString word;            // "Bestelling": captions, the PDF's title, the mail subject
    QString extension;       // "vdb", without the dot
    QString fileFilter;      // of the open and save dialogs
    QString openTitle;       // "Open bestelling"
    QString saveAsTitle;     // "Opslaan bestelling"
    QString closeSaveTitle;  // the save dialog of the question on closing
    QString changedQuestion; // "Deze bestelling is gewijzigd. ..."
    QString deleteQuestion;  // "Weet u zeker dat u deze bestelling wilt verwijderen?"
};

// A document window: the life cycle an order and a quotation share. Commands come
// through the hidden label Action ("NEW", "OPEN", "FASTOPEN", "SAVE", "SAVEAS", "CLOSE",
// "DELETE"); the window holds its file while it shows it, asks before closing with
// unsaved changes, and writes its printout as a PDF or hands it to the mail program. A
// window keeps only what is its own: its fields, its lines, its file format and its
// printout. It deletes itself when it unloads.
class DocumentWindow : public QWidget {
    Q_OBJECT
public:
    // orders: the orders database, in whose BestelRegels the window keeps its code.
    DocumentWindow(const DocumentWindowKind& kind, Database* orders, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    void Action_Change(const QString& caption);
    // The buttons: 0 "&Sluiten", 1 "Af&drukken", 2 "&Annuleren".
    void Command1_Click(int index);
    // The lines' right-button menu: 1 "&Alles selecteren", 2 "&Opheffen selecties", 4
    // "&Kopiëren selectie", 5 "&Plakken", 6 "&Wissen selectie".
    virtual void mnuT_Click(int index) = 0;

    // The window's tag: its document code ("" before the first command).
    QString tag() const { return tag_; }
    QString documentPath() const { return documentPath_; }
    bool changed() const { return changed_; }
    // "Bestelling <name>" / "Offerte <name>": the PDF's title and the mail's subject;
    // the name is the file's name, or the reference while the document was never saved.
    QString documentTitle() const;

    // "Opslaan als &PDF..." and "&E-mailen...".
    void savePdf();
    void mailPdf();

protected:
    // --- what each window does in its own way ---
    // The code under which the window keeps its rows has been drawn (tag() holds it).
    virtual void codeDrawn() {}
    // "NEW": the fields of a new document.
    virtual void fillNewDocument() = 0;
    // After "NEW" has shown the window.
    virtual void newDocumentShown() {}
    // Reads the file into the window (holding it); false after a message.
    virtual bool loadDocument(const QString& path) = 0;
    // The window shows an empty document after a load that failed.
    virtual void loadFailed() {}
    // Writes the file; false after a message.
    virtual bool saveDocument(const QString& path) = 0;
    // A chosen file that belongs elsewhere (a quotation's ".rtf"): true when handled.
    virtual bool openElsewhere(const QString&) { return false; }
    // A command only this kind of window knows; false: not valid here.
    virtual bool otherCommand(DocumentCommand) { return false; }
    // Unloading: the window's rows go.
    virtual void releaseRows() {}
    // "Af&drukken".
    virtual void printDocument() = 0;
    // The printout for a PDF; std::nullopt when the user cancelled (print options).
    virtual std::optional<std::function<void(PrintDevice&)>> pdfPrintout() = 0;
    // The window is the last order or quotation window (and document window).
    virtual void markLastWindow(bool alsoDocument) = 0;
    // While true (a printout runs) no command and no PDF is carried out.
    virtual bool busy() const { return false; }

    // --- for the windows ---
    // Draws the code; false when there is no orders database (told, window discarded).
    bool drawCode();
    // Drops a window that never showed a document.
    void discard();
    void unload();
    void showAt150();
    void setCaptionForPath(const QString& path);
    void setNewCaption();
    // The document path after a load: the file, or none when it could not be read (a
    // later save must not overwrite a file the user did not choose again).
    void setDocumentPath(const QString& path);
    // The save dialog of the window's kind, its extension added, an existing file
    // replaced only when the user says so.
    std::optional<QString> askDocumentFileName(const QString& title);
    // The "&Bestand" menu bar and the buttons, built once for both windows; a window
    // adds its own entries before the last part of the menu.
    QMenuBar* createDocumentMenu();
    QList<QPushButton*> createButtons();
    // The frame of the header fields ("Frame1") with txtReferentie and txtLeverdatum
    // made, each taking at most maxLength characters, and a caption label for a field in it; the window lays them out.
    QGroupBox* createHeaderFrame(const QString& caption, int maxLength);
    QLabel* fieldLabel(const char* caption, QWidget* buddy);
    QMenu* fileMenu() const { return fileMenu_; }
    // The window's layout: the menu bar, the header frame, the lines (body) and the row of
    // buttons, with note at its left (nullptr: room).
    void layOutWindow(QWidget* body, QWidget* note);
    // The lines' right-button menu ("mnuTabel") with the entries both windows share, as
    // mnuT1..mnuT6 (3 a separator), each running mnuT_Click; the window adds its own.
    QList<QAction*> createListMenu();
    QMenu* mnuTabel_ = nullptr;
    QList<QPushButton*> Command1_;
    // Adds a window's own entry to the "&Bestand" menu, after the PDF and e-mail entries.
    QAction* addFileMenuEntry(const char* name, const QString& caption, std::function<void()> run);
    // The PDF and e-mail entries of a list's right-button menu.
    void addPdfEntries(QMenu* popup);
    void setChanged() { if (!filling_) changed_ = true; }

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    Database* orders_;
    DocumentFile file_;
    OfficeLock codeHold_; // the code tag_ on the office server, for as long as rows are kept under it
    QString tag_;
    QString documentPath_;
    QString dialogFileName_;
    bool changed_ = false;
    bool filling_ = false;
    bool unloading_ = false;
    DocumentAction* Action_ = nullptr;
    QGroupBox* frame_ = nullptr;
    QLineEdit* txtReferentie_ = nullptr;
    QLineEdit* txtLeverdatum_ = nullptr;

private:
    void cmdNew();
    void cmdOpen(bool withDialog);
    void cmdSave();
    void cmdSaveAs();
    // Saves to path, asking first when another seat or copy changed or removed that file
    // since the window read or last wrote it; the document path follows a save under another
    // name. False when nothing was saved (failed, or the user cancelled).
    bool saveChecked(const QString& path);
    void cmdClose();
    void cmdDelete();

    DocumentWindowKind kind_;
    QMenu* fileMenu_ = nullptr;
    QAction* ownEntriesEnd_ = nullptr;
};

} // namespace vandrel
