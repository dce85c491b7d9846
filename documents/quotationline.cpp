/*
 * Classifies quotation lines by their tabbed labels, reads and rewrites their tab-separated
 * fields, and reads typed numbers into exact mantissa and exponent pairs. kindOf and field are the
 * readers the other functions rely on. GenValExact feeds times and dividedBy, which work in
 * 128-bit integers, round once half to even and refuse any result beyond kMaxRaw. articleNumber
 * and lineAmount read what is typed into a line, and the builders at the end produce fixed lines
 * in the same field layout.
 */
#include "documents/quotationline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vandrel::quotation {

namespace {

const QChar kTab = QLatin1Char('\t');
const QChar kEmDash = QChar(0x2014); // byte 151 of Windows-1252

// The label with a tab on both sides.
bool hasLabel(const QString& line, QLatin1StringView tabbedLabel)
{
    // The label may stand anywhere in the line, so a later field that holds such a tabbed label
    // also decides the kind.
    return line.contains(tabbedLabel);
}

} // namespace

// The order matters: a line holding both "\tSubtot:\t" and "\tBTW:\t" is a Subtotal because that
// label is tested first, and a line without a tab never reaches the label tests.
LineKind kindOf(const QString& line)
{
    if (line.isEmpty())
        return LineKind::Empty;
    if (!line.contains(kTab))
        return isPageBreak(line) ? LineKind::PageBreak : LineKind::Text;
    if (hasLabel(line, QLatin1StringView("\tSubtot:\t")))
        return LineKind::Subtotal;
    if (hasLabel(line, QLatin1StringView("\tBTW:\t")))
        return LineKind::Vat;
    if (hasLabel(line, QLatin1StringView("\tTotaal:\t")))
        return LineKind::Total;
    if (hasLabel(line, QLatin1StringView("\tKorting:\t")))
        return LineKind::Discount;
    return LineKind::Article;
}

bool isPageBreak(const QString& line)
{
    // The length test comes first, so 79 em dashes is a Text line without any scan.
    if (line.size() != pageBreakLength)
        return false;
    for (QChar c : line) {
        if (c != kEmDash)
            return false;
    }
    return true;
}

bool isCalculation(LineKind kind)
{
    return kind == LineKind::Discount || kind == LineKind::Subtotal || kind == LineKind::Vat ||
           kind == LineKind::Total;
}

int tabCount(const QString& line)
{
    return int(line.count(kTab));
}

// Skips n-1 tabs from the start. From field 4 on, everything after the last skipped tab is
// returned, tabs included: "2\t0000123\t5,00\tBolt\tM8" gives field 4 "Bolt\tM8". A tab missing
// before field n gives an empty text, as does n below 1.
QString field(const QString& line, int n)
{
    if (n < 1)
        return {};
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype tab = line.indexOf(kTab, start);
        if (tab < 0)
            return {};
        start = tab + 1;
    }
    if (n >= 4)
        return line.mid(start);
    const qsizetype end = line.indexOf(kTab, start);
    return end < 0 ? line.mid(start) : line.mid(start, end - start);
}

