/*
 * A quotation window: a header with reference, date and a VAT switch sits above a list in which
 * each item is one text line of the quotation. Line editors float over the current row. One editor
 * holds the whole line, and four boxes hold quantity, article, description and amount. Their key
 * and focus events arrive in eventFilter, and their textChanged handlers pass the edits to the
 * quotationedit helpers. The helpers work on a copy of all lines, and only the rows they report
 * changed are written back. The filling_ flag marks text set by the code, so those handlers ignore
 * it. The remembered* fields hold the values seen on focus-in or when an editor opens, for Escape,
 * refusals and quantity edits.
 */
#include "documents/frmofferte.h"

#include "app/core/settings.h"

#include "app/core/events.h"
#include "app/core/helpers.h"
#include "app/core/quickpak.h"
#include "app/core/sharedstate.h"
#include "app/core/ui.h"
#include "browser/articleclipboard.h"
#include "catalogdb/database.h"
#include "catalogdb/eanlookup.h"
#include "documents/articledrop.h"
#include "documents/documentaction.h"
#include "documents/documentcode.h"
#include "documents/documentdate.h"
#include "documents/frmoffparam.h"
#include "documents/orderrules.h"
#include "documents/quotationcalc.h"
#include "documents/quotationcatalog.h"
#include "documents/quotationedit.h"
#include "documents/quotationfile.h"
#include "documents/quotationline.h"
#include "documents/quotationoutput.h"
#include "printing/formatprint.h"
#include "printing/frmtexteditor.h"
#include "printing/printdevice.h"
#include "printing/qtprintdevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace vandrel {

namespace {

// Name of the window kind; it is the first entry of quotationKind below.
const QString windowName = QStringLiteral("FrmOfferte");
// Pairs of description and pattern, separated by '|' and ended by '||'; the .rtf entry lets a
// formatted file be chosen, which openElsewhere then hands to the text editor.
const QString fileFilter = QStringLiteral(
    "Vandrel offerte (*.vdo)|*.vdo|Opgemaakte offerte (*.rtf)|*.rtf|Alle bestanden (*.*)|*.*||");

// Both Return and keypad Enter count; only the Control bit is tested, so Ctrl+Shift+Enter matches
// as well.
bool isCtrlEnter(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier);
}

