/*
 * Converts quotation lines, whose tab-separated fields are quantity, article, amount and
 * description (numbered 1 to 4), to and from clipboard and drop rows. It also rescales a line's
 * amount when its quantity changes and picks the cell editor a typed key opens. Edits go through
 * writeArticleFields, which stores the rebuilt line and then runs recalcQuotation without
 * repricing. It merges the changed rows so that the caller can repaint exactly those.
 */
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

// Non-finite values and those beyond the qint32 range give 0. Otherwise std::lround rounds to the
// nearest whole number, halves away from zero, so 2.5 becomes 3.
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
    // A line without tabs is text and carries only a description.
    if (quotation::tabCount(line) == 0) {
        row.description = line;
        return row;
    }
    const QString quantity = quotation::field(line, 1);
    // A percentage, such as a VAT rate, leaves the quantity at 0, so pastedLine turns the row back
    // into plain text.
    if (!quantity.contains(QLatin1Char('%')))
        row.quantity = wholeNumber(quotation::GenVal(quantity));
    const auto number = quotation::articleNumber(quotation::field(line, 2));
    // An article number beyond the qint32 range keeps the row's default.
    if (number && *number <= std::numeric_limits<qint32>::max())
        row.articleNumber = qint32(*number);
    row.description = quotation::field(line, 4);
    // An amount that cannot be read becomes zero.
    row.gross = quotation::lineAmount(quotation::field(line, 3), locale).value_or(Currency());
    return row;
}

QString pastedLine(const ClipboardArticle& row, const QLocale& locale)
{
    // Rows with quantity 0 (text lines, rates) paste as their description alone.
    if (row.quantity == 0)
        return row.description;
    // A row copied from a catalog list carries the gross amount per price unit (Per=100:
    // the price of 100 pieces); divided by it, as the order's paste does, the line costs
    // what a drop or the typed article number gives. Rows copied from a document carry
    // line amounts (price unit 0 or 1) and stay as they are.
    Currency gross = row.gross;
    // For example, 45.00 with a price unit of 100 becomes 0.45 per piece.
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
    // When the amount cannot be read or the division gives no value, the unit price is zero, so
    // the result is a zero amount. For example, 3 pieces at 7.50 rescaled to 5 gives a unit of
    // 2.50 and 12.50.
    const auto unit = amount ? quotation::dividedBy(*amount, quotation::GenValExact(rememberedQuantity)) : std::nullopt;
    const auto rescaled = quotation::times(unit.value_or(Currency()), quotation::GenValExact(newQuantity));
    return rescaled.value_or(Currency()).toString(locale);
}

QString articleAmount(const QString& quantity, const QuotationArticle& article, const QLocale& locale)
{
    // Always priced without VAT.
    return pricedAmount(quantity, article, false).value_or(Currency()).toString(locale);
}

bool isAmountCharacter(QChar c)
{
    return c.isDigit() || c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('%') ||
           c == QLatin1Char('-') || c == QLatin1Char('\t');
}

QStringList pastedLines(const QList<ClipboardArticle>& rows, const QLocale& locale)
{
    QStringList out;
    out.reserve(rows.size());
    for (const ClipboardArticle& row : rows)
        out << pastedLine(row, locale);
    return out;
}

QStringList droppedLines(const QList<DroppedArticle>& rows, const QLocale& locale)
{
    QStringList out;
    out.reserve(rows.size());
    for (const DroppedArticle& row : rows)
        out << droppedLine(row, locale);
    return out;
}

CopiedLines copiedLines(const QStringList& selectedLines, const QLocale& locale)
{
    CopiedLines copied;
    copied.rows.reserve(selectedLines.size());
    for (const QString& line : selectedLines) {
        copied.rows << clipboardRow(line, locale);
        // Every line, the last included, ends in CRLF.
        copied.text += line + QStringLiteral("\r\n");
    }
    return copied;
}

ArticleFields ArticleFields::of(const QString& line)
{
    ArticleFields f;
    if (quotation::tabCount(line) == 0)
        return f;
    f.quantity = quotation::field(line, 1);
    f.article = quotation::field(line, 2);
    f.amount = quotation::field(line, 3);
    f.description = quotation::field(line, 4);
    return f;
}

