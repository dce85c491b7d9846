/*
 * Reads a date box's text by trying four readings in turn: three numbers in the order of the
 * locale's short format, the locale's own parse, three numbers day-month-year, then ISO.
 * fieldOrder gets that order by scanning the short format; numericDate checks part widths and lets
 * QDate reject impossible dates. shownDocumentDate turns readable text into the locale's short
 * form and leaves the rest unchanged.
 */
#include "documents/documentdate.h"

#include <QRegularExpression>

namespace vandrel {

namespace {

// 'd', 'M' and 'y' in the order the short date format names them; quoted literals skipped.
QString fieldOrder(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    // Each apostrophe flips quoted, so letters inside quoted literals do not count; only the first
    // d, M and y are kept.
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) &&
                 !order.contains(c))
            order += c;
    }
    // Examples: "dd-MM-yyyy" gives "dMy" and "M/d/yy" gives "Mdy"; a format missing one of the
    // letters falls back to "dMy".
    return order.size() == 3 ? order : QStringLiteral("dMy");
}

std::optional<QDate> numericDate(const QString& text, const QString& order)
{
    // Separators may differ between the parts, so "1/2.2024" matches as well.
    static const QRegularExpression threeNumbers(
        QStringLiteral("^(\\d{1,4})[-/. ](\\d{1,4})[-/. ](\\d{1,4})$"));
    const QRegularExpressionMatch m = threeNumbers.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int day = 0;
    int month = 0;
    int year = -1;
    for (int i = 0; i < 3; ++i) {
        const QString part = m.captured(i + 1);
        switch (order[i].toLatin1()) {
        case 'd':
            // Day and month take at most two digits, so "2024-1-5" read day-first fails here.
            if (part.size() > 2)
                return std::nullopt;
            day = part.toInt();
            break;
        case 'M':
            if (part.size() > 2)
                return std::nullopt;
            month = part.toInt();
            break;
        default:
            if (part.size() != 2 && part.size() != 4)
                return std::nullopt;
            year = part.toInt();
            if (part.size() == 2)
                year += year < 30 ? 2000 : 1900; // as the system's two-digit year window reads them
            break;
        }
    }
    const QDate d(year, month, day);
    // QDate's validity check rejects values such as day 31 in February.
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

std::optional<QDate> readDocumentDate(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (const auto d = numericDate(t, fieldOrder(locale)))
        return d;
    if (const QDate d = locale.toDate(t, QLocale::ShortFormat); d.isValid())
        return d;
    // Under "M/d/yy", "25/12/2024" fails as month 25, and this day-first reading then gives 25
    // December 2024.
    if (const auto d = numericDate(t, QStringLiteral("dMy")))
        return d;
    // ISO comes last: "2024-12-25" fails the day-first reading because its first part has four
    // digits.
    const QDate iso = QDate::fromString(t, Qt::ISODate);
    return iso.isValid() ? std::optional<QDate>(iso) : std::nullopt;
}

QString documentDateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, QLocale::ShortFormat);
}

QString shownDocumentDate(const QString& storedText, const QLocale& locale)
{
    const std::optional<QDate> d = readDocumentDate(storedText, locale);
    // Unreadable text is returned exactly as stored, without trimming.
    return d ? documentDateText(*d, locale) : storedText;
}

} // namespace vandrel
