// scripts/office-server.sh --allow on a cluster that listens on 127.0.0.1: the office
// network gets in only over TLS, and a seat checks the server against the office's own
// certificate authority.
#include "catalogdb/serverprobe.h"

#include "pgcluster.h"
#include "testdir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vandrel;
using test::TestDir;

namespace {

// Runs scripts/office-server.sh with --allow against a cluster reached over TCP, then checks with
// ServerProbe and libpq that a seat set up from the script's printed output connects only over
// TLS, verified against the office's certificate authority. runScript starts the script under bash
// with the cluster's connection variables and a per-test authority directory. setUpOffice parses
// the printed seat settings and password line into an Office, and SeatPasswordFile points
// PGPASSFILE at that line for the rest of a test. Both tests share these database and role names,
// and Cleanup drops them when each test ends. The first test also covers reruns, a rename and
// seats that differ from the printed one; the second swaps in an expired server certificate and
// expects the script to renew it.
const QString database = QStringLiteral("kantoor_tls");
const QString role = QStringLiteral("tls_balie");

// exitCode stays -1 and output stays empty when the script does not finish within the wait, so an
// exit-code assertion fails instead of passing by accident.
struct ScriptRun {
    int exitCode = -1;
    QString output;
};

// PGHOST, PGPORT and PGUSER aim the script's client tools at the test cluster as postgres, and the
// cluster's bin directory is put first in PATH so its own tools are found ahead of others. caDir
// becomes VANDREL_CA_DIR, where the script creates or reuses the office's authority. Output merges
// stdout and stderr, so both the regexes and the failure messages see everything the script
// printed.
ScriptRun runScript(const test::PgCluster& pg, const QString& caDir, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGHOST", pg.socketDirectory());
    env.insert("PGPORT", QString::number(pg.port()));
    env.insert("PGUSER", "postgres");
    env.insert("PATH", pg.binDirectory() + ":" + env.value("PATH"));
    env.insert("VANDREL_CA_DIR", caDir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("bash", QStringList{VANDREL_SOURCE_DIR "/scripts/office-server.sh"} + arguments);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// MultilineOption lets ^ and $ match at each line of the output, and the result is the trimmed
// first group of the first matching line. It is empty when no line matches, which callers catch
// with isEmpty checks.
QString captured(const QString& output, const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(output).captured(1).trimmed();
}

// Runs the first element as the program and the rest as its arguments in folder. Gives true only
// when the process finishes within 30 s with exit code 0; a program that cannot start also gives
// false.
bool run(const QStringList& command, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// An unreadable or missing file reads as an empty array, so byte comparisons against it simply
// fail.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// PGPASSFILE pointing at a seat's own password file for one test.
class SeatPasswordFile {
public:
    // The previous PGPASSFILE value is kept for the destructor. Mode 0600 is needed because libpq
    // ignores a password file that group or others can read, and the seat would then have no
    // password.
    SeatPasswordFile(const QString& path, const QString& line) : previous_(qgetenv("PGPASSFILE"))
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(line.toUtf8() + '\n');
        f.close();
        chmod(QFile::encodeName(path).constData(), 0600);
        qputenv("PGPASSFILE", QFile::encodeName(path));
    }
    ~SeatPasswordFile() { qputenv("PGPASSFILE", previous_); }

private:
    QByteArray previous_;
};

// WITH (FORCE) ends any connections still open to the database, so the drop does not fail on a
// session a check left behind.
struct Cleanup {
    test::PgCluster* pg;
    ~Cleanup()
    {
        pg->execute("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
        pg->execute("DROP ROLE IF EXISTS " + role);
    }
};

// The office set up on the TCP cluster: the seat as printed (with the authority's
// certificate), the script's output.
struct Office {
    // Filled from the printed Engine=, Server=, Port=, Database=, User= and TlsMode= lines, and
    // tlsRootCert from the line naming the authority's certificate.
    ServerSettings seat;
    QString output;
    // A password-file line host:port:database:role:password, so the password is its fifth colon
    // field.
    QString passwordLine;
};

// Uses EXPECT rather than ASSERT because it returns a value; callers assert that passwordLine is
// non-empty before relying on the office.
Office setUpOffice(test::PgCluster& pg, const QString& caDir)
{
    Office office;
    const ScriptRun first = runScript(pg, caDir, {"--database", database, "--role", role, "--server", "127.0.0.1",
                                                  "--allow", "127.0.0.1/32"});
    EXPECT_EQ(first.exitCode, 0) << first.output.toStdString();
    office.output = first.output;
    office.seat.engine = captured(first.output, "^Engine=(.*)$");
    office.seat.server = captured(first.output, "^Server=(.*)$");
    office.seat.port = captured(first.output, "^Port=(.*)$").toInt();
    office.seat.database = captured(first.output, "^Database=(.*)$");
    office.seat.user = captured(first.output, "^User=(.*)$");
    office.seat.tlsMode = captured(first.output, "^TlsMode=(.*)$");
    office.seat.tlsRootCert = captured(first.output, "^Certificaat van de kantoor-CA[^:]*: (\\S+)$");
    office.passwordLine = captured(first.output, "^(127\\.0\\.0\\.1:\\d+:" + database + ":" + role + ":\\S+)$");
    return office;
}

} // namespace

TEST(OfficeServerTls, theOfficeNetworkGetsInOnlyOverTlsCheckedAgainstTheOfficesAuthority)
{
    // getTcp gives null when no TCP cluster can run: missing PostgreSQL binaries skip the test,
    // any other reason fails it.
    test::PgCluster* pg = test::PgCluster::getTcp();
    if (!pg) {
        if (test::PgCluster::binariesMissing())
            GTEST_SKIP() << test::PgCluster::unavailableReason().toStdString();
        FAIL() << test::PgCluster::unavailableReason().toStdString();
    }
    Cleanup cleanup{pg};
    TestDir dir;
    const QString caDir = dir.path() + "/ca";
    // The server reports its own hba file path, so the test edits and reads the file the server
    // actually uses.
    const QString hbaPath = pg->queryValue("SHOW hba_file");

    // As an earlier version of the script left it: the office network by a plain host line.
    {
        // Appending a plain host line for the same database, role and network checks that the
        // script replaces it rather than adding a second rule beside it.
        QFile hba(hbaPath);
        ASSERT_TRUE(hba.open(QIODevice::Append));
        hba.write("# Vandrel Catalogus: the office seats\nhost " + database.toUtf8() + " " + role.toUtf8() +
                  " 127.0.0.1/32 scram-sha-256\n");
    }
    const Office office = setUpOffice(*pg, caDir);
    ASSERT_FALSE(office.passwordLine.isEmpty()) << office.output.toStdString();
    EXPECT_EQ(office.seat.tlsMode, "verify-full") << office.output.toStdString();
    EXPECT_EQ(office.seat.tlsRootCert, caDir + "/ca.crt") << office.output.toStdString();
    EXPECT_EQ(office.seat.server, "127.0.0.1");
    EXPECT_EQ(pg->queryValue("SHOW ssl"), "on");

    // The plain line is gone, the TLS one there once; the authority's key is the owner's alone.
    const QByteArray hbaText = readAll(hbaPath);
    const QByteArray sslLine = "hostssl " + database.toUtf8() + " " + role.toUtf8() + " 127.0.0.1/32 scram-sha-256\n";
    EXPECT_EQ(hbaText.count(sslLine), 1) << hbaText.constData();
    // The leading newline confines the match to a line that starts with "host ", so the hostssl
    // line does not count.
    EXPECT_FALSE(hbaText.contains("\nhost " + database.toUtf8())) << hbaText.constData();
    // The authority's private key must be mode 0600 and owned by the effective user running the
    // script, inside a private directory of mode 0700.
    struct stat key {};
    ASSERT_EQ(stat(QFile::encodeName(caDir + "/private/ca.key").constData(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(key.st_uid, geteuid());
    struct stat privateDir {};
    ASSERT_EQ(stat(QFile::encodeName(caDir + "/private").constData(), &privateDir), 0);
    EXPECT_EQ(privateDir.st_mode & 0777, 0700u);

    // Installed before any check so every probe below uses the printed password; PGPASSFILE is
    // restored when passwords leaves scope at the end of the test.
    const SeatPasswordFile passwords(dir.path() + "/pgpass", office.passwordLine);

    // The seat as printed is in, over TLS.
    const ServerCheck accepted = ServerProbe::check(office.seat);
    EXPECT_TRUE(accepted.ok()) << accepted.message.toStdString() << "\n" << office.output.toStdString();
    {
        PGconn* conn = PQconnectdb(office.seat.connectionInfo().toUtf8().constData());
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        // PQsslInUse returning 1 shows the accepted connection actually runs over TLS, not just
        // that a login worked.
        EXPECT_EQ(PQsslInUse(conn), 1);
        PQfinish(conn);
    }

    // Each seat that asks for less, or checks against something else, is refused and told why.
    const QString otherCa = dir.path() + "/andere-ca.crt";
    // A separate self-signed P-256 authority that never signed the server's certificate, used for
    // the untrusted case.
    ASSERT_TRUE(run({"openssl", "req", "-x509", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-days", "30", "-subj", "/CN=Andere CA", "-keyout", dir.path() + "/andere-ca.key",
                     "-out", otherCa},
                    dir.path()));
    // change edits a copy of the printed seat; fault is the expected ServerFault and fragment a
    // piece of the Dutch message that must appear.
    struct Case {
        const char* what;
        void (*change)(ServerSettings&, const QString& otherCa, const QString& folder);
        ServerFault fault;
        const char* fragment;
    };
    const Case cases[] = {
        {"no TLS: refused by the server",
         [](ServerSettings& s, const QString&, const QString&) { s.tlsMode = "disable"; }, ServerFault::TlsRequired,
         "alleen toe over een beveiligde verbinding"},
        {"another name than the certificate's",
         [](ServerSettings& s, const QString&, const QString&) { s.server = "localhost"; },
         ServerFault::TlsNameMismatch, "niet gemaakt voor de naam \"localhost\""},
        {"another authority",
         [](ServerSettings& s, const QString& other, const QString&) { s.tlsRootCert = other; },
         ServerFault::TlsUntrusted, "de uitgever is onbekend"},
        {"no authority's certificate here",
         [](ServerSettings& s, const QString&, const QString& folder) { s.tlsRootCert = folder + "/ontbreekt.crt"; },
         ServerFault::TlsRootMissing, "ontbreekt op deze computer"},
    };
    // Each case starts from a fresh copy of office.seat, so one case's change never carries into
    // the next.
    for (const Case& c : cases) {
        ServerSettings seat = office.seat;
        c.change(seat, otherCa, dir.path());
        const ServerCheck check = ServerProbe::check(seat);
        EXPECT_EQ(check.fault, c.fault) << c.what << ": " << check.message.toStdString();
        EXPECT_TRUE(check.message.contains(QString::fromUtf8(c.fragment))) << c.what << ": " << check.message.toStdString();
    }

    // Again: nothing changes, the certificate and the lines stay, no password is printed.
    const QByteArray certificate = readAll(pg->dataDirectory() + "/vandrel-server.crt");
    const QByteArray authority = readAll(caDir + "/ca.crt");
    const ScriptRun again = runScript(*pg, caDir, {"--database", database, "--role", role, "--server", "127.0.0.1",
                                                   "--allow", "127.0.0.1/32"});
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(readAll(pg->dataDirectory() + "/vandrel-server.crt"), certificate);
    EXPECT_EQ(readAll(caDir + "/ca.crt"), authority);
    EXPECT_EQ(readAll(hbaPath), hbaText);
    EXPECT_FALSE(again.output.contains(office.passwordLine.section(':', 4))) << again.output.toStdString();
    EXPECT_TRUE(again.output.contains("TlsMode=verify-full")) << again.output.toStdString();
    EXPECT_TRUE(ServerProbe::check(office.seat).ok());

    // Another name for the server: a new certificate from the same authority that names
    // both, so seats set up with the first name keep working.
    const ScriptRun renamed = runScript(*pg, caDir, {"--database", database, "--role", role, "--server", "localhost",
                                                     "--allow", "127.0.0.1/32"});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.output.toStdString();
    EXPECT_EQ(readAll(caDir + "/ca.crt"), authority);
    ServerSettings byName = office.seat;
    byName.server = "localhost";
    const ServerCheck byNameCheck = ServerProbe::check(byName);
    EXPECT_NE(byNameCheck.fault, ServerFault::TlsNameMismatch) << byNameCheck.message.toStdString();
    EXPECT_NE(byNameCheck.fault, ServerFault::TlsUntrusted) << byNameCheck.message.toStdString();
    EXPECT_TRUE(ServerProbe::check(office.seat).ok());
}

TEST(OfficeServerTls, anExpiredCertificateIsNamedAndTheScriptRenewsIt)
{
    // Same skip-or-fail rule as the first test.
    test::PgCluster* pg = test::PgCluster::getTcp();
    if (!pg) {
        if (test::PgCluster::binariesMissing())
            GTEST_SKIP() << test::PgCluster::unavailableReason().toStdString();
        FAIL() << test::PgCluster::unavailableReason().toStdString();
    }
    Cleanup cleanup{pg};
    TestDir dir;
    const QString caDir = dir.path() + "/ca";
    const Office office = setUpOffice(*pg, caDir);
    ASSERT_FALSE(office.passwordLine.isEmpty()) << office.output.toStdString();
    const SeatPasswordFile passwords(dir.path() + "/pgpass", office.passwordLine);
    ASSERT_TRUE(ServerProbe::check(office.seat).ok());

    // The same key and names, from the same authority, but expired yesterday.
    const QString data = pg->dataDirectory();
    const QString expired = dir.path() + "/verlopen.crt";
    // The first command turns the current certificate and key into a request that copies its
    // extensions, so the server names stay. The second signs that request with the office's
    // authority for -1 days, so the result has already expired.
    ASSERT_TRUE(run({"openssl", "x509", "-in", data + "/vandrel-server.crt", "-signkey", data + "/vandrel-server.key",
                     "-x509toreq", "-copy_extensions", "copyall", "-out", dir.path() + "/server.csr"},
                    dir.path()));
    ASSERT_TRUE(run({"openssl", "x509", "-req", "-in", dir.path() + "/server.csr", "-CA", caDir + "/ca.crt", "-CAkey",
                     caDir + "/private/ca.key", "-copy_extensions", "copyall", "-days", "-1", "-out", expired},
                    dir.path()));
    {
        QFile target(data + "/vandrel-server.crt");
        // Writing into the existing file instead of replacing it leaves its ownership as the
        // server set it.
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate)); // keeps the server's owner
        target.write(readAll(expired));
    }
    // pg_reload_conf only signals the server to reload, so the half-second sleep gives it time to
    // load the expired certificate before the probe.
    ASSERT_TRUE(pg->execute("SELECT pg_reload_conf()"));
    usleep(500000);

    const ServerCheck check = ServerProbe::check(office.seat);
    EXPECT_EQ(check.fault, ServerFault::TlsExpired) << check.message.toStdString();
    EXPECT_TRUE(check.message.contains("verlopen")) << check.message.toStdString();

    const ScriptRun renewed = runScript(*pg, caDir, {"--database", database, "--role", role, "--server", "127.0.0.1",
                                                     "--allow", "127.0.0.1/32"});
    ASSERT_EQ(renewed.exitCode, 0) << renewed.output.toStdString();
    // The script must report that it is making a new certificate, and the printed seat must then
    // pass again without any change on the seat's side.
    EXPECT_TRUE(renewed.output.contains("een nieuw wordt gemaakt")) << renewed.output.toStdString();
    const ServerCheck after = ServerProbe::check(office.seat);
    EXPECT_TRUE(after.ok()) << after.message.toStdString();
}
