#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

// The server's text form of values, as the adapter's statements read them.
namespace vandrel::pgtext {

// A yes/no ("t"/"f") or whole number column as a number; a decimal one (isFloat) cut to
// a whole number.
qint64 toInt64(const char* text, int length, bool isFloat);
double toDouble(const char* text, int length);
// A bytea column's text (hex, or the older escape form) as its bytes.
QByteArray decodeBytea(const char* text, int length);
// A row of COPY's text form (as PQgetCopyData gives it: a line break at its end, a zero
// after that) split into its fields in place: each field's escapes undone and a zero
// after it; null (\N) as a null pointer. False when the row does not hold exactly fields
// fields.
bool splitCopyRow(char* row, int size, int fields, std::vector<const char*>& values, std::vector<int>& lengths);

} // namespace vandrel::pgtext
