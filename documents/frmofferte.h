#pragma once

#include "documents/documentwindow.h"
#include "documents/quotationoutput.h"
#include "documents/quotationprintoptions.h"
#include "documents/quotationlist.h"
#include "documents/scansequence.h"

#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vandrel {

class ArticleGrid;
class Database;
class FrmOfferte;
class frmOffParam;
class PrintDevice;
class QuotationCatalog;
struct RecalcOptions;
struct QuotationFileContent;

// FrmOfferte: a quotation window. Several can be open. The life cycle, the commands of
// Action and the PDF and e-mail entries are those of every document window
// (DocumentWindow); this window holds the quotation's own fields, list, editors, file,
// print options and templates ("TEMPLATE" starts a new quotation from a template).
class FrmOfferte : public DocumentWindow {
    Q_OBJECT
public:
    // mainWindow: the owner of the text editor and the place its output is shown.
    FrmOfferte(Database* orders, Database* catalog, QWidget* mainWindow);
    ~FrmOfferte() override;

    // A new window that carries out the command ("NEW" or "OPEN").
    static FrmOfferte* open(Database* orders, Database* catalog, QWidget* mainWindow,
                            const QString& command);

    bool LoadOfferte(const QString& path);
    bool SaveOfferte(const QString& path);
    void Recalc(bool reprice);
    void SetArtikel();
    void ShowArtEdit(bool visible);
    QString GetLineField(int index, int field) const;
    void SetLineValue(const QString& amount, int index);

    void mnuT_Click(int index) override;
    void mnuEdit_Click(int index);
    void chkBTW_Click();
    void printQuotation();

    // The list's key rules (true when the key was taken).
    bool List1_KeyDown(QKeyEvent* event);
    void List1_KeyPress(QKeyEvent* event);
    void List1_DblClick();
    void List1_MouseUp(const QPoint& globalPos);
    void List1_DragDrop(ArticleGrid& source);
    void placeEditors();

    QStringList lines() const;
    QListWidget* list() const;
    const QuotationCatalog* catalog() const { return catalog_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void codeDrawn() override;
    void fillNewDocument() override;
    void newDocumentShown() override;
    bool loadDocument(const QString& path) override { return LoadOfferte(path); }
    void loadFailed() override { ensureOneLine(); }
    bool saveDocument(const QString& path) override { return SaveOfferte(path); }
    bool openElsewhere(const QString& path) override;
    bool otherCommand(DocumentCommand command) override;
    void printDocument() override { printQuotation(); }
    std::optional<std::function<void(PrintDevice&)>> pdfPrintout() override;
    void markLastWindow(bool alsoDocument) override;

private:
    void createControls();
    void cmdNewFromTemplate();
    void addTemplateEntries();
    void saveAsTemplate();
    // The print options dialog, as "Af&drukken" shows it: the options, or std::nullopt
    // when the user cancelled (the dialog then stays loaded, as the user left it).
    std::optional<QuotationPrintOptions> askPrintOptions();
    // After a completed run: the dialog is unloaded, which stores the options.
    void unloadPrintOptions();
    QuotationOutputSource outputSource() const;

    int currentRow() const;
    void setCurrentRowOnly(int row);
    void setLine(int row, const QString& text);
    void insertLine(int row, const QString& text);
    void insertAboveCurrent(const QStringList& lines);
    void removeLine(int row);
    void ensureOneLine();
    void insertPageBreak();
    void moveFromEditor(int step);
    void openTextEditor(const QString& typed);
    void openArticleEditor(const QString& typedDigit);
    void articleEditorKey(QLineEdit* box, QKeyEvent* event, bool& handled);
    void quantityChanged();
    void articleLeft();
    // The article box's number (or scanned code) taken into the line; false when refused
    // (a code, or with unknownRefused a number the catalog lacks): the box then holds
    // its earlier number, selected.
    bool takeArticle(bool unknownRefused);
    void articleEntered();
    // The article editor on an empty line, quantity 1, the article box ready for a code.
    void openScanLine(int row);
    enum class EditorWrite { AsTyped, Recalculated, QuantityEdited };
    void writeArticleEditor(EditorWrite how);
    RecalcOptions recalcOptions(bool reprice) const;
    void updateVatNote();

    Database* catalogDb_;
    QPointer<QWidget> mainWindow_;
    std::unique_ptr<QuotationCatalog> catalog_;
    frmOffParam* options_ = nullptr;

    // What the editors remember when they get the focus.
    QString rememberedText_;
    QString rememberedQuantity_;
    QString rememberedAmount_;
    QString rememberedArticle_;
    bool resolvingCode_ = false; // a message about a code is open
    ScanSequence scans_;
    int scanLine_ = -1; // the empty line the article editor opened for the next code

    QCheckBox* chkBTW_ = nullptr;
    QLabel* Label2_ = nullptr;
    QuotationList* List1_ = nullptr;
    QLineEdit* txtEdit_ = nullptr;
    QLineEdit* txtAantal_ = nullptr;
    QLineEdit* txtArtikel_ = nullptr;
    QLineEdit* txtPrijs_ = nullptr;
    QLineEdit* txtOms_ = nullptr;
    QList<QAction*> mnuT_;
    QList<QAction*> mnuEdit_;
};

} // namespace vandrel
