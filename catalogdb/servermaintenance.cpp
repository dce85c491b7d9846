/*
 * Runs VACUUM (ANALYZE) on the user's tables on the server, one statement at a time through
 * runPumping, so window events keep running while the server works. run connects and lists the
 * tables of the chosen schemas whose owner role the user may use. It quotes each name with
 * identifier and then vacuums the tables in schema and name order, while the meter shows the share
 * done. The first failed statement closes the meter and ends the run with the server's words.
 * tablesDone counts the tables finished before that point.
 */
#include "catalogdb/servermaintenance.h"

#include "app/core/events.h"
#include "catalogdb/postgres/pgwait.h"
#include "catalogdb/scanfile.h"

#include <libpq-fe.h>

#include <memory>

#include <cerrno>
#include <poll.h>

namespace vandrel {

namespace {

// Lets unique_ptr end the connection with PQfinish on every return path of run.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
// Frees each result with PQclear, including the earlier ones that runPumping replaces with a later
// one.
struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
};
using ConnectionPtr = std::unique_ptr<PGconn, ConnectionCloser>;
using ResultPtr = std::unique_ptr<PGresult, ResultCloser>;

// libpq's last error for the connection, with its trailing newline trimmed, for the part of a
// message in parentheses.
QString engineWords(PGconn* conn)
{
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// Sends one statement and lets window events run until it is done. The last result is
// kept (a statement gives one); nullptr when the connection broke.
ResultPtr runPumping(PGconn* conn, const QByteArray& sql, const QList<QByteArray>& parameters = {})
{
    // values holds pointers into the QByteArrays of parameters, so the caller's list must outlive
    // the send.
    QList<const char*> values;
    for (const QByteArray& p : parameters)
        values << p.constData();
    // Without parameters the simple protocol is used. With them every value is sent as text, since
    // lengths and formats are null.
    const int sent = parameters.isEmpty()
                         ? PQsendQuery(conn, sql.constData())
                         : PQsendQueryParams(conn, sql.constData(), int(values.size()), nullptr, values.constData(),
                                             nullptr, nullptr, 0);
    if (!sent)
        return nullptr;
    ResultPtr last;
    // Results are read until PQgetResult gives nullptr, because only then is the connection free
    // for the next statement. The loop therefore drains every result and keeps the last one.
    for (;;) {
        // Waits on the server's socket a moment at a time, with window events between.
        while (PQisBusy(conn)) {
            pumpEvents();
            pollfd socket{PQsocket(conn), POLLIN, 0};
            // A poll interrupted by a signal goes on waiting. Any other poll failure, a lost
            // socket or a failed read ends the wait with what was collected so far, which may be
            // nullptr.
            if (socket.fd < 0 || (poll(&socket, 1, 50) < 0 && errno != EINTR) || !PQconsumeInput(conn))
                return last;
        }
        PGresult* r = PQgetResult(conn);
        if (!r)
            return last;
        last.reset(r);
    }
}

// Quotes a schema or table name for the VACUUM statement, so names with capitals, blanks or quotes
// reach the server as they are.
QString identifier(PGconn* conn, const QByteArray& name)
{
    char* escaped = PQescapeIdentifier(conn, name.constData(), size_t(name.size()));
    const QString out = QString::fromUtf8(escaped);
    PQfreemem(escaped);
    return out;
}

} // namespace

ServerMaintenance::ServerMaintenance(ServerSettings settings, ProgressMeter& meter)
    : settings_(std::move(settings)), meter_(meter)
{
}

ServerMaintenance::Result ServerMaintenance::run(const QStringList& schemas)
{
    Result result;
    ConnectionPtr conn(pgwait::connect(settings_.connectionInfo().toUtf8()));
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        result.message = QStringLiteral("Het onderhoud van de database op %1 kan niet beginnen: de server is niet "
                                        "bereikbaar.\n\n(%2)")
                             .arg(settings_.serverName(), engineWords(conn.get()));
        return result;
    }

