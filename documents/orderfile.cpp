/*
 * Writes and reads the ".vdb" order file as Windows-1252 text with CR LF line ends. The layout is
 * the reference, the delivery date, the address lines, a True/False pick-up line, then five lines
 * per order line, and CR Ctrl-Z at the end. writeOrderFile builds the text and appends the end
 * marker. readOrderFile walks the same layout with DocumentLineReader. Any malformed part discards
 * the whole order and gives a Dutch reason with the reader's line number.
 */
#include "documents/orderfile.h"

#include "app/core/cp1252.h"
#include "documents/documentdate.h"
#include "documents/documentlinereader.h"

namespace vandrel {

namespace {

constexpr int lineLimit = orderLineLength;
constexpr int descriptionLimit = 4096;
const QByteArray crlf("\r\n");

// An absent amount gives an empty line, which readOrderFile turns back into an absent amount.
QString amountText(const std::optional<Currency>& amount, const QLocale& locale)
{
    return amount ? amount->format(2, locale) : QString();
}

// Surrounding blanks are ignored and only base 10 is read, so "0000042" gives 42 and an empty or
// non-numeric text gives nullopt.
std::optional<qint32> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint32 n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<qint32>(n) : std::nullopt;
}

} // namespace

// An empty address gives one empty line. A 300-character line becomes pieces of 128, 128 and 44
// characters.
QString addressWithinLineLength(const QString& address)
{
    QStringList lines;
    for (const QString& line : address.split(QLatin1Char('\n'))) {
        if (line.size() <= orderLineLength) {
            lines << line;
            continue;
        }
        for (qsizetype at = 0; at < line.size(); at += orderLineLength)
            lines << line.mid(at, orderLineLength);
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray writeOrderFile(const OrderFileContent& order, const QLocale& locale)
{
    QString text;
    text += order.reference + QStringLiteral("\r\n");
    text += order.deliveryDate + QStringLiteral("\r\n");
    // An address line reading "True" or "False" would end the address on reading and
    // leave the rest of the file unreadable: a blank behind it keeps the order whole.
    QStringList addressLines = order.address.split(QStringLiteral("\r\n"));
    for (QString& l : addressLines) {
        if (l.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            l.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            l += QLatin1Char(' ');
    }
    text += addressLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    text += order.pickUp ? QStringLiteral("True") : QStringLiteral("False");
    // Each block starts with its own CR LF, so the pick-up line gets a line end only when a block
    // follows. Lines with a zero or negative quantity or article number are dropped from the file.
    for (const OrderFileLine& line : order.lines) {
        if (line.quantity <= 0 || line.articleNumber <= 0)
            continue;
        text += QStringLiteral("\r\n") + QString::number(line.quantity) + QStringLiteral("\r\n");
        // The article number is padded to seven digits: 42 is written as "0000042".
        text += QStringLiteral("%1").arg(line.articleNumber, 7, 10, QLatin1Char('0')) + QStringLiteral("\r\n");
        text += line.description + QStringLiteral("\r\n");
        text += amountText(line.gross, locale) + QStringLiteral("\r\n");
        text += amountText(line.net, locale);
    }
    QByteArray bytes = cp1252::fromUnicode(text);
    // The last block's net amount has no CR LF of its own; this CR ends it before the marker.
    bytes += '\r';
    bytes += DocumentLineReader::endMarker;
    return bytes;
}

OrderFileReadResult readOrderFile(const QByteArray& bytes, const QLocale& locale)
{
    OrderFileReadResult result;
    // A failed read gives back no partial order: the content is reset before the reason is stored.
    const auto damaged = [&](const QString& why) {
        result.ok = false;
        result.order = OrderFileContent();
        result.problem = why;
        return result;
    };
    // Our files always end in CR Ctrl-Z: without it the file was cut short.
    if (!bytes.endsWith(QByteArray("\r") + DocumentLineReader::endMarker) &&
        !bytes.contains(DocumentLineReader::endMarker))
        return damaged(QStringLiteral("het bestand is onvolledig (het eindteken ontbreekt)"));
    DocumentLineReader reader(bytes);
    const auto line = [&](int limit) { return cp1252::toUnicode(reader.readLine(limit)); };
    const auto where = [&] { return QStringLiteral(" (regel %1)").arg(reader.lineNumber()); };

    OrderFileContent& order = result.order;
    order.reference = line(lineLimit);
    if (reader.atEnd())
        return damaged(QStringLiteral("het bestand is geen Vandrel bestelling") + where());
    // Line 2 holds what the user typed: a date (shown in the short date format) or any
    // text, such as "z.s.m.", which stays as it was.
    order.deliveryDate = shownDocumentDate(line(lineLimit), locale);
    bool flagFound = false;
    // The match is exact after upper-casing, so an address line that the writer padded to "True "
    // is not taken as the flag.
    while (!reader.atEnd()) {
        const QString l = line(lineLimit);
        const QString upper = l.toUpper();
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            order.pickUp = upper == QLatin1String("TRUE");
            flagFound = true;
            break;
        }
        if (!order.address.isEmpty())
            order.address += QStringLiteral("\r\n");
        order.address += l;
    }
    if (!flagFound)
        return damaged(QStringLiteral("het bestand is geen Vandrel bestelling (het afhaalteken ontbreekt)"));

    // The text up to the flag is the address; every block read after it must be complete, or the
    // whole file is refused.
    while (!reader.atEnd()) {
        const QString quantityText = line(lineLimit);
        // A final line end before the marker adds no line.
        if (quantityText.isEmpty() && reader.atEnd())
            break;
        OrderFileLine l;
        const auto quantity = wholeNumber(quantityText);
        if (!quantity)
            return damaged(QStringLiteral("het aantal is geen geheel getal") + where());
        l.quantity = *quantity;
        if (reader.atEnd())
            return damaged(QStringLiteral("een bestelregel is onvolledig") + where());
        const auto article = wholeNumber(line(lineLimit));
        if (!article)
            return damaged(QStringLiteral("het artikelnummer is geen geheel getal") + where());
        l.articleNumber = *article;
        if (reader.atEnd())
            return damaged(QStringLiteral("een bestelregel is onvolledig") + where());
        l.description = line(descriptionLimit);
        // The gross amount is read first, then the net amount. An empty line leaves that amount
        // absent, while text that does not parse refuses the file.
        for (std::optional<Currency>* amount : {&l.gross, &l.net}) {
            if (reader.atEnd())
                return damaged(QStringLiteral("een bestelregel is onvolledig") + where());
            const QString text = line(lineLimit).trimmed();
            if (text.isEmpty())
                continue;
            *amount = Currency::parse(text, locale);
            if (!*amount)
                return damaged(QStringLiteral("het bedrag is geen bedrag") + where());
        }
        order.lines << l;
    }
    result.ok = true;
    return result;
}

} // namespace vandrel
