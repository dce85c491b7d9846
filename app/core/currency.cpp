#include "app/core/currency.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vandrel {

std::int64_t divideRoundHalfEven(__int128 n, __int128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0) { // floor division
        q -= 1;
        r += d;
    }
    const __int128 twice = 2 * r;
    if (twice > d || (twice == d && (q & 1) != 0))
        q += 1;
    return static_cast<std::int64_t>(q);
}

std::int64_t divideRoundHalfAway(__int128 n, __int128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const bool negative = n < 0;
    const __int128 magnitude = negative ? -n : n;
    __int128 q = magnitude / d;
    if (2 * (magnitude % d) >= d)
        q += 1;
    return static_cast<std::int64_t>(negative ? -q : q);
}

namespace {

enum class Halves { ToEven, AwayFromZero };

// The value's decimal text with eight decimals (what lies beyond is a double's noise:
// 0.8445 * 1.19 is 1.004955 here, whichever side of it the product fell), rounded once
// to the given number of decimals (0..4) by the given rule, in ten-thousandths. Never
// through the binary product, which is off by a unit in its last place near a half.
// Nullopt when the value is not finite or the amount does not fit.
std::optional<std::int64_t> roundDecimalText(double value, int decimals, Halves halves)
{
    if (!std::isfinite(value) || std::abs(value) >= 9e14)
        return std::nullopt;
    char text[48];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 8);
    if (ec != std::errc())
        return std::nullopt;
    const char* at = text;
    const bool negative = *at == '-';
    if (negative)
        ++at;
    std::int64_t units = 0;
    for (; at < end && *at != '.'; ++at)
        units = units * 10 + (*at - '0');
    if (at < end)
        ++at; // the point
    int taken = 0;
    for (; taken < decimals && at < end; ++taken, ++at)
        units = units * 10 + (*at - '0');
    for (; taken < decimals; ++taken)
        units *= 10;
    // The first digit dropped decides; for halves to even also whether any after it is set.
    const int next = at < end ? *at - '0' : 0;
    bool beyond = false;
    for (const char* p = at < end ? at + 1 : end; p < end; ++p)
        beyond = beyond || *p != '0';
    const bool up = halves == Halves::AwayFromZero ? next >= 5 : next > 5 || (next == 5 && (beyond || (units & 1)));
    if (up)
        ++units;
    for (int i = decimals; i < 4; ++i)
        units *= 10;
    return negative ? -units : units;
}

} // namespace

Currency Currency::fromDouble(double value)
{
    // The nearest four-decimal amount of the value's decimal text, so 0.1 stays
    // 0.1000 and not 0.09999... Away from a half, the product with 10,000 rounds the same
    // way and needs no text; near one, the text decides (halves to even).
    const double scaled = value * double(scale);
    if (std::abs(scaled) < 1e15) {
        const double below = std::floor(scaled);
        // The product is off the exact one by at most a unit in its last place.
        if (std::abs(scaled - below - 0.5) > 0.001 + std::abs(scaled) * 2 * std::numeric_limits<double>::epsilon())
            return fromRaw(static_cast<std::int64_t>(scaled - below < 0.5 ? below : below + 1));
    }
    if (const auto raw = roundDecimalText(value, 4, Halves::ToEven))
        return fromRaw(*raw);
    // Beyond the range of amounts: the nearest the type holds.
    if (!std::isfinite(value))
        return Currency();
    constexpr double largest = double(std::numeric_limits<std::int64_t>::max() / 2);
    return fromRaw(static_cast<std::int64_t>(std::clamp(value * double(scale), -largest, largest)));
}

Currency Currency::shownFromDouble(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 4);
    if (const auto raw = roundDecimalText(value, decimals, Halves::AwayFromZero))
        return fromRaw(*raw);
    return fromDouble(value).rounded(decimals);
}

