/*
 * Keeps the rows of BestelRegels that belong to one order code: addRow fills one new record and
 * serves the single and the multi-row inserts, and inOneTransaction wraps every multi-row write so
 * that a failure rolls back. Reads go through readRows, which returns nullopt when there is no
 * database or the query cannot open. lines() and rows() flatten that failure to an empty list,
 * while readLines keeps it visible. keepLines sits above these: on the office server it confirms
 * the hold, compares the stored lines with the grid's and writes the grid's back through
 * replaceAll when needed.
 */
#include "documents/orderlinestore.h"

#include "catalogdb/database.h"
#include "catalogdb/engineerror.h"
#include "documents/officelock.h"

namespace vandrel {

namespace {

// RegelNummer is set only for a positive number, so add and addAll (which pass 0) leave it null
// and readRows then leaves lineNumber empty. Gross and net are written only when present, so an
// empty amount stays null. Returns false when addNew or update fails.
bool addRow(Recordset& rs, const OrderFileLine& line, int orderCode, int lineNumber)
{
    if (!rs.addNew())
        return false;
    rs.setValue(QStringLiteral("OrderCode"), orderCode);
    if (lineNumber > 0)
        rs.setValue(QStringLiteral("RegelNummer"), lineNumber);
    rs.setValue(QStringLiteral("Aantal"), line.quantity);
    rs.setValue(QStringLiteral("Artikel"), line.articleNumber);
    rs.setValue(QStringLiteral("Omschrijving"), line.description);
    if (line.gross)
        rs.setValue(QStringLiteral("Verkoop"), QVariant::fromValue(*line.gross));
    if (line.net)
        rs.setValue(QStringLiteral("Inkoop"), QVariant::fromValue(*line.net));
    return rs.update();
}

} // namespace

// Returns false without running work when there is no database or the transaction cannot begin;
// every lambda passed here may therefore use db_ unchecked.
bool OrderLineStore::inOneTransaction(const std::function<bool()>& work)
{
    if (!db_ || !db_->beginTrans())
        return false;
    if (work() && db_->commitTrans())
        return true;
    // The first error is the one to tell; the rollback after a lost connection fails too.
    const EngineError cause = PendingError::get();
    db_->rollback();
    // Only a real first error is put back; when none was pending, whatever the rollback left
    // stays.
    if (cause.number != 0)
        PendingError::set(cause);
    return false;
}

bool OrderLineStore::insertLoaded(const QList<OrderFileLine>& lines)
{
    return inOneTransaction([&] {
        auto rs = db_->openRecordset(QStringLiteral("BestelRegels"), Recordset::Table);
        if (!rs)
            return false;
        // Pre-incremented, so three lines are numbered 1, 2 and 3; the first failing row ends the
        // loop and the whole insert is rolled back.
        int number = 0;
        for (const OrderFileLine& line : lines) {
            if (!addRow(*rs, line, code_, ++number))
                return false;
        }
        return true;
    });
}

bool OrderLineStore::add(const OrderFileLine& line)
{
    if (!db_)
        return false;
    auto rs = db_->openRecordset(QStringLiteral("BestelRegels"), Recordset::Table);
    // Not wrapped in a transaction; lineNumber 0 keeps RegelNummer empty.
    return rs && addRow(*rs, line, code_, 0);
}

bool OrderLineStore::addAll(const QList<OrderFileLine>& lines)
{
    return inOneTransaction([&] {
        auto rs = db_->openRecordset(QStringLiteral("BestelRegels"), Recordset::Table);
        if (!rs)
            return false;
        for (const OrderFileLine& line : lines) {
            if (!addRow(*rs, line, code_, 0))
                return false;
        }
        return true;
    });
}

QList<OrderFileLine> OrderLineStore::lines() const
{
    // A read failure becomes an empty list here; code that must tell the two apart uses readLines.
    return readLines().value_or(QList<OrderFileLine>());
}

std::optional<QList<OrderFileLine>> OrderLineStore::readLines() const
{
    const std::optional<QList<Row>> stored = readRows();
    if (!stored)
        return std::nullopt;
    QList<OrderFileLine> result;
    for (const Row& row : *stored)
        result << row.line;
    return result;
}

QList<OrderLineStore::Row> OrderLineStore::rows() const
{
    return readRows().value_or(QList<Row>());
}

std::optional<QList<OrderLineStore::Row>> OrderLineStore::readRows() const
{
    QList<Row> result;
    if (!db_)
        return std::nullopt;
    // In the order the lines came in (the file's order for loaded ones): the table's index
    // on OrderCode;RegelNummer would put lines added later, which have no number, first.
    auto rs = db_->openRecordset(QStringLiteral("SELECT Aantal, Artikel, Omschrijving, Verkoop, Inkoop, RegelNummer, ID "
                                                "FROM BestelRegels WHERE OrderCode = ") +
                                     QString::number(code_) + QStringLiteral(" ORDER BY ID"),
                                 Recordset::ForwardOnly, Recordset::ReadOnly);
    if (!rs)
        return std::nullopt;
    for (; rs->hasCurrent(); rs->moveNext()) {
        Row row;
        OrderFileLine& l = row.line;
        l.quantity = rs->value(0).toInt();
        l.articleNumber = rs->value(1).toInt();
        l.description = rs->value(2).toString();
        // A null amount stays nullopt rather than zero, so an empty amount reads back as empty.
        if (!rs->value(3).isNull())
            l.gross = rs->currency(3);
        if (!rs->value(4).isNull())
            l.net = rs->currency(4);
        if (!rs->value(5).isNull())
            row.lineNumber = rs->value(5).toInt();
        row.id = rs->value(6).toLongLong();
        result << row;
    }
    return result;
}

bool OrderLineStore::update(qint64 id, const OrderFileLine& line)
{
    if (!db_)
        return false;
    // Fails when no row has this ID any more, for example after another seat removed it.
    auto rs = db_->openRecordset(QStringLiteral("SELECT * FROM BestelRegels WHERE ID = ") + QString::number(id));
    if (!rs || !rs->hasCurrent() || !rs->edit())
        return false;
    rs->setValue(QStringLiteral("Aantal"), line.quantity);
    rs->setValue(QStringLiteral("Artikel"), line.articleNumber);
    rs->setValue(QStringLiteral("Omschrijving"), line.description);
    // Unlike addRow, an absent amount is written as null, so clearing an amount in the grid
    // removes the stored value.
    rs->setValue(QStringLiteral("Verkoop"), line.gross ? QVariant::fromValue(*line.gross) : QVariant());
    rs->setValue(QStringLiteral("Inkoop"), line.net ? QVariant::fromValue(*line.net) : QVariant());
    return rs->update();
}

bool OrderLineStore::remove(qint64 id)
{
    return db_ && db_->execute(QStringLiteral("DELETE * FROM BestelRegels WHERE ID = ") + QString::number(id));
}

std::optional<QList<OrderFileLine>> OrderLineStore::keepLines(const QList<OrderFileLine>& shown, OfficeLock& hold)
{
    if (!OfficeLock::onServer(db_))
        return readLines();
    // Failed means the server did not answer; nothing is read or written then.
    const OfficeLock::Outcome held = hold.confirm();
    if (held == OfficeLock::Outcome::Failed)
        return std::nullopt;
    const std::optional<QList<OrderFileLine>> stored = readLines();
    // A failed read and an unchanged order both return what was read, without writing.
    if (!stored || *stored == shown)
        return stored;
    // The rows went while the hold was lost. Put back only under a code this window holds
    // again: a code another window drew meanwhile carries that window's rows.
    if (held == OfficeLock::Outcome::Taken && !replaceAll(shown))
        return std::nullopt;
    // When the hold was not newly taken, the grid's lines are returned but nothing is written
    // back.
    return shown;
}

bool OrderLineStore::replaceAll(const QList<OrderFileLine>& lines)
{
    // If addAll fails, the deletion is rolled back too. The lines written back get no RegelNummer
    // and follow one another by their new IDs in the order of lines.
    return inOneTransaction([&] { return deleteAll() && addAll(lines); });
}

bool OrderLineStore::removeAll(const QList<qint64>& ids)
{
    // Stops at the first failed delete, which rolls back the rows already removed.
    return inOneTransaction([&] {
        for (const qint64 id : ids) {
            if (!remove(id))
                return false;
        }
        return true;
    });
}

bool OrderLineStore::deleteAll()
{
    // Not a transaction of its own; replaceAll is what pairs it with the re-insert.
    return db_ && db_->execute(QStringLiteral("DELETE * FROM BestelRegels WHERE OrderCode = ") + QString::number(code_));
}

} // namespace vandrel
