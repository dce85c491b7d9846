/*
 * Keeps a table's field and index definitions, found by name without regard to case. Appending
 * checks the name and refuses duplicates, then only records the item while the table is not yet
 * stored. Once stored, it first runs the matching ALTER TABLE or CREATE INDEX through the weakly
 * held connection, and records the item only if that succeeds. createIndexSql builds that index
 * statement.
 */
#include "catalogdb/tabledef.h"

#include "catalogdb/connection.h"
#include "catalogdb/jetsql.h"

namespace vandrel {

// Linear scan; the pointer points into fields_, and a later append can move that list's storage.
Field* TableDef::field(const QString& name)
{
    for (Field& f : fields_)
        if (f.name().compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const Index* TableDef::index(const QString& name) const
{
    for (const Index& ix : indexes_)
        if (ix.name().compare(name, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

bool TableDef::appendField(const Field& field)
{
    if (field.name().trimmed().isEmpty())
        return fail({EngineError::InvalidName, QStringLiteral("Een veld moet een naam hebben.")});
    // Names compare without regard to case (the server would take "groep" beside "Groep").
    if (this->field(field.name()))
        return fail({3191, QStringLiteral("De kolom bestaat al: %1.").arg(field.name())});
    // An unstored table changes only in memory, so no connection is needed.
    if (!stored_) {
        fields_.append(field);
        return true;
    }
    // conn_ is weak, so a dropped or closed connection fails here before any SQL is sent.
    auto conn = conn_.lock();
    if (!conn || !conn->isOpen())
        return fail({EngineError::ObjectClosed, QStringLiteral("Het database-object is gesloten.")});
    // Only stored tables refuse a counter field; an unstored table records one like any other.
    if (field.isAutoIncrement())
        return fail({EngineError::NotSupported,
                     QStringLiteral("Een teller kan niet aan een bestaande tabel worden toegevoegd.")});
    EngineError e;
    if (!execSql(*conn,
                 QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                     .arg(JetSql::quoteName(name_), JetSql::quoteName(field.name()),
                          JetSql::columnType(conn->dialect(), field.type(), field.size(), false)),
                 e))
        return fail(e);
    // The appended copy carries the connection and table name; the caller's field is left as
    // passed.
    Field bound = field;
    bound.conn_ = conn_;
    bound.table_ = name_;
    fields_.append(bound);
    return true;
}

bool TableDef::appendIndex(const Index& index)
{
    // Besides being non-empty, an index name may not contain '.' or '!'; unlike field names it is
    // not trimmed first.
    if (index.name().isEmpty() || index.name().contains(u'.') || index.name().contains(u'!'))
        return fail({EngineError::InvalidName, QStringLiteral("Ongeldige indexnaam '%1'.").arg(index.name())});
    if (index.fieldList().isEmpty())
        return fail({EngineError::NoFields, QStringLiteral("De index '%1' heeft geen velden.").arg(index.name())});
    if (this->index(index.name()))
        return fail({EngineError::ObjectExists, QStringLiteral("De index '%1' bestaat al.").arg(index.name())});
    if (!stored_) {
        indexes_.append(index);
        return true;
    }
    auto conn = conn_.lock();
    if (!conn || !conn->isOpen())
        return fail({EngineError::ObjectClosed, QStringLiteral("Het database-object is gesloten.")});
    EngineError e;
    if (!execSql(*conn, createIndexSql(name_, index), e))
        return fail(e);
    // Recorded only after the statement succeeded, so a failed CREATE INDEX leaves indexes_
    // unchanged.
    indexes_.append(index);
    return true;
}

// A leading '-' on a field means descending: unique index on table Klant with fields Naam and
// -Datum gives CREATE UNIQUE INDEX, the quoted sqliteName(Klant), ON the quoted Klant, (quoted
// Naam, quoted Datum DESC).
QString createIndexSql(const QString& table, const Index& index)
{
    QStringList cols;
    for (const QString& f : index.fieldList())
        cols.append(f.startsWith(u'-') ? JetSql::quoteName(f.mid(1)) + QStringLiteral(" DESC") : JetSql::quoteName(f));
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique() ? QStringLiteral("UNIQUE ") : QString(),
             JetSql::quoteName(index.sqliteName(table)), JetSql::quoteName(table), cols.join(QStringLiteral(", ")));
}

} // namespace vandrel
