/*
 * Reads and writes the office's shared name/value pairs in the KantoorWaarden table, but only
 * while the database is open on a PostgreSQL connection; otherwise reads give nothing and writes
 * report success without touching anything. Every name and value reaches SQL through quoted, which
 * doubles single quotes, so O'Brien becomes 'O''Brien'. write replaces a value inside its own
 * transaction, while addOnce leaves the decision to the table's key.
 */
#include "exchange/officevalues.h"

#include "catalogdb/catalogschema.h"
#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/engineerror.h"
#include "catalogdb/field.h"
#include "catalogdb/index.h"
#include "catalogdb/tabledef.h"

namespace vandrel {

namespace {

const QString table = QStringLiteral("KantoorWaarden");

QString quoted(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

bool OfficeValues::applies() const
{
    return db_ && db_->isOpen() && db_->connection() && db_->connection()->engine() == Connection::Engine::Postgres;
}

std::optional<QString> OfficeValues::read(const QString& name) const
{
    // Until the table exists there is nothing stored, so no value is returned rather than querying
    // a missing table.
    if (!applies() || !db_->tableDef(table))
        return std::nullopt;
    const auto rs = db_->openRecordset(QStringLiteral("SELECT Waarde FROM KantoorWaarden WHERE Naam = ") + quoted(name),
                                       Recordset::ForwardOnly, Recordset::ReadOnly);
    if (!rs || !rs->hasCurrent())
        return std::nullopt;
    return rs->value(0).toString();
}

bool OfficeValues::ensureTable()
{
    return createOfficeValuesTable(*db_);
}

OfficeValues::Added OfficeValues::addOnce(const QString& name, const QString& value)
{
    if (!applies())
        return Added::Added;
    if (!ensureTable())
        return Added::Failed;
    auto rs = db_->openRecordset(table, Recordset::Table);
    if (!rs || !rs->addNew() || !rs->setValue(QStringLiteral("Naam"), name) || !rs->setValue(QStringLiteral("Waarde"), value))
        return Added::Failed;
    if (rs->update())
        return Added::Added;
    rs->cancelUpdate();
    // Only a duplicate key means someone already added the name; its error is cleared so the
    // caller does not see a failure.
    if (PendingError::get().number != EngineError::DuplicateKey)
        return Added::Failed;
    PendingError::clear();
    return Added::AlreadyThere;
}

bool OfficeValues::write(const QString& name, const QString& value)
{
    if (!applies())
        return true;
    if (!ensureTable())
        return false;
    // Replaced in one transaction, so no seat reads the name missing in between.
    if (!db_->beginTrans())
        return false;
    const bool ok = db_->execute(QStringLiteral("DELETE * FROM KantoorWaarden WHERE Naam = ") + quoted(name)) &&
                    db_->execute(QStringLiteral("INSERT INTO KantoorWaarden (Naam, Waarde) VALUES (%1, %2)")
                                     .arg(quoted(name), quoted(value)));
    if (!ok) {
        db_->rollback();
        return false;
    }
    if (db_->commitTrans())
        return true;
    // A refused commit (connection lost) leaves the transaction open until rolled back.
    const EngineError cause = PendingError::get();
    db_->rollback();
    PendingError::set(cause);
    return false;
}

} // namespace vandrel
