/*
 * Checks the reader of the pipe-separated article file and the free functions that convert its
 * fields. Each case wraps its bytes in an in-memory QBuffer, reads them through ArticleFile and
 * compares what comes back: records joined across line breaks, at most 32 fields, lines read one
 * by one, countLines on a real file agreeing with readLine, and the stop once a line or record
 * passes maxLineBytes. The conversion tests pin down which article numbers, whole numbers, prices,
 * withdrawn markers and change dates are accepted, and what each becomes.
 */
#include "exchange/articlefile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// Collects every record readRecord yields until it returns false, so empty input gives an empty
// list. The buffer is declared before the reader, so it is destroyed after it.
QList<QStringList> records(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ArticleFile file(buffer);
    QList<QStringList> out;
    QStringList fields;
    while (file.readRecord(fields))
        out << fields;
    return out;
}

} // namespace

TEST(ArticleFile, RecordsJoinLinesUntilOneEndsWithTheSeparator)
{
    // Each pair is the input bytes and the fields expected. A record ends at the first line whose
    // last non-blank character is the separator, and that final separator adds no empty field:
    // "1|a|b|\r\n" gives 1, a, b.
    const QList<std::pair<QByteArray, QList<QStringList>>> cases{
        {"1|a|b|\r\n2|c|\r\n", {{"1", "a", "b"}, {"2", "c"}}},
        // A field spanning the line break keeps CR LF inside.
        {"1|regel een\r\nregel twee|x|\r\n2|y|\r\n", {{"1", "regel een\r\nregel twee", "x"}, {"2", "y"}}},
        // Lone LF line ends; empty fields stay empty; blanks after the last "|" do not
        // glue the next record to this one.
        {"1||b|  \n2|c|", {{"1", "", "b"}, {"2", "c"}}},
        // The last record may lack its closing "|"; Ctrl-Z ends the text.
        {"1|a|\r\n2|b\r\n", {{"1", "a"}, {"2", "b"}}},
        {"1|a|\r\n\x1A" "2|b|\r\n", {{"1", "a"}}},
        {"", {}},
        // Windows-1252 text.
        {"1|caf\xE9|\r\n", {{"1", QStringLiteral("caf\u00E9")}}},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(records(bytes), expected) << bytes.toStdString();
}

TEST(ArticleFile, AtMostThirtyTwoFieldsAndLongLinesKeptWhole)
{
    QByteArray line;
    // Field n holds the text n. A last kept field of "32" therefore shows that the first 32 fields
    // are kept in order and fields 33 to 40 are dropped.
    for (int i = 1; i <= 40; ++i)
        line += QByteArray::number(i) + "|";
    const QByteArray longField(3000, 'x');
    const auto got = records(line + "\r\n1|" + longField + "|2|\r\n");
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].size(), 32);
    EXPECT_EQ(got[0].last(), QStringLiteral("32"));
    EXPECT_EQ(got[1], (QStringList{"1", QString::fromLatin1(longField), "2"}));
}

