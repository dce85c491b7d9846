// scripts/office-server.sh against the test cluster: what it prints is what a seat needs.
#include "catalogdb/serverprobe.h"

#include "pgcluster.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

struct ScriptRun {
    int exitCode = -1;
    QString output;
};

ScriptRun runScript(const test::PgCluster& pg, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGHOST", pg.socketDirectory());
    env.insert("PGPORT", QString::number(pg.port()));
    env.insert("PGUSER", "postgres");
    env.insert("PATH", pg.binDirectory() + ":" + env.value("PATH"));
    env.insert("VANDREL_CA_DIR", pg.socketDirectory() + "/ca"); // the office's authority, with the cluster
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("bash", QStringList{VANDREL_SOURCE_DIR "/scripts/office-server.sh"} + arguments);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

QString iniValue(const QString& output, const QString& key)
{
    const QRegularExpression line("^" + key + "=(.*)$", QRegularExpression::MultilineOption);
    return line.match(output).captured(1).trimmed();
}

} // namespace

TEST(OfficeServerScript, setsUpADatabaseAndALeastPrivilegeRoleThatASeatReaches)
{
    VANDREL_REQUIRE_PG(pg);
    struct Cleanup {
        test::PgCluster* pg;
        ~Cleanup()
        {
            pg->execute("DROP DATABASE IF EXISTS kantoor_noord WITH (FORCE)");
            pg->execute("DROP ROLE IF EXISTS noord");
        }
    } cleanup{pg};

    const QStringList arguments{"--database", "kantoor_noord", "--role", "noord", "--server", pg->socketDirectory()};
    const ScriptRun first = runScript(*pg, arguments);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();

    ServerSettings seat;
    seat.engine = iniValue(first.output, "Engine");
    seat.server = iniValue(first.output, "Server");
    seat.port = iniValue(first.output, "Port").toInt();
    seat.database = iniValue(first.output, "Database");
    seat.user = iniValue(first.output, "User");
    seat.tlsMode = iniValue(first.output, "TlsMode");
    EXPECT_EQ(seat, pg->settings("kantoor_noord", "noord")) << first.output.toStdString();

    const QRegularExpression passLine("^" + QRegularExpression::escape(pg->socketDirectory()) +
                                          ":\\d+:kantoor_noord:noord:(\\S+)$",
                                      QRegularExpression::MultilineOption);
    const QString password = passLine.match(first.output).captured(1);
    ASSERT_FALSE(password.isEmpty()) << first.output.toStdString();

    // With the printed line in its password file the seat is in, and may build the schemas.
    EXPECT_EQ(ServerProbe::check(seat).fault, ServerFault::NoPassword);
    pg->setPassword("noord", password);
    const ServerCheck check = ServerProbe::check(seat);
    EXPECT_TRUE(check.ok()) << check.message.toStdString();
    EXPECT_EQ(pg->queryValue("SELECT rolsuper OR rolcreatedb OR rolcreaterole OR rolreplication FROM pg_roles "
                             "WHERE rolname = 'noord'"),
              "f");
    EXPECT_EQ(pg->queryValue("SELECT has_database_privilege('public', 'kantoor_noord', 'CONNECT')"), "f");

    // Again: nothing changes, the seats' password stays valid and is not printed again.
    const ScriptRun second = runScript(*pg, arguments);
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_FALSE(second.output.contains(password));
    EXPECT_TRUE(ServerProbe::check(seat).ok());

    // The office network let in once, only over TLS, however often the script runs; the
    // server that listens on no network is named.
    const QStringList network{"--database", "kantoor_noord", "--role", "noord", "--server", "db.kantoor.test",
                              "--allow", "10.1.2.0/24"};
    const ScriptRun allowed = runScript(*pg, network);
    ASSERT_EQ(allowed.exitCode, 0) << allowed.output.toStdString();
    EXPECT_TRUE(allowed.output.contains("listen_addresses")) << allowed.output.toStdString();
    ASSERT_EQ(runScript(*pg, network).exitCode, 0);
    QFile hba(pg->queryValue("SHOW hba_file"));
    ASSERT_TRUE(hba.open(QIODevice::ReadOnly));
    const QByteArray lines = hba.readAll();
    EXPECT_EQ(lines.count("hostssl kantoor_noord noord 10.1.2.0/24 scram-sha-256\n"), 1);
    EXPECT_FALSE(lines.contains("\nhost kantoor_noord"));
    // A socket is no network name for TLS; a network that is none is refused.
    EXPECT_EQ(runScript(*pg, arguments + QStringList{"--allow", "10.1.2.0/24"}).exitCode, 2);
    EXPECT_EQ(runScript(*pg, {"--server", "db.kantoor.test", "--allow", "10.1.2.0/24; reject"}).exitCode, 2);

    // Names that would reach SQL as they are, are refused.
    const ScriptRun bad = runScript(*pg, {"--database", "x; DROP DATABASE postgres"});
    EXPECT_EQ(bad.exitCode, 2) << bad.output.toStdString();
    pg->setPassword("noord", "");
}
