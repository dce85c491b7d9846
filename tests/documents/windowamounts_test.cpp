// The order and quotation windows as a user meets their amounts and dates: a Per=100
// article priced alike however it arrives, the printed total that stays the same after
// saving, a free-text delivery date and a month-first date that survive saving and
// reopening, and windows that give their memory back when closed.
#include "documentsfixture.h"

#include "browser/articleclipboard.h"
#include "browser/articlegrid.h"
#include "browser/recordsetmodel.h"
#include "documents/documentaction.h"
#include "documents/frmofferte.h"
#include "documents/orderlinesmodel.h"
#include "documents/quotationline.h"
#include "printing/recordingprintdevice.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <malloc.h>

using namespace vandrel;
using vandrel::test::DocumentsFixture;

namespace {

constexpr int per100Article = 1234570;

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

int rowOfArticle(ArticleGrid* grid, int number)
{
    RecordsetModel* m = grid->recordsetModel();
    const int col = m->columnOf("ArtikelNr");
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->value(r, col).toInt() == number)
            return r;
    }
    return -1;
}

void selectOnly(QTableView* grid, int row)
{
    grid->clearSelection();
    grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The gross total of the order window's printout ("Af&drukken").
QString printedGrossTotal(FrmBestel* w)
{
    RecordingPrintDevice printer;
    ScopedPrintDevice toRecorder(printer);
    w->findChild<QPushButton*>("Command11")->click();
    const QStringList texts = printer.texts();
    // The totals are the last two amounts before the currency note.
    const qsizetype note = texts.indexOf("prijzen zijn in Euro.");
    return note >= 2 ? texts[note - 2].trimmed() : QString();
}

// Heap in use (small blocks and mapped ones); 0 where the allocator does not tell.
std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

} // namespace

class WindowAmountsTest : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // A clip sold per 100 pieces: 102,60 gross and 82,08 net for a hundred.
        ASSERT_EQ(OpenCatalogDatabases(dir.path()), OpenOutcome::Opened);
        ASSERT_TRUE(databaseHandles().catalog->execute(
            QStringLiteral("INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, BrutoPrijs, NettoPrijs, "
                           "KortingGroep, Per, Beschikbaarheid) VALUES (%1, '102000000', 'Bevestigingsclip', "
                           "102.60, 82.08, 7, 100, 0)")
                .arg(per100Article)));
        databaseHandles().closeAll();
    }
    void TearDown() override
    {
        QList<QPointer<FrmOfferte>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* q = qobject_cast<FrmOfferte*>(w))
                windows << q;
        }
        qDeleteAll(windows);
        QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
        DocumentsFixture::TearDown();
    }

    static QList<FrmOfferte*> quotationWindows()
    {
        QList<FrmOfferte*> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* q = qobject_cast<FrmOfferte*>(w); q && q->isVisible())
                windows << q;
        }
        return windows;
    }

    // "&Nieuw" of the quotation menu; the window it opened.
    FrmOfferte* newQuotation()
    {
        const QList<FrmOfferte*> before = quotationWindows();
        main->OMenu_Click(1);
        for (FrmOfferte* q : quotationWindows()) {
            if (!before.contains(q)) {
                QApplication::setActiveWindow(q);
                return q;
            }
        }
        return nullptr;
    }
};

TEST_F(WindowAmountsTest, APer100ArticleCostsTheSameByPasteDropAndTyping)
{
    FrmArtinfo& m = start();
    ArticleGrid* list = m.table3();
    const int row = rowOfArticle(list, per100Article);
    ASSERT_GE(row, 0);
    FrmOfferte* w = newQuotation();
    ASSERT_NE(w, nullptr);
    w->list()->clear();
    w->list()->addItems({"", "", ""});

    // Dropped from the list.
    w->list()->setCurrentRow(0);
    selectOnly(list, row);
    w->List1_DragDrop(*list);
    // Copied in the list ("&Kopiëren selectie") and pasted.
    selectOnly(list, row);
    m.mnuT_Click(4);
    ASSERT_EQ(articleClipboard().count(), 1);
    EXPECT_EQ(articleClipboard().rows()[0].gross, Currency::fromCents(10260)); // per 100, as copied
    w->list()->setCurrentRow(w->list()->count() - 1);
    w->mnuT_Click(5);
    // Typed: the number in the article editor of an empty line.
    const int typedRow = w->list()->count() - 1;
    w->list()->setCurrentRow(typedRow);
    w->list()->setFocus();
    QTest::keyClick(w->list(), Qt::Key_1);
    QLineEdit* article = w->findChild<QLineEdit*>("txtArtikel");
    article->setFocus();
    QCoreApplication::processEvents();
    article->setText(QString::number(per100Article));
    w->findChild<QLineEdit*>("txtOms")->setFocus();
    QCoreApplication::processEvents();

    const QString expected = "1\t1234570\t1,03\tBevestigingsclip"; // 1 x 102,60 / 100
    const QStringList lines = w->lines();
    EXPECT_EQ(lines.count(expected), 3) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines[typedRow], expected);
}

