/*
 * Runs one order window: the header fields (reference, delivery date, address, pick-up), a grid of
 * order lines, the order file and its printout. The grid's OrderLinesModel shows rows held by an
 * OrderLineStore, which bindData2 creates under the window's tag_ code once codeDrawn runs; until
 * then loading, editing and adding lines do nothing. Lines come in by typing, by scanning EAN
 * codes, by dropping rows from an ArticleGrid, or by pasting from the article clipboard. Saving
 * and printing both build the header from the widgets and take the lines from the store. The
 * window shares state with the rest of the program through shared(): the last order and document
 * window, and the BatchInProgress flag.
 */
#include "documents/frmbestel.h"

#include "app/core/events.h"
#include "app/core/helpers.h"
#include "app/core/quickpak.h"
#include "app/core/sharedstate.h"
#include "app/core/ui.h"
#include "browser/articlegrid.h"
#include "catalogdb/database.h"
#include "catalogdb/eanlookup.h"
#include "catalogdb/engineerror.h"
#include "catalogdb/scanfile.h"
#include "documents/articledrop.h"
#include "documents/catalogcursor.h"
#include "documents/documentaction.h"
#include "documents/documentcode.h"
#include "documents/documentdate.h"
#include "documents/orderlinesmodel.h"
#include "documents/orderlinestore.h"
#include "documents/orderprint.h"
#include "printing/printdevice.h"
#include "printing/qtprintdevice.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

namespace vandrel {

namespace {

const QString windowName = QStringLiteral("FrmBestel");
const QString fileFilter = QStringLiteral("Vandrel bestelling (*.vdb)|*.vdb|Alle bestanden (*.*)|*.*||");

// The order grid: takes catalog rows dropped from the main window and shows the window's
// popup menu on the right button instead of its own handling of the click.
class OrderTable : public QTableView {
public:
    // The table is a child of the window and keeps a plain pointer to it: drops and a finished
    // Artikel cell are passed back to it, and the right button and the context-menu key call the
    // stored menu function.
    OrderTable(FrmBestel* window, std::function<void(const QPoint&)> menu)
        : QTableView(window), window_(window), menu_(std::move(menu))
    {
        setObjectName(QStringLiteral("Table"));
        // Item views receive drag events on their viewport, so both the view and the viewport must
        // accept drops.
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
        // The drop position is never used: Table_DragDrop gets only the source grid.
        setDropIndicatorShown(false);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        // When acceptArticleDrag refuses, the event is ignored, so the cursor shows that no drop
        // is possible here.
        if (!acceptArticleDrag(e))
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (!acceptArticleDrag(e))
            e->ignore();
    }
    void dropEvent(QDropEvent* e) override
    {
        // A drop that does not come from an ArticleGrid is ignored; for an accepted drop, the rows
        // are read from the source grid itself, not from the mime data.
        ArticleGrid* source = articleDragSource(e->mimeData(), e->source());
        if (!source) {
            e->ignore();
            return;
        }
        // A copy action tells the drag source that its data was copied, not moved.
        e->setDropAction(Qt::CopyAction);
        e->accept(); // ends the source's drag
        window_->Table_DragDrop(*source);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // The context-menu key opens the same menu as the right button, at the centre of the
        // current cell, or at the viewport's top-left corner when there is no current cell and
        // visualRect is invalid.
        if (isContextMenuKey(e)) {
            const QRect cell = visualRect(currentIndex());
            menu_(viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint(0, 0)));
            e->accept();
            return;
        }
        QTableView::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The right-button press is swallowed so it neither moves the current cell nor changes the
        // selection; the menu opens on release.
        if (e->button() == Qt::RightButton) {
            e->accept();
            return;
        }
        QTableView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::RightButton) {
            e->accept();
            menu_(e->globalPosition().toPoint());
            return;
        }
        QTableView::mouseReleaseEvent(e);
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // Enter in a delegate editor closes it with SubmitModelCache, while Tab and Escape use
        // other hints. The column is read before the base call so that the test uses the cell that
        // was being edited.
        const bool articleEntered =
            hint == QAbstractItemDelegate::SubmitModelCache && currentIndex().column() == int(OrderColumn::Artikel);
        QTableView::closeEditor(editor, hint);
        if (articleEntered)
            window_->articleCellEntered();
    }

private:
    FrmBestel* window_;
    std::function<void(const QPoint&)> menu_;
};

} // namespace

