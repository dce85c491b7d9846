/*
 * Turns scanned EAN, UPC and GTIN codes into catalog article numbers. It tests the digit shape and
 * the check digit, pads each code to fourteen digits and lists the shorter texts the catalog may
 * store it as. articles matches those texts in one IN query. articleEntry ties this together for
 * an article-number box and asks the user when a code is on several articles.
 */
#include "catalogdb/eanlookup.h"

#include "app/core/ui.h"
#include "catalogdb/database.h"
#include "catalogdb/engineerror.h"
#include "catalogdb/recordset.h"

#include <limits>

namespace vandrel {

namespace ean {

bool hasEanShape(const QString& text)
{
    if (text.size() != 8 && text.size() != 12 && text.size() != 13 && text.size() != 14)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool checkDigitValid(const QString& code)
{
    if (!hasEanShape(code))
        return false;
    int sum = 0;
    const qsizetype last = code.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        // Digits are walked leftward from the one beside the check digit, weighted 3, 1, 3 and so
        // on. For 96385074 the weighted sum is 86, and (10 - 6) % 10 = 4 matches the last digit.
        const int digit = code[last - 1 - i].unicode() - '0';
        sum += (i % 2 == 0) ? 3 * digit : digit;
    }
    return (10 - sum % 10) % 10 == code[last].unicode() - '0';
}

QString normalised(const QString& code)
{
    if (!hasEanShape(code))
        return QString();
    // An eight-digit code such as 12345670 gets six zeros in front.
    return QString(14 - code.size(), QLatin1Char('0')) + code;
}

QStringList storedForms(const QString& code)
{
    const QString full = normalised(code);
    QStringList forms;
    for (const int length : {14, 13, 12, 8}) {
        const qsizetype cut = full.size() - length;
        // A length is kept only when the digits cut off are all zeros: 04006381333931 yields its
        // 14- and 13-digit texts, not 12 or 8.
        if (full.first(cut).count(QLatin1Char('0')) == cut)
            forms << full.sliced(cut);
    }
    return forms;
}

} // namespace ean

QList<EanArticle> EanLookup::articles(const QString& code) const
{
    QList<EanArticle> found;
    if (!catalog_ || !catalog_->isOpen() || !ean::hasEanShape(code))
        return found; // digits only from here on: the code is safe inside the statement
    // Each form becomes a quoted literal in the list, as in '04006381333931', '4006381333931'.
    const QString codes = QLatin1Char('\'') + ean::storedForms(code).join(QStringLiteral("', '")) + QLatin1Char('\'');
    auto rs = catalog_->openRecordset(QStringLiteral("SELECT ArtikelNr, Beschrijving FROM Products WHERE EANNummer IN (") +
                                          codes + QStringLiteral(") ORDER BY ArtikelNr"),
                                      Recordset::ForwardOnly);
    if (!rs) {
        PendingError::clear(); // an unreadable catalog finds nothing
        return found;
    }
    for (; !rs->eof(); rs->moveNext())
        found << EanArticle{rs->value(0).toInt(), rs->value(1).toString()};
    return found;
}

bool EanLookup::articleExists(qint64 number) const
{
    // Numbers outside 0 up to qint32's maximum are answered false without a query, matching the
    // 32-bit article numbers read back as int.
    if (!catalog_ || !catalog_->isOpen() || number < 0 || number > std::numeric_limits<qint32>::max())
        return false;
    auto rs = catalog_->openRecordset(QStringLiteral("SELECT ArtikelNr FROM Products WHERE ArtikelNr = ") +
                                          QString::number(number),
                                      Recordset::ForwardOnly);
    if (!rs) {
        // A failed query counts as not found; the error is cleared so it does not surface at a
        // later, unrelated caller.
        PendingError::clear();
        return false;
    }
    return !rs->eof();
}

std::optional<QString> EanLookup::articleEntry(const QString& text) const
{
    const QString code = text.trimmed();
    // Text that is no code is passed on untrimmed, as the user typed it.
    if (!ean::hasEanShape(code))
        return text;
    // Article numbers have seven digits; one typed with a leading zero keeps working.
    if (code.size() == 8 && articleExists(code.toLongLong()))
        return text;
    if (!ean::checkDigitValid(code)) {
        msgBox(QStringLiteral("De EAN-code ") + code + QStringLiteral(" is ongeldig: het controlecijfer klopt niet"),
               MsgIcon::Warning);
        return std::nullopt;
    }
    const QList<EanArticle> found = articles(code);
    if (found.isEmpty()) {
        msgBox(QStringLiteral("Er is geen artikel met EAN-code ") + code + QStringLiteral(" gevonden"),
               MsgIcon::Warning);
        return std::nullopt;
    }
    // Seven digits with leading zeros: 123 becomes 0000123.
    const auto number = [](qint32 n) { return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')); };
    if (found.size() == 1)
        return number(found.first().articleNumber);
    QStringList items;
    for (const EanArticle& a : found)
        items << number(a.articleNumber) + QStringLiteral("  ") + a.description;
    const std::optional<int> chosen =
        Ui::instance().chooseItem(QStringLiteral("Meerdere artikelen hebben EAN-code ") + code +
                                      QStringLiteral(".\nKies het artikel:"),
                                  QStringLiteral("Artikel kiezen"), items);
    // A missing or out-of-range choice is treated as a cancel.
    if (!chosen || *chosen < 0 || *chosen >= found.size())
        return std::nullopt;
    return number(found[*chosen].articleNumber);
}

} // namespace vandrel
