#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

namespace vandrel {

// Text files of the program are Windows-1252; these are the only conversions at the
// file boundary. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in 1252 and
// map to the C1 controls of the same number, so every byte survives a round trip.
namespace cp1252 {

QString toUnicode(const QByteArray& bytes);
// Characters outside the code page become "?" (one for each character, also for one
// beyond the first plane).
QByteArray fromUnicode(const QString& text);
// Appends the bytes as UTF-8, as toUnicode(bytes).toUtf8() would give them.
void appendUtf8(QByteArray& out, QByteArrayView bytes);
// The bytes whose character is white space to QString::trimmed (tab to CR, blank, NBSP).
bool isSpace(unsigned char byte);
// The bytes without the white space around them, as QString::trimmed leaves the text.
QByteArrayView trimmed(QByteArrayView bytes);

// Lower case of each byte as the code page has it, so case-blind byte searches also
// match Dutch accented letters.
const std::array<unsigned char, 256>& lowerCaseTable();

} // namespace cp1252
} // namespace vandrel