// Describes this kind of document to DocumentWindow: the window name, the document title, the file
// extension and filter, the dialog captions, and the two confirmation questions.
const DocumentWindowKind orderKind{windowName,
                              QStringLiteral("Bestelling"),
                              QStringLiteral("vdb"),
                              fileFilter,
                              QStringLiteral("Open bestelling"),
                              QStringLiteral("Opslaan bestelling"),
                              QStringLiteral("Opslaan bestelling"),
                              QStringLiteral("Deze bestelling is gewijzigd. Wilt u de wijzigingen opslaan?"),
                              QStringLiteral("Weet u zeker dat u deze bestelling wilt verwijderen?")};

// The orders database goes to DocumentWindow and the catalog database to the catalog cursor. The
// window has no store yet: rows are bound only when codeDrawn calls bindData2.
FrmBestel::FrmBestel(DocumentDatabases databases, QWidget* parent)
    : DocumentWindow(orderKind, databases.orders, parent), db_(databases)
{
    catalog_ = std::make_unique<CatalogCursor>(db_.catalog);
    createControls();
    resize(760, 560);
}

FrmBestel::~FrmBestel()
{
    // Unloading: the held file, the grid's rows and the catalog cursor go; the window is
    // no longer the last order window.
    if (!unloading_)
        unbindData2(true);
    // unbindData2 deletes the rows from the database only while unloading_ is not set.
    file_.release();
    catalog_.reset();
    // The shared pointer is cleared only while it still points here, so another window's mark is
    // not lost.
    if (shared().LastOrderWindow == this)
        shared().LastOrderWindow = nullptr;
}

// The window is created without a parent, and the command ("NEW" or "OPEN") is carried out through
// DocumentAction::send before the pointer is returned.
FrmBestel* FrmBestel::open(DocumentDatabases databases, const QString& command)
{
    auto* w = new FrmBestel(databases);
    DocumentAction::send(w, command);
    return w;
}

