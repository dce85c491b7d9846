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
        {"036000291452", true, true},    // a published UPC-12
        {"036000291453", true, false},
        {"10012345678902", true, true},  // a GTIN-14 with indicator digit 1
        {"10012345678903", true, false},
        {"1234567", false, false},       // an article number
        {"400638133393100", false, false}, // fifteen digits
        {"400638133393a", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ean::hasEanShape(c.text), c.shape) << c.text;
        EXPECT_EQ(ean::checkDigitValid(c.text), c.valid) << c.text;
    }
}

TEST(EanCode, OneCodeWhateverItsLength)
{
    // UPC-12, EAN-13 and GTIN-14 of one article are one normalised code ...
    for (const char* code : {"036000291452", "0036000291452", "00036000291452"})
        EXPECT_EQ(ean::normalised(code), "00036000291452") << code;
    // ... and the catalog may hold it at any of those lengths; an EAN-8 also as itself.
    EXPECT_EQ(ean::storedForms("036000291452"),
              QStringList({"00036000291452", "0036000291452", "036000291452"}));
    EXPECT_EQ(ean::storedForms("96385074"),
              QStringList({"00000096385074", "0000096385074", "000096385074", "96385074"}));
    // An indicator digit is part of the code: a case of twelve is not the single piece.
    EXPECT_EQ(ean::storedForms("18712345000018"), QStringList({"18712345000018"}));
    EXPECT_TRUE(ean::normalised("1234567").isEmpty());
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
        w->list()->setCurrentRow(0);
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
    EXPECT_EQ(w->lines()[0], "2\t1234567\t2,50\tKnie 15 mm");
    EXPECT_EQ(w->lines().value(1), ""); // the next code's line, the box ready for it
    EXPECT_TRUE(article->hasFocus() && article->text().isEmpty());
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

// A barcode scanner types its digits fast and ends each code with Enter, into whatever
// holds the focus; the user never clicks between codes. The catalog holds one code as a
// fourteen-digit GTIN with leading zeros (found by its UPC-12) and one case of twelve
// under a GTIN-14 with indicator digit 1.
namespace {

constexpr const char* radiatorUpc = "036000291452";      // stored as 00036000291452
constexpr const char* knieCaseGtin = "18712345000018";   // the case, not the piece
constexpr const char* kniePieceGtin = "08712345000011";  // the piece, as GTIN-14

} // namespace

class ScannerEntryTest : public EanEntryTest {
protected:
    void SetUp() override
    {
        EanEntryTest::SetUp();
        Database* db = databaseHandles().catalog.get();
        ASSERT_TRUE(db->execute(QStringLiteral(
            "INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, BrutoPrijs, NettoPrijs, Per, EANNummer) "
            "VALUES (3000001, '102000000', 'Radiatorkraan', 30.00, 24.00, 1, '00036000291452')")));
        ASSERT_TRUE(db->execute(QStringLiteral(
            "INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, BrutoPrijs, NettoPrijs, Per, EANNummer) "
            "VALUES (3000002, '102000000', 'Knie 15 mm, doos 12', 15.00, 12.00, 1, '18712345000018')")));
    }

    // The code's digits and Enter, each key to the widget that has the focus at that moment.
    static void scan(const char* code)
    {
        for (const char* c = code; *c; ++c) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_TRUE(target) << "no focus before " << code;
            QTest::keyClick(target, *c);
        }
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static QList<std::pair<qint32, qint32>> quantitiesAndArticles(const FrmBestel* w)
    {
        QList<std::pair<qint32, qint32>> lines;
        for (const OrderFileLine& l : w->content().lines)
            lines << std::pair{l.quantity, l.articleNumber};
        return lines;
    }
};

TEST_F(ScannerEntryTest, OrderGridTakesCodeAfterCodeWithoutAClick)
{
    FrmBestel* w = newOrder();
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w);
    QTableView* table = w->table();
    table->setFocus();
    table->setCurrentIndex(w->linesModel()->index(0, 1)); // the one placing of the cursor

    scan(knieCode);
    scan(knieCode); // the same article again: one more on its line
    ui.expectMessage(MsgAnswer::Ok);
    scan(unknownCode); // refused: the next code goes where this one went
    scan(knieCaseGtin);
    scan(radiatorUpc);
    scan("2000001"); // a number typed as a scanner types it
    scan(kniePieceGtin); // knie again, but not the line scanned last: a line of its own
    EXPECT_EQ(ui.messageTexts(), QStringList{unknownMessage});
    EXPECT_EQ(quantitiesAndArticles(w), (QList<std::pair<qint32, qint32>>{
                                            {2, 1234567}, {1, 3000002}, {1, 3000001}, {1, 2000001}, {1, 1234567}}));
    // Two pieces priced as two (Per 10), and the cursor ready in the new line.
    EXPECT_EQ(w->content().lines.value(0),
              (OrderFileLine{2, 1234567, "Knie 15 mm", Currency::fromCents(250), Currency::fromCents(200)}));
    EXPECT_EQ(table->currentIndex(), w->linesModel()->index(5, 1));
    EXPECT_EQ(ui.pendingAnswers(), 0);
}

