#pragma once

#include <QByteArray>
#include <QtGlobal>

// The server's text form of values, as the adapter's statements read them.
namespace vandrel::pgtext {

// A yes/no ("t"/"f") or whole number column as a number; a decimal one (isFloat) cut to
// a whole number.
qint64 toInt64(const char* text, int length, bool isFloat);
double toDouble(const char* text, int length);
// A bytea column's text (hex, or the older escape form) as its bytes.
QByteArray decodeBytea(const char* text, int length);

} // namespace vandrel::pgtext