void FrmBestel::createControls()
{
    // No more than the file gives back on reading.
    createHeaderFrame(QStringLiteral("Bestelgegevens"), orderLineLength);
    txtAdres_ = new QPlainTextEdit(frame_);
    txtAdres_->setObjectName(QStringLiteral("txtAdres"));
    txtAdres_->setTabChangesFocus(true);
    chkAfhalen_ = new QCheckBox(QStringLiteral("Afhalen"), frame_);
    chkAfhalen_->setObjectName(QStringLiteral("chkAfhalen"));
    // The address box is two reference-field lines tall plus 8 pixels; with a line height of 22 it
    // is 52 pixels.
    const int lineHeight = txtReferentie_->sizeHint().height();
    txtAdres_->setFixedHeight(lineHeight * 2 + 8);

    auto* fields = new QGridLayout(frame_);
    const auto label = [this](const char* text, QWidget* buddy) { return fieldLabel(text, buddy); };
    fields->addWidget(label("Ref:", txtReferentie_), 0, 0);
    fields->addWidget(txtReferentie_, 0, 1);
    fields->addWidget(label("Lev.dat:", txtLeverdatum_), 0, 2);
    fields->addWidget(txtLeverdatum_, 0, 3);
    fields->addWidget(chkAfhalen_, 0, 4);
    // The address label is top-aligned on row 1, and the box spans columns 1 to 4.
    fields->addWidget(label("Adres:", txtAdres_), 1, 0, Qt::AlignTop);
    fields->addWidget(txtAdres_, 1, 1, 1, 4);
    // The reference column takes three parts of the spare width for each one part given to the
    // delivery date column.
    fields->setColumnStretch(1, 3);
    fields->setColumnStretch(3, 1);

    model_ = new OrderLinesModel(this);
    Table_ = new OrderTable(this, [this](const QPoint& p) { showTableMenu(p); });
    Table_->setModel(model_);
    Table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // AnyKeyPressed lets typed keys, including a scanner's keystrokes, start editing the current
    // cell at once.
    Table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    Table_->setAlternatingRowColors(true);
    Table_->setWordWrap(false);
    // Rows are the font height plus 6 pixels.
    Table_->verticalHeader()->setDefaultSectionSize(Table_->fontMetrics().height() + 6);
    Table_->verticalHeader()->setFixedWidth(18);
    Table_->horizontalHeader()->setStretchLastSection(false);
    // Fixed widths apply to columns 0, 1, 3 and 4; column 2 takes up the rest.
    Table_->setColumnWidth(0, 60);
    Table_->setColumnWidth(1, 80);
    Table_->setColumnWidth(3, 80);
    Table_->setColumnWidth(4, 80);
    Table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(model_, &OrderLinesModel::lineEdited, this, &FrmBestel::lineEdited);
    // Two connections, in this order: the direct one sets codePending_ at once, before closeEditor
    // calls articleCellEntered. The queued one resolves the code after the editor has closed, so
    // an Enter pressed meanwhile is recorded in codeEndedWithEnter_ instead of moving the cursor
    // on.
    connect(model_, &OrderLinesModel::articleCodeEntered, this, [this] { codePending_ = true; });
    connect(model_, &OrderLinesModel::articleCodeEntered, this, &FrmBestel::articleCodeEntered, Qt::QueuedConnection);
    // The line number and order code columns are hidden again after each model reset, and once
    // here for the first display.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        Table_->setColumnHidden(OrderLinesModel::RegelNummerColumn, true);
        Table_->setColumnHidden(OrderLinesModel::OrderCodeColumn, true);
    });
    Table_->setColumnHidden(OrderLinesModel::RegelNummerColumn, true);
    Table_->setColumnHidden(OrderLinesModel::OrderCodeColumn, true);

    auto* note = new QLabel(QStringLiteral("(Alle vermelde prijzen zijn exclusief btw)"), this);
    note->setObjectName(QStringLiteral("Label4"));
    layOutWindow(Table_, note);
    createListMenu();
    // The PDF entries are added to the grid's popup menu.
    addPdfEntries(mnuTabel_);

    // Every edit sets the changed flag (the header fields' own do so already); ticking Afhalen (goods collected) takes the
    // delivery address out of use.
    connect(txtAdres_, &QPlainTextEdit::textChanged, this, [this] {
        keepAddressWithinLineLength();
        setChanged();
    });
    connect(chkAfhalen_, &QCheckBox::clicked, this, [this] {
        setChanged();
        txtAdres_->setEnabled(!chkAfhalen_->isChecked());
    });
    // A focus change on any of these widgets marks this window as the last order window (see
    // eventFilter).
    for (QWidget* w : QList<QWidget*>{Table_, txtReferentie_, txtLeverdatum_} + QList<QWidget*>(Command1_.begin(), Command1_.end()))
        w->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------
// The order's own part of the life cycle
// ---------------------------------------------------------------------------------------

void FrmBestel::bindData2()
{
    // Each window's rows sit under its own tag_ number; the model reads through the store's raw
    // pointer.
    store_ = std::make_unique<OrderLineStore>(db_.orders, tag_.toInt());
    model_->setStore(store_.get());
}

void FrmBestel::unbindData2(bool deleteRows)
{
    // With deleteRows false, the store is only detached and its rows stay in the database.
    if (store_ && deleteRows)
        store_->deleteAll();
    // The model is detached before the store is destroyed, so it never holds a dangling pointer.
    model_->setStore(nullptr);
    store_.reset();
}

void FrmBestel::fillNewDocument()
{
    // A new order gets a reference derived from today's date and a proposed delivery date; pick-up
    // is off, so the address is usable.
    const QDate today = documentToday();
    txtReferentie_->setText(newOrderReference(today));
    txtLeverdatum_->setText(documentDateText(proposedDeliveryDate(today)));
    chkAfhalen_->setChecked(false);
    txtAdres_->setEnabled(true);
}