TEST_F(ScannerEntryTest, SearchBoxTakesCodeAfterCodeWithoutAClick)
{
    QApplication::setActiveWindow(main.get());
    main->cmbZoek()->setCurrentText(QStringLiteral("Vandrel Nummer"));
    main->txtZoek()->setFocus();
    scan(knieCode);
    EXPECT_EQ(shownArticle(), 1234567);
    scan(knieCaseGtin);
    EXPECT_EQ(shownArticle(), 3000002);
    ui.expectMessage(MsgAnswer::Ok);
    scan(wrongCheckDigit);
    EXPECT_EQ(ui.messageTexts(), QStringList{wrongMessage});
    EXPECT_EQ(shownArticle(), 3000002);
    // The refused code stands selected in the box, so the next one replaces it.
    EXPECT_EQ(main->txtZoek()->selectedText(), wrongCheckDigit);
    scan(radiatorUpc);
    EXPECT_EQ(shownArticle(), 3000001);
    EXPECT_EQ(main->txtZoek()->text(), radiatorUpc);
    EXPECT_TRUE(main->txtZoek()->hasFocus());
    EXPECT_EQ(ui.pendingAnswers(), 0);
}

TEST_F(ScannerEntryTest, QuotationArticleBoxGivesEachScanItsOwnLine)
{
    FrmOfferte* w = newQuotation();
    ASSERT_TRUE(w);
    // From the list: "1" opens the article editor with quantity 1, Tab goes to the number.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->findChild<QLineEdit*>("txtArtikel"));

    scan(knieCode);
    scan(knieCode); // the same article again: one more on its line
    ui.expectMessage(MsgAnswer::Ok);
    scan(wrongCheckDigit);
    EXPECT_EQ(w->lines().value(1), ""); // the refused code leaves no line behind
    EXPECT_EQ(w->findChild<QLineEdit*>("txtAantal")->text(), "1");
    scan(radiatorUpc);
    ui.expectMessage(MsgAnswer::Ok);
    scan("7777777"); // a number the catalog lacks is refused as well, not left on an old line
    scan(kniePieceGtin);
    EXPECT_EQ(ui.messageTexts(),
              QStringList({wrongMessage, QStringLiteral("Er is geen artikel met nummer 7777777 gevonden")}));
    EXPECT_EQ(w->lines(), QStringList({"2\t1234567\t2,50\tKnie 15 mm", "1\t3000001\t30,00\tRadiatorkraan",
                                       "1\t1234567\t1,25\tKnie 15 mm", ""}));
    EXPECT_EQ(w->list()->currentRow(), 3);
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QLineEdit*>("txtArtikel"));
    EXPECT_EQ(ui.pendingAnswers(), 0);
}