    // The user's own tables; the ones of others it may not vacuum.
    QByteArray list = "SELECT n.nspname, c.relname, pg_has_role(c.relowner, 'USAGE') "
                      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE c.relkind IN ('r', 'm') AND n.nspname NOT LIKE 'pg\\_%' "
                      "AND n.nspname <> 'information_schema'";
    QList<QByteArray> parameters;
    // Example: schemas {a"b} gives the parameter {"a\"b"}, which $1::text[] reads as the single
    // name a"b.
    if (!schemas.isEmpty()) {
        list += " AND n.nspname = ANY($1::text[])";
        QStringList quotedNames;
        // An array literal: every name in double quotes, with backslash and " escaped.
        for (QString s : schemas)
            quotedNames << QLatin1Char('"') +
                               s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                                   .replace(QLatin1Char('"'), QStringLiteral("\\\"")) +
                               QLatin1Char('"');
        parameters << (QLatin1Char('{') + quotedNames.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
    }
    list += " ORDER BY 1, 2";
    const ResultPtr tables = runPumping(conn.get(), list, parameters);
    if (!tables || PQresultStatus(tables.get()) != PGRES_TUPLES_OK) {
        result.message = QStringLiteral("Het onderhoud van de database op %1 is mislukt.\n\n(%2)")
                             .arg(settings_.serverName(), engineWords(conn.get()));
        return result;
    }
    QStringList own;   // as the statement names them
    QStringList names; // as the user reads them
    int others = 0;
    for (int row = 0; row < PQntuples(tables.get()); ++row) {
        // Column 2 is pg_has_role USAGE on the table's owner, as "t" or "f". Tables of other
        // owners are only counted, for the refusal message.
        if (QByteArray(PQgetvalue(tables.get(), row, 2)) != "t") {
            ++others;
            continue;
        }
        own << identifier(conn.get(), PQgetvalue(tables.get(), row, 0)) + QLatin1Char('.') +
                   identifier(conn.get(), PQgetvalue(tables.get(), row, 1));
        names << QString::fromUtf8(PQgetvalue(tables.get(), row, 0)) + QLatin1Char('.') +
                     QString::fromUtf8(PQgetvalue(tables.get(), row, 1));
    }
    // Reached when none of the listed tables is the user's. When there are no tables at all, the
    // message says there is nothing yet, but the outcome is still Refused.
    if (own.isEmpty()) {
        result.outcome = Outcome::Refused;
        result.message =
            others > 0
                ? QStringLiteral("Gebruiker \"%1\" mag de database op %2 niet reorganiseren: alleen de eigenaar "
                                 "van de tabellen (de gebruiker die de database heeft opgebouwd) of de beheerder "
                                 "van de server kan dat. Het onderhoud (VACUUM en ANALYZE) kan ook op de server "
                                 "zelf worden ingepland.")
                      .arg(settings_.user, settings_.serverName())
                : QStringLiteral("Er zijn nog geen tabellen om te reorganiseren in database \"%1\" op %2.")
                      .arg(settings_.database, settings_.serverName());
        return result;
    }

    meter_.open(QStringLiteral("Reorganiseren"), QStringLiteral("Onderhoud van de database op de server..."));
    for (int i = 0; i < own.size(); ++i) {
        // The percentage is that of tables started: the fourth of 8 tables (i = 3) shows 37. The
        // product is taken in 64 bits.
        meter_.setPercent(int(qint64(i) * 100 / own.size()));
        meter_.refresh();
        const ResultPtr done = runPumping(conn.get(), (QStringLiteral("VACUUM (ANALYZE) ") + own[i]).toUtf8());
        // The message uses the server's words for a statement that failed, and the connection's
        // words when no result came back at all.
        if (!done || PQresultStatus(done.get()) != PGRES_COMMAND_OK) {
            meter_.close();
            result.message = QStringLiteral("Het onderhoud van de database op %1 is afgebroken bij tabel %2.\n\n(%3)")
                                 .arg(settings_.serverName(), names[i],
                                      done ? QString::fromUtf8(PQresultErrorMessage(done.get())).trimmed()
                                           : engineWords(conn.get()));
            return result;
        }
        ++result.tablesDone;
    }
    meter_.setPercent(100);
    meter_.refresh();
    meter_.close();
    // Done is set only after every table in own was vacuumed.
    result.outcome = Outcome::Done;
    return result;
}

} // namespace vandrel