void FrmBestel::loadFailed()
{
    // The window shows an empty order.
    unbindData2(true);
    bindData2();
}


void FrmBestel::keepAddressWithinLineLength()
{
    // Leaves the text alone when addressWithinLineLength changes nothing, so ordinary typing does
    // not reset the cursor.
    const QString text = txtAdres_->toPlainText();
    const QString within = addressWithinLineLength(text);
    if (within == text)
        return;
    // A longer line goes on as a line of its own; the cursor stays behind what was typed.
    QTextCursor cursor = txtAdres_->textCursor();
    // The cursor position is found by running the same function over the text before the cursor.
    // If one line break is inserted ahead of it, a position of 40 becomes 41.
    const int position = int(addressWithinLineLength(text.first(cursor.position())).size());
    // Blocked so that setPlainText does not fire textChanged and call this method again; the
    // caller's lambda still calls setChanged.
    const QSignalBlocker quiet(txtAdres_);
    txtAdres_->setPlainText(within);
    cursor = txtAdres_->textCursor();
    // Clamped to the new text's length.
    cursor.setPosition(std::min(position, int(within.size())));
    txtAdres_->setTextCursor(cursor);
}

// ---------------------------------------------------------------------------------------
// The order file
// ---------------------------------------------------------------------------------------

OrderFileContent FrmBestel::content() const
{
    OrderFileContent c = headerFields();
    // Without a store (before bindData2 or after unbinding), the content has no lines.
    if (store_)
        c.lines = store_->lines();
    return c;
}

QList<OrderFileLine> FrmBestel::gridLines() const
{
    QList<OrderFileLine> lines;
    // lineCount covers only rows that hold lines; the row at lineCount is the empty one where a
    // new line is typed.
    for (int r = 0; r < model_->lineCount(); ++r)
        lines << model_->row(r)->line;
    return lines;
}

OrderFileContent FrmBestel::headerFields() const
{
    OrderFileContent c;
    c.reference = txtReferentie_->text();
    c.deliveryDate = txtLeverdatum_->text();
    c.address = txtAdres_->toPlainText();
    // The file keeps CRLF line ends; LoadOrder turns them back into single line feeds for the
    // editor.
    c.address.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    c.pickUp = chkAfhalen_->isChecked();
    return c;
}

bool FrmBestel::LoadOrder(const QString& path)
{
    // Loading needs a drawn code and a bound store; otherwise it fails without a message.
    if (tag_.isEmpty() || !store_)
        return false;
    // On any failure the held file is released, a warning naming the path is shown, and the result
    // is false.
    const auto failed = [&](const QString& why) {
        file_.release();
        msgBox(QStringLiteral("Fout tijdens inlezen ") + path + QStringLiteral(": ") + why, MsgIcon::Warning,
               MsgButtons::Ok, QStringLiteral("LoadOrder"));
        return false;
    };
    QByteArray bytes;
    int error = 0;
    // A file error comes back as a code, and quickpak::ErrorMsg turns it into text.
    if (!file_.open(path, bytes, error))
        return failed(quickpak::ErrorMsg(error));
    const OrderFileReadResult read = readOrderFile(bytes);
    if (!read.ok)
        return failed(read.problem);
    filling_ = true;
    txtReferentie_->setText(read.order.reference);
    txtLeverdatum_->setText(read.order.deliveryDate);
    QString address = read.order.address;
    address.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtAdres_->setPlainText(address);
    chkAfhalen_->setChecked(read.order.pickUp);
    txtAdres_->setEnabled(!read.order.pickUp);
    filling_ = false;
    // The lines go into the store only after the header fields are filled, and the model reloads
    // from the store afterwards.
    store_->insertLoaded(read.order.lines);
    model_->reload();
    return true;
}