// True for Shift, Control or Alt; Insert and Delete on the list act only with one of these, while
// Up and Down act only without any.
bool anyModifier(const QKeyEvent* e)
{
    return e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------------------------

const DocumentWindowKind quotationKind{windowName,
                                  QStringLiteral("Offerte"),
                                  QStringLiteral("vdo"),
                                  fileFilter,
                                  QStringLiteral("Open offerte"),
                                  QStringLiteral("Opslaan Offerte"),
                                  QStringLiteral("Opslaan offerte"),
                                  QStringLiteral("Deze offerte is gewijzigd. Wilt u de wijzigingen opslaan?"),
                                  QStringLiteral("Weet u zeker dat u deze offerte wilt verwijderen?")};

// catalogDb_ serves the EAN lookups in takeArticle; catalog_ is a product cursor over the same
// database that gives prices and descriptions to recalculation, article lookup and output.
FrmOfferte::FrmOfferte(Database* orders, Database* catalog, QWidget* mainWindow)
    : DocumentWindow(quotationKind, orders), catalogDb_(catalog), mainWindow_(mainWindow)
{
    catalog_ = std::make_unique<ProductsCursor>(catalog);
    createControls();
    resize(820, 600);
}

// The shared LastQuotationWindow pointer is cleared only while it still names this window, so a
// mark set by another window stays.
FrmOfferte::~FrmOfferte()
{
    file_.release();
    catalog_.reset();
    if (shared().LastQuotationWindow == this)
        shared().LastQuotationWindow = nullptr;
}

// The command is sent through DocumentAction before the pointer is returned, so the caller gets a
// window that already acts on it.
FrmOfferte* FrmOfferte::open(Database* orders, Database* catalog, QWidget* mainWindow, const QString& command)
{
    auto* w = new FrmOfferte(orders, catalog, mainWindow);
    DocumentAction::send(w, command);
    return w;
}

void FrmOfferte::createControls()
{
    // No more than the file gives back on reading.
    createHeaderFrame(QStringLiteral("Offertegegevens"), quotationfile::headerLineLength);
    // Wide enough for a date written in the widest digits, plus room for the box's own margins.
    txtLeverdatum_->setMaximumWidth(txtLeverdatum_->fontMetrics().horizontalAdvance(QStringLiteral("88-88-88888")) + 24);
    chkBTW_ = new QCheckBox(QStringLiteral("BTW:"), frame_);
    chkBTW_->setObjectName(QStringLiteral("chkBTW"));
    chkBTW_->setLayoutDirection(Qt::RightToLeft); // the caption in front of the box, as a label
    Label2_ = new QLabel(frame_);
    Label2_->setObjectName(QStringLiteral("Label2"));
    Label2_->setWordWrap(true);
    auto* fields = new QGridLayout(frame_);
    // fieldLabel makes a caption tied to its buddy widget.
    const auto label = [this](const char* text, QWidget* buddy) { return fieldLabel(text, buddy); };
    fields->addWidget(label("Referentie:", txtReferentie_), 0, 0);
    fields->addWidget(txtReferentie_, 0, 1, 1, 3);
    fields->addWidget(label("Offertedatum:", txtLeverdatum_), 1, 0);
    fields->addWidget(txtLeverdatum_, 1, 1);
    fields->addWidget(chkBTW_, 1, 2);
    fields->addWidget(Label2_, 1, 3);
    // Column 3 takes the spare width, so the VAT note can wrap there instead of widening the
    // frame.
    fields->setColumnStretch(3, 1);
    // Needs both chkBTW_ and Label2_, so it runs only after both exist.
    updateVatNote();

    List1_ = new QuotationList(this);

    // The editors lie over the current line of the list.
    txtEdit_ = new QLineEdit(List1_->viewport());
    txtEdit_->setObjectName(QStringLiteral("txtEdit"));
    txtEdit_->setMaxLength(quotationfile::listLineLength); // what a quotation file keeps
    txtEdit_->hide();
    // Each article box is a child of the list's viewport, so it lies over the rows. It starts
    // hidden and sends its keys and focus changes through eventFilter.
    const auto box = [this](const char* name) {
        auto* b = new QLineEdit(List1_->viewport());
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
        b->installEventFilter(this);
        return b;
    };
    txtAantal_ = box("txtAantal");
    txtArtikel_ = box("txtArtikel");
    txtOms_ = box("txtOms");
    txtPrijs_ = box("txtPrijs");
    txtPrijs_->setAlignment(Qt::AlignRight);
    txtEdit_->installEventFilter(this);

    layOutWindow(List1_, nullptr);
    mnuT_ = createListMenu();
    // This separator, named mnuT7, is appended to mnuT_ after the list entries; the edit entries
    // follow it in the same menu.
    QAction* beforeEdit = mnuTabel_->addSeparator();
    beforeEdit->setObjectName(QStringLiteral("mnuT7"));
    mnuT_ << beforeEdit;
    // A "-" entry becomes a separator, and the index i is kept for every entry, so
    // mnuEdit_Click(i) matches the position; index 5 is the separator and has no case there.
    const char* editEntries[] = {"&Nieuwe Pagina", "Ko&rtingspercentage", "&Sub-totaal", "&BTW-totaal",
                                 "&Totaal", "-", "Prijzen &herberekenen"};
    for (int i = 0; i < 7; ++i) {
        QAction* a = QByteArray(editEntries[i]) == "-" ? mnuTabel_->addSeparator()
                                                       : mnuTabel_->addAction(QString::fromUtf8(editEntries[i]));
        a->setObjectName(QStringLiteral("mnuEdit%1").arg(i));
        // i is captured by value, so each action calls with its own index.
        connect(a, &QAction::triggered, this, [this, i] { mnuEdit_Click(i); });
        mnuEdit_ << a;
    }
    addPdfEntries(mnuTabel_);
    addTemplateEntries();

    connect(chkBTW_, &QCheckBox::clicked, this, &FrmOfferte::chkBTW_Click);
    // Each change in the whole-line editor is written straight into the current line. A change is
    // skipped while filling_ is set or while the editor is hidden, so loading the editor's text is
    // not counted as an edit.
    connect(txtEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (filling_ || !txtEdit_->isVisible())
            return;
        setLine(currentRow(), text);
        setChanged();
    });
    // A quantity edit takes its own path, which compares against the quantity and amount
    // remembered on focus-in.
    connect(txtAantal_, &QLineEdit::textChanged, this, [this] { quantityChanged(); });
    // Article and description edits are written to the line as typed.
    const auto rewrite = [this] {
        if (filling_)
            return;
        SetArtikel();
        setChanged();
    };
    connect(txtArtikel_, &QLineEdit::textChanged, this, rewrite);
    connect(txtOms_, &QLineEdit::textChanged, this, rewrite);
    // An amount edit is written with the Recalculated flag passed to writeArticleFields.
    connect(txtPrijs_, &QLineEdit::textChanged, this, [this] {
        if (filling_)
            return;
        writeArticleEditor(EditorWrite::Recalculated);
        setChanged();
    });
    // The editors move with the current row; placeEditors does nothing while both are hidden.
    connect(List1_, &QListWidget::currentRowChanged, this, [this] { placeEditors(); });

    // With these filtered as well, focus on the header, the buttons or the list hides the article
    // boxes, and focus leaving them marks this as the last quotation window.
    for (QWidget* w : QList<QWidget*>{List1_, txtReferentie_, txtLeverdatum_, chkBTW_} +
                          QList<QWidget*>(Command1_.begin(), Command1_.end()))
        w->installEventFilter(this);
}

// "in" or "ex" is joined to "clusief", so the note reads inclusief while the box is checked and
// exclusief otherwise.
void FrmOfferte::updateVatNote()
{
    Label2_->setText(QStringLiteral("(Alle vermelde prijzen zijn in Euro en ") +
                     (chkBTW_->isChecked() ? QStringLiteral("in") : QStringLiteral("ex")) +
                     QStringLiteral("clusief btw)"));
}

// ---------------------------------------------------------------------------------------
// The quotation's own part of the life cycle
// ---------------------------------------------------------------------------------------

