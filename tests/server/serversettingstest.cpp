/*
 * Checks ServerSettings: saving to and loading from the [Database] section of an INI file, the
 * defaults that load keeps, the libpq connection string, the round trip through
 * fromConnectionInfo, and problem()'s messages. The connection string is checked by parsing it
 * with libpq's own PQconninfoParse, so a value whose quoting changes its meaning shows up as a
 * wrong or extra keyword. officeServer sets every field away from its default, with awkward
 * characters in the certificate path. A failed save is simulated with soundsave::ScopedDiskFull
 * and must leave the file unchanged.
 */
#include "catalogdb/serversettings.h"

#include "app/core/soundsave.h"
#include "testdir.h"

#include <libpq-fe.h>

#include <QMap>

#include <gtest/gtest.h>

using namespace vandrel;
using vandrel::test::TestDir;

namespace {

// What libpq itself makes of a connection string.
QMap<QString, QString> parsedByLibpq(const QString& conninfo)
{
    // Only keywords that have a value go into the map, so contains() tells whether the string set
    // that keyword; the options array ends at a null keyword.
    QMap<QString, QString> values;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    EXPECT_NE(options, nullptr) << (error ? error : "");
    PQfreemem(error);
    if (!options)
        return values;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            values.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return values;
}

// Every field differs from its default, and the certificate path has blanks, quotes and
// backslashes.
ServerSettings officeServer()
{
    ServerSettings s;
    s.engine = QStringLiteral("postgresql");
    s.server = QStringLiteral("db.kantoor.lan");
    s.port = 5433;
    s.database = QStringLiteral("vandrel");
    s.user = QStringLiteral("balie1");
    s.tlsMode = QStringLiteral("verify-full");
    s.tlsRootCert = QStringLiteral("C:\\Kantoor CA\\kantoor 'ca'.crt");
    return s;
}

} // namespace

TEST(ServerSettings, savedSettingsReadBackAndOtherSectionsStay)
{
    TestDir dir;
    const QString ini = dir.file(QStringLiteral("VANDREL4.INI"));
    // The file already holds another section and CRLF line ends; save must keep those bytes and
    // replace the [Database] section, not add a second one.
    test::writeFile(ini, "[PathNames]\r\nProductFile=C:\\VANDREL\\\r\n\r\n[Database]\r\nEngine=sqlite\r\n");

    QString error;
    ASSERT_TRUE(officeServer().save(ini, &error)) << error.toStdString();
    EXPECT_EQ(ServerSettings::load(ini), officeServer());
    const QByteArray written = test::readFile(ini);
    EXPECT_TRUE(written.startsWith("[PathNames]\r\nProductFile=C:\\VANDREL\\\r\n")) << written.constData();
    EXPECT_EQ(written.count("[Database]"), 1);
}

TEST(ServerSettings, missingOrUnusableValuesKeepTheDefaults)
{
    TestDir dir;
    const ServerSettings none = ServerSettings::load(dir.file(QStringLiteral("ONTBREEKT.INI")));
    EXPECT_EQ(none, ServerSettings());
    EXPECT_FALSE(none.isServer());

    const QString ini = dir.file(QStringLiteral("VANDREL4.INI"));
    // "abc" is not a number, "0" and "70000" lie outside the valid port range, and "" is empty, so
    // each one falls back to the default port.
    for (const char* port : {"abc", "0", "70000", ""}) {
        // The engine value has blanks and mixed case and still counts as a server; an empty
        // TlsMode keeps "prefer".
        test::writeFile(ini, QByteArray("[Database]\r\nEngine = PostgreSQL \r\nPort=") + port + "\r\nTlsMode=\r\n");
        const ServerSettings s = ServerSettings::load(ini);
        EXPECT_TRUE(s.isServer()) << port;
        EXPECT_EQ(s.port, ServerSettings::defaultPort) << port;
        EXPECT_EQ(s.tlsMode, QStringLiteral("prefer")) << port;
    }
}