bool FrmBestel::SaveOrder(const QString& path)
{
    // Unlike loading, a failed save keeps the held file.
    const auto failed = [&](const QString& why) {
        msgBox(QStringLiteral("Fout tijdens opslaan ") + path + QStringLiteral(": ") + why, MsgIcon::Warning,
               MsgButtons::Ok, QStringLiteral("SaveOrder"));
        return false;
    };
    OrderFileContent order = headerFields();
    if (store_) {
        // Lines that cannot be read (the server's connection lost) are not an order without
        // lines: the file stays as it was.
        PendingError::clear();
        // keepLines is given the lines as the grid shows them together with codeHold_, and returns
        // the lines to write, or nothing when they cannot be read.
        const std::optional<QList<OrderFileLine>> lines = store_->keepLines(gridLines(), codeHold_);
        if (!lines)
            return failed(PendingError::get().text);
        order.lines = *lines;
    }
    int error = 0;
    // writeOrderFile turns the content into the bytes that file_.save writes; a save error comes
    // back as a code.
    if (!file_.save(path, writeOrderFile(order), error))
        return failed(quickpak::ErrorMsg(error));
    return true;
}

// ---------------------------------------------------------------------------------------
// Buttons, printing
// ---------------------------------------------------------------------------------------

void FrmBestel::printDocument()
{
    // A second print request during a printout is ignored; busy() reports the same flag.
    if (printing_)
        return;
    // A long order shows its progress and keeps the program responsive; this window
    // takes no input until the job is done.
    printing_ = true;
    setEnabled(false);
    // The scope guard re-enables the window and lowers the flag however the method ends, including
    // by an exception.
    const auto done = qScopeGuard([this] {
        setEnabled(true);
        printing_ = false;
    });
    WaitCursor hourglass;
    // Pending events are processed so the disabled window and the wait cursor show before the work
    // starts.
    pumpEvents();
    PrintDevice& device = currentPrintDevice();
    // The job name is set only when the current device is the system printer.
    if (&device == &systemPrinter())
        systemPrinter().setJobName(documentTitle());
    PercFormMeter meter;
    meter.open(QStringLiteral("Vandrel bestelling"), QStringLiteral("Bestelling afdrukken..."));
    // printOrder looks up articles by number through the catalog cursor and reports its progress
    // to the meter.
    vandrel::printOrder(device, content(), [this](qint32 n) { return catalog_->find(n); }, &meter);
    meter.close();
}

std::optional<std::function<void(PrintDevice&)>> FrmBestel::pdfPrintout()
{
    // The returned function prints without a progress meter; it captures this, so it must run
    // while the window exists.
    return [this](PrintDevice& device) {
        vandrel::printOrder(device, content(), [this](qint32 n) { return catalog_->find(n); });
    };
}

// ---------------------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------------------

void FrmBestel::lineEdited(int gridRow, OrderColumn column, const OrderFileLine& edited)
{
    if (!store_)
        return;
    OrderFileLine line = edited;
    // Only for an article typed into the empty new row, where model_->row returns nothing.
    if (column == OrderColumn::Artikel && !model_->row(gridRow)) {
        // The article of the line entered last, entered again in the new line: one more
        // of it, as a scanner user expects, not a second line.
        const auto articleOfLine = [this](qint64 id) -> std::optional<qint32> {
            const int r = gridRowOfLine(id);
            return r >= 0 ? std::optional<qint32>(model_->row(r)->line.articleNumber) : std::nullopt;
        };
        // repeatedLine is given a lookup that returns a line's article number, or nothing when the
        // line is no longer in the grid.
        if (const auto id = scans_.repeatedLine(line.articleNumber, articleOfLine)) {
            const int r = gridRowOfLine(*id);
            OrderFileLine more = model_->row(r)->line;
            // The quantity becomes max(quantity, 0) + 1: 3 becomes 4, and 0 or -2 becomes 1. The
            // change is applied as an Aantal edit of the existing row.
            more.quantity = std::max(more.quantity, 0) + 1;
            lineEdited(r, OrderColumn::Aantal, more);
            return;
        }
    }
    // The line is completed from the catalog according to the column that was edited.
    completeTypedLine(line, column, [this](qint32 n) { return catalog_->find(n); });
    const OrderLineStore::Row* existing = model_->row(gridRow);
    if (existing) {
        // An existing row keeps its id: the store is updated by id and the model row is replaced
        // in place.
        store_->update(existing->id, line);
        OrderLineStore::Row r = *existing;
        r.line = line;
        model_->replaceRow(gridRow, r);
    } else {
        store_->add(line);
        // A new line is taken to be the last row the store returns, which gives the model its id.
        const QList<OrderLineStore::Row> rows = store_->rows();
        if (!rows.isEmpty())
            model_->replaceRow(gridRow, rows.last());
    }
    if (column == OrderColumn::Artikel) {
        // The scan is recorded only once the row exists, so the same article scanned next can find
        // this line.
        if (const OrderLineStore::Row* r = model_->row(gridRow))
            scans_.entered(r->id, r->line.articleNumber);
    }
    changed_ = true;
}

