// Amounts as the documents show, write and add them: two decimals rounding halves away
// from zero, totals that add what is printed, percentages taken exactly, the amount box
// rescaled under the regional settings, and one price for an article whichever way it
// enters a quotation. Everything through the functions the windows call.
#include "browser/articleclipboard.h"
#include "documents/articledrop.h"
#include "documents/orderfile.h"
#include "documents/orderprint.h"
#include "documents/orderrules.h"
#include "documents/quotationcalc.h"
#include "documents/quotationedit.h"
#include "documents/quotationline.h"
#include "printing/recordingprintdevice.h"
#include "quotationfixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

const QLocale nl(QLocale::Dutch, QLocale::Netherlands);
const QLocale us(QLocale::English, QLocale::UnitedStates);

Currency amount(const char* text)
{
    return *Currency::parse(QString::fromLatin1(text), nl);
}

// The gross and net totals of a printed order, as the last lines print them.
QStringList printedTotals(const OrderFileContent& order)
{
    RecordingPrintDevice device;
    const QStringList m = printOrder(device, order, {});
    return {m[m.size() - 3].mid(QStringLiteral("{ftab:63}").size()).trimmed(),
            m[m.size() - 2].mid(QStringLiteral("{ftab:71}").size()).remove(QStringLiteral("{crlf}")).trimmed()};
}

} // namespace

TEST(DocumentAmounts, ShownAmountsRoundHalvesAwayFromZero)
{
    const struct {
        const char* amount;
        const char* shown;
    } cases[] = {
        {"0,125", "0,13"}, {"1,425", "1,43"},  {"2,675", "2,68"},       {"0,1249", "0,12"},
        {"-0,125", "-0,13"}, {"1026,005", "1026,01"}, {"0,005", "0,01"}, {"7,5", "7,50"},
    };
    for (const auto& c : cases) {
        const Currency a = amount(c.amount);
        const QString shown = QString::fromLatin1(c.shown);
        // A quotation line's amount field.
        QString line = QStringLiteral("1\t0000001\t0\tKraan");
        quotation::SetLineValue(line, a, nl);
        EXPECT_EQ(quotation::field(line, 3), shown) << c.amount;
        // The order file: gross and net of the last line, then the end marker.
        OrderFileContent order;
        order.lines << OrderFileLine{1, 1, QStringLiteral("Kraan"), a, a};
        EXPECT_TRUE(writeOrderFile(order, nl).endsWith(("\r\n" + shown + "\r\n" + shown + "\r\x1a").toLatin1()))
            << c.amount;
        // The printed order: its line and its totals.
        RecordingPrintDevice device;
        const QStringList printed = printOrder(device, order, {});
        EXPECT_EQ(printed.filter(QRegularExpression("^\\s*" + QRegularExpression::escape(shown) + "(\\{crlf\\})?$")).size(), 2)
            << c.amount;
        EXPECT_EQ(printedTotals(order), (QStringList{shown, shown})) << c.amount;
    }

    // 1,50 less 5 %: the open section holds 1,425, which the subtotal shows as 1,43.
    QStringList lines{QStringLiteral("1\t0000001\t1,50\tKraan"), QStringLiteral("\tKorting:\t5%\t "),
                      quotation::subtotalLine()};
    RecalcOptions options;
    options.locale = nl;
    recalcQuotation(lines, options);
    EXPECT_EQ(quotation::field(lines[2], 3), "1,43");
}

TEST(DocumentAmounts, PrintedOrderTotalsAddThePrintedLineAmounts)
{
    // An article priced per 100 pieces (102,60 gross, 82,08 net): line totals carry four
    // decimals (1 piece: 1,0260 and 0,8208).
    const CatalogArticle per100{QStringLiteral("Bevestigingsclip"), amount("102,60"), amount("82,08"), 100, 0, {}};
    const auto lookup = [&](qint32) { return std::optional<CatalogArticle>(per100); };
    OrderFileContent order;
    for (int quantity : {1, 1, 6}) {
        OrderFileLine line{quantity, 1234570, {}, {}, {}};
        completeTypedLine(line, OrderColumn::Aantal, lookup);
        order.lines << line;
    }
    ASSERT_EQ(order.lines[2].gross, amount("6,156"));
    // Printed lines 1,03 + 1,03 + 6,16 and 0,82 + 0,82 + 4,92: the totals are their sums,
    // not those of the four-decimal amounts (8,208 and 6,5664).
    const QStringList beforeSaving = printedTotals(order);
    EXPECT_EQ(beforeSaving, (QStringList{"8,22", "6,56"}));
    // Saved (two decimals) and read back: the same printout.
    const OrderFileReadResult reopened = readOrderFile(writeOrderFile(order, nl), nl);
    ASSERT_TRUE(reopened.ok);
    EXPECT_EQ(printedTotals(reopened.order), beforeSaving);
}

