// libFuzzer target for the reading of the server's rows in COPY's text form (the streamed
// reads of the exports): splitting, escapes and the value conversions must never crash,
// hang or read out of bounds, and every field lies inside the row.
#include "catalogdb/postgres/pgtext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int fields = 1 + data[0] % 40;
    // As libpq gives a row: its bytes and a zero after them.
    QByteArray row(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    char* begin = row.data();
    std::vector<const char*> values;
    std::vector<int> lengths;
    if (!vandrel::pgtext::splitCopyRow(begin, int(row.size()), fields, values, lengths))
        return 0;
    if (values.size() != size_t(fields) || lengths.size() != size_t(fields))
        __builtin_trap();
    for (int f = 0; f < fields; ++f) {
        const char* v = values[size_t(f)];
        if (!v)
            continue;
        const int length = lengths[size_t(f)];
        if (length < 0 || v < begin || v + length > begin + row.size() || v[length] != '\0')
            __builtin_trap();
        (void)vandrel::pgtext::toInt64(v, length, false);
        (void)vandrel::pgtext::toInt64(v, length, true);
        (void)vandrel::pgtext::toDouble(v, length);
        (void)vandrel::pgtext::decodeBytea(v, length);
    }
    return 0;
}
