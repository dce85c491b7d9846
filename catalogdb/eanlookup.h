#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vandrel {

class Database;

namespace ean {
// Eight, twelve, thirteen or fourteen digits: the shape of an EAN-8, UPC-12, EAN-13 or
// GTIN-14 code.
bool hasEanShape(const QString& text);
// The last digit is the GS1 check digit of the others (weights 3 and 1 from the right).
bool checkDigitValid(const QString& code);
// The code as the fourteen digits of a GTIN-14 (zeros in front), so that the same article
// scanned as UPC-12, EAN-13 or GTIN-14 is one code; empty when the text has no code shape.
QString normalised(const QString& code);
// Every text the catalog's EAN field may hold for the code: the normalised code without
// some of its leading zeros, at the lengths 14, 13, 12 and 8. Empty without a code shape.
QStringList storedForms(const QString& code);
} // namespace ean

struct EanArticle {
    qint32 articleNumber = 0;
    QString description;
};

// Articles by the EAN code on their packaging (Products.EANNummer, indexed by EANKey).
// Every box that takes an article number also takes a scanned code through this class.
class EanLookup {
public:
    explicit EanLookup(Database* catalog) : catalog_(catalog) {}

    // The articles carrying the code, in number order, whatever length the catalog holds
    // it at (compared as normalised codes: a UPC-12 finds its EAN-13 with a leading zero).
    QList<EanArticle> articles(const QString& code) const;
    bool articleExists(qint64 number) const;

    // What an article-number box takes for the typed text: the text itself when it is no
    // EAN code, the article's seven-digit number for a code; std::nullopt after a Dutch
    // message (wrong check digit, no article) or when the user cancels the choice among
    // several articles. Eight digits that are an article's own number stay that number.
    std::optional<QString> articleEntry(const QString& text) const;

private:
    Database* catalog_;
};

} // namespace vandrel
