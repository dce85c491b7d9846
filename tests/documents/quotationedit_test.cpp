/*
 * Tests the helpers that edit quotation lines of the form quantity, seven-digit article number,
 * amount with a decimal comma and description, each separated by a tab, where the description may
 * hold further tabs. The cases follow a line through each path it can take: rescaling its amount
 * when the quantity changes, turning it into clipboard or drop records and back, choosing an
 * editor from a typed character, splitting it into editor boxes and joining them again, filling it
 * from a catalog lookup, and writing a typed amount into it. Text lines without tabs run through
 * the same helpers and must come back unchanged.
 */
#include "browser/articleclipboard.h"
#include "documents/articledrop.h"
#include "documents/quotationcatalog.h"
#include "documents/quotationedit.h"
#include "quotationfixture.h"

#include <gtest/gtest.h>

using namespace vandrel;

TEST(QuotationEdit, QuantityChangesRescaleTheAmount)
{
    const struct {
        const char *quantity, *amount, *typed, *expected;
    } cases[] = {
        {"2", "20,00", "5", "50,00"},
        {"3", "10,00", "1", "3,33"},
        {"", "20,00", "5", "0,00"},  // no unit price to take
        {"0", "20,00", "5", "0,00"},
        {"19%", "4,75", "21%", "5,25"}, // a VAT rate in the quantity box
        {"2", "20,00", "abc", "0,00"},
    };
    // rescaledAmount divides the old amount by the old quantity and multiplies by the typed one:
    // 10,00 / 3 × 1 gives 3,33, and 4,75 / 0,19 × 0,21 gives 5,25. An empty or zero old quantity
    // leaves no unit price, so the result is 0,00.
    for (const auto& c : cases)
        EXPECT_EQ(quotationedit::rescaledAmount(c.quantity, c.amount, c.typed), c.expected) << c.quantity << c.typed;
}

TEST(QuotationEdit, ClipboardRowsGoBothWays)
{
    // The first three tabs split the fields, and everything after them stays in the description,
    // inner tab included.
    const ClipboardArticle article = quotationedit::clipboardRow("3\t0000042\t3,75\tKnie\tmet tab");
    EXPECT_EQ(article.quantity, 3);
    EXPECT_EQ(article.articleNumber, 42);
    EXPECT_EQ(article.description, "Knie\tmet tab");
    EXPECT_EQ(article.gross, Currency::fromCents(375));
    EXPECT_EQ(quotationedit::pastedLine(article), "3\t0000042\t3,75\tKnie\tmet tab");

    // Neither "19%" nor "BTW:" reads as a whole number, so both fields become 0.
    const ClipboardArticle vat = quotationedit::clipboardRow("19%\tBTW:\t4,75\t ");
    EXPECT_EQ(vat.quantity, 0); // a rate is no quantity
    EXPECT_EQ(vat.articleNumber, 0);
    EXPECT_EQ(quotationedit::pastedLine(vat), " "); // without quantity: the description alone

    const ClipboardArticle text = quotationedit::clipboardRow("Montage inbegrepen");
    EXPECT_EQ(text.description, "Montage inbegrepen");
    EXPECT_EQ(text.quantity, 0);
    EXPECT_EQ(quotationedit::pastedLine(text), "Montage inbegrepen");

    DroppedArticle dropped;
    dropped.quantity = 2;
    dropped.articleNumber = 1234567;
    dropped.description = "Knie 15 mm";
    dropped.gross = Currency::fromCents(250);
    // A dropped article keeps its gross as the line amount, 250 cents giving 2,50, and a number
    // that already has seven digits is not padded.
    EXPECT_EQ(quotationedit::droppedLine(dropped), "2\t1234567\t2,50\tKnie 15 mm");
}

TEST(QuotationEdit, AmountOfALookedUpArticle)
{
    QuotationArticle a;
    a.brutoPrijs = Currency::fromCents(1250);
    a.per = 10;
    // With a price unit of 10 the amount is 12,50 × 5 / 10 = 6,25. A unit of 0 counts as per
    // piece, giving 12,50 × 5 = 62,50.
    EXPECT_EQ(quotationedit::articleAmount("5", a), "6,25");
    a.per = 0; // no price unit: per piece
    EXPECT_EQ(quotationedit::articleAmount("5", a), "62,50");
    EXPECT_TRUE(quotationedit::isAmountCharacter(QLatin1Char('%')));
    EXPECT_FALSE(quotationedit::isAmountCharacter(QLatin1Char('x')));
}

TEST(QuotationEdit, ACharacterTypedOnTheListOpensItsEditor)
{
    using quotationedit::LineEditor;
    const QString article = QStringLiteral("2\t0000042\t5,00\tKnie");
    const struct {
        char typed;
        QString line;
        LineEditor editor;
        const char* start;
    } cases[] = {
        {'k', "", LineEditor::Text, "k"},      // a letter is typed into the free text
        {'K', article, LineEditor::Text, "K"}, // also on an article line
        {'"', article, LineEditor::Text, ""},
        {' ', article, LineEditor::Article, ""}, // a blank edits the line as it is
        {' ', "Montage", LineEditor::Text, ""},
        {' ', "", LineEditor::Text, ""},
        {'7', "Montage", LineEditor::Article, "7"},
        {'=', "", LineEditor::Article, ""},
        {'/', "", LineEditor::Article, ""},
        {'-', article, LineEditor::None, ""},
        {'*', "", LineEditor::None, ""},
    };
    // A letter opens the text editor and carries over as its first character, whatever the line
    // is. A digit, "=" or "/" opens the article editor. A blank opens the article editor only on a
    // line that already is an article. A double quote opens the text editor empty, and "-" or "*"
    // open none.
    for (const auto& c : cases) {
        const quotationedit::EditorStart start = quotationedit::editorForCharacter(QLatin1Char(c.typed), c.line);
        EXPECT_EQ(start.editor, c.editor) << c.typed << " on " << c.line.toStdString();
        EXPECT_EQ(start.typed, c.start) << c.typed;
    }
    // Letters beyond ASCII open nothing, as the list has always taken them.
    EXPECT_EQ(quotationedit::editorForCharacter(QChar(0xE9), QString()).editor, LineEditor::None);
}