TEST(ServerSettings, connectionInfoKeepsEveryValueWhole)
{
    // Blanks, quotes, backslashes and '=' in a value must not add or change a keyword.
    ServerSettings s = officeServer();
    // If the quoting were wrong, "sslmode=disable" inside the database name would override the
    // real sslmode, which must stay verify-full.
    s.database = QStringLiteral("kantoor 'Noord' sslmode=disable");
    s.user = QStringLiteral("jan\\de vries");
    s.server = QStringLiteral("/var/run/post gres");
    const QMap<QString, QString> parsed = parsedByLibpq(s.connectionInfo());
    EXPECT_EQ(parsed.value("dbname"), s.database);
    EXPECT_EQ(parsed.value("user"), s.user);
    EXPECT_EQ(parsed.value("host"), s.server);
    EXPECT_EQ(parsed.value("port"), "5433");
    EXPECT_EQ(parsed.value("sslmode"), "verify-full");
    EXPECT_EQ(parsed.value("sslrootcert"), s.tlsRootCert);
    // The password never appears in the connection string.
    EXPECT_FALSE(parsed.contains("password"));
    EXPECT_EQ(parsed.value("connect_timeout").toInt(), ServerSettings::connectTimeoutSeconds);
    // A silent network ends the connection: keepalives and a user time-out on every one.
    EXPECT_EQ(parsed.value("keepalives"), "1");
    EXPECT_EQ(parsed.value("keepalives_idle"), "5");
    EXPECT_EQ(parsed.value("keepalives_interval"), "2");
    EXPECT_EQ(parsed.value("keepalives_count"), "3");
    EXPECT_EQ(parsed.value("tcp_user_timeout"), "15000");

    // Parsing the string back must give settings equal to the ones it came from.
    EXPECT_EQ(ServerSettings::fromConnectionInfo(s.connectionInfo()), s);

    // An empty server leaves the host to libpq (its default socket), an empty
    // authority's certificate the file to libpq (~/.postgresql/root.crt).
    s.server.clear();
    s.tlsRootCert.clear();
    EXPECT_FALSE(parsedByLibpq(s.connectionInfo()).contains("host"));
    EXPECT_FALSE(parsedByLibpq(s.connectionInfo()).contains("sslrootcert"));
}

TEST(ServerSettings, problemNamesWhatTheWindowMustAskFor)
{
    struct Case {
        const char* what;
        void (*change)(ServerSettings&);
        const char* fragment; // "" = no problem
    };
    const Case cases[] = {
        {"complete", [](ServerSettings&) {}, ""},
        {"embedded engine needs nothing", [](ServerSettings& s) { s = ServerSettings(); }, ""},
        {"unknown engine", [](ServerSettings& s) { s.engine = "mysql"; }, "onbekend"},
        {"no database", [](ServerSettings& s) { s.database = "  "; }, "naam van de database"},
        {"port out of range", [](ServerSettings& s) { s.port = 0; }, "poort"},
        {"unknown TLS mode", [](ServerSettings& s) { s.tlsMode = "altijd"; }, "TLS"},
    };
    for (const Case& c : cases) {
        ServerSettings s = officeServer();
        c.change(s);
        const QString problem = s.problem();
        // An empty fragment means problem() must return an empty string.
        if (*c.fragment)
            EXPECT_TRUE(problem.contains(QLatin1String(c.fragment))) << c.what << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << c.what << ": " << problem.toStdString();
    }
}

TEST(ServerSettings, failedSaveLeavesTheFileAndSaysWhy)
{
    TestDir dir;
    const QString ini = dir.file(QStringLiteral("VANDREL4.INI"));
    const QByteArray before = "[Database]\r\nEngine=sqlite\r\n";
    test::writeFile(ini, before);
    QString error;
    {
        // While the simulated full disk is in scope, save must fail, leave the file's bytes as
        // they were and set the error text.
        const soundsave::ScopedDiskFull full(0);
        EXPECT_FALSE(officeServer().save(ini, &error));
    }
    EXPECT_EQ(test::readFile(ini), before);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Fout tijdens opslaan "))) << error.toStdString();
}
