// Articles typed or scanned by their EAN code: the check digit, and the three places that
// take an article number (order grid, quotation article box, the search box's number mode)
// driven from the keyboard as a barcode scanner drives them.

#include "documentsfixture.h"

#include "browser/articledetails.h"
#include "catalogdb/eanlookup.h"
#include "catalogdb/recordset.h"
#include "documents/frmofferte.h"
#include "documents/orderlinesmodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTest>

using namespace vandrel;
using vandrel::test::DocumentsFixture;

TEST(EanCode, CheckDigitAndShape)
{
    const struct {
        const char* text;
        bool shape;
        bool valid;
    } cases[] = {
        {"4006381333931", true, true},   // a published EAN-13
        {"4006381333932", true, false},  // its check digit off by one
        {"96385074", true, true},        // a published EAN-8
        {"96385075", true, false},
        {"0000000000000", true, true},
        {"1234567", false, false},       // an article number
        {"40063813339310", false, false}, // fourteen digits
        {"400638133393a", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ean::hasEanShape(c.text), c.shape) << c.text;
        EXPECT_EQ(ean::checkDigitValid(c.text), c.valid) << c.text;
    }
}

namespace {

constexpr const char* knieCode = "8712345000011";    // 1234567 only
constexpr const char* sharedCode = "8712345000028";  // 1234568 and 2000001
constexpr const char* wastafelCode = "87123456";     // EAN-8 of 1000001
constexpr const char* wrongCheckDigit = "8712345000012";
constexpr const char* unknownCode = "8712345000035";

const QString wrongMessage = QStringLiteral("De EAN-code 8712345000012 is ongeldig: het controlecijfer klopt niet");
const QString unknownMessage = QStringLiteral("Er is geen artikel met EAN-code 8712345000035 gevonden");

} // namespace

class EanEntryTest : public DocumentsFixture {
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        start();
        Database* db = databaseHandles().catalog.get();
        ASSERT_TRUE(db);
        const struct {
            int number;
            const char* code;
        } codes[] = {{1234567, knieCode}, {1234568, sharedCode}, {2000001, sharedCode}, {1000001, wastafelCode}};
        for (const auto& c : codes)
            ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Products SET EANNummer = '%1' WHERE ArtikelNr = %2")
                                        .arg(QLatin1String(c.code))
                                        .arg(c.number)));
    }
    void TearDown() override
    {
        QList<QPointer<FrmOfferte>> windows; // a window takes its own dialogs along
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* q = qobject_cast<FrmOfferte*>(w))
                windows << q;
        }
        qDeleteAll(windows);
        DocumentsFixture::TearDown();
    }

    // Types into the order grid's Artikel cell of the given row and ends with Enter.
    static void scanIntoOrder(FrmBestel* w, int row, const char* code)
    {
        QTableView* table = w->table();
        table->setFocus();
        table->setCurrentIndex(w->linesModel()->index(row, 1));
        table->edit(table->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->currentIndex()));
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, code);
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell commits after Enter, and the code is resolved once the cell has closed.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    FrmOfferte* newQuotation()
    {
        main->OMenu_Click(1);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* q = qobject_cast<FrmOfferte*>(w); q && q->isVisible()) {
                QApplication::setActiveWindow(q);
                return q;
            }
        }
        return nullptr;
    }

    // Opens the article editor on the first line, then types the code into the article
    // box and ends it with Enter.
    static void scanIntoQuotation(FrmOfferte* w, const char* code)
    {
        QTest::keyClick(w->list(), Qt::Key_2);
        QLineEdit* article = w->findChild<QLineEdit*>("txtArtikel");
        ASSERT_TRUE(article && article->isVisible());
        QTest::keyClick(w->findChild<QLineEdit*>("txtAantal"), Qt::Key_Tab);
        ASSERT_TRUE(article->hasFocus());
        article->selectAll();
        QTest::keyClicks(article, code);
        QTest::keyClick(article, Qt::Key_Return);
    }

    void search(const char* text)
    {
        main->cmbZoek()->setCurrentText(QStringLiteral("Vandrel Nummer"));
        main->txtZoek()->clear();
        QTest::keyClicks(main->txtZoek(), text);
        QTest::keyClick(main->txtZoek(), Qt::Key_Return);
    }
    qint32 shownArticle() const
    {
        Recordset* rs = main->details()->products();
        return rs && rs->hasCurrent() ? rs->value(QStringLiteral("ArtikelNr")).toInt() : 0;
    }
};