int FrmBestel::gridRowOfLine(qint64 id) const
{
    for (int r = 0; r < model_->lineCount(); ++r) {
        if (model_->row(r)->id == id)
            return r;
    }
    return -1;
}

void FrmBestel::articleCellEntered()
{
    // A code waits for its article (a choice or message may come first): the cursor
    // moves on once it is resolved.
    if (codePending_)
        codeEndedWithEnter_ = true;
    else
        readyForNextArticle();
}

void FrmBestel::readyForNextArticle()
{
    // Row lineCount is the empty new row.
    Table_->setCurrentIndex(model_->index(model_->lineCount(), int(OrderColumn::Artikel)));
}

void FrmBestel::articleCodeEntered(int gridRow, const QString& code)
{
    // A scanned EAN code: its article's own number goes into the cell; refused, the
    // line stays as it was.
    const std::optional<QString> number = EanLookup(db_.catalog).articleEntry(code);
    // The Enter flag is read before both flags are cleared; they are cleared even when the code is
    // refused.
    const bool moveOn = codeEndedWithEnter_;
    codePending_ = codeEndedWithEnter_ = false;
    if (!number)
        return; // refused: the cursor stays where the next code goes
    // The article's own number replaces the scanned code in the cell.
    model_->setArticleFromCode(gridRow, number->toInt());
    if (moveOn)
        readyForNextArticle();
}

void FrmBestel::addLines(const QList<OrderFileLine>& lines)
{
    if (!store_ || lines.isEmpty())
        return;
    // The grid is read back from the table: rows lost with the connection come back first.
    store_->keepLines(gridLines(), codeHold_);
    // The result of keepLines is not checked here; the new lines are added and the grid is
    // reloaded either way.
    store_->addAll(lines);
    model_->reload();
}

void FrmBestel::Table_DragDrop(ArticleGrid& source)
{
    if (!store_)
        return;
    if (QWidget* editor = Table_->indexWidget(Table_->currentIndex()))
        editor->clearFocus(); // a cell being typed is committed first
    WaitCursor hourglass;
    // Repainted so the window shows its current state under the wait cursor before the batch
    // starts.
    repaint();
    // The shared batch flag is saved and restored, not simply lowered, so a batch already running
    // stays marked.
    const bool wasBatch = shared().BatchInProgress;
    shared().BatchInProgress = true;
    changed_ = true;
    QList<OrderFileLine> lines;
    // Each dropped article becomes one line: quantity, number, description, gross and net price.
    for (const DroppedArticle& a : droppedArticles(source))
        lines << OrderFileLine{a.quantity, a.articleNumber, a.description, a.gross, a.net};
    addLines(lines);
    shared().BatchInProgress = wasBatch;
    // The drop came from another window, so this window is brought to the front with the grid
    // focused.
    activateWindow();
    Table_->setFocus();
}

QList<int> FrmBestel::selectedLineRows() const
{
    QList<int> rows;
    if (!Table_->selectionModel())
        return rows;
    // Selected cells give their rows once each, in selection order, leaving out the empty new row.
    for (const QModelIndex& i : Table_->selectionModel()->selectedIndexes()) {
        if (i.row() < model_->lineCount() && !rows.contains(i.row()))
            rows << i.row();
    }
    return rows;
}

