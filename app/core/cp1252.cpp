/*
 * Converts between Windows-1252 bytes and Unicode through a 32-entry table for bytes 0x80..0x9F;
 * every other byte is the character of the same number. toUnicode and appendUtf8 use the table
 * forwards and fromUnicode searches it backwards. The trimming and lower-case helpers work on the
 * raw bytes without decoding them.
 */
#include "app/core/cp1252.h"

#include <array>

namespace vandrel::cp1252 {

namespace {
// 0x80..0x9F; the rest of the page is Latin-1.
constexpr std::array<char16_t, 32> high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString toUnicode(const QByteArray& bytes)
{
    // One QChar per byte: each byte maps to a single UTF-16 unit, so the sizes match and every
    // slot is written below.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray fromUnicode(const QString& text)
{
    // At most one byte per UTF-16 unit; a surrogate pair gives one byte, so the length is cut to
    // the count written at the end.
    QByteArray out(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A character beyond the first plane is two UTF-16 units: one "?" for it.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<char>(c);
        } else {
            // A linear search of the 32 entries. A character found in neither range stays "?", and
            // so does a high surrogate skipped above.
            for (std::size_t k = 0; k < high.size(); ++k) {
                if (high[k] == c) {
                    b = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        out[n++] = b;
    }
    out.truncate(n);
    return out;
}

void appendUtf8(QByteArray& out, QByteArrayView bytes)
{
    // Runs of ASCII are copied as they are; the rest is looked up per byte.
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        // Finds the end of the ASCII run starting at i; the run is copied with a single append.
        while (j < n && static_cast<unsigned char>(bytes[j]) < 0x80)
            ++j;
        out.append(bytes.data() + i, j - i);
        if (j == n)
            break;
        const auto b = static_cast<unsigned char>(bytes[j]);
        // Every table entry lies in the first plane, so one byte needs at most three UTF-8 bytes.
        const char16_t c = (b <= 0x9F) ? high[b - 0x80] : char16_t(b);
        // For example, byte 0xE9 gives c = 0xE9, then 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
        if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        } else {
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
        i = j + 1;
    }
}

bool isSpace(unsigned char b) { return (b >= 0x09 && b <= 0x0D) || b == 0x20 || b == 0xA0; }

// For example, "  ab\t" gives "ab". Input made only of spaces gives an empty view, because from
// meets to.
QByteArrayView trimmed(QByteArrayView bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && isSpace(static_cast<unsigned char>(bytes[from])))
        ++from;
    while (to > from && isSpace(static_cast<unsigned char>(bytes[to - 1])))
        --to;
    return bytes.sliced(from, to - from);
}

const std::array<unsigned char, 256>& lowerCaseTable()
{
    // Built once on first call; each byte maps to itself unless changed below.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = static_cast<unsigned char>(c);
        for (int c = 'A'; c <= 'Z'; ++c)
            t[c] = static_cast<unsigned char>(c + 32);
        // Upper-case letters 0xC0..0xDE map 32 places up, as in Latin-1.
        for (int c = 0xC0; c <= 0xDE; ++c) {
            if (c != 0xD7) // multiplication sign
                t[c] = static_cast<unsigned char>(c + 32);
        }
        t[0x8A] = 0x9A; // Š
        t[0x8C] = 0x9C; // Œ
        t[0x8E] = 0x9E; // Ž
        t[0x9F] = 0xFF; // Ÿ
        return t;
    }();
    return table;
}

} // namespace vandrel::cp1252
