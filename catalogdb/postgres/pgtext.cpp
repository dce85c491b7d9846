#include "catalogdb/postgres/pgtext.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace vandrel::pgtext {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// COPY's text escapes undone in place (the result is never longer); the new end.
char* unescape(char* from, const char* to)
{
    char* out = from;
    const char* in = from;
    while (in < to) {
        char c = *in++;
        if (c != '\\' || in == to) {
            *out++ = c;
            continue;
        }
        c = *in++;
        switch (c) {
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'v': *out++ = '\v'; break;
        case 'x':
            if (in < to && hexDigit(*in) >= 0) {
                int value = hexDigit(*in++);
                if (in < to && hexDigit(*in) >= 0)
                    value = value * 16 + hexDigit(*in++);
                *out++ = char(value);
            } else {
                *out++ = c;
            }
            break;
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                for (int k = 0; k < 2 && in < to && *in >= '0' && *in <= '7'; ++k)
                    value = value * 8 + (*in++ - '0');
                *out++ = char(value);
            } else {
                *out++ = c; // "\\" and any other character stand for themselves
            }
            break;
        }
    }
    return out;
}

} // namespace


// Plain decimals of up to 15 digits ("-12.3400", nearly every amount) are the digits as a
// whole number divided by a power of ten: both exact in a double, so the one division
// rounds to the nearest double, the value strtod gives. Longer ones and exponents go to
// std::from_chars (the same value without strtod's locale and multi-precision work), and
// anything else ("NaN", "Infinity", a value out of range) to the C library as before.
double toDouble(const char* text, int length)
{
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text;
    const char* const stop = text + length;
    const bool negative = p < stop && *p == '-';
    if (negative)
        ++p;
    quint64 digits = 0;
    int count = 0, decimals = 0;
    bool point = false, plain = p < stop;
    for (; plain && p < stop; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + quint64(*p - '0');
            decimals += point;
            plain = ++count <= 15;
        } else {
            plain = *p == '.' && !point;
            point = true;
        }
    }
    if (plain && count > 0) {
        const double value = double(digits) / powersOfTen[decimals];
        return negative ? -value : value;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text, text + length, value);
    if (ec == std::errc() && end == text + length)
        return value;
    return std::strtod(text, nullptr);
}

qint64 toInt64(const char* text, int length, bool isFloat)
{
    if (length > 0 && text[0] == 't')
        return 1;
    if (length > 0 && text[0] == 'f')
        return 0;
    if (isFloat)
        return qint64(toDouble(text, length));
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(text, text + length, value);
    if (ec == std::errc() && end == text + length)
        return value;
    return std::strtoll(text, nullptr, 10);
}

QByteArray decodeBytea(const char* text, int length)
{
    // Hex output ("\x0102..."), the server's default since 9.0.
    if (length >= 2 && text[0] == '\\' && text[1] == 'x')
        return QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2));
    size_t size = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
    QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(size));
    PQfreemem(raw);
    return out;
}

bool splitCopyRow(char* row, int size, int fields, std::vector<const char*>& values, std::vector<int>& lengths)
{
    values.resize(size_t(fields));
    lengths.resize(size_t(fields));
    // The row ends in a line break; libpq puts a zero after it.
    char* end = row + size;
    if (size > 0 && end[-1] == '\n')
        --end;
    char* p = row;
    for (int f = 0; f < fields; ++f) {
        char* stop = static_cast<char*>(std::memchr(p, '\t', size_t(end - p)));
        const bool last = f + 1 == fields;
        if (last != !stop)
            return false;
        if (!stop)
            stop = end;
        if (stop - p == 2 && p[0] == '\\' && p[1] == 'N') {
            values[size_t(f)] = nullptr;
            lengths[size_t(f)] = 0;
        } else {
            char* valueEnd = std::memchr(p, '\\', size_t(stop - p)) ? unescape(p, stop) : stop;
            *valueEnd = '\0';
            values[size_t(f)] = p;
            lengths[size_t(f)] = int(valueEnd - p);
        }
        p = stop + 1;
    }
    return true;
}

} // namespace vandrel::pgtext