// The "0" lets callers that read numbers treat a missing value as zero: "\tSubtot:\t\t " has three
// tabs but an empty field 3, so it gives "0".
QString GetLineField(const QString& line, int n)
{
    if (tabCount(line) < 3)
        return QStringLiteral("0");
    const QString text = field(line, n);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// Finds the first three tabs and replaces only the text between the second and third, so the
// description after the third stays as it was. An amount already written exactly this way returns
// false, which lets callers report only the rows that really changed.
bool SetLineValue(QString& line, Currency amount, const QLocale& locale)
{
    const qsizetype tab1 = line.indexOf(kTab);
    const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf(kTab, tab1 + 1);
    const qsizetype tab3 = tab2 < 0 ? -1 : line.indexOf(kTab, tab2 + 1);
    if (tab3 < 0)
        return false;
    const QString text = amount.toString(locale);
    if (QStringView(line).mid(tab2 + 1, tab3 - tab2 - 1) == text)
        return false;
    line.replace(tab2 + 1, tab3 - tab2 - 1, text);
    return true;
}

namespace {

// 18 significant digits always fit the int64 mantissa, since 10^18 is below 2^63. Exponents are
// held to ten times kMaxExponent, that is -600 to 600.
constexpr int kMaxDigits = 18;
constexpr int kMaxExponent = 60;
// As the calculation's own range: sums of such amounts stay exact.
constexpr __int128 kMaxRaw = std::numeric_limits<std::int64_t>::max() / 4;

// Called with at most 38, and 10^38 still fits in a signed 128-bit integer.
__int128 powerOfTen(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// The only narrowing from 128 to 64 bits, done after the range check.
std::optional<Currency> inRange(__int128 raw)
{
    if (raw > kMaxRaw || raw < -kMaxRaw)
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(raw));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

double ExactNumber::toDouble() const
{
    // Dividing by an exact power of ten keeps "19%" at 0.19.
    if (exponent < 0)
        return double(mantissa) / std::pow(10.0, -exponent);
    return double(mantissa) * std::pow(10.0, exponent);
}

// Swapping turns a decimal comma into the point the reader stops on: "2,5" reads 2.5, while
// "1.250,50" becomes "1,250.50" and reads 1, because reading stops at the comma.
ExactNumber GenValExact(const QString& text)
{
    QString swapped = text;
    for (QChar& c : swapped) {
        if (c == QLatin1Char('.'))
            c = QLatin1Char(',');
        else if (c == QLatin1Char(','))
            c = QLatin1Char('.');
    }
    // Blanks after the sign do not make "10% " a thousand per cent.
    while (!swapped.isEmpty() && swapped.back().isSpace())
        swapped.chop(1);
    ExactNumber n;
    if (swapped.endsWith(QLatin1Char('%'))) {
        swapped.chop(1);
        n.exponent = -2;
    }
    // The leading number, read as Val reads it.
    std::int64_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    bool negative = false;
    bool started = false; // a sign, digit or point has been read
    bool seenDigit = false;
    bool seenPoint = false;
    qsizetype i = 0;
    for (; i < swapped.size(); ++i) {
        const QChar c = swapped[i];
        if (isBlank(c))
            continue;
        // Leading zeros add no significant digit but still move the exponent after a point:
        // "0.0005" ends as mantissa 5, exponent -4.
        if (c.isDigit() && c.unicode() < 128) {
            started = seenDigit = true;
            if (digits < kMaxDigits) {
                mantissa = mantissa * 10 + c.digitValue();
                if (mantissa != 0)
                    ++digits;
                if (seenPoint)
                    --exponent;
            } else if (!seenPoint) {
                ++exponent; // further whole digits: the number is only larger
            }
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !started) {
            started = true;
            negative = c == QLatin1Char('-');
        } else if (c == QLatin1Char('.') && !seenPoint) {
            started = seenPoint = true;
        } else {
            break;
        }
    }
    // An exponent ("1e3", "1d3") after a digit; a dangling one reads as none.
    if (seenDigit && i < swapped.size() &&
        QStringLiteral("eEdD").contains(swapped[i])) {
        int e = 0;
        bool eNegative = false;
        bool eStarted = false;
        for (++i; i < swapped.size(); ++i) {
            const QChar c = swapped[i];
            if (isBlank(c))
                continue;
            if (c.isDigit() && c.unicode() < 128) {
                eStarted = true;
                // The exponent is capped while it is read, so a long exponent cannot overflow an
                // int: "1e3" adds 3, "1e" adds nothing.
                e = std::min(e * 10 + c.digitValue(), 10 * kMaxExponent);
            } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !eStarted) {
                eStarted = true;
                eNegative = c == QLatin1Char('-');
            } else {
                break;
            }
        }
        exponent += eNegative ? -e : e;
    }
    n.mantissa = negative ? -mantissa : mantissa;
    // A zero mantissa always gets exponent 0. Otherwise the "%" exponent and the read exponent are
    // added: "19%" gives 19 x 10^-2.
    n.exponent = mantissa == 0 ? 0 : std::clamp(n.exponent + exponent, -10 * kMaxExponent, 10 * kMaxExponent);
    return n;
}

double GenVal(const QString& text)
{
    return GenValExact(text).toDouble();
}

// The raw amount times a mantissa below 10^18 stays far inside 128 bits. Positive exponents
// multiply one step at a time with a range check after each, so the product cannot overflow.
// Negative exponents divide once with half-even rounding, so an amount times "19%" is raw x 19 /
// 100 with a single rounding.
std::optional<Currency> times(Currency amount, const ExactNumber& number)
{
    __int128 product = __int128(amount.raw()) * number.mantissa; // below 2^123
    if (product == 0)
        return Currency();
    if (number.exponent >= 0) {
        for (int i = 0; i < number.exponent; ++i) {
            product *= 10;
            if (product > kMaxRaw || product < -kMaxRaw)
                return std::nullopt;
        }
        return inRange(product);
    }
    if (-number.exponent > 38)
        return Currency(); // less than half of the last decimal
    const __int128 divisor = powerOfTen(-number.exponent);
    const __int128 whole = product / divisor;
    if (whole > kMaxRaw || whole < -kMaxRaw)
        return std::nullopt;
    return inRange(divideRoundHalfEven(product, divisor));
}

// A negative exponent scales the numerator up instead of making the divisor fractional, which
// keeps every step in integers: dividing by "0,5" (5 x 10^-1) multiplies the raw amount by 10 and
// divides it by 5.
std::optional<Currency> dividedBy(Currency amount, const ExactNumber& number)
{
    if (number.mantissa == 0)
        return std::nullopt;
    if (amount.raw() == 0)
        return Currency();
    __int128 numerator = amount.raw();
    __int128 divisor = number.mantissa;
    if (number.exponent < 0) {
        if (-number.exponent > kMaxDigits)
            return std::nullopt; // a divisor that small gives no amount in range
        numerator *= powerOfTen(-number.exponent); // below 2^123
    } else {
        if (number.exponent > kMaxDigits)
            return Currency(); // a divisor that large gives less than the last decimal
        divisor *= powerOfTen(number.exponent);
    }
    const __int128 whole = numerator / divisor;
    if (whole > kMaxRaw || whole < -kMaxRaw)
        return std::nullopt;
    return inRange(divideRoundHalfEven(numerator, divisor));
}

// Reads ASCII digits from the trimmed start and stops at any other character ("12 34" gives 12).
// The check before each digit admits at most 13 digits; a 14th gives nullopt.
std::optional<qint64> articleNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    qint64 n = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        if (n > 999'999'999'999LL)
            return std::nullopt;
        n = n * 10 + t[i].digitValue();
        ++i;
    }
    if (i == 0)
        return std::nullopt;
    return n;
}

std::optional<Currency> lineAmount(const QString& text, const QLocale& locale)
{
    const std::optional<Currency> c = Currency::parse(text, locale);
    // Far beyond any quotation: keeps every sum of them exact.
    if (c && std::abs(c->raw()) < 1'000'000'000'000LL * Currency::scale)
        return c;
    return std::nullopt;
}

// Exactly the form isPageBreak accepts.
QString pageBreakLine()
{
    return QString(pageBreakLength, kEmDash);
}

QString discountLine()
{
    return QStringLiteral("\tKorting:\t0%\t ");
}

QString subtotalLine()
{
    return QStringLiteral("\tSubtot:\t0\t ");
}

// The rate in field 1 reads through GenValExact as 19 x 10^-2.
QString vatLine()
{
    return QStringLiteral("19%\tBTW:\t0\t ");
}

QString totalLine()
{
    return QStringLiteral("\tTotaal:\t0\t ");
}

// The article number is zero-padded to seven digits (123 becomes "0000123"); longer numbers are
// written in full.
QString articleLine(const QString& quantity, qint64 article, Currency amount,
                    const QString& description, const QLocale& locale)
{
    return quantity + kTab + QStringLiteral("%1").arg(article, 7, 10, QLatin1Char('0')) + kTab +
           amount.toString(locale) + kTab + description;
}

} // namespace vandrel::quotation
