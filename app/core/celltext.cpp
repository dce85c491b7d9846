#include "app/core/celltext.h"

#include "app/core/currency.h"

#include <QDateTime>

#include <cmath>

namespace vandrel {

QString cellText(const QVariant& value, const QString& numberFormat, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (numberFormat == QLatin1String("0000000")) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (ok)
            return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
    } else if (numberFormat == QLatin1String("Standard")) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // Prices are amounts, rounded as every amount is (halves away from zero) and once
        // from the value (a price with VAT is not first cut to four decimals), with the
        // thousands separator of the format; a number beyond any price is shown by the
        // locale with the same two decimals and grouping.
        if (ok && std::isfinite(d) && std::abs(d) < 1e14)
            return Currency::shownFromDouble(d, 2).toStandardString(locale);
        if (ok)
            return locale.toString(d, 'f', 2);
    }
    if (value.typeId() == QMetaType::Double)
        return locale.toString(value.toDouble(), 'g', 15);
    if (value.typeId() == QMetaType::QDateTime)
        return locale.toString(value.toDateTime(), QLocale::ShortFormat);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("Waar") : QStringLiteral("Onwaar");
    return value.toString();
}

} // namespace vandrel
