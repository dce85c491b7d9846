#pragma once

#include "app/core/cp1252.h"
#include "app/core/currency.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QIODevice>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>

namespace vandrel {

// Reads the delivered catalog text files (Windows-1252): lines end at CR LF or a lone
// LF, byte 26 (Ctrl-Z) ends the text. Lines are kept whole up to maxLineBytes: cutting
// one would lose its last fields and glue the next record to it. A longer line or record
// is no catalog text (a record is 32 fields of at most a few KB): reading ends there and
// overlong() says so, so memory stays bounded whatever the file holds.
class ArticleFile {
public:
    static constexpr int maxFields = 32;
    static constexpr qsizetype maxLineBytes = qsizetype(1) << 20;

    explicit ArticleFile(QIODevice& device);

    // The next line without its line end; false at the end of the text.
    bool readLine(QByteArray& line);
    // The next record of the article file: lines joined with CR LF until one ends with
    // "|" (blanks after that last "|" are dropped) or the text ends. False at the end of
    // the text.
    bool readRecord(QByteArray& record);
    // The same record split at "|" (at most 32 fields), as text.
    bool readRecord(QStringList& fields);

    // Reading ended at a line or record longer than maxLineBytes.
    bool overlong() const { return overlong_; }

    // Lines of a file as readLine counts them; 0 when it cannot be read.
    static qint64 countLines(const QString& fileName);

private:
    bool fill();

    QIODevice& device_;
    QByteArray buffer_;
    QByteArray line_;
    qsizetype pos_ = 0;
    bool ended_ = false; // device exhausted or Ctrl-Z seen
    bool overlong_ = false;
};

using FieldViews = QVarLengthArray<QByteArrayView, ArticleFile::maxFields>;

// The fields of one record: split at "|"; the "|" that closes the record adds no field.
// The views point into record.
void splitFields(QByteArrayView record, FieldViews& fields, int maxFields = ArticleFile::maxFields);
QStringList splitFields(const QByteArray& record, int maxFields = ArticleFile::maxFields);

// The readers of single fields take the field's bytes as the file has them
// (Windows-1252); white space around a field is what QString::trimmed drops.

// An article number field: 1 to 7 digits (white space around allowed), not 0.
std::optional<qint32> articleNumber(QByteArrayView field);
// A whole number field of the complementary/alternative files: digits only, 1..2^31-1.
std::optional<qint32> wholeNumber(QByteArrayView field);
// A price field in cents as an exact amount: the field's leading number (as VAL reads
// it: blanks skipped, "." as decimal sign, no number = 0) divided by 100. Nullopt when
// it is too large for a currency column.
std::optional<Currency> priceFromCents(QByteArrayView field);
// Field 25: "*** VERVALLEN ***", letter case and surrounding white space ignored.
bool isWithdrawn(QByteArrayView description);
// A change date in one of the forms delivered files use: yyyymmdd, yyyy-mm-dd,
// dd-mm-yyyy (also with "/" or "." and one-digit day or month, two-digit years as
// 1930..2029), optionally followed by a time hh:mm[:ss]. Nullopt when empty, "0" or
// not a date. The value carries no time zone (UTC), so it is stored as written.
std::optional<QDateTime> changeDate(const QString& field);
std::optional<QDateTime> changeDate(QByteArrayView field);

// The same readers for a field already turned into text.
inline std::optional<qint32> articleNumber(const QString& field) { return articleNumber(QByteArrayView(cp1252::fromUnicode(field))); }
inline std::optional<qint32> wholeNumber(const QString& field) { return wholeNumber(QByteArrayView(cp1252::fromUnicode(field))); }
inline std::optional<Currency> priceFromCents(const QString& field) { return priceFromCents(QByteArrayView(cp1252::fromUnicode(field))); }
inline bool isWithdrawn(const QString& description) { return isWithdrawn(QByteArrayView(cp1252::fromUnicode(description))); }

} // namespace vandrel
