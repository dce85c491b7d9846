// libFuzzer target for the readers of the delivered catalog files: records, lines and
// the field conversions must never crash, hang or read out of bounds.
#include "exchange/articlefile.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        vandrel::ArticleFile file(buffer);
        QByteArray record;
        vandrel::FieldViews fields;
        int records = 0;
        while (file.readRecord(record)) {
            vandrel::splitFields(record, fields);
            if (fields.isEmpty() || fields.size() > vandrel::ArticleFile::maxFields)
                __builtin_trap();
            const QStringList texts = vandrel::splitFields(record);
            if (texts.size() != fields.size())
                __builtin_trap();
            for (qsizetype i = 0; i < fields.size(); ++i) {
                const QByteArrayView f = fields[i];
                (void)vandrel::articleNumber(f);
                (void)vandrel::wholeNumber(f);
                (void)vandrel::priceFromCents(f);
                (void)vandrel::isWithdrawn(f);
                // The import's shortcut for dates reads as the general reading does.
                if (vandrel::changeDate(f) != vandrel::changeDate(texts[i]))
                    __builtin_trap();
            }
            if (++records > int(size) + 1)
                __builtin_trap(); // every record consumes input
        }
    }
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        vandrel::ArticleFile file(buffer);
        QByteArray line;
        while (file.readLine(line))
            (void)vandrel::splitFields(line, 3);
    }
    return 0;
}