TEST(ArticleFile, CountsLinesAsTheReaderReadsThem)
{
    QBuffer buffer;
    buffer.setData("a\r\nb\nc");
    buffer.open(QIODevice::ReadOnly);
    ArticleFile file(buffer);
    QByteArray line;
    QList<QByteArray> lines;
    while (file.readLine(line))
        lines << line;
    EXPECT_EQ(lines, (QList<QByteArray>{"a", "b", "c"}));
    // A path that cannot be opened counts as 0 lines.
    EXPECT_EQ(ArticleFile::countLines(QStringLiteral("/no/such/file")), 0);

    // The count of a file is the number of lines readLine gives, across read blocks too.
    QTemporaryDir dir;
    const QByteArray block(70000, 'x');
    const QByteArray overlong(ArticleFile::maxLineBytes + 1, 'y');
    // The last entry's line has maxLineBytes - 1 bytes of content, so only its CR LF takes it past
    // the limit. It shows whether the limit counts the line end.
    const QList<QByteArray> contents{
        "", "\n", "a", "a\r", "a\r\n", "a\r\nb\nc", "a\n\n\nb\r\n", "a\r\n\x1A" "b\r\nc\r\n", "\x1A" "a\n",
        block + "\n" + block, block + "\r\n" + block + "\r\n" + "\x1A" + block, "a\n" + overlong + "\nb\n",
        "a\n" + overlong, "a\n" + overlong.left(ArticleFile::maxLineBytes - 1) + "\r\nb",
    };
    for (const QByteArray& bytes : contents) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        ArticleFile reader(in);
        // The expected count comes from readLine itself. countLines must therefore agree with it
        // on empty input, a bare CR, blank lines, Ctrl-Z, 70000-byte lines and an overlong line,
        // wherever readLine stops.
        qint64 expected = 0;
        while (reader.readLine(line))
            ++expected;
        // WriteOnly on a QFile truncates, so each case replaces the previous case's file.
        QFile out(dir.filePath(QStringLiteral("lines.txt")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        // Only the first 40 bytes go into the failure text, which keeps the 70000-byte cases
        // readable.
        EXPECT_EQ(ArticleFile::countLines(out.fileName()), expected) << bytes.left(40).toStdString();
    }
}

TEST(ArticleFile, FieldConversions)
{
    EXPECT_EQ(articleNumber(QStringLiteral("1234567")), 1234567);
    EXPECT_EQ(articleNumber(QStringLiteral(" 12 ")), 12);
    // Each of these is refused: empty text, zero in any width, eight or more digits (the 15-digit
    // end-record field among them), letters, a sign and a decimal point.
    for (const char* bad : {"", "0", "0000000", "12345678", "999999920240131", "12a", "-5", "1.5"})
        EXPECT_FALSE(articleNumber(QString::fromLatin1(bad))) << bad;
    // 2147483647 is the largest 32-bit signed value; one more fails.
    EXPECT_EQ(wholeNumber(QStringLiteral("2147483647")), 2147483647);
    EXPECT_FALSE(wholeNumber(QStringLiteral("2147483648")));

    // The text counts cents and raw() holds four decimals, so "1999" is 19.99, raw 199900. Spaces
    // inside are skipped and reading stops at another character: "1999abc" also gives 199900.
    // "12.5" cents is 0.125, raw 1250. "0.015" gives raw 1.5, which rounds to even 2, and "0.005"
    // gives 0.5, which rounds to 0.
    const QList<std::pair<const char*, std::int64_t>> prices{
        {"1999", 199900}, {"0", 0}, {"", 0}, {"5", 500}, {"-250", -25000},
        {" 1 999", 199900}, {"12.5", 1250}, {"1999abc", 199900}, {"abc", 0},
        {"0.005", 0}, {"0.015", 2}, {"00012", 1200}, // halves to even at four decimals
    };
    for (const auto& [text, raw] : prices) {
        const auto amount = priceFromCents(QString::fromLatin1(text));
        ASSERT_TRUE(amount) << text;
        EXPECT_EQ(amount->raw(), raw) << text;
    }
    // A value too large for the amount fails; it does not wrap.
    EXPECT_FALSE(priceFromCents(QStringLiteral("99999999999999999999999")));

    // Case and surrounding spaces do not matter, but each side needs three asterisks.
    EXPECT_TRUE(isWithdrawn(QStringLiteral("*** Vervallen ***")));
    EXPECT_TRUE(isWithdrawn(QStringLiteral(" *** VERVALLEN *** ")));
    EXPECT_FALSE(isWithdrawn(QStringLiteral("** VERVALLEN **")));
}

TEST(ArticleFile, ChangeDatesInEveryDeliveredForm)
{
    const QDate jan31(2024, 1, 31);
    // Without a time, each form gives midnight UTC. The two-digit years read as 2024 and 1998
    // here.
    QList<std::pair<const char*, QDateTime>> cases{
        {"20240131", QDateTime(jan31, QTime(0, 0), Qt::UTC)},
        {"2024-01-31", QDateTime(jan31, QTime(0, 0), Qt::UTC)},
        {"31-01-2024", QDateTime(jan31, QTime(0, 0), Qt::UTC)},
        {"31/1/2024", QDateTime(jan31, QTime(0, 0), Qt::UTC)},
        {"31.01.24", QDateTime(jan31, QTime(0, 0), Qt::UTC)},
        {"1-2-98", QDateTime(QDate(1998, 2, 1), QTime(0, 0), Qt::UTC)},
        {"31-01-2024 14:05", QDateTime(jan31, QTime(14, 5), Qt::UTC)},
        {"2024-01-31 08:00:30", QDateTime(jan31, QTime(8, 0, 30), Qt::UTC)},
    };
    cases.append({" 20240131\t", QDateTime(jan31, QTime(0, 0), Qt::UTC)});
    // A four-digit year of 100 is accepted, while year 99 in 00991231 and 0099-12-31 below is
    // refused.
    cases.append({"0100-02-03", QDateTime(QDate(100, 2, 3), QTime(0, 0), Qt::UTC)});
    // The field's bytes (the import's way, with its shortcut for yyyymmdd) and its text
    // read alike.
    for (const auto& [text, expected] : cases) {
        for (const auto& got : {changeDate(QString::fromLatin1(text)), changeDate(QByteArrayView(text))}) {
            ASSERT_TRUE(got) << text;
            EXPECT_EQ(*got, expected) << text;
        }
    }
    // These are also refused: month 13, February 30 in both forms, a missing day, a word, and
    // digit runs of other lengths.
    for (const char* bad : {"", "0", "31-13-2024", "20240230", "00991231", "0099-12-31", "2024-02-30", "gisteren",
                            "2024-01", "12345"}) {
        EXPECT_FALSE(changeDate(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(changeDate(QByteArrayView(bad))) << bad;
    }
}

TEST(ArticleFile, ALineOrRecordOfMoreThanAMegabyteEndsTheReading)
{
    // The second tail is three-byte lines, one more than fit in maxLineBytes, and none ends with
    // the separator. The record grows past the limit even though no single line does.
    const QByteArray tails[] = {
        QByteArray(ArticleFile::maxLineBytes + 1, 'x'),                   // one line without an end
        QByteArray("x\r\n").repeated(ArticleFile::maxLineBytes / 3 + 1), // lines that never close a record
    };
    for (const QByteArray& tail : tails) {
        QBuffer buffer;
        buffer.setData("1|a|\r\n" + tail + "\r\n2|b|\r\n");
        buffer.open(QIODevice::ReadOnly);
        ArticleFile file(buffer);
        QByteArray record;
        QList<QByteArray> got;
        while (file.readRecord(record))
            got << record;
        // Only the record before the tail comes back; the one after it is never reached, and once
        // stopped, readLine also returns false.
        EXPECT_EQ(got, QList<QByteArray>{"1|a|"});
        EXPECT_TRUE(file.overlong());
        EXPECT_FALSE(file.readLine(record));
    }
}
