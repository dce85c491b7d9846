#pragma once

#include "documents/documentwindow.h"
#include "documents/orderfile.h"
#include "documents/orderrules.h"
#include "documents/scansequence.h"

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace vandrel {

class ArticleGrid;
class CatalogCursor;
class Database;
class OrderLineStore;
class OrderLinesModel;
class PrintDevice;

// The databases a document window works on (held by the program for its run).
struct DocumentDatabases {
    Database* orders = nullptr;
    Database* catalog = nullptr;
};

// FrmBestel: an order window. Any number can be open; each keeps its lines in
// BestelRegels under its own order code. The life cycle, the commands of Action and the
// PDF and e-mail entries are those of every document window (DocumentWindow); this
// window holds the order's own fields, grid, file and printout.
class FrmBestel : public DocumentWindow {
    Q_OBJECT
public:
    explicit FrmBestel(DocumentDatabases databases, QWidget* parent = nullptr);
    ~FrmBestel() override;

    // A new window that carries out the command ("NEW" or "OPEN").
    static FrmBestel* open(DocumentDatabases databases, const QString& command);

    bool LoadOrder(const QString& path);
    bool SaveOrder(const QString& path);
    void mnuT_Click(int index) override;
    // Catalog rows dropped from one of the main window's article grids.
    void Table_DragDrop(ArticleGrid& source);
    // The Artikel cell of a grid row was closed with Enter (typed or scanned).
    void articleCellEntered();

    // The fields as they stand, with the lines in grid order.
    OrderFileContent content() const;
    OrderLinesModel* linesModel() const { return model_; }
    QTableView* table() const { return Table_; }
    DocumentDatabases databases() const { return db_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void codeDrawn() override { bindData2(); }
    void fillNewDocument() override;
    bool loadDocument(const QString& path) override { return LoadOrder(path); }
    void loadFailed() override;
    bool saveDocument(const QString& path) override { return SaveOrder(path); }
    void releaseRows() override { unbindData2(true); }
    void printDocument() override;
    std::optional<std::function<void(PrintDevice&)>> pdfPrintout() override;
    void markLastWindow(bool alsoDocument) override;
    bool busy() const override { return printing_; }

private:
    void createControls();
    // The header fields as they stand, without the lines.
    OrderFileContent headerFields() const;
    // The lines as the grid shows them.
    QList<OrderFileLine> gridLines() const;
    void bindData2();
    void unbindData2(bool deleteRows);
    void lineEdited(int gridRow, OrderColumn column, const OrderFileLine& line);
    void articleCodeEntered(int gridRow, const QString& code);
    // The cursor to the new line's Artikel cell, ready for the next code.
    void readyForNextArticle();
    int gridRowOfLine(qint64 id) const; // -1 when the line is gone
    // Address lines longer than the file gives back are broken into lines of their own.
    void keepAddressWithinLineLength();
    void addLines(const QList<OrderFileLine>& lines);
    QList<int> selectedLineRows() const;
    void showTableMenu(const QPoint& globalPos);

    DocumentDatabases db_;
    std::unique_ptr<CatalogCursor> catalog_;
    std::unique_ptr<OrderLineStore> store_;
    bool printing_ = false; // commands wait until the printout is done
    ScanSequence scans_;
    bool codePending_ = false; // a code typed into the Artikel cell waits to be resolved
    bool codeEndedWithEnter_ = false;

    QTableView* Table_ = nullptr;
    OrderLinesModel* model_ = nullptr;
    QPlainTextEdit* txtAdres_ = nullptr;
    QCheckBox* chkAfhalen_ = nullptr;
};

} // namespace vandrel
