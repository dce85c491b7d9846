#include "documents/orderprint.h"

#include "catalogdb/scanfile.h"
#include "printing/formatprint.h"
#include "printing/printdevice.h"
#include "printing/printmarkup.h"

namespace vandrel {

namespace {

// Typed and stored text prints as it stands, braces included.
QString literal(const QString& text)
{
    return PrintMarkup::literal(text);
}

} // namespace

QString availabilityText(std::optional<int> weeks)
{
    if (weeks && *weeks > 1)
        return QStringLiteral("   Levertijd ca. %1 weken").arg(*weeks);
    if (weeks && *weeks == 1)
        return QStringLiteral("   Levertijd ca. 1 week");
    return QStringLiteral("   Standaard voorradig");
}

QStringList printOrder(PrintDevice& device, const OrderFileContent& order, const ArticleLookup& lookup,
                       ProgressMeter* meter)
{
    QStringList printed;
    const auto print = [&](const QString& text) {
        printed << text;
        FormatPrint(device, text);
    };
    const auto amount = [](const std::optional<Currency>& a) { return a.value_or(Currency()).toString(); };

    print(QStringLiteral("{fname:Arial}{fatoff}"));
    print(QStringLiteral("{ftab:5}{widon}Vandrel bestelling:{widoff}{crlf}"));
    print(QStringLiteral("{hline:0}{crlf}"));
    print(QStringLiteral("{fname:Arial}{fatoff}"));
    print(QStringLiteral("{ftab:5}{itaon}Referentie: {itaoff}{faton}") + literal(order.reference) + QStringLiteral("{fatoff}{crlf}"));
    print(QStringLiteral("{ftab:5}{itaon}Leverdatum: {itaoff}{faton}") + literal(order.deliveryDate) + QStringLiteral("{fatoff}"));
    print(QStringLiteral("{itaon} Goederen afhalen: {itaoff}{faton}") + (order.pickUp ? QStringLiteral("Ja") : QStringLiteral("Nee")) +
          QStringLiteral("{fatoff}{crlf}"));
    if (!order.pickUp)
        print(QStringLiteral("{ftab:5}{itaon}Leveradres: {itaoff}{faton}{memo:50,2,") + literal(order.address) +
              QStringLiteral("}{fatoff}{crlf}{crlf}"));
    const auto columnHeading = [&] {
        print(QStringLiteral("{hline:0}"));
        print(QStringLiteral("{ftab:5}{itaon}Aant{ftab:9}Artnr{ftab:15}Omschrijving"));
        print(QStringLiteral("{ftab:63}Verkoop{ftab:71}Inkoop{itaoff}{crlf}"));
        print(QStringLiteral("{hline:0}"));
        print(QStringLiteral("{faton}{pica}"));
    };
    columnHeading();

    // A line is printed whole on one page: when the rest of the page cannot take it (or
    // the lines that close the order), the next page begins with the order's name, its
    // page number and the column heading. The device would otherwise break in the middle
    // of a line and put its amounts on top of the next page.
    const auto roomFor = [&](int lines) {
        return device.positionTwips().y() + lines * device.lineHeightTwips() <= device.toTwips(device.printableHeight());
    };
    const auto nextPage = [&] {
        device.newPage();
        print(QStringLiteral("{fname:Arial}{fatoff}{pica}"));
        print(QStringLiteral("{ftab:5}{itaon}Vandrel bestelling ") + literal(order.reference) +
              QStringLiteral("{ftab:63}Pagina ") + QString::number(device.page()) + QStringLiteral("{itaoff}{crlf}"));
        columnHeading();
    };

    Currency totalGross;
    Currency totalNet;
    const auto progress = [&](qsizetype done) {
        if (!meter)
            return;
        meter->setPercent(int(order.lines.isEmpty() ? 100 : done * 100 / order.lines.size()));
        meter->refresh();
    };
    for (qsizetype i = 0; i < order.lines.size(); ++i) {
        if (i > 0 && i % orderPrintStep == 0)
            progress(i);
        const OrderFileLine& line = order.lines[i];
        if (line.quantity == 0)
            continue; // an empty quantity
        if (!roomFor(1))
            nextPage();
        print(QStringLiteral("{ftab:5}") + PrintPadLeft(device, QString::number(line.quantity), 3) +
              QStringLiteral("{ftab:9}") + QStringLiteral("%1").arg(line.articleNumber, 7, 10, QLatin1Char('0')) +
              QStringLiteral("{ftab:15}"));
        print(QStringLiteral("{cndon}") + literal(line.description));
        if (const auto article = lookup ? lookup(line.articleNumber) : std::nullopt)
            print(QStringLiteral("{fatoff}{itaon}") + availabilityText(article->availability) + QStringLiteral("{itaoff}"));
        print(QStringLiteral("{cndoff}{pica}{faton}{ftab:63}"));
        print(PrintPadLeft(device, amount(line.gross), 7));
        print(QStringLiteral("{ftab:71}"));
        print(PrintPadLeft(device, amount(line.net), 7));
        print(QStringLiteral("{crlf}"));
        // The totals add the amounts as printed, so they are the sum of the column and
        // the same before saving (four decimals held) and after reopening (two stored).
        totalGross += line.gross.value_or(Currency()).shown();
        totalNet += line.net.value_or(Currency()).shown();
    }

    if (!roomFor(3)) // the totals and the currency note stay together
        nextPage();
    print(QStringLiteral("{fatoff}{hline:0}"));
    print(QStringLiteral("{ftab:5}{itaon}"));
    print(QStringLiteral("{ftab:63}Verkoop{ftab:71}Inkoop{itaoff}{crlf}"));
    print(QStringLiteral("{hline:0}"));
    print(QStringLiteral("{ftab:5}{faton}"));
    print(QStringLiteral("{ftab:63}") + PrintPadLeft(device, totalGross.toString(), 7));
    print(QStringLiteral("{ftab:71}") + PrintPadLeft(device, totalNet.toString(), 7) + QStringLiteral("{crlf}"));
    print(QStringLiteral("{ftab:5}{itaon}prijzen zijn in Euro.{itaoff}{crlf}"));
    progress(order.lines.size());
    if (meter)
        meter->close(); // before the job goes out, which may tell where it went
    device.endDoc();
    return printed;
}

} // namespace vandrel
