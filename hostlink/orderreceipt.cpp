/*
 * Prints an order file as a receipt and returns the markup rows it sent, in order. The file is
 * read as cp1252 lines: a reference, a delivery date, address lines up to a TRUE or FALSE pick-up
 * flag, then groups of five lines per article. Each row goes through FormatPrint to the device as
 * it is built and is also collected, and endDoc closes the document after the totals.
 */
#include "hostlink/orderreceipt.h"

#include "app/core/cp1252.h"
#include "app/core/currency.h"
#include "documents/documentlinereader.h"
#include "printing/formatprint.h"
#include "printing/printdevice.h"
#include "printing/printmarkup.h"

namespace vandrel {

namespace {

// The length limit passed to every readLine call.
constexpr int lineLength = 512;

Currency amount(const QString& text, const QLocale& locale)
{
    // Text that does not parse as an amount becomes a default Currency.
    return Currency::parse(text.trimmed(), locale).value_or(Currency());
}

} // namespace

QStringList OrderReceipt::print(PrintDevice& device, const QByteArray& orderFile, const Availability& availability,
                                const QDate& today, const QLocale& locale)
{
    QStringList rows;
    auto out = [&](const QString& markup) {
        rows << markup;
        FormatPrint(device, markup);
    };
    DocumentLineReader reader(orderFile);
    auto readLine = [&] { return cp1252::toUnicode(reader.readLine(lineLength)); };

    const QString reference = readLine();
    const QString deliveryDate = readLine();
    QStringList address;
    bool pickUp = false;
    // Lines are address lines until the first whose trimmed, upper-cased text is TRUE or FALSE, so
    // " true " also sets pickUp. A file without the flag makes every remaining line part of the
    // address, with pickUp false and no article rows.
    while (!reader.atEnd()) {
        const QString line = readLine();
        const QString flag = line.trimmed().toUpper();
        if (flag == QLatin1String("TRUE") || flag == QLatin1String("FALSE")) {
            pickUp = flag == QLatin1String("TRUE");
            break;
        }
        address << line;
    }

    out(QStringLiteral("{fname:Arial}{fatoff}"));
    out(QStringLiteral("{ftab:5}{widon}Vandrel bestelling, verzonden op:") + locale.toString(today, QLocale::LongFormat)
        + QStringLiteral("{widoff}{crlf}"));
    out(QStringLiteral("{hline:0}{crlf}"));
    out(QStringLiteral("{fname:Arial}{fatoff}"));
    out(QStringLiteral("{ftab:5}{itaon}Referentie: {itaoff}{faton}") + PrintMarkup::literal(reference) + QStringLiteral("{fatoff}{crlf}"));
    out(QStringLiteral("{ftab:5}{itaon}Leverdatum: {itaoff}{faton}") + PrintMarkup::literal(deliveryDate) + QStringLiteral("{fatoff}"));
    out(QStringLiteral("{itaon} Goederen afhalen: {itaoff}{faton}") + (pickUp ? QStringLiteral("Ja") : QStringLiteral("Nee"))
        + QStringLiteral("{fatoff}{crlf}"));
    // The address is printed only for delivery, its lines joined with CRLF into a two-line memo
    // field.
    if (!pickUp)
        out(QStringLiteral("{ftab:5}{itaon}Leveradres: {itaoff}{faton}{memo:50,2,") + PrintMarkup::literal(address.join(QStringLiteral("\r\n")))
            + QStringLiteral("}{fatoff}{crlf}{crlf}"));
    out(QStringLiteral("{hline:0}"));
    out(QStringLiteral("{ftab:5}{itaon}Aant{ftab:9}Artnr{ftab:15}Omschrijving{ftab:63}Verkoop{ftab:71}Inkoop{itaoff}{crlf}"));
    out(QStringLiteral("{hline:0}"));
    out(QStringLiteral("{faton}{pica}"));

    Currency saleTotal;
    Currency purchaseTotal;
    while (!reader.atEnd()) {
        const QString quantity = readLine();
        // A blank line is skipped on its own, so blank lines between groups do not shift the
        // fields; any other line starts a five-line article group.
        if (quantity.isEmpty())
            continue;
        // The article number comes from toInt, so text that is not a number gives 0. It is printed
        // zero-padded to seven digits: 4711 prints as 0004711.
        const qint32 article = readLine().trimmed().toInt();
        const QString description = readLine();
        const Currency sale = amount(readLine(), locale);
        const Currency purchase = amount(readLine(), locale);
        saleTotal = saleTotal + sale;
        purchaseTotal = purchaseTotal + purchase;

        out(QStringLiteral("{ftab:5}") + PrintMarkup::literal(PrintPadLeft(device, quantity, 3)) + QStringLiteral("{ftab:9}")
            + QStringLiteral("%1").arg(article, 7, 10, QLatin1Char('0')) + QStringLiteral("{ftab:15}"));
        out(QStringLiteral("{cndon}") + PrintMarkup::literal(description));
        // Without an availability function, or when it returns no value, no delivery-time line is
        // printed. More than one week prints the count, exactly one prints the singular, and zero
        // or less prints the in-stock text.
        if (const std::optional<int> weeks = availability ? availability(article) : std::nullopt) {
            if (*weeks > 1)
                out(QStringLiteral("{fatoff}{itaon}   Levertijd ca. ") + QString::number(*weeks)
                    + QStringLiteral(" weken{itaoff}"));
            else if (*weeks == 1)
                out(QStringLiteral("{fatoff}{itaon}   Levertijd ca. 1 week{itaoff}"));
            else
                out(QStringLiteral("{fatoff}{itaon}   Standaard voorradig{itaoff}"));
        }
        // Amounts are formatted with two decimals and padded on the left to seven places, like the
        // totals below.
        out(QStringLiteral("{cndoff}{pica}{faton}{ftab:63}") + PrintPadLeft(device, sale.format(2, locale), 7)
            + QStringLiteral("{ftab:71}") + PrintPadLeft(device, purchase.format(2, locale), 7) + QStringLiteral("{crlf}"));
    }
    out(QStringLiteral("{fatoff}{hline:0}"));
    out(QStringLiteral("{ftab:5}{itaon}{ftab:63}Verkoop{ftab:71}Inkoop{itaoff}{crlf}"));
    out(QStringLiteral("{hline:0}"));
    out(QStringLiteral("{ftab:5}{faton}{ftab:63}") + PrintPadLeft(device, saleTotal.format(2, locale), 7)
        + QStringLiteral("{ftab:71}") + PrintPadLeft(device, purchaseTotal.format(2, locale), 7)
        + QStringLiteral("{crlf}"));
    device.endDoc();
    return rows;
}

} // namespace vandrel
