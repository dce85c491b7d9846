#include "catalogdb/postgres/pgtext.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>

namespace vandrel::pgtext {

// std::from_chars reads the plain forms the server writes without strtod's locale and
// multi-precision work, to the same value; anything else ("NaN", "Infinity", a value out
// of range) goes to the C library as before.
double toDouble(const char* text, int length)
{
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

} // namespace vandrel::pgtext