TEST_F(EanEntryTest, OrderGridTakesTheArticleOfAScannedCode)
{
    FrmBestel* w = newOrder();
    ASSERT_TRUE(w);
    // Found: the article's own number, description and amounts, without any dialog.
    scanIntoOrder(w, 0, knieCode);
    EXPECT_EQ(w->content().lines.value(0),
              (OrderFileLine{1, 1234567, "Knie 15 mm", Currency::fromCents(125), Currency::fromCents(100)}));
    EXPECT_TRUE(ui.messages().isEmpty());
    // An EAN-8, and an eight-digit article number with a leading zero stays a number.
    scanIntoOrder(w, 1, wastafelCode);
    EXPECT_EQ(w->content().lines.value(1).articleNumber, 1000001);
    scanIntoOrder(w, 2, "02000001");
    EXPECT_EQ(w->content().lines.value(2).articleNumber, 2000001);
    // Several: the user chooses the second of the two, in number order.
    ui.expectChoice(1);
    scanIntoOrder(w, 0, sharedCode);
    ASSERT_EQ(ui.choices().size(), 1);
    EXPECT_EQ(ui.choices()[0], QStringList({"1234568  Knie 22 mm", "2000001  IJzerzaag 300 mm"}));
    EXPECT_EQ(w->content().lines.value(0).articleNumber, 2000001);
    EXPECT_EQ(w->content().lines.value(0).description, "IJzerzaag 300 mm");
    // Cancelling the choice, a wrong check digit and an unknown code leave the line alone.
    const OrderFileLine before = w->content().lines.value(0);
    ui.expectChoice(std::nullopt);
    scanIntoOrder(w, 0, sharedCode);
    ui.expectMessage(MsgAnswer::Ok);
    scanIntoOrder(w, 0, wrongCheckDigit);
    ui.expectMessage(MsgAnswer::Ok);
    scanIntoOrder(w, 0, unknownCode);
    EXPECT_EQ(ui.messageTexts(), QStringList({wrongMessage, unknownMessage}));
    EXPECT_EQ(w->content().lines.value(0), before);
    EXPECT_EQ(w->content().lines.size(), 3);
    EXPECT_EQ(ui.pendingAnswers(), 0);
}

TEST_F(EanEntryTest, QuotationArticleBoxTakesTheArticleOfAScannedCode)
{
    FrmOfferte* w = newQuotation();
    ASSERT_TRUE(w);
    QLineEdit* article = w->findChild<QLineEdit*>("txtArtikel");
    // Found: the seven-digit number, the amount for two pieces (Per 10) and the description.
    scanIntoQuotation(w, knieCode);
    EXPECT_EQ(article->text(), "1234567");
    EXPECT_EQ(w->lines()[0], "2\t1234567\t2,50\tKnie 15 mm");
    EXPECT_TRUE(ui.messages().isEmpty());
    // Several: chosen from the list.
    w->list()->setFocus();
    ui.expectChoice(0);
    scanIntoQuotation(w, sharedCode);
    EXPECT_EQ(ui.choices().value(0), QStringList({"1234568  Knie 22 mm", "2000001  IJzerzaag 300 mm"}));
    EXPECT_EQ(w->lines()[0], "2\t1234568\t10,00\tKnie 22 mm"); // 2 x 25,00 / 5
    // Refused codes put back the number the box held.
    for (const char* code : {wrongCheckDigit, unknownCode}) {
        w->list()->setFocus();
        ui.expectMessage(MsgAnswer::Ok);
        scanIntoQuotation(w, code);
        EXPECT_EQ(article->text(), "1234568") << code;
        EXPECT_EQ(w->lines()[0], "2\t1234568\t10,00\tKnie 22 mm") << code;
    }
    EXPECT_EQ(ui.messageTexts(), QStringList({wrongMessage, unknownMessage}));
    // Leaving the box afterwards asks nothing again.
    w->findChild<QLineEdit*>("txtOms")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.pendingAnswers(), 0);
    EXPECT_EQ(ui.messages().size(), 2);
}

TEST_F(EanEntryTest, SearchBoxNumberModeFindsTheArticleOfAScannedCode)
{
    search(knieCode);
    EXPECT_TRUE(main->detailsVisible());
    EXPECT_EQ(shownArticle(), 1234567);
    EXPECT_TRUE(ui.messages().isEmpty());
    ui.expectChoice(1);
    search(sharedCode);
    EXPECT_EQ(shownArticle(), 2000001);
    // Refused: a message, and the view keeps the article it showed.
    ui.expectMessage(MsgAnswer::Ok);
    search(wrongCheckDigit);
    ui.expectMessage(MsgAnswer::Ok);
    search(unknownCode);
    EXPECT_EQ(ui.messageTexts(), QStringList({wrongMessage, unknownMessage}));
    EXPECT_TRUE(main->detailsVisible());
    EXPECT_EQ(shownArticle(), 2000001);
    // A plain number still searches by number.
    search("1000001");
    EXPECT_EQ(shownArticle(), 1000001);
    EXPECT_EQ(ui.pendingAnswers(), 0);
}