std::optional<Currency> Currency::parse(const QString& input, const QLocale& locale)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QChar decimal = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint()[0];
    const QChar group = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator()[0];
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    // A lone '.' or ',' is the decimal sign when the locale's sign does not occur.
    const bool hasLocaleDecimal = text.contains(decimal);
    __int128 whole = 0;
    __int128 frac = 0;
    int fracDigits = 0;
    bool inFraction = false;
    bool anyDigit = false;
    int extraRoundDigit = -1;
    bool stickyBeyond = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            anyDigit = true;
            const int d = c.digitValue();
            if (!inFraction) {
                whole = whole * 10 + d;
                if (whole > (__int128(1) << 62))
                    return std::nullopt;
            } else if (fracDigits < 4) {
                frac = frac * 10 + d;
                ++fracDigits;
            } else if (extraRoundDigit < 0) {
                extraRoundDigit = d;
            } else if (d != 0) {
                stickyBeyond = true;
            }
        } else if (!inFraction && (c == decimal || (!hasLocaleDecimal && (c == QLatin1Char('.') || c == QLatin1Char(','))))) {
            inFraction = true;
        } else if (!inFraction && !group.isNull() && c == group) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    __int128 raw = whole * scale + frac;
    if (extraRoundDigit > 5 || (extraRoundDigit == 5 && (stickyBeyond || (raw & 1))))
        raw += 1;
    return fromRaw(static_cast<std::int64_t>(negative ? -raw : raw));
}

Currency Currency::rounded(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    std::int64_t unit = 1;
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    return fromRaw(divideRoundHalfAway(raw_, unit) * unit);
}

qsizetype Currency::formatTo(char* buffer, int decimals, char decimalPoint, char groupSeparator) const
{
    decimals = std::clamp(decimals, 0, 4);
    const Currency r = rounded(decimals);
    const std::uint64_t absRaw = r.raw_ < 0 ? 0 - std::uint64_t(r.raw_) : std::uint64_t(r.raw_);
    char* at = buffer;
    if (r.raw_ < 0)
        *at++ = '-';
    if (groupSeparator) {
        char whole[24];
        const qsizetype n = std::to_chars(whole, whole + sizeof whole, absRaw / scale).ptr - whole;
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                *at++ = groupSeparator;
            *at++ = whole[i];
        }
    } else {
        at = std::to_chars(at, buffer + maxFormatted, absRaw / scale).ptr;
    }
    if (decimals > 0) {
        *at++ = decimalPoint;
        std::uint64_t frac = absRaw % scale;
        char digits[4];
        for (int i = 3; i >= 0; --i, frac /= 10)
            digits[i] = char('0' + frac % 10);
        for (int i = 0; i < decimals; ++i)
            *at++ = digits[i];
    }
    return at - buffer;
}

QString Currency::format(int decimals, const QLocale& locale) const
{
    char buffer[maxFormatted];
    // The decimal sign goes in as a placeholder byte and becomes the locale's after.
    const qsizetype n = formatTo(buffer, decimals, '.');
    QString text = QString::fromLatin1(buffer, n);
    if (const qsizetype at = text.indexOf(QLatin1Char('.')); at >= 0)
        text.replace(at, 1, locale.decimalPoint());
    return text;
}

QString Currency::toStandardString(const QLocale& locale) const
{
    char buffer[maxFormatted];
    // Placeholder bytes for both signs; the locale's take their place after.
    const qsizetype n = formatTo(buffer, 2, '.', ',');
    QString text;
    for (qsizetype i = 0; i < n; ++i) {
        if (buffer[i] == '.')
            text += locale.decimalPoint();
        else if (buffer[i] == ',')
            text += locale.groupSeparator();
        else
            text += QLatin1Char(buffer[i]);
    }
    return text;
}

Currency operator*(Currency a, Currency b)
{
    return Currency::fromRaw(divideRoundHalfEven(__int128(a.raw_) * b.raw_, Currency::scale));
}

Currency operator/(Currency a, Currency b)
{
    if (b.raw_ == 0)
        return Currency();
    return Currency::fromRaw(divideRoundHalfEven(__int128(a.raw_) * Currency::scale, b.raw_));
}

} // namespace vandrel
