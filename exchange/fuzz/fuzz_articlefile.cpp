// libFuzzer target for the readers of the delivered catalog files: records, lines and
// the field conversions must never crash, hang or read out of bounds.
#include "exchange/articlefile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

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
        qint64 lines = 0;
        while (file.readLine(line)) {
            (void)vandrel::splitFields(line, 3);
            ++lines;
        }
        // The progress meter's count of a file is the count readLine gives.
        static const QString name = QDir::temp().filePath(QStringLiteral("articlefile_fuzz_%1.txt"))
                                        .arg(QCoreApplication::applicationPid());
        QFile out(name);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) {
            out.close();
            if (vandrel::ArticleFile::countLines(name) != lines)
                __builtin_trap();
        }
        QFile::remove(name);
    }
    return 0;
}