QString ArticleFields::line() const
{
    const QChar tab = QLatin1Char('\t');
    return quantity + tab + article + tab + amount + tab + description;
}

EditorStart editorForCharacter(QChar c, const QString& currentLine)
{
    // Only ASCII letters open the text editor with the letter typed.
    const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    if (letter)
        return {LineEditor::Text, QString(c)};
    if (c == QLatin1Char('"'))
        return {LineEditor::Text, QString()};
    // A space opens the article editor on a line with fields and the text editor otherwise, both
    // empty.
    if (c == QLatin1Char(' '))
        return {quotation::tabCount(currentLine) > 0 ? LineEditor::Article : LineEditor::Text, QString()};
    if (c.isDigit())
        return {LineEditor::Article, QString(c)};
    if (c == QLatin1Char('=') || c == QLatin1Char('/'))
        return {LineEditor::Article, QString()};
    // Any other character gives a default-constructed EditorStart.
    return {};
}

std::optional<LookedUpArticle> lookUpArticle(const QuotationCatalog& catalog, const QString& number,
                                             const QString& quantity, const QLocale& locale)
{
    const auto n = quotation::articleNumber(number);
    const auto article = n ? catalog.find(*n) : std::nullopt;
    if (!article)
        return std::nullopt;
    // The amount is priced without VAT for the quantity given, and the description comes from the
    // catalog.
    return LookedUpArticle{articleAmount(quantity, *article, locale), article->beschrijving};
}

bool setLineAmount(QString& line, const QString& amount, const QLocale& locale)
{
    const auto value = quotation::lineAmount(amount, locale);
    // False when the amount cannot be read or SetLineValue reports no change.
    return value && quotation::SetLineValue(line, *value, locale);
}

QList<int> writeArticleFields(QStringList& lines, int row, ArticleFields& fields, const RecalcOptions& options,
                              bool recalc)
{
    QList<int> changed;
    // A row outside the list changes nothing and returns an empty list.
    if (row < 0 || row >= lines.size())
        return changed;
    const QString written = fields.line();
    if (lines[row] != written) {
        lines[row] = written;
        changed << row;
    }
    // Recalculation also runs when the written line is itself a calculation line, such as a typed
    // VAT rate. Repricing is switched off so that catalog prices do not overwrite amounts the user
    // set.
    if (recalc || quotation::isCalculation(quotation::kindOf(written))) {
        RecalcOptions plain = options;
        plain.reprice = false;
        for (int i : recalcQuotation(lines, plain)) {
            if (!changed.contains(i))
                changed << i;
        }
    }
    // Read back because the recalculation may have rewritten this row's amount.
    fields.amount = quotation::field(lines[row], 3);
    return changed;
}

QList<int> quantityEdited(QStringList& lines, int row, ArticleFields& fields, const QString& rememberedQuantity,
                          const QString& rememberedAmount, const RecalcOptions& options)
{
    // A rate typed over a VAT line is no quantity of anything: rescaling its old amount
    // would write a value the next recalculation contradicts.
    if (!quotation::isCalculation(quotation::kindOf(fields.line())))
        fields.amount = rescaledAmount(rememberedQuantity, rememberedAmount, fields.quantity, options.locale);
    // Always recalculates, since a new amount moves every sum below it.
    return writeArticleFields(lines, row, fields, options, true);
}

QString oneMore(const QString& line, const QLocale& locale)
{
    ArticleFields fields = ArticleFields::of(line);
    bool whole = false;
    const qint64 quantity = fields.quantity.trimmed().toLongLong(&whole);
    // Only a whole, non-negative quantity below the qint32 maximum is raised; anything else
    // returns the line unchanged.
    if (!whole || quantity < 0 || quantity >= std::numeric_limits<qint32>::max())
        return line;
    const QString more = QString::number(quantity + 1);
    // A quantity of 0 becomes 1 without rescaling, since there is no unit price to take from it.
    // For example, 2 at 5.00 becomes 3 at 7.50.
    if (quantity > 0)
        fields.amount = rescaledAmount(fields.quantity, fields.amount, more, locale);
    fields.quantity = more;
    return fields.line();
}

} // namespace vandrel::quotationedit
