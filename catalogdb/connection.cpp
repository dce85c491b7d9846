/*
 * Holds the engine-neutral part of the engine port: the process-wide list of live connections, the
 * choice between the selected server and a SQLite file on open, the list of writers that hold rows
 * back, and defaults that adapters may override (no-op checkpoints and bulk writing, no bulk
 * insert, statements run aside on this very connection). execSql drives one statement to its end,
 * and execSqlAside hands its statements to execAside. The database sends or drops the held-back
 * writers at transaction boundaries through sendHeldBack and dropHeldBack.
 */
#include "catalogdb/connection.h"

#include "catalogdb/engineselection.h"
#include "catalogdb/sqlite/sqliteconnection.h"

namespace vandrel {

int TableInfo::fieldIndex(const QString& name) const
{
    // A linear scan: of two fields whose names differ only in letter case, the first in the list
    // wins.
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QList<std::weak_ptr<Connection>>& Connection::registry()
{
    // Made on first use and kept for the process; weak pointers, so the list never keeps a
    // connection alive.
    static QList<std::weak_ptr<Connection>> list;
    return list;
}

void Connection::enlist(const std::shared_ptr<Connection>& c)
{
    auto& reg = registry();
    // Entries of connections already destroyed are pruned on each enlist, so the list grows only
    // with live ones.
    reg.removeIf([](const std::weak_ptr<Connection>& w) { return w.expired(); });
    reg.append(c);
}

std::shared_ptr<Connection> Connection::open(const QString& path, bool create, bool exclusive, bool readOnly,
                                             EngineError& error, int busyTimeoutMs)
{
    // When the server call yields something, what it holds is returned as it is; only without it
    // does the path open as a SQLite file.
    if (auto server = openOnSelectedServer(path, create, exclusive, readOnly, error, busyTimeoutMs))
        return *server;
    return SqliteConnection::open(path, create, exclusive, readOnly, error, busyTimeoutMs);
}

QString Connection::createTableSql(const QString& table, const QStringList& columnDefinitions) const
{
    // The table name is quoted, the definitions joined as given: table T with "a INTEGER" and "b
    // TEXT" gives CREATE TABLE <quoted T> (a INTEGER, b TEXT).
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(JetSql::quoteName(table), columnDefinitions.join(QStringLiteral(", ")));
}

void Connection::setLogCheckpoints(int, bool, int) {}

void Connection::setBulkWriting(bool, int) {}

std::unique_ptr<BulkInsert> Connection::bulkInsert(const QString&, const QStringList&, EngineError&)
{
    return nullptr;
}

// A writer enlisted twice stays in once, so each sendHeldBack sends it once.
void Connection::enlistHeldBack(HeldBackRows* rows)
{
    if (!heldBack_.contains(rows))
        heldBack_.append(rows);
}

void Connection::withdrawHeldBack(HeldBackRows* rows) { heldBack_.removeAll(rows); }

bool Connection::sendHeldBack(bool beforeCommit)
{
    bool ok = true;
    // A copy: sending may withdraw a writer.
    const QList<HeldBackRows*> writers = heldBack_;
    // The contains test skips a writer withdrawn by an earlier send; the first failure stops the
    // loop, and the writers after it keep their rows.
    for (HeldBackRows* w : writers)
        if (heldBack_.contains(w) && !w->sendHeldBack(beforeCommit)) {
            ok = false;
            break;
        }
    return ok;
}

void Connection::dropHeldBack()
{
    // Goes over a copy, so the list may change while the writers drop.
    const QList<HeldBackRows*> writers = heldBack_;
    for (HeldBackRows* w : writers)
        w->dropHeldBack();
}

EngineError Connection::closedError() const
{
    return {EngineError::ObjectClosed, QStringLiteral("Het database-object is gesloten.")};
}

bool Connection::runHere(const QStringList& statements, EngineError& error, int busyTimeoutMs)
{
    // The usual timeout comes back afterwards, also when a statement failed.
    const int usual = busyTimeout();
    setBusyTimeout(busyTimeoutMs);
    bool ok = true;
    // The first statement that fails ends the run; those before it stay done.
    for (const QString& sql : statements)
        if (!(ok = execSql(*this, sql, error)))
            break;
    setBusyTimeout(usual);
    return ok;
}

bool Connection::execAside(const QStringList& statements, const std::function<void()>&, EngineError& error,
                           int busyTimeoutMs)
{
    // This default runs the statements on this connection and never calls whileRunning.
    return runHere(statements, error, busyTimeoutMs);
}

std::optional<QList<QByteArray>> Connection::selectServerRow(const QByteArray&, EngineError& error)
{
    // This default always fails; only an engine with server functions overrides it.
    error = {EngineError::TransactionError, QStringLiteral("Deze opdracht is alleen mogelijk op de databaseserver.")};
    return std::nullopt;
}

bool execSql(Connection& c, const QString& sql, EngineError& error)
{
    auto s = c.prepareSingle(sql, error);
    if (!s)
        return false;
    int rc;
    // Rows are stepped past and discarded; Done is success, and any other code becomes the error
    // through errorFor.
    while ((rc = s->step()) == Statement::RowReady) {
    }
    const bool ok = rc == Statement::Done;
    if (!ok)
        error = c.errorFor(rc);
    return ok;
}

bool execSqlAside(Connection& c, const QString& sql, const std::function<void()>& whileRunning, EngineError& error,
                  int busyTimeoutMs)
{
    // The single statement goes as a one-item list.
    return c.execAside(QStringList{sql}, whileRunning, error, busyTimeoutMs);
}

bool execSqlAside(Connection& c, const QStringList& statements, const std::function<void()>& whileRunning,
                  EngineError& error, int busyTimeoutMs)
{
    return c.execAside(statements, whileRunning, error, busyTimeoutMs);
}

} // namespace vandrel