TEST(QuotationEdit, TheArticleEditorSplitsAndJoinsTheLine)
{
    // ArticleFields::of applies the clipboard split. line() always joins exactly four boxes with
    // three tabs, so "1\t2" gains two empty boxes and a text line becomes three bare tabs.
    const auto fields = quotationedit::ArticleFields::of("3\t0000042\t3,75\tKnie\tmet tab");
    EXPECT_EQ(fields.quantity, "3");
    EXPECT_EQ(fields.article, "0000042");
    EXPECT_EQ(fields.amount, "3,75");
    EXPECT_EQ(fields.description, "Knie\tmet tab");
    EXPECT_EQ(fields.line(), "3\t0000042\t3,75\tKnie\tmet tab");

    const auto text = quotationedit::ArticleFields::of("Montage inbegrepen");
    EXPECT_TRUE(text.quantity.isEmpty() && text.article.isEmpty() && text.amount.isEmpty() &&
                text.description.isEmpty()); // a text line gives empty boxes
    EXPECT_EQ(text.line(), "\t\t\t");
    EXPECT_EQ(quotationedit::ArticleFields::of("1\t2").line(), "1\t2\t\t");
}

TEST(QuotationEdit, CopyPasteAndDropBuildTheirLinesInOrder)
{
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    // Each copied line is parsed into one row. The clipboard text ends every line, the last one
    // too, with CRLF.
    const quotationedit::CopiedLines copied =
        quotationedit::copiedLines({"2\t0000042\t5,00\tKnie", "Montage", "\tSubtot:\t5,00\t "}, dutch);
    ASSERT_EQ(copied.rows.size(), 3);
    EXPECT_EQ(copied.rows[0].articleNumber, 42);
    EXPECT_EQ(copied.rows[1].description, "Montage");
    EXPECT_EQ(copied.text, "2\t0000042\t5,00\tKnie\r\nMontage\r\n\tSubtot:\t5,00\t \r\n");
    // The subtotal row has no quantity, so pasting it gives back only its description, a single
    // blank.
    EXPECT_EQ(quotationedit::pastedLines(copied.rows, dutch),
              (QStringList{"2\t0000042\t5,00\tKnie", "Montage", " "}));
    EXPECT_TRUE(quotationedit::copiedLines({}).rows.isEmpty());

    // A catalog row copied from the list carries the price of its price unit.
    ClipboardArticle clips;
    clips.quantity = 1;
    clips.articleNumber = 7;
    clips.description = "Clips";
    clips.gross = Currency::fromCents(10260);
    clips.priceUnit = 100;
    DroppedArticle dropped;
    dropped.quantity = 4;
    dropped.articleNumber = 8;
    dropped.description = "Bocht";
    dropped.gross = Currency::fromCents(1000);
    // The catalog price covers 100 pieces: 102,60 / 100 × 1 = 1,026, which rounds to 1,03.
    EXPECT_EQ(quotationedit::pastedLines({clips}, dutch), (QStringList{"1\t0000007\t1,03\tClips"}));
    // Dropped articles keep their gross as it is, and a duplicate in the drop gives its own line.
    EXPECT_EQ(quotationedit::droppedLines({dropped, dropped}, dutch),
              (QStringList{"4\t0000008\t10,00\tBocht", "4\t0000008\t10,00\tBocht"}));
}

TEST(QuotationEdit, ALeftArticleNumberIsLookedUpInTheCatalog)
{
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    test::FakeQuotationCatalog catalog;
    catalog.add(42, "102.60", 100, "Clips");
    // 102.60 per 100 pieces times 3 is 3,078, which rounds to 3,08.
    const auto found = quotationedit::lookUpArticle(catalog, "0000042", "3", dutch);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->amount, "3,08");
    EXPECT_EQ(found->description, "Clips");
    EXPECT_FALSE(quotationedit::lookUpArticle(catalog, "43", "3", dutch)); // not in the catalog
    EXPECT_FALSE(quotationedit::lookUpArticle(catalog, "Knie", "3", dutch)); // no number
    EXPECT_FALSE(quotationedit::lookUpArticle(catalog, "", "3", dutch));
}

TEST(QuotationEdit, AnAmountTypedIntoALine)
{
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    QString line = QStringLiteral("2\t0000042\t5,00\tKnie");
    // The amount is rewritten with two decimals. The call returns false and leaves the line alone
    // when the text does not parse, when it gives the same amount, or when the line has no amount
    // field.
    EXPECT_TRUE(quotationedit::setLineAmount(line, "12,5", dutch));
    EXPECT_EQ(line, "2\t0000042\t12,50\tKnie");
    EXPECT_FALSE(quotationedit::setLineAmount(line, "12,50", dutch)); // unchanged
    EXPECT_FALSE(quotationedit::setLineAmount(line, "twaalf", dutch));
    EXPECT_EQ(line, "2\t0000042\t12,50\tKnie");
    QString text = QStringLiteral("Montage");
    EXPECT_FALSE(quotationedit::setLineAmount(text, "1,00", dutch));
    EXPECT_EQ(text, "Montage");
}