TEST_F(WindowAmountsTest, APer100OrderPrintsTheSameTotalBeforeSavingAndAfterReopening)
{
    FrmArtinfo& m = start();
    FrmBestel* w = newOrder();
    ASSERT_NE(w, nullptr);
    // Two clips dropped, six typed: 1,026 + 1,026 + 6,156 held with four decimals.
    ArticleGrid* list = m.table3();
    selectOnly(list, rowOfArticle(list, per100Article));
    w->Table_DragDrop(*list);
    w->Table_DragDrop(*list);
    OrderLinesModel* model = w->linesModel();
    ASSERT_TRUE(model->setData(model->index(2, 1), QString::number(per100Article), Qt::EditRole));
    ASSERT_TRUE(model->setData(model->index(2, 0), "6", Qt::EditRole));
    ASSERT_EQ(w->content().lines.size(), 3);
    EXPECT_EQ(model->data(model->index(2, 3), Qt::DisplayRole).toString(), "6,16");
    // The printed lines show 1,03 + 1,03 + 6,16: the total is their sum.
    EXPECT_EQ(printedGrossTotal(w), "8,22");

    const QString path = dir.file("clips.vdb");
    ASSERT_TRUE(w->SaveOrder(path));
    ui.expectMessage(MsgAnswer::No);
    DocumentAction::send(w, "CLOSE");
    settle();
    ui.expectFile(path);
    main->EMenu_Click(2);
    FrmBestel* reopened = orderWindows().value(0);
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->documentPath(), path);
    EXPECT_EQ(printedGrossTotal(reopened), "8,22");
}

TEST_F(WindowAmountsTest, AFreeTextDeliveryDateIsSavedAndOpensAgain)
{
    start();
    FrmBestel* w = newOrder();
    ASSERT_NE(w, nullptr);
    w->findChild<QLineEdit*>("txtLeverdatum")->setText("z.s.m.");
    OrderLinesModel* model = w->linesModel();
    model->setData(model->index(0, 1), "1234567", Qt::EditRole);
    const QString path = dir.file("spoed.vdb");
    ASSERT_TRUE(w->SaveOrder(path));
    const QByteArray saved = readBytes(path);
    ui.expectMessage(MsgAnswer::No);
    DocumentAction::send(w, "CLOSE");
    settle();

    ui.expectFile(path);
    main->EMenu_Click(2);
    FrmBestel* reopened = orderWindows().value(0);
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(ui.messages().size(), 1); // only the question on closing: the file opened
    EXPECT_TRUE(ui.messages()[0].text.startsWith("Deze bestelling is gewijzigd"));
    EXPECT_EQ(reopened->documentPath(), path);
    EXPECT_EQ(reopened->findChild<QLineEdit*>("txtLeverdatum")->text(), "z.s.m.");
    EXPECT_EQ(reopened->content().lines.size(), 1);
    ASSERT_TRUE(reopened->SaveOrder(path));
    EXPECT_EQ(readBytes(path), saved);
}

TEST_F(WindowAmountsTest, AQuotationUnderMonthFirstSettingsKeepsItsDate)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    start();
    FrmOfferte* w = newQuotation();
    ASSERT_NE(w, nullptr);
    QLineEdit* date = w->findChild<QLineEdit*>("txtLeverdatum");
    date->setText("12/9/26"); // December 9th
    w->list()->clear();
    w->list()->addItems({"2\t1000001\t240.00\tWastafel", quotation::subtotalLine()});
    const QString path = dir.file("december.vdo");
    ASSERT_TRUE(w->SaveOfferte(path));
    const QByteArray saved = readBytes(path);
    EXPECT_TRUE(saved.contains("\r\n12/9/26\r\n"));

    for (int round = 0; round < 2; ++round) {
        ui.expectFile(path);
        main->OMenu_Click(2);
        FrmOfferte* opened = nullptr;
        for (FrmOfferte* q : quotationWindows())
            opened = q->documentPath() == path ? q : opened;
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->findChild<QLineEdit*>("txtLeverdatum")->text(), "12/9/26");
        ASSERT_TRUE(opened->SaveOfferte(path));
        EXPECT_EQ(readBytes(path), saved) << round; // no flip on saving again
        DocumentAction::send(opened, "CLOSE");
        settle();
    }
}

TEST_F(WindowAmountsTest, OrderAndQuotationWindowsGiveTheirMemoryBack)
{
    if (heapInUse() == 0)
        GTEST_SKIP() << "the allocator does not report its heap";
    start();
    const auto cycle = [&](int orders, int quotations) {
        // Closed as users close them: by the close box, and by "&Sluiten".
        const auto closeWindow = [](QWidget* w, int i) {
            if (i % 2 == 0)
                w->close();
            else
                w->findChild<QPushButton*>("Command10")->click();
            settle();
        };
        for (int i = 0; i < orders; ++i) {
            FrmBestel* w = newOrder();
            ASSERT_NE(w, nullptr);
            QCoreApplication::processEvents();
            closeWindow(w, i);
        }
        for (int i = 0; i < quotations; ++i) {
            FrmOfferte* q = newQuotation();
            ASSERT_NE(q, nullptr);
            QCoreApplication::processEvents();
            closeWindow(q, i);
        }
    };
    cycle(5, 5); // caches of fonts, styles and statements fill once
    malloc_trim(0);
    const std::size_t before = heapInUse();
    cycle(50, 50);
    malloc_trim(0);
    const std::size_t after = heapInUse();
    // A window kept would hold its widgets and its backing store (1.7 MB for an order
    // window): 50 + 50 of them hundreds of megabytes. Flat means a few kilobytes each.
    const std::ptrdiff_t growth = std::ptrdiff_t(after) - std::ptrdiff_t(before);
    EXPECT_LT(growth, 1 << 20) << "grew " << growth / 100 << " bytes per window";
    // And none of them is still there, hidden.
    int windows = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        windows += qobject_cast<FrmBestel*>(t) || qobject_cast<FrmOfferte*>(t);
    EXPECT_EQ(windows, 0);
}