void FrmOfferte::codeDrawn()
{
    // The code is reserved by a row that holds only it; the row stays.
    orders_->execute(QStringLiteral("INSERT INTO BestelRegels (OrderCode) VALUES (%1)").arg(tag_));
}

// Only the header is filled here; the first empty line is added by newDocumentShown.
void FrmOfferte::fillNewDocument()
{
    const QuotationFileContent content = quotationfile::newQuotation(documentToday());
    txtReferentie_->setText(content.reference);
    txtLeverdatum_->setText(content.date);
}

// A new quotation starts with one empty line that is current and focused, so typing opens an
// editor at once.
void FrmOfferte::newDocumentShown()
{
    List1_->addItem(QString());
    List1_->setFocus();
    setCurrentRowOnly(0);
}

// The extension test ignores case. Any other extension returns false, so the caller loads the file
// as a quotation. For .rtf this window unloads itself after handing the path to the shared text
// editor.
bool FrmOfferte::openElsewhere(const QString& path)
{
    if (!path.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive))
        return false;
    // A formatted quotation belongs to the text editor.
    frmTextEditor& editor = frmTextEditor::instance();
    editor.loadFile(path);
    editor.setTag(path);
    editor.showNormal();
    editor.raise();
    editor.activateWindow();
    unload();
    return true;
}

// Only FromTemplate is handled here; false leaves every other command to the caller.
bool FrmOfferte::otherCommand(DocumentCommand command)
{
    if (command != DocumentCommand::FromTemplate)
        return false;
    cmdNewFromTemplate();
    return true;
}


// LastQuotationWindow is set on every call, LastDocumentWindow only when asked; eventFilter passes
// false when focus leaves the header, list or buttons.
void FrmOfferte::markLastWindow(bool alsoDocument)
{
    shared().LastQuotationWindow = this;
    if (alsoDocument)
        shared().LastDocumentWindow = this;
}

// ---------------------------------------------------------------------------------------
// The quotation file
// ---------------------------------------------------------------------------------------

bool FrmOfferte::LoadOfferte(const QString& path)
{
    // A window whose tag_ is empty loads nothing and reports failure without a message.
    if (tag_.isEmpty())
        return false;
    QuotationFileContent content;
    int error = 0;
    // load fills error on failure, and quickpak::ErrorMsg turns it into the text of the warning.
    if (!quotationfile::load(file_, path, content, error)) {
        msgBox(QStringLiteral("Fout tijdens inlezen ") + path + QStringLiteral(": ") + quickpak::ErrorMsg(error),
               MsgIcon::Warning, MsgButtons::Ok, QStringLiteral("LoadOrder"));
        return false;
    }
    // Handlers that check filling_ ignore the widgets being refilled, so the load is not counted
    // as an edit.
    filling_ = true;
    txtReferentie_->setText(content.reference);
    // A second line that is no date (a damaged or foreign file) is shown as it stands.
    txtLeverdatum_->setText(shownDocumentDate(content.date));
    List1_->clear();
    List1_->addItems(content.lines);
    filling_ = false;
    // A file with no lines still leaves one empty line to stand on.
    ensureOneLine();
    setCurrentRowOnly(0);
    return true;
}

