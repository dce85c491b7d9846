/*
 * Reads "|"-separated article records from a device in blocks and parses their fields. fill
 * appends the next block to buffer_ after dropping the bytes already consumed, and cuts the input
 * at a Ctrl-Z byte. readLine cuts lines at LF and drops a CR before it. readRecord joins lines
 * until one ends with "|", and countLines counts the same lines directly from a file. The free
 * functions split a record and turn single fields into numbers, prices, dates and the withdrawn
 * flag; the optional ones return nullopt when the text does not fit.
 */
#include "exchange/articlefile.h"

#include "app/core/cp1252.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>

namespace vandrel {
namespace {

constexpr char ctrlZ = 26;
constexpr qint64 readSize = 1 << 16;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

ArticleFile::ArticleFile(QIODevice& device)
    : device_(device)
{
}

// Consumed bytes are removed first, so buffer_ holds only unread data from pos_ on. An empty read,
// at end or on error, ends input for good. At a Ctrl-Z the bytes after it are discarded and true
// is still returned, since bytes before it, possibly none, were added.
bool ArticleFile::fill()
{
    if (ended_)
        return false;
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    const QByteArray more = device_.read(readSize);
    if (more.isEmpty()) {
        ended_ = true;
        return false;
    }
    const qsizetype z = more.indexOf(ctrlZ);
    if (z >= 0) {
        buffer_ += more.left(z);
        ended_ = true;
        return true;
    }
    buffer_ += more;
    return true;
}

bool ArticleFile::readLine(QByteArray& line)
{
    // Once a line has been too long, every later call fails, so the caller cannot resync in the
    // middle of a line.
    if (overlong_)
        return false;
    for (;;) {
        const qsizetype lf = buffer_.indexOf('\n', pos_);
        // This measures from pos_ to the LF, or to the buffer's end when there is none, so a line
        // without a line end is caught as soon as it passes maxLineBytes, before more blocks pile
        // up. The count includes a CR before the LF.
        if ((lf < 0 ? buffer_.size() : lf) - pos_ > maxLineBytes) {
            overlong_ = true;
            ended_ = true;
            buffer_.clear();
            pos_ = 0;
            return false;
        }
        if (lf >= 0) {
            qsizetype end = lf;
            // The end > pos_ test keeps an empty line from looking at the byte before it.
            if (end > pos_ && buffer_[end - 1] == '\r')
                --end;
            line = buffer_.mid(pos_, end - pos_);
            pos_ = lf + 1;
            return true;
        }
        if (!fill())
            break;
    }
    // The input has ended, and any bytes left without an LF form the last line; with nothing left,
    // there is no line.
    if (pos_ >= buffer_.size())
        return false;
    // The last line, without a line end; a CR at the very end ends it.
    qsizetype end = buffer_.size();
    if (buffer_[end - 1] == '\r')
        --end;
    line = buffer_.mid(pos_, end - pos_);
    pos_ = buffer_.size();
    return true;
}

bool ArticleFile::readRecord(QByteArray& record)
{
    record.resize(0);
    // line_ is reused across calls so its storage carries over from record to record.
    QByteArray& line = line_;
    bool any = false;
    while (readLine(line)) {
        qsizetype end = line.size();
        while (end > 0 && isBlank(line[end - 1]))
            --end;
        // Trailing blanks are ignored only for the closing test, and they are cut only from the
        // closing line; other lines are kept whole and joined with CR LF.
        const bool closes = end > 0 && line[end - 1] == '|';
        // The limit uses the untrimmed line and leaves out the CR LF separators. Setting overlong_
        // also makes every later readLine fail.
        if (record.size() + line.size() > maxLineBytes) {
            overlong_ = true;
            ended_ = true;
            return false;
        }
        if (any)
            record += "\r\n";
        any = true;
        if (closes) {
            record += QByteArrayView(line.constData(), end);
            break;
        }
        record += line;
    }
    // At end of file a record without its closing "|" is still returned with the text gathered so
    // far.
    return any && !overlong_;
}

bool ArticleFile::readRecord(QStringList& fields)
{
    QByteArray record;
    if (!readRecord(record))
        return false;
    fields = splitFields(record);
    return true;
}

// Returns 0 when the file cannot be opened. Like readLine, the count stops before the line that
// passes maxLineBytes, and it ends at a Ctrl-Z.
qint64 ArticleFile::countLines(const QString& fileName)
{
    // The count readLine gives, without copying a line: the import counts before it reads.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray block(readSize, Qt::Uninitialized);
    qint64 n = 0;
    // Carried across reads because a line can span two blocks.
    qint64 length = 0; // of the line so far, a CR included
    for (;;) {
        const qint64 got = file.read(block.data(), readSize);
        if (got <= 0)
            break;
        const char* p = block.constData();
        const char* z = static_cast<const char*>(std::memchr(p, ctrlZ, size_t(got)));
        const char* end = z ? z : p + got;
        while (const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) {
            length += lf - p;
            if (length > maxLineBytes)
                return n;
            ++n;
            length = 0;
            p = lf + 1;
        }
        length += end - p;
        if (length > maxLineBytes)
            return n;
        if (z)
            break;
    }
    // Text after the last LF counts as one more line, as readLine returns it.
    return length > 0 ? n + 1 : n;
}

// Gives at most maxFields fields and drops the rest. The views point into record, which must
// outlive fields. For example, "a|b|" gives a and b, "a||" gives a and an empty field, and ""
// gives one empty field.
void splitFields(QByteArrayView record, FieldViews& fields, int maxFields)
{
    fields.clear();
    qsizetype start = 0;
    while (fields.size() < maxFields) {
        const qsizetype bar = record.indexOf('|', start);
        if (bar < 0) {
            // Text after the last "|" (a record cut off by the end of the file) is a field.
            if (start < record.size() || fields.isEmpty())
                fields.append(record.sliced(start));
            break;
        }
        fields.append(record.sliced(start, bar - start));
        start = bar + 1;
        // A trailing "|" closes the last field, so no empty field follows it.
        if (start >= record.size())
            break;
    }
}

// Each field is decoded separately with cp1252::toUnicode.
QStringList splitFields(const QByteArray& record, int maxFields)
{
    FieldViews views;
    splitFields(record, views, maxFields);
    QStringList fields;
    fields.reserve(views.size());
    for (QByteArrayView v : views)
        fields << cp1252::toUnicode(v.toByteArray());
    return fields;
}

namespace {

// Digits only, at most maxDigits of them, once the white space around them is dropped.
std::optional<qint64> digitsOnly(QByteArrayView field, int maxDigits)
{
    // The maxDigits limit keeps n within qint64; ten digits at most reach 9999999999. For example,
    // " 0012 " gives 12.
    const QByteArrayView t = cp1252::trimmed(field);
    if (t.isEmpty() || t.size() > maxDigits)
        return std::nullopt;
    qint64 n = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The caller must make sure that n digits exist at position at.
int digitsAt(QByteArrayView t, qsizetype at, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k)
        v = v * 10 + (t[at + k] - '0');
    return v;
}

bool allDigits(QByteArrayView t)
{
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    // Empty text does not count as digits.
    return !t.isEmpty();
}

} // namespace

std::optional<qint32> articleNumber(QByteArrayView field)
{
    // Only 1 to 9999999 are accepted; zero is rejected.
    const auto n = digitsOnly(field, 7);
    if (!n || *n <= 0)
        return std::nullopt;
    return qint32(*n);
}

std::optional<qint32> wholeNumber(QByteArrayView field)
{
    // Ten digits can exceed qint32, hence the extra upper bound; zero is rejected.
    const auto n = digitsOnly(field, 10);
    if (!n || *n <= 0 || *n > 2147483647)
        return std::nullopt;
    return qint32(*n);
}

// The field holds cents and becomes a Currency with four decimals. For example, "1234.5" gives
// value 12345 and scale 10, so raw = 12345*100/10 = 123450, which is 12.345. Empty or digitless
// text gives zero, not nullopt.
std::optional<Currency> priceFromCents(QByteArrayView field)
{
    // VAL: blanks, tabs and line feeds are skipped wherever they are.
    const auto skipped = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const qsizetype n = field.size();
    qsizetype i = 0;
    while (i < n && skipped(field[i]))
        ++i;
    bool negative = false;
    // A sign counts only before the first digit.
    if (i < n && (field[i] == '-' || field[i] == '+')) {
        negative = field[i] == '-';
        ++i;
    }
    __int128 value = 0;
    __int128 scale = 1;
    int digits = 0;
    bool fraction = false;
    for (; i < n; ++i) {
        const char c = field[i];
        if (skipped(c))
            continue;
        if (c == '.' && !fraction) {
            fraction = true;
            continue;
        }
        // Reading stops at any other character, including a second ".", and keeps the digits read
        // so far.
        if (c < '0' || c > '9')
            break;
        if (!fraction && value == 0 && c == '0')
            continue; // leading zeros do not count as digits
        if (!fraction && ++digits > 20)
            return std::nullopt;
        if (fraction && scale >= __int128(1000000000000000000LL))
            continue; // beyond 18 decimals nothing shows in four
        value = value * 10 + (c - '0');
        if (fraction)
            scale *= 10;
    }
    // cents / 100 with four decimals: raw = value * 10000 / (100 * scale).
    const __int128 limit = __int128(922337203685477LL) * Currency::scale;
    if (value * 100 / scale > limit)
        return std::nullopt;
    // The quotient is rounded through divideRoundHalfEven, and the sign is applied afterwards.
    const std::int64_t raw = divideRoundHalfEven(value * 100, scale);
    return Currency::fromRaw(negative ? -raw : raw);
}

bool isWithdrawn(QByteArrayView description)
{
    // Matching is case-insensitive on the trimmed text; "  *** vervallen ***" also counts.
    static constexpr QByteArrayView marker("*** VERVALLEN ***");
    const QByteArrayView t = cp1252::trimmed(description);
    if (t.size() != marker.size())
        return false;
    // The marker is ASCII and no other byte of the code page folds onto its letters.
    for (qsizetype i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c != marker[i])
            return false;
    }
    return true;
}

std::optional<QDateTime> changeDate(QByteArrayView field)
{
    const QByteArrayView t = cp1252::trimmed(field);
    // The usual forms, yyyymmdd and yyyy-mm-dd, without the general reading.
    const bool compact = t.size() == 8 && allDigits(t);
    const bool dashed = t.size() == 10 && t[4] == '-' && t[7] == '-' && allDigits(t.first(4))
        && allDigits(t.sliced(5, 2)) && allDigits(t.sliced(8, 2));
    // Fast path for the plain forms. A year below 100 is rejected, and any other text, including a
    // time part, goes to the QString reading.
    if (compact || dashed) {
        const int y = digitsAt(t, 0, 4);
        const QDate date(y, digitsAt(t, compact ? 4 : 5, 2), digitsAt(t, compact ? 6 : 8, 2));
        if (!date.isValid() || y < 100)
            return std::nullopt;
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    }
    return changeDate(cp1252::toUnicode(t.toByteArray()));
}

std::optional<QDateTime> changeDate(const QString& field)
{
    const QString t = field.trimmed();
    // "0" is taken as no date.
    if (t.isEmpty() || t == QLatin1String("0"))
        return std::nullopt;
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:\\s+(.*))?$"));
    // The \2 back-reference makes both separators the same character.
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{1,4})([-/.])(\\d{1,2})\\2(\\d{1,4})(?:\\s+(.*))?$"));
    int y = 0, m = 0, d = 0;
    QString timeText;
    if (const auto c = compact.match(t); c.hasMatch()) {
        y = c.captured(1).toInt();
        m = c.captured(2).toInt();
        d = c.captured(3).toInt();
        timeText = c.captured(4);
    } else if (const auto s = separated.match(t); s.hasMatch()) {
        const QString a = s.captured(1);
        const QString b = s.captured(3);
        const QString e = s.captured(4);
        // A four-digit first part means year, month, day order; otherwise the order is day, month,
        // year.
        if (a.size() == 4) {
            if (e.size() > 2)
                return std::nullopt;
            y = a.toInt();
            m = b.toInt();
            d = e.toInt();
        } else {
            if (a.size() > 2 || (e.size() != 2 && e.size() != 4))
                return std::nullopt;
            d = a.toInt();
            m = b.toInt();
            y = e.toInt();
            if (e.size() == 2)
                y += y < 30 ? 2000 : 1900;
        }
        timeText = s.captured(5);
    } else {
        return std::nullopt;
    }
    const QDate date(y, m, d);
    if (!date.isValid() || y < 100)
        return std::nullopt;
    QTime time(0, 0);
    if (!timeText.isEmpty()) {
        time = QTime::fromString(timeText, QStringLiteral("H:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(timeText, QStringLiteral("H:mm"));
        // Time text that fits neither H:mm:ss nor H:mm rejects the whole value, not just the time.
        if (!time.isValid())
            return std::nullopt;
    }
    // A fixed zone: the stored text is the date as written, and no time zone is consulted.
    return QDateTime(date, time, Qt::UTC);
}

} // namespace vandrel
