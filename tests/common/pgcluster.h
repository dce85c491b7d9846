#pragma once

#include "catalogdb/serversettings.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace vandrel::test {

// One private PostgreSQL cluster for the whole test process: initdb and pg_ctl in a
// temporary folder, listening only on a Unix socket in that folder (no TCP port), run as
// the unprivileged "postgres" user when the tests run as root. Started at first use,
// stopped and removed at exit; a cluster left behind by a test process that died is
// removed by the next one. The cluster is a copy of a pristine one made once per user
// and PostgreSQL version ("vandrel-pgtemplate-*" in the temporary folder).
//
// The superuser "postgres" logs in without a password (trust on the socket); every other
// role needs its password (scram-sha-256), which tests put in the fixture's own password
// file (PGPASSFILE points at it, so the user's own ~/.pgpass is never read).
//
// Databases made by createDatabase() live for one test (or, made outside a test, for its
// suite) and are dropped afterwards; a server a test left stopped is started again.
class PgCluster {
public:
    // The running cluster, or nullptr when it is not available: unavailableReason() says
    // why, binariesMissing() whether the tests should skip rather than fail.
    static PgCluster* get();
    // A second private cluster that also listens on TCP at 127.0.0.1 (a free port), for
    // what only a network connection shows: TLS, pg_hba.conf's host lines. The same
    // superuser access on its own socket. Its password file is not the one PGPASSFILE
    // names: tests point a seat at theirs. nullptr as get().
    static PgCluster* getTcp();
    static QString unavailableReason();
    // The PostgreSQL programs are absent (and VANDREL_REQUIRE_POSTGRES is not set).
    static bool binariesMissing();

    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    QString socketDirectory() const { return socketDir_; }
    int port() const { return port_; }
    // "127.0.0.1" for the TCP cluster, empty for the default one.
    QString tcpAddress() const { return tcp_ ? QStringLiteral("127.0.0.1") : QString(); }
    QString dataDirectory() const { return dataDir_; }
    QString binDirectory() const { return binDir_; }
    // The server's log file, for messages in failing tests.
    QString logFile() const;

    // A new, empty database owned by the superuser; its name.
    QString createDatabase();
    // Settings that reach database as user through the socket.
    ServerSettings settings(const QString& database, const QString& user = QStringLiteral("postgres")) const;

    // Runs sql as the superuser in database; false with the server's message in error.
    bool execute(const QString& sql, const QString& database = QStringLiteral("postgres"),
                 QString* error = nullptr) const;
    // The first column of the first row of a query as the superuser ("" when none).
    QString queryValue(const QString& sql, const QString& database = QStringLiteral("postgres")) const;
    // A login role with password, written into the fixture's password file; dropped after
    // the test (with its databases). canConnectTo: databases it gets CONNECT on (PUBLIC's right is revoked
    // from fixture databases, so a role without it has "no rights").
    bool createRole(const QString& name, const QString& password, const QStringList& canConnectTo = {});
    // Puts a line for role into the password file (a wrong password, for a test); an
    // empty password takes the role's line out.
    void setPassword(const QString& role, const QString& password);

    // Server control. Each waits until the server is down or accepts connections.
    bool stop();
    bool start();
    bool restart() { return stop() && start(); }
    bool isRunning() const;
    // Stops every process of the server (SIGSTOP: the postmaster and all its backends), as
    // a server behind a dead switch looks to its seats: connections stay open, nothing
    // answers. thaw() lets them go on (SIGCONT); start() and stop() thaw first.
    bool freeze();
    bool thaw();
    // Ends every other connection to database (pg_terminate_backend); how many.
    int terminateBackends(const QString& database);

    // Drops the databases (and roles) made for the test (perTest) or the suite; used by
    // the listener.
    void dropDatabases(bool perTest);

private:
    PgCluster() = default;
    bool init(QString* reason);
    bool runAsOwner(const QStringList& command) const;
    void writePassFile() const;

    QString root_;      // the temporary folder
    QString dataDir_;
    QString socketDir_;
    QString binDir_;
    QString passFile_;
    int port_ = 5432;
    bool asPostgresUser_ = false;
    bool tcp_ = false;
    int databaseCounter_ = 0;
    QStringList testDatabases_;
    QStringList suiteDatabases_;
    QStringList testRoles_;
    QList<QPair<QString, QString>> passwords_;
};

} // namespace vandrel::test

// At the top of a test: pg = the cluster, or skip (PostgreSQL not installed) / fail.
#define VANDREL_REQUIRE_PG(pg)                                                                \
    ::vandrel::test::PgCluster* pg = ::vandrel::test::PgCluster::get();                       \
    if (!pg) {                                                                                \
        if (::vandrel::test::PgCluster::binariesMissing())                                    \
            GTEST_SKIP() << ::vandrel::test::PgCluster::unavailableReason().toStdString();    \
        FAIL() << ::vandrel::test::PgCluster::unavailableReason().toStdString();              \
    }
