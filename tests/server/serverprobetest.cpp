/*
 * Checks ServerProbe::check, which tries a connection and returns a ServerCheck whose fault names
 * what is wrong and whose message explains it in Dutch. The real cluster provides one case for
 * each login fault: missing database, missing rights, nothing set up, missing or wrong password,
 * and a stopped server. ServerWithoutTls is a loopback listener that refuses TLS or never answers,
 * which provokes a TLS refusal, a closed port and a time-out with no PostgreSQL running. Further
 * checks cover the minimum-version floor and versionText's formatting of server version numbers.
 */
#include "catalogdb/serverprobe.h"

#include "pgcluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <QTimer>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// A TCP port on 127.0.0.1 that answers PostgreSQL's TLS request with "no TLS here", as
// a server without TLS does (or, silent, answers nothing at all); nothing else.
class ServerWithoutTls {
public:
    // The port in the address is zero, so the kernel picks a free one and getsockname reads it
    // back; on any failure port() stays 0, which the tests assert against.
    explicit ServerWithoutTls(bool silent = false)
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // The thread serves exactly one client.
        thread_ = std::thread([this, silent] {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            // Stored atomically because the destructor reads it from the test's thread to end a
            // connection that is still open.
            client_ = client;
            // libpq's TLS request (SSLRequest) is 8 bytes; MSG_WAITALL waits for all of them, and
            // a single "N" is the protocol's refusal.
            char request[8];
            if (recv(client, request, sizeof request, MSG_WAITALL) == sizeof request && !silent)
                send(client, "N", 1, 0);
            // libpq gives up on a "require" as soon as it reads the N.
            char rest[64];
            // Reads until the peer or the destructor closes the socket, so a silent server keeps
            // the connection open without ever answering.
            while (recv(client, rest, sizeof rest, 0) > 0) {
            }
            close(client);
        });
    }
    ~ServerWithoutTls()
    {
        // Shutting down the listener and the client makes the thread leave a blocked accept or the
        // read loop, so join does not hang.
        shutdown(listener_, SHUT_RDWR);
        if (client_ >= 0)
            shutdown(client_, SHUT_RDWR);
        close(listener_);
        if (thread_.joinable())
            thread_.join();
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    std::atomic<int> client_{-1};
    int port_ = 0;
    std::thread thread_;
};

} // namespace

TEST(ServerProbe, connectsToAWorkingServerAndNamesItsVersion)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    ASSERT_TRUE(pg->createRole("balie1", "geheim", {db}));
    // With CREATE on the database, balie1 counts as able to set things up, unlike lezer below,
    // which gets NotSetUp.
    ASSERT_TRUE(pg->execute("GRANT CREATE ON DATABASE " + db + " TO balie1"));
    const ServerCheck check = ServerProbe::check(pg->settings(db, "balie1"));
    EXPECT_TRUE(check.ok()) << check.message.toStdString();
    EXPECT_GE(check.serverVersion, ServerProbe::minimumServerVersion);
    EXPECT_TRUE(check.message.startsWith("De verbinding met")) << check.message.toStdString();

    // Too old is the program's floor, not this server's number.
    const ServerCheck old = ServerProbe::check(pg->settings(db), check.serverVersion + 1);
    EXPECT_EQ(old.fault, ServerFault::ServerTooOld);
    EXPECT_TRUE(old.message.contains(ServerProbe::versionText(check.serverVersion))) << old.message.toStdString();
}

TEST(ServerProbe, namesWhatIsWrongWithTheLogin)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    const QString locked = pg->createDatabase();
    ASSERT_TRUE(pg->createRole("balie1", "geheim", {db}));
    ASSERT_TRUE(pg->createRole("balie2", "geheim", {db, locked}));
    ASSERT_TRUE(pg->createRole("lezer", "geheim", {db}));
    ASSERT_TRUE(pg->execute("GRANT CREATE ON DATABASE " + db + " TO balie1, balie2"));
    // A database the owner built (the program's own schema there), which lezer may enter but not use.
    const QString builtDb = pg->createDatabase();
    ASSERT_TRUE(pg->execute("GRANT CONNECT ON DATABASE " + builtDb + " TO lezer"));
    ASSERT_TRUE(pg->execute("CREATE SCHEMA jet", builtDb));

    struct Case {
        const char* what;
        ServerSettings settings;
        ServerFault fault;
        const char* fragment;
    };
    // No password is on hand for a role that does not exist, so the probe reports a missing
    // password and points to the password file.
    ServerSettings unknownUser = pg->settings(db, "onbekend");
    const Case cases[] = {
        {"database missing", pg->settings("bestaatniet"), ServerFault::DatabaseMissing, "bestaat niet"},
        {"no connect right", pg->settings(locked, "balie1"), ServerFault::NoRights, "onvoldoende rechten"},
        {"nothing built, may not build", pg->settings(db, "lezer"), ServerFault::NotSetUp,
         "De beheerder moet ze eerst inrichten"},
        {"built, but no use of it", pg->settings(builtDb, "lezer"), ServerFault::NoRights, "onvoldoende rechten"},
        {"unknown user", unknownUser, ServerFault::NoPassword, "wachtwoordbestand"},
    };
    for (const Case& c : cases) {
        const ServerCheck check = ServerProbe::check(c.settings);
        EXPECT_EQ(check.fault, c.fault) << c.what << ": " << check.message.toStdString();
        EXPECT_TRUE(check.message.contains(QLatin1String(c.fragment))) << c.what << ": " << check.message.toStdString();
    }

    pg->setPassword("balie1", "fout");
    ServerCheck wrong = ServerProbe::check(pg->settings(db, "balie1"));
    EXPECT_EQ(wrong.fault, ServerFault::WrongPassword) << wrong.message.toStdString();
    EXPECT_TRUE(wrong.message.contains("\"balie1\"")) << wrong.message.toStdString();
    // The message must name the user but must never contain the password that was tried.
    EXPECT_FALSE(wrong.message.contains("fout")) << "never show the password";

    // An empty password counts as no password, not as a wrong one.
    pg->setPassword("balie1", "");
    const ServerCheck none = ServerProbe::check(pg->settings(db, "balie1"));
    EXPECT_EQ(none.fault, ServerFault::NoPassword) << none.message.toStdString();
}