// The date is saved as the text in the box, and the lines in list order, just as lines() returns
// them.
bool FrmOfferte::SaveOfferte(const QString& path)
{
    QuotationFileContent content;
    content.reference = txtReferentie_->text();
    content.date = txtLeverdatum_->text();
    content.lines = lines();
    int error = 0;
    if (!quotationfile::save(file_, path, content, error)) {
        msgBox(QStringLiteral("Fout tijdens opslaan ") + path + QStringLiteral(": ") + quickpak::ErrorMsg(error),
               MsgIcon::Warning, MsgButtons::Ok, QStringLiteral("SaveOfferte"));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Lines and amounts
// ---------------------------------------------------------------------------------------

QStringList FrmOfferte::lines() const
{
    // A copy of every item's text in list order; the helpers edit this copy and return the rows
    // they changed.
    QStringList out;
    out.reserve(List1_->count());
    for (int i = 0; i < List1_->count(); ++i)
        out << List1_->item(i)->text();
    return out;
}

QListWidget* FrmOfferte::list() const
{
    return List1_;
}

// An index outside the list gives an empty text to the field parser instead of failing.
QString FrmOfferte::GetLineField(int index, int field) const
{
    const QListWidgetItem* item = List1_->item(index);
    return quotation::GetLineField(item ? item->text() : QString(), field);
}

// Does nothing for an index outside the list. The item is rewritten only when setLineAmount
// reports that it changed the text.
void FrmOfferte::SetLineValue(const QString& amount, int index)
{
    QListWidgetItem* item = List1_->item(index);
    if (!item)
        return;
    QString text = item->text();
    if (quotationedit::setLineAmount(text, amount))
        item->setText(text);
}

// reprice asks the recalculation to take prices from the catalog again; vatIncluded follows the
// checkbox at the moment of the call.
RecalcOptions FrmOfferte::recalcOptions(bool reprice) const
{
    RecalcOptions options;
    options.reprice = reprice;
    options.vatIncluded = chkBTW_->isChecked();
    options.catalog = catalog_.get();
    return options;
}

// recalcQuotation returns the indexes of the lines it rewrote in work, and only those items get
// new text. Recalc does not call setChanged; its callers do.
void FrmOfferte::Recalc(bool reprice)
{
    WaitCursor hourglass;
    QStringList work = lines();
    for (int i : recalcQuotation(work, recalcOptions(reprice)))
        List1_->item(i)->setText(work[i]);
}

int FrmOfferte::currentRow() const
{
    return List1_->currentRow();
}

// An out-of-range row, including any row of an empty list, is ignored. ClearAndSelect drops every
// other selected row, so the new row is the only one selected.
void FrmOfferte::setCurrentRowOnly(int row)
{
    if (row < 0 || row >= List1_->count())
        return;
    List1_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    List1_->scrollToItem(List1_->item(row));
}

// A row outside the list is ignored.
void FrmOfferte::setLine(int row, const QString& text)
{
    if (QListWidgetItem* item = List1_->item(row))
        item->setText(text);
}

void FrmOfferte::insertLine(int row, const QString& text)
{
    // The row is clamped, so -1 inserts at the top and a row past the end appends; with 3 lines,
    // row 7 inserts at 3.
    List1_->insertItem(std::clamp(row, 0, List1_->count()), text);
}

// BatchInProgress is raised for the inserts and then set back to what it was, so a batch already
// running keeps its flag.
void FrmOfferte::insertAboveCurrent(const QStringList& newLines)
{
    if (newLines.isEmpty())
        return;
    const bool wasBatch = shared().BatchInProgress;
    shared().BatchInProgress = true;
    int row = currentRow();
    // With no current row the lines are appended at the end.
    if (row < 0)
        row = List1_->count();
    // Inserted from the last to the first, each above the current line: they keep their
    // order and the current line stays the line it was.
    for (qsizetype i = newLines.size() - 1; i >= 0; --i)
        insertLine(row, newLines[i]);
    // The old current line now stands n rows lower, and it is selected again. For example, with
    // current row 2 and three new lines, these take rows 2–4 and row 5 becomes current. When
    // appending, row + n equals count, so no row is selected.
    if (row + newLines.size() < List1_->count())
        List1_->setCurrentRow(int(row + newLines.size()), QItemSelectionModel::ClearAndSelect);
    shared().BatchInProgress = wasBatch;
    setChanged();
}

void FrmOfferte::removeLine(int row)
{
    // takeItem hands over the item, which is deleted here; callers that may empty the list call
    // ensureOneLine afterwards.
    delete List1_->takeItem(row);
    setChanged();
}

void FrmOfferte::ensureOneLine()
{
    // The list always has a line to stand on, so typing can start again.
    if (List1_->count() == 0)
        List1_->addItem(QString());
}

void FrmOfferte::insertPageBreak()
{
    // One page-break line goes above the current line, and the current line keeps its place.
    insertAboveCurrent({quotation::pageBreakLine()});
}

// Writes the four article boxes into the current line without the Recalculated flag.
void FrmOfferte::SetArtikel()
{
    writeArticleEditor(EditorWrite::AsTyped);
}

// QuantityEdited passes the quantity and amount remembered on focus-in to quantityEdited, which
// works out the new line. The other modes write the fields as they stand, with Recalculated only
// for edits of the amount. Nothing happens without a current row.
void FrmOfferte::writeArticleEditor(EditorWrite how)
{
    const int row = currentRow();
    if (row < 0)
        return;
    quotationedit::ArticleFields fields;
    fields.quantity = txtAantal_->text();
    fields.article = txtArtikel_->text();
    fields.amount = txtPrijs_->text();
    fields.description = txtOms_->text();
    QStringList work = lines();
    const QList<int> changed =
        how == EditorWrite::QuantityEdited
            ? quotationedit::quantityEdited(work, row, fields, rememberedQuantity_, rememberedAmount_, recalcOptions(false))
            : quotationedit::writeArticleFields(work, row, fields, recalcOptions(false),
                                                how == EditorWrite::Recalculated);
    for (int i : changed)
        setLine(i, work[i]);
    // The amount box shows what the line holds, except while the user types into it.
    if (txtPrijs_->text() != fields.amount && !txtPrijs_->hasFocus()) {
        // filling_ keeps txtPrijs_'s own textChanged handler from writing the line a second time.
        filling_ = true;
        txtPrijs_->setText(fields.amount);
        filling_ = false;
    }
}

// The four boxes are always shown or hidden together; they are positioned only when shown.
void FrmOfferte::ShowArtEdit(bool visible)
{
    for (QLineEdit* b : {txtAantal_, txtArtikel_, txtPrijs_, txtOms_})
        b->setVisible(visible);
    if (visible)
        placeEditors();
}

void FrmOfferte::placeEditors()
{
    QListWidgetItem* item = List1_->currentItem();
    // Nothing is placed without a current item, or while both the line editor and the article
    // boxes are hidden.
    if (!item || (!txtEdit_->isVisible() && !txtAantal_->isVisible()))
        return;
    QRect row = List1_->visualItemRect(item);
    // The height comes from the list's rowHeight, not from the item rectangle, so the editors keep
    // the height of one line.
    row.setHeight(List1_->rowHeight());
    txtEdit_->setGeometry(row);
    // columnRect cuts the row into the columns of QuotationList, so each box covers its own field.
    txtAantal_->setGeometry(List1_->columnRect(row, QuotationList::QuantityColumn));
    txtArtikel_->setGeometry(List1_->columnRect(row, QuotationList::ArticleColumn));
    txtOms_->setGeometry(List1_->columnRect(row, QuotationList::DescriptionColumn));
    txtPrijs_->setGeometry(List1_->columnRect(row, QuotationList::AmountColumn));
}

// ---------------------------------------------------------------------------------------
// Keys on the list and in the editors
// ---------------------------------------------------------------------------------------

bool FrmOfferte::List1_KeyDown(QKeyEvent* event)
{
    const int row = currentRow();
    switch (event->key()) {
    // With a modifier, an empty line goes above the current one and becomes current. Insert
    // without a modifier is still consumed.
    case Qt::Key_Insert:
        if (anyModifier(event)) {
            insertLine(std::max(row, 0), QString());
            setCurrentRowOnly(std::max(row, 0));
            setChanged();
        }
        return true;
    case Qt::Key_Delete:
        // With a modifier, the current line is removed. The next line, or the new last line,
        // becomes current; for example, deleting row 2 of 3 leaves row 1 current.
        if (anyModifier(event) && row >= 0) {
            removeLine(row);
            ensureOneLine();
            setCurrentRowOnly(std::min(row, List1_->count() - 1));
        }
        return true;
    case Qt::Key_Down:
        // A plain Down on the last line appends an empty line and moves to it; otherwise it falls
        // through to the Up handling.
        if (!anyModifier(event) && row == List1_->count() - 1) {
            List1_->addItem(QString());
            setCurrentRowOnly(List1_->count() - 1);
            setChanged();
            return true;
        }
        [[fallthrough]];
    case Qt::Key_Up:
        // With several rows selected, a plain Up or Down first narrows the selection to the
        // current row. Returning false lets the list still move.
        if (!anyModifier(event) && List1_->selectedItems().size() > 1 && row >= 0)
            setCurrentRowOnly(row);
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only Ctrl+Enter inserts a page break; a plain Enter is consumed and does nothing.
        if (isCtrlEnter(event))
            insertPageBreak();
        return true;
    default:
        return false;
    }
}

void FrmOfferte::List1_KeyPress(QKeyEvent* event)
{
    const QString text = event->text();
    // Keys without text, and those pressed with Control or Alt, open no editor.
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    const QListWidgetItem* current = List1_->currentItem();
    // The first character and the current line's text decide which editor opens and what text is
    // passed on to it.
    const quotationedit::EditorStart start =
        quotationedit::editorForCharacter(text[0], current ? current->text() : QString());
    switch (start.editor) {
    case quotationedit::LineEditor::Text: openTextEditor(start.typed); break;
    case quotationedit::LineEditor::Article: openArticleEditor(start.typed); break;
    case quotationedit::LineEditor::None: break;
    }
}

void FrmOfferte::List1_DblClick()
{
    // A double-click acts as a typed space, so it picks the editor by the same rule as the
    // keyboard.
    QKeyEvent blank(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    List1_KeyPress(&blank);
}

void FrmOfferte::openTextEditor(const QString& typed)
{
    // The editor needs a current line, so one is made and chosen first.
    ensureOneLine();
    if (currentRow() < 0)
        setCurrentRowOnly(0);
    ShowArtEdit(false);
    // filling_ keeps this setText from being written back; rememberedText_ is what Escape
    // restores.
    filling_ = true;
    rememberedText_ = List1_->currentItem()->text();
    txtEdit_->setText(rememberedText_);
    filling_ = false;
    txtEdit_->show();
    placeEditors();
    txtEdit_->setFocus();
    txtEdit_->setCursorPosition(int(txtEdit_->text().size()));
    // The typed character is inserted outside filling_, so it goes into the line through
    // textChanged.
    if (!typed.isEmpty())
        txtEdit_->insert(typed);
}

void FrmOfferte::openArticleEditor(const QString& typedDigit)
{
    ensureOneLine();
    if (currentRow() < 0)
        setCurrentRowOnly(0);
    txtEdit_->hide();
    // The current line is split into its four fields to fill the boxes.
    const auto fields = quotationedit::ArticleFields::of(List1_->currentItem()->text());
    filling_ = true;
    txtAantal_->setText(fields.quantity);
    txtArtikel_->setText(fields.article);
    txtPrijs_->setText(fields.amount);
    txtOms_->setText(fields.description);
    // These are the values compared against by quantity edits and by a refused article code.
    rememberedQuantity_ = txtAantal_->text();
    rememberedAmount_ = txtPrijs_->text();
    rememberedArticle_ = txtArtikel_->text();
    filling_ = false;
    ShowArtEdit(true);
    txtAantal_->setFocus();
    // A typed digit replaces the quantity outside filling_, so quantityChanged writes it into the
    // line.
    if (!typedDigit.isEmpty())
        txtAantal_->setText(typedDigit);
    txtAantal_->setCursorPosition(int(txtAantal_->text().size()));
}

void FrmOfferte::quantityChanged()
{
    if (filling_)
        return;
    // Also when the amount stays the same: the line takes the new quantity (or rate).
    writeArticleEditor(EditorWrite::QuantityEdited);
    setChanged();
}

// On leaving the article box an unknown number is kept as typed, since takeArticle gets false.
void FrmOfferte::articleLeft()
{
    takeArticle(false);
}

// Returns false only when the code is refused. An unchanged number, or a call made while a lookup
// or its message is under way, returns true at once. EanLookup maps the text to an article number,
// or to nothing when it cannot be used.
bool FrmOfferte::takeArticle(bool unknownRefused)
{
    QString number = txtArtikel_->text();
    if (number == rememberedArticle_ || resolvingCode_)
        return true;
    // A scanned EAN code becomes its article's own number; refused, the box gets back
    // what it held (kept here: the box's focus-in while a message closes remembers anew),
    // selected, so the next code replaces it.
    const QString previous = rememberedArticle_;
    const auto refuse = [&] {
        rememberedArticle_ = previous;
        txtArtikel_->setText(previous);
        txtArtikel_->selectAll();
        // The line opened for the next code stays empty until a code is taken.
        if (previous.isEmpty() && currentRow() == scanLine_)
            setLine(scanLine_, QString());
        return false;
    };
    resolvingCode_ = true;
    const std::optional<QString> entry = EanLookup(catalogDb_).articleEntry(number);
    resolvingCode_ = false;
    if (!entry)
        return refuse();
    // An EAN code is replaced by its article number; this setText goes through the article handler
    // and writes the line.
    if (*entry != number) {
        number = *entry;
        txtArtikel_->setText(number);
    }
    rememberedArticle_ = number;
    // The catalog lookup gives the amount and description for this number at the quantity in the
    // box.
    const auto article = quotationedit::lookUpArticle(*catalog_, number, txtAantal_->text());
    if (!article) {
        if (!unknownRefused)
            return true; // a number of the user's own, typed and left
        // resolvingCode_ stays set while the message is open, so the focus changes it causes do
        // not start a second lookup.
        resolvingCode_ = true;
        msgBox(QStringLiteral("Er is geen artikel met nummer ") + number.trimmed() + QStringLiteral(" gevonden"),
               MsgIcon::Warning);
        resolvingCode_ = false;
        return refuse();
    }
    // Both setText calls run outside filling_, so the handlers write the found amount and
    // description into the line.
    txtPrijs_->setText(article->amount);
    txtOms_->setText(article->description);
    return true;
}

void FrmOfferte::articleEntered()
{
    // A barcode scanner ends each code with Enter: the line is done and the next code
    // gets a line of its own, the article box ready for it.
    if (txtArtikel_->text().trimmed().isEmpty() || resolvingCode_)
        return;
    const int row = currentRow();
    if (!takeArticle(true))
        return;
    const std::optional<qint64> number = quotation::articleNumber(txtArtikel_->text());
    // A repeat is only checked on the line opened for scanning, and never on the first row, since
    // there is no line above it.
    if (number && row == scanLine_ && row > 0) {
        // The article of the line above scanned again: one more on that line.
        const auto articleOfLine = [this, row](qint64 key) -> std::optional<qint32> {
            if (key != row - 1)
                return std::nullopt;
            const auto n = quotation::articleNumber(GetLineField(int(key), 2));
            return n ? std::optional<qint32>(qint32(*n)) : std::nullopt;
        };
        if (scans_.repeatedLine(qint32(*number), articleOfLine)) {
            // The line above gets one more, this line is emptied, and the same row is opened again
            // for the next code; Recalc then brings the amounts up to date.
            setLine(row - 1, quotationedit::oneMore(List1_->item(row - 1)->text()));
            setLine(row, QString());
            openScanLine(row);
            Recalc(false);
            setChanged();
            return;
        }
    }
    // A text that is not a number is recorded as article 0.
    scans_.entered(row, number ? qint32(*number) : 0);
    insertLine(row + 1, QString());
    setCurrentRowOnly(row + 1);
    setChanged();
    openScanLine(row + 1);
}

void FrmOfferte::openScanLine(int row)
{
    // Opened on the current line first, then the quantity is preset to 1 under filling_. The line
    // therefore stays unwritten until an article is taken, and the article box gets focus for the
    // next code.
    openArticleEditor(QString());
    filling_ = true;
    txtAantal_->setText(QStringLiteral("1"));
    filling_ = false;
    txtArtikel_->setFocus();
    // scanLine_ marks the row that a refusal empties and on which a repeated scan is detected.
    scanLine_ = row;
}

void FrmOfferte::moveFromEditor(int step)
{
    txtEdit_->hide();
    ShowArtEdit(false);
    List1_->setFocus();
    const int row = currentRow();
    // Moving down from the last line appends an empty line first, so Down always lands on a line.
    if (step > 0 && row == List1_->count() - 1) {
        List1_->addItem(QString());
        setChanged();
    }
    // The clamp keeps Up on row 0 at row 0.
    setCurrentRowOnly(std::clamp(row + step, 0, List1_->count() - 1));
}

void FrmOfferte::articleEditorKey(QLineEdit* box, QKeyEvent* event, bool& handled)
{
    // handled stays true for every case below except the last; true keeps the key from the box.
    handled = true;
    if (isCtrlEnter(event)) {
        ShowArtEdit(false);
        List1_->setFocus();
        insertPageBreak();
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        moveFromEditor(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    }
    if (box == txtArtikel_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        articleEntered();
        return;
    }
    const QString text = event->text();
    // In every article box, including the description, a typed "." becomes ",".
    if (text == QLatin1String(".")) {
        box->insert(QStringLiteral(","));
        return;
    }
    // In the amount box, printable characters that cannot be part of an amount are dropped.
    // Control characters such as Backspace pass on to the box.
    if (box == txtPrijs_ && !text.isEmpty() && text[0].unicode() >= 32 &&
        !quotationedit::isAmountCharacter(text[0]))
        return; // not a character of an amount
    handled = false;
}

bool FrmOfferte::eventFilter(QObject* watched, QEvent* event)
{
    // The four article boxes share one key handler; the whole-line editor and the other filtered
    // widgets are told apart below.
    const bool isBox = watched == txtAantal_ || watched == txtArtikel_ || watched == txtPrijs_ || watched == txtOms_;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isBox) {
            bool handled = false;
            articleEditorKey(static_cast<QLineEdit*>(watched), key, handled);
            return handled;
        }
        if (watched == txtEdit_) {
            if (key->key() == Qt::Key_Escape) {
                // Escape puts back the line as it was when the editor opened, undoing the changes
                // written while typing.
                setLine(currentRow(), rememberedText_);
                txtEdit_->hide();
                List1_->setFocus();
                return true;
            }
            if (isCtrlEnter(key)) {
                txtEdit_->hide();
                List1_->setFocus();
                insertPageBreak();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter makes an empty line below and opens the editor on it again, so line after
                // line can be typed.
                txtEdit_->hide();
                List1_->setFocus();
                const int row = currentRow() + 1;
                insertLine(row, QString());
                setCurrentRowOnly(row);
                setChanged();
                openTextEditor(QString());
                return true;
            }
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                moveFromEditor(key->key() == Qt::Key_Down ? 1 : -1);
                return true;
            }
        }
        break;
    }
    case QEvent::FocusIn:
        // Remembered on focus-in, these are the starting point that QuantityEdited compares with.
        if (watched == txtAantal_) {
            rememberedQuantity_ = txtAantal_->text();
            rememberedAmount_ = txtPrijs_->text();
        } else if (watched == txtArtikel_) {
            rememberedArticle_ = txtArtikel_->text();
        } else if (!isBox && watched != txtEdit_) {
            // Focus on the header, the buttons or the list hides the article boxes.
            ShowArtEdit(false); // the header, the buttons or the list
        }
        break;
    case QEvent::FocusOut:
        // Hiding loses nothing, since every change in txtEdit_ was already written into the line.
        if (watched == txtEdit_)
            txtEdit_->hide();
        else if (watched == txtArtikel_)
            articleLeft();
        else if (!isBox)
            markLastWindow(false);
        break;
    default:
        break;
    }
    // After its own handling each event still goes on to the base filter.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Drops, the popup menu, the VAT switch and the buttons
// ---------------------------------------------------------------------------------------

void FrmOfferte::List1_DragDrop(ArticleGrid& source)
{
    WaitCursor hourglass;
    // The dropped grid rows become quotation lines inserted above the current one, in their order.
    insertAboveCurrent(quotationedit::droppedLines(droppedArticles(source)));
    List1_->setFocus();
}

void FrmOfferte::List1_MouseUp(const QPoint& globalPos)
{
    const bool selection = !List1_->selectedItems().isEmpty();
    // Entries 1, 3 and 5 of mnuT_ are enabled only while lines are selected, entry 4 only while
    // the article clipboard holds rows.
    mnuT_[1]->setEnabled(selection);
    mnuT_[3]->setEnabled(selection);
    mnuT_[5]->setEnabled(selection);
    mnuT_[4]->setEnabled(articleClipboard().count() > 0);
    mnuTabel_->popup(globalPos);
}

void FrmOfferte::mnuT_Click(int index)
{
    switch (index) {
    case 1: List1_->selectAll(); break;
    case 2: List1_->clearSelection(); break;
    case 4: {
        // The selected lines are collected in list order; copiedLines gives both rows for the
        // article clipboard and plain text for the system clipboard.
        QStringList selected;
        for (int i = 0; i < List1_->count(); ++i) {
            if (List1_->item(i)->isSelected())
                selected << List1_->item(i)->text();
        }
        if (selected.isEmpty()) {
            msgBox(QStringLiteral("U dient eerst 1 of meerdere regels te selecteren"), MsgIcon::Information);
            return;
        }
        const quotationedit::CopiedLines copied = quotationedit::copiedLines(selected);
        articleClipboard().replace(copied.rows);
        QApplication::clipboard()->setText(copied.text);
        break;
    }
    case 5: {
        // The clipboard rows become lines inserted above the current line.
        insertAboveCurrent(quotationedit::pastedLines(articleClipboard().rows()));
        break;
    }
    case 6: {
        const bool wasBatch = shared().BatchInProgress;
        shared().BatchInProgress = true;
        int first = -1;
        // Deleting from the bottom keeps the indexes of rows not yet visited valid, and first ends
        // as the lowest deleted index. With rows 2 and 5 of 7 selected, 5 and then 2 go, and row 2
        // of the 5 left becomes current.
        for (int i = List1_->count() - 1; i >= 0; --i) {
            if (List1_->item(i)->isSelected()) {
                delete List1_->takeItem(i);
                first = i;
            }
        }
        shared().BatchInProgress = wasBatch;
        if (first >= 0) {
            ensureOneLine();
            setCurrentRowOnly(std::min(first, List1_->count() - 1));
            setChanged();
        }
        break;
    }
    default: break;
    }
}

void FrmOfferte::mnuEdit_Click(int index)
{
    // A calculation line goes above the current line, or at the top with none. Recalc(false) then
    // fills it without repricing.
    const auto insertCalculation = [this](const QString& line) {
        const int row = std::max(currentRow(), 0);
        insertLine(row, line);
        setCurrentRowOnly(row);
        setChanged();
        Recalc(false);
    };
    switch (index) {
    case 0: insertPageBreak(); break;
    case 1: insertCalculation(quotation::discountLine()); break;
    case 2: insertCalculation(quotation::subtotalLine()); break;
    case 3: insertCalculation(quotation::vatLine()); break;
    case 4: insertCalculation(quotation::totalLine()); break;
    case 6:
        if (msgBox(QStringLiteral("Als u doorgaat worden alle prijzen vervangen door standaard bruto-prijzen uit het "
                                  "artikelbestand.\nWilt u doorgaan met deze bewerking?"),
                   MsgIcon::Warning, MsgButtons::YesNo, QStringLiteral("Prijzen herberekenen")) == MsgAnswer::Yes) {
            // Every price is taken from the catalog again, after the user says Yes.
            Recalc(true);
            setChanged();
        }
        break;
    default: break;
    }
}

void FrmOfferte::chkBTW_Click()
{
    // A VAT switch reprices every line, since prices then include or exclude VAT.
    updateVatNote();
    setChanged();
    Recalc(true);
}

// ---------------------------------------------------------------------------------------
// "Af&drukken"
// ---------------------------------------------------------------------------------------

std::optional<QuotationPrintOptions> FrmOfferte::askPrintOptions()
{
    // The dialog is made once and kept between calls until unloadPrintOptions.
    if (!options_)
        options_ = new frmOffParam(this);
    if (!options_->ask())
        return std::nullopt; // the dialog stays loaded, hidden, as the user left it
    return options_->options();
}

void FrmOfferte::unloadPrintOptions()
{
    // Settings are written before the dialog goes; if that fails the user is told, and the dialog
    // is still deleted.
    if (!options_)
        return;
    if (!options_->unloadSettings())
        tellSettingsWriteFailed();
    options_->deleteLater();
    options_ = nullptr;
}

QuotationOutputSource FrmOfferte::outputSource() const
{
    // A snapshot of header, lines and catalog cursor; the output routines take it instead of the
    // widgets.
    QuotationOutputSource source;
    source.reference = txtReferentie_->text();
    source.date = txtLeverdatum_->text();
    source.lines = lines();
    source.catalog = catalog_.get();
    return source;
}

void FrmOfferte::printQuotation()
{
    // Cancelling the options leaves the dialog loaded and prints nothing.
    const std::optional<QuotationPrintOptions> chosen = askPrintOptions();
    if (!chosen)
        return;
    const QuotationPrintOptions& options = *chosen;
    const QuotationOutputSource source = outputSource();
    {
        WaitCursor hourglass;
        pumpEvents();
        switch (options.output()) {
        case QuotationPrintOptions::Output::Printer: {
            PrintDevice& device = currentPrintDevice();
            // The job name is set only on the system printer; other devices keep their own.
            if (&device == &systemPrinter())
                systemPrinter().setJobName(documentTitle());
            vandrel::printQuotation(source, options, device, [&device](const QString& m) { FormatPrint(device, m); });
            // A job still open after printing is ended here.
            if (device.jobActive())
                device.endDoc();
            break;
        }
        case QuotationPrintOptions::Output::Editor: {
            frmTextEditor& editor = frmTextEditor::instance();
            // The RTF arrives in pieces, each written to the shared text editor, which then opens
            // over the main window or, without one, over this window.
            writeQuotationRtf(source, options, [&editor](const QString& piece) { editor.WriteText(piece); });
            editor.WriteText(QString());
            editor.showNormalAt(mainWindow_ ? mainWindow_->geometry() : geometry());
            break;
        }
        case QuotationPrintOptions::Output::TabFile: {
            FileDialogRequest request;
            request.title = QStringLiteral("Exporteren huidige offerte");
            request.filter = QStringLiteral("Tab-gescheiden bestand (*.tab)|*.tab||");
            request.fileName = QStringLiteral("offerte.tab");
            // Cancelling the file name returns before the dialog is unloaded.
            const std::optional<QString> chosenFile = askSaveFileName(request, QStringLiteral("tab"));
            if (!chosenFile)
                return; // the options dialog is not unloaded
            const int error = quotationfile::writeTabFile(*chosenFile, quotationTabText(source, options));
            // A nonzero code from writeTabFile is shown as a number.
            if (error) {
                msgBox(QStringLiteral("Er is een DOS-fout opgetreden: ") + QString::number(error), MsgIcon::Critical,
                       MsgButtons::Ok, QStringLiteral("Exporteren"));
            }
            break;
        }
        }
    }
    // Reached after every finished output, and after a failed tab file too, but not after a
    // cancelled file name.
    unloadPrintOptions();
}

} // namespace vandrel
