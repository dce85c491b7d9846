/*
 * Turns QVariant values into parameters of a prepared Statement according to the target column's
 * Field type, or returns an EngineError instead of binding when the value does not fit. bindValue
 * dispatches on the column type. Numeric and YesNo columns go through toNumber and then
 * bindNumber, which rounds and checks ranges. Null binds NULL for every type, and truth is stored
 * as -1 or 0.
 */
#include "catalogdb/columnbinding.h"

#include "catalogdb/field.h"
#include "catalogdb/jetsql.h"

#include "app/core/currency.h"

#include "catalogdb/connection.h"

#include <QDateTime>
#include <QLocale>

namespace vandrel {

std::optional<double> toNumber(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        bool ok = false;
        // The C locale first, so "1.5" always parses; then the user's locale, so "1,5" parses
        // where the comma is the decimal separator.
        double d = QLocale::c().toDouble(t, &ok);
        if (!ok)
            d = QLocale().toDouble(t, &ok);
        if (!ok)
            return std::nullopt;
        return d;
    }
    // Bool follows the -1/0 truth convention, so true gives -1.0.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1.0 : 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

EngineError fieldTooSmall(const BoundColumn& c)
{
    return {EngineError::FieldTooSmall,
            QStringLiteral("Het veld '%1' is te klein voor de ingevoerde gegevens (ten hoogste %2 tekens).")
                .arg(c.name)
                .arg(c.size)};
}

EngineError mismatch(const QString& field)
{
    return {EngineError::DataTypeMismatch,
            QStringLiteral("De waarde past niet bij het gegevenstype van veld '%1'.").arg(field)};
}

std::optional<EngineError> bindNumber(Statement* s, int idx, double d, const BoundColumn& c)
{
    switch (c.type) {
    case Field::YesNo:
        // Any nonzero value is true: 0.5 binds -1.
        s->bindInt64(idx, d != 0 ? -1 : 0);
        return std::nullopt;
    case Field::Byte:
    case Field::Integer:
    case Field::Long: {
        // Rounded to nearest in the current rounding mode before the range check, so 255.4 gives
        // 255 and fits a Byte, while 255.6 gives 256 and overflows.
        const double r = std::nearbyint(d);
        const double lo = c.type == Field::Byte ? 0 : c.type == Field::Integer ? -32768 : -2147483648.0;
        const double hi = c.type == Field::Byte ? 255 : c.type == Field::Integer ? 32767 : 2147483647.0;
        // Written as a negated test so that NaN also counts as an overflow.
        if (!(r >= lo && r <= hi))
            return EngineError{EngineError::NumericOverflow,
                               QStringLiteral("De waarde is te groot voor veld '%1'.").arg(c.name)};
        s->bindInt64(idx, qint64(r));
        return std::nullopt;
    }
    case Field::Currency:
        // Non-finite values and magnitudes beyond this bound are refused as a type mismatch, not
        // as an overflow.
        if (!std::isfinite(d) || std::fabs(d) > 922337203685477.0)
            return mismatch(c.name);
        s->bindDouble(idx, roundCurrency(d));
        return std::nullopt;
    case Field::Single:
    case Field::Double:
        s->bindDouble(idx, d);
        return std::nullopt;
    default:
        // Hands over to bindValue as a double for non-numeric columns. This cannot loop, because
        // bindValue only calls bindNumber for the numeric types handled above.
        return bindValue(s, idx, QVariant(d), c);
    }
}

std::optional<EngineError> bindValue(Statement* s, int idx, const QVariant& v, const BoundColumn& c)
{
    // Checked before any type, so NULL binds even for YesNo or Text.
    if (!v.isValid() || v.isNull()) {
        s->bindNull(idx);
        return std::nullopt;
    }
    switch (c.type) {
    case Field::YesNo:
        // Strings accept true/yes/false/no in any letter case, then a number: "0" is false, "2" is
        // true, "maybe" is a mismatch.
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            bool truth;
            if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t.compare(u"yes", Qt::CaseInsensitive) == 0)
                truth = true;
            else if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t.compare(u"no", Qt::CaseInsensitive) == 0)
                truth = false;
            else if (auto d = toNumber(v))
                truth = *d != 0;
            else
                return mismatch(c.name);
            s->bindInt64(idx, truth ? -1 : 0);
            return std::nullopt;
        }
        // A non-string YesNo value takes the numeric path, so a bool true binds -1 through
        // toNumber and bindNumber.
        [[fallthrough]];
    case Field::Byte:
    case Field::Integer:
    case Field::Long:
    case Field::Currency:
    case Field::Single:
    case Field::Double: {
        const auto d = toNumber(v);
        if (!d)
            return mismatch(c.name);
        return bindNumber(s, idx, *d, c);
    }
    case Field::DateTime: {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed();
            // Tried in order: the fixed "yyyy-MM-dd HH:mm:ss" form, then ISO, then the locale's
            // short date at midnight. Other variant types stay invalid and fail as a mismatch.
            dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid())
                dt = QDateTime(QLocale().toDate(t, QLocale::ShortFormat), QTime(0, 0));
        }
        if (!dt.isValid())
            return mismatch(c.name);
        // Dates are stored as text in the form JetSql::dateText writes.
        const QByteArray u = JetSql::dateText(dt).toUtf8();
        s->bindText(idx, u.constData(), u.size());
        return std::nullopt;
    }
    case Field::LongBinary: {
        // Anything that is not a byte array is stored as its UTF-8 text bytes.
        const QByteArray b = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        s->bindBlob(idx, b.constData(), b.size());
        return std::nullopt;
    }
    case Field::Text: {
        const QString t = v.toString();
        // The length check uses the string's QChar count, not its UTF-8 bytes; a refusal names the
        // column and its size.
        if (tooLong(c, t.size()))
            return fieldTooSmall(c);
        const QByteArray u = t.toUtf8();
        s->bindText(idx, u.constData(), u.size());
        return std::nullopt;
    }
    default: {
        // Other column types keep the variant's own type; unlisted ones bind as UTF-8 text.
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
            s->bindInt64(idx, v.toLongLong());
            break;
        case QMetaType::Bool:
            s->bindInt64(idx, v.toBool() ? -1 : 0);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            s->bindDouble(idx, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            s->bindBlob(idx, b.constData(), b.size());
            break;
        }
        default: {
            const QByteArray u = v.toString().toUtf8();
            s->bindText(idx, u.constData(), u.size());
        }
        }
        return std::nullopt;
    }
    }
}

} // namespace vandrel