TEST(ServerProbe, tellsAnAbsentServerFromARefusingOne)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    ASSERT_TRUE(pg->stop());
    const ServerCheck down = ServerProbe::check(pg->settings(db));
    // The cluster is restarted right after the probe, before the checks.
    ASSERT_TRUE(pg->start());
    EXPECT_EQ(down.fault, ServerFault::Unreachable) << down.message.toStdString();
    EXPECT_TRUE(down.message.contains("niet bereikbaar")) << down.message.toStdString();
    EXPECT_TRUE(down.message.contains(pg->settings(db).serverName())) << down.message.toStdString();
}

TEST(ServerProbe, unreachableAndTlsRefusedWithoutAServer)
{
    // These settings are built by hand, so this test needs no cluster.
    ServerSettings s;
    s.engine = "postgresql";
    s.server = "127.0.0.1";
    s.database = "vandrel";
    s.user = "balie1";

    {
        // plain closes its port when the block ends, so the second probe below finds the same port
        // with no listener.
        ServerWithoutTls plain;
        ASSERT_NE(plain.port(), 0);
        s.port = plain.port();
        // "require" demands TLS, so the listener's "N" must give TlsRefused, and the message must
        // quote the mode.
        s.tlsMode = "require";
        const ServerCheck check = ServerProbe::check(s);
        EXPECT_EQ(check.fault, ServerFault::TlsRefused) << check.message.toStdString();
        EXPECT_TRUE(check.message.contains("\"require\"")) << check.message.toStdString();
    }
    // The same port once nobody listens on it.
    s.tlsMode = "prefer";
    const ServerCheck closed = ServerProbe::check(s);
    EXPECT_EQ(closed.fault, ServerFault::Unreachable) << closed.message.toStdString();
    EXPECT_TRUE(closed.message.contains(QStringLiteral("127.0.0.1:%1").arg(s.port))) << closed.message.toStdString();

    s.database.clear();
    // An empty database name is a fault in the settings themselves, reported as Settings.
    EXPECT_EQ(ServerProbe::check(s).fault, ServerFault::Settings);
}

TEST(ServerProbe, aServerThatNeverAnswersIsGivenUpWhileTheWindowStaysResponsive)
{
    // The silent listener accepts the connection and reads the request but never replies, so only
    // the probe's own limit ends the wait.
    ServerWithoutTls silent(true);
    ASSERT_NE(silent.port(), 0);
    ServerSettings s;
    s.engine = "postgresql";
    s.server = "127.0.0.1";
    s.port = silent.port();
    s.database = "vandrel";
    bool timerRan = false;
    QTimer::singleShot(50, [&] { timerRan = true; });
    // The 50 ms timer can fire only if check keeps processing events while it waits before giving
    // up.
    const ServerCheck check = ServerProbe::check(s, ServerProbe::minimumServerVersion, 400);
    EXPECT_EQ(check.fault, ServerFault::Unreachable) << check.message.toStdString();
    EXPECT_TRUE(check.message.contains("geen antwoord")) << check.message.toStdString();
    EXPECT_TRUE(timerRan) << "window events ran during the wait";
}

TEST(ServerProbe, versionText)
{
    // 150020 is major 15, minor 20 in the two-part scheme used from version 10 on; 90624 is 9.6.24
    // in the older three-part scheme.
    EXPECT_EQ(ServerProbe::versionText(150020), "15.20");
    EXPECT_EQ(ServerProbe::versionText(90624), "9.6.24");
}
