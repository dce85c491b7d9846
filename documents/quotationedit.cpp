#include "documents/quotationedit.h"

#include "browser/articleclipboard.h"
#include "documents/articledrop.h"
#include "documents/quotationcalc.h"
#include "documents/quotationcatalog.h"
#include "documents/quotationline.h"

#include <cmath>
#include <limits>

namespace vandrel::quotationedit {

namespace {

qint32 wholeNumber(double v)
{
    if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(std::lround(v));
}

} // namespace

ClipboardArticle clipboardRow(const QString& line, const QLocale& locale)
{
    ClipboardArticle row;
    if (quotation::tabCount(line) == 0) {
        row.description = line;
        return row;
    }
    const QString quantity = quotation::field(line, 1);
    if (!quantity.contains(QLatin1Char('%')))
        row.quantity = wholeNumber(quotation::GenVal(quantity));
    const auto number = quotation::articleNumber(quotation::field(line, 2));
    if (number && *number <= std::numeric_limits<qint32>::max())
        row.articleNumber = qint32(*number);
    row.description = quotation::field(line, 4);
    row.gross = quotation::lineAmount(quotation::field(line, 3), locale).value_or(Currency());
    return row;
}

QString pastedLine(const ClipboardArticle& row, const QLocale& locale)
{
    if (row.quantity == 0)
        return row.description;
    // A row copied from a catalog list carries the gross amount per price unit (Per=100:
    // the price of 100 pieces); divided by it, as the order's paste does, the line costs
    // what a drop or the typed article number gives. Rows copied from a document carry
    // line amounts (price unit 0 or 1) and stay as they are.
    Currency gross = row.gross;
    if (row.priceUnit > 0)
        gross = gross / Currency::fromDouble(row.priceUnit);
    return quotation::articleLine(QString::number(row.quantity), row.articleNumber, gross,
                                  row.description, locale);
}

QString droppedLine(const DroppedArticle& row, const QLocale& locale)
{
    return quotation::articleLine(QString::number(row.quantity), row.articleNumber, row.gross,
                                  row.description, locale);
}

QString rescaledAmount(const QString& rememberedQuantity, const QString& rememberedAmount,
                       const QString& newQuantity, const QLocale& locale)
{
    // The amount box holds an amount under the regional settings; quantities are read as
    // GenVal reads them. The unit price is carried with four decimals.
    const auto amount = quotation::lineAmount(rememberedAmount, locale);
    const auto unit = amount ? quotation::dividedBy(*amount, quotation::GenValExact(rememberedQuantity)) : std::nullopt;
    const auto rescaled = quotation::times(unit.value_or(Currency()), quotation::GenValExact(newQuantity));
    return rescaled.value_or(Currency()).toString(locale);
}

QString articleAmount(const QString& quantity, const QuotationArticle& article, const QLocale& locale)
{
    return pricedAmount(quantity, article, false).value_or(Currency()).toString(locale);
}

bool isAmountCharacter(QChar c)
{
    return c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('%') ||
           c == QLatin1Char('-') || c == QLatin1Char('\t');
}

} // namespace vandrel::quotationedit