void FrmBestel::showTableMenu(const QPoint& globalPos)
{
    const bool selection = !selectedLineRows().isEmpty();
    // Entries 2, 4 and 6 work on selected lines and are enabled only when there is one; entry 5
    // needs at least one clipboard row.
    for (int i : {2, 4, 6})
        mnuTabel_->findChild<QAction*>(QStringLiteral("mnuT%1").arg(i))->setEnabled(selection);
    mnuTabel_->findChild<QAction*>(QStringLiteral("mnuT5"))->setEnabled(articleClipboard().count() >= 1);
    mnuTabel_->popup(globalPos);
}

void FrmBestel::mnuT_Click(int index)
{
    // 1 selects every line, 2 clears the selection, 4 copies, 5 pastes and 6 deletes; any other
    // index does nothing.
    switch (index) {
    case 1: {
        WaitCursor hourglass;
        const bool wasBatch = shared().BatchInProgress;
        shared().BatchInProgress = true;
        const QModelIndex current = Table_->currentIndex();
        // The selection covers only the line rows; the current cell is then set back without
        // changing the selection.
        if (model_->lineCount() > 0)
            Table_->selectionModel()->select(
                QItemSelection(model_->index(0, 0), model_->index(model_->lineCount() - 1, model_->columnCount() - 1)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (current.isValid())
            Table_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        shared().BatchInProgress = wasBatch;
        break;
    }
    case 2: Table_->clearSelection(); break;
    case 4: {
        const bool wasBatch = shared().BatchInProgress;
        shared().BatchInProgress = true;
        QList<OrderFileLine> lines;
        for (int row : selectedLineRows())
            lines << model_->row(row)->line;
        // The selected lines replace the clipboard contents, in selection order.
        articleClipboard().replace(copiedOrderLines(lines));
        shared().BatchInProgress = wasBatch;
        break;
    }
    case 5: {
        WaitCursor hourglass;
        const bool wasBatch = shared().BatchInProgress;
        shared().BatchInProgress = true;
        // Pasted rows are completed through the catalog lookup before they are added.
        addLines(pastedOrderLines(articleClipboard().rows(), [this](qint32 n) { return catalog_->find(n); }));
        shared().BatchInProgress = wasBatch;
        changed_ = true;
        break;
    }
    case 6: {
        WaitCursor hourglass;
        const bool wasBatch = shared().BatchInProgress;
        shared().BatchInProgress = true;
        const int current = Table_->currentIndex().row();
        const QList<int> selected = selectedLineRows();
        // The ids are first taken from the grid; if keepLines fails, these are the ones removed.
        QList<qint64> ids;
        for (int row : selected)
            ids << model_->row(row)->id;
        // Rows put back from the grid (lost with the connection) have new identities: the
        // selection is then found by its place.
        const QList<OrderFileLine> shown = gridLines();
        if (store_->keepLines(shown, codeHold_)) {
            const QList<OrderLineStore::Row> stored = store_->rows();
            QList<OrderFileLine> storedLines;
            for (const OrderLineStore::Row& r : stored)
                storedLines << r.line;
            if (storedLines == shown) {
                ids.clear();
                for (int row : selected)
                    ids << stored.at(row).id;
            }
        }
        store_->removeAll(ids);
        model_->reload();
        // The current row is restored only when it is still in range, which includes the new row.
        if (current >= 0 && current < model_->rowCount())
            Table_->setCurrentIndex(model_->index(current, 0));
        shared().BatchInProgress = wasBatch;
        changed_ = true;
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------------------
// Focus tracking
// ---------------------------------------------------------------------------------------

void FrmBestel::markLastWindow(bool alsoDocument)
{
    // Always marks the last order window; the last document window only on request.
    shared().LastOrderWindow = this;
    if (alsoDocument)
        shared().LastDocumentWindow = this;
}

bool FrmBestel::eventFilter(QObject* watched, QEvent* event)
{
    // Focus leaving a watched widget marks the window, except while it is unloading.
    if (event->type() == QEvent::FocusOut && !unloading_)
        markLastWindow(false);
    // The event continues to its target; the filter never consumes it.
    return QWidget::eventFilter(watched, event);
}

} // namespace vandrel