TEST(DocumentAmounts, PercentagesAreUsedExactly)
{
    const struct {
        QStringList lines;
        int line;
        const char* expected;
    } cases[] = {
        // 2,125 % off 10000,00 is 212,50, not 0,0212 x 10000,00.
        {{"1\t0000001\t10000,00\tKetel", "\tKorting:\t2,125%\t ", "\tSubtot:\t0\t "}, 2, "9787,50"},
        // VAT 12,345 % of 1000,00 is 123,45, not 0,1234 x 1000,00.
        {{"1\t0000001\t1000,00\tKetel", "12,345%\tBTW:\t0\t ", "\tTotaal:\t0\t "}, 1, "123,45"},
        {{"1\t0000001\t1000,00\tKetel", "12,345%\tBTW:\t0\t ", "\tTotaal:\t0\t "}, 2, "1123,45"},
        // Percentages with many decimals and plain rates.
        {{"1\t0000001\t200,00\tKetel", "\tKorting:\t0,0375%\t ", "\tSubtot:\t0\t "}, 2, "199,93"}, // 199,925
        {{"1\t0000001\t25,00\tKetel", "19%\tBTW:\t0\t "}, 1, "4,75"},
        {{"1\t0000001\t25,00\tKetel", "0,19\tBTW:\t0\t "}, 1, "4,75"}, // a rate without "%"
    };
    for (const auto& c : cases) {
        QStringList lines = c.lines;
        RecalcOptions options;
        options.locale = nl;
        recalcQuotation(lines, options);
        EXPECT_EQ(quotation::field(lines[c.line], 3), QString::fromLatin1(c.expected)) << c.lines.join(" | ").toStdString();
    }

    // GenVal's number, held exactly.
    const struct {
        const char* text;
        std::int64_t mantissa;
        int exponent;
    } numbers[] = {
        {"2,125%", 2125, -5}, {"12,345%", 12345, -5}, {"19%", 19, -2}, {"  7 %  ", 7, -2}, {"-3,25", -325, -2},
        {"1.5", 1, 0},        {"1e3", 1, 3},          {"abc", 0, 0},   {"0,000", 0, 0},    {"2 5", 25, 0},
    };
    for (const auto& n : numbers) {
        const quotation::ExactNumber e = quotation::GenValExact(QString::fromLatin1(n.text));
        EXPECT_EQ(e.mantissa, n.mantissa) << n.text;
        EXPECT_EQ(e.exponent, n.exponent) << n.text;
    }
    // Out of range or no divisor: no amount (the step is skipped).
    EXPECT_FALSE(quotation::times(amount("1000000"), quotation::GenValExact("1e30")));
    EXPECT_FALSE(quotation::dividedBy(amount("1"), quotation::GenValExact("0")));
    EXPECT_EQ(quotation::times(amount("1"), quotation::GenValExact("1e-40")), Currency());
}

TEST(DocumentAmounts, RescalingReadsTheAmountUnderTheRegionalSettings)
{
    const struct {
        const QLocale* locale;
        const char* quantity;
        const char* amount;
        const char* newQuantity;
        const char* expected;
    } cases[] = {
        {&us, "2", "12.50", "4", "25.00"}, // GenVal would read 12.50 as 12
        {&nl, "2", "12,50", "4", "25,00"},
        {&us, "2", "1,234.50", "1", "617.25"},
        {&us, "2", "12,50", "4", "25.00"}, // a typed "." becomes ",": still the decimal sign
        {&nl, "3", "10,00", "6", "20,00"}, // unit 3,3333 carried with four decimals
        {&nl, "2,5", "10,00", "5", "20,00"},
        {&nl, "", "5,00", "3", "0,00"},    // no unit price
        {&us, "2", "veel", "4", "0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quotationedit::rescaledAmount(c.quantity, c.amount, c.newQuantity, *c.locale),
                  QString::fromLatin1(c.expected))
            << c.amount;
    }
}

TEST(DocumentAmounts, AnArticlePerHundredCostsTheSameByPasteDropAndTyping)
{
    const Currency gross = amount("102,60"); // per 100 pieces
    test::FakeQuotationCatalog catalog;
    catalog.add(1234570, "102.60", 100, QStringLiteral("Bevestigingsclip"));
    for (int quantity : {1, 3, 250}) {
        // Typing the number (or the quantity) in the article editor.
        const QString typed = quotationedit::articleAmount(QString::number(quantity), *catalog.find(1234570), nl);
        // Dropping the catalog row: quantity x "Bruto excl" / Per.
        DroppedArticle dropped;
        dropped.quantity = quantity;
        dropped.articleNumber = 1234570;
        dropped.gross = lineAmount(quantity, gross, 100);
        // Pasting what the list's "&Kopiëren selectie" copied: quantity x "Bruto excl", Per 100.
        ClipboardArticle copied{quantity, 1234570, QStringLiteral("Bevestigingsclip"), gross * quantity, {}, 100};
        const QString dropLine = quotationedit::droppedLine(dropped, nl);
        const QString pasteLine = quotationedit::pastedLine(copied, nl);
        EXPECT_EQ(quotation::field(dropLine, 3), typed) << quantity;
        EXPECT_EQ(quotation::field(pasteLine, 3), typed) << quantity;
    }
    EXPECT_EQ(quotationedit::articleAmount("3", *catalog.find(1234570), nl), "3,08"); // 3,078
    // Rows copied from a document carry line amounts: pasted as they are.
    ClipboardArticle fromQuotation{3, 1234570, QStringLiteral("Clip"), amount("3,08"), {}, 0};
    ClipboardArticle fromOrder{3, 1234570, QStringLiteral("Clip"), amount("3,08"), {}, 1};
    EXPECT_EQ(quotation::field(quotationedit::pastedLine(fromQuotation, nl), 3), "3,08");
    EXPECT_EQ(quotation::field(quotationedit::pastedLine(fromOrder, nl), 3), "3,08");
}
