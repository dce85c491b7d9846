/*
 * Maps the search bar's mode names to Mode and builds the SQL text each search runs. It covers
 * list queries over Products or ScanTemp, lookups of series and manufacturer codes by name, and
 * inserts that copy Products rows into ScanTemp for a comma-led list of article numbers or codes.
 */
#include "browser/articlesearch.h"

#include "browser/sqlquote.h"

namespace vandrel::articlesearch {

const QStringList& modeNames()
{
    // Each name's position is its Mode value, because modeFromName casts the index, so this list
    // keeps the enumerators' order.
    static const QStringList names = {
        QStringLiteral("Vandrel Nummer"), QStringLiteral("Omschrijving"), QStringLiteral("Productreeks"),
        QStringLiteral("Productnummer"),  QStringLiteral("Fabrikant"),    QStringLiteral("Klassificatie"),
        QStringLiteral("SQL-Query")};
    return names;
}

Mode modeFromName(const QString& name)
{
    const qsizetype i = modeNames().indexOf(name);
    // An unknown name, the empty one included, falls back to Mode::VandrelNummer instead of
    // failing.
    return i < 0 ? Mode::VandrelNummer : Mode(i);
}

QString productNumberSource(const QString& cols, const QString& text)
{
    // The '*' after the escaped text makes a prefix match: text 12 matches 123 and 12-A.
    return QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM Products WHERE ArtNummerLev LIKE '") +
           sqlEscaped(text) + QStringLiteral("*' ORDER BY ProduktGroep, ArtikelNr");
}

QString sqlQuerySource(const QString& cols, const QString& condition)
{
    QString statement = QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM Products WHERE ") + condition;
    // Upper-casing makes the test blind to case: a condition ending in 'order by Per' keeps its
    // own order and gets no default one.
    if (!statement.toUpper().contains(QLatin1String("ORDER BY")))
        statement += QStringLiteral(" ORDER BY ProduktGroep, ArtikelNr");
    return statement;
}

QString seriesCodeQuery(const QString& text)
{
    // With '*' on both sides, the text matches anywhere in the name.
    return QStringLiteral("SELECT SerieKode FROM Series WHERE SerieNaam Like '*") + sqlEscaped(text) +
           QStringLiteral("*'");
}

QString manufacturerCodeQuery(const QString& text)
{
    return QStringLiteral("SELECT FabrikantKode FROM Manufacturers WHERE FabrikantNaam Like '*") +
           sqlEscaped(text) + QStringLiteral("*'");
}

QString scanTempSource(const QString& cols)
{
    // The order the local file gave by its key, made explicit: the server returns the
    // rows of a table in the order they happen to be stored.
    return QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM ScanTemp ORDER BY ArtikelNr");
}

QString descriptionInsert(const QString& pendingList)
{
    // pendingList starts with a comma (',12,34'), which mid(1) drops to give 'IN (12,34)'. With no
    // column list, the eight selected columns fill ScanTemp's columns by position.
    return QStringLiteral("INSERT INTO ScanTemp ") + QStringLiteral("SELECT ArtikelNr, Beschrijving, ArtNummerLev, ") +
           QStringLiteral("EANNummer, BrutoPrijs, Per, NettoPrijs, KortingGroep ") +
           QStringLiteral("FROM Products WHERE ArtikelNr IN (") + pendingList.mid(1) + QLatin1Char(')');
}

QString codeInsert(const QString& codeField, const QString& pendingList)
{
    // ScanTemp names its columns: the insert leaves KortingGroep empty.
    return QStringLiteral("INSERT INTO ScanTemp (ArtikelNr, Beschrijving, ArtNummerLev, EANNummer, BrutoPrijs, Per, NettoPrijs) ") +
           QStringLiteral("SELECT ArtikelNr, Beschrijving, ArtNummerLev, ") +
           QStringLiteral("EANNummer, BrutoPrijs,  Per, NettoPrijs ") + QStringLiteral("FROM Products WHERE ") +
           codeField + QStringLiteral(" IN (") + pendingList.mid(1) + QLatin1Char(')');
}

} // namespace vandrel::articlesearch
