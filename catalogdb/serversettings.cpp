/*
 * Reads, checks and writes the [Database] settings that choose between the local files and a
 * PostgreSQL server, and turns them into a libpq connection string and back. load fills a
 * ServerSettings from the ini file, lowering the case of the engine and TLS mode and keeping
 * defaults for missing or out-of-range values; save writes the seven keys back in one call.
 * problem checks what a server connection needs before any attempt is made. connectionInfo quotes
 * every value for libpq, fromConnectionInfo goes the other way through libpq's own parser, and
 * serverName and rootCertificateFile give the text and the path that messages name.
 */
#include "catalogdb/serversettings.h"

#include "app/core/privateprofile.h"
#include "catalogdb/postgres/pgjetschema.h"
#include "app/core/soundsave.h"

#include <QDir>
#include <QStringList>

#include <libpq-fe.h>

namespace vandrel {

namespace {

// Both load and save go through this one name, so a key written by save is the key load reads.
const QString section = QStringLiteral("Database");
const QString sqliteEngine = QStringLiteral("sqlite");
const QString postgresEngine = QStringLiteral("postgresql");

// problem() compares tlsMode with this list case-sensitively, so a mode must be in lower case;
// load() lowers it before storing.
const QStringList& tlsModes()
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"),
                                   QStringLiteral("prefer"),  QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

// libpq's quoting of a conninfo value: in single quotes, with ' and \ escaped by \.
QString quoted(const QString& value)
{
    // Two characters more for the quotes; each quote or backslash adds one more, e.g. O'Brien
    // gives 'O\'Brien' and C:\db gives 'C:\\db'.
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : value) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

} // namespace

bool ServerSettings::isServer() const
{
    // Case-insensitive, so settings not filled by load (which lowers the case) still count as the
    // server when they say "PostgreSQL".
    return engine.compare(postgresEngine, Qt::CaseInsensitive) == 0;
}

QString ServerSettings::connectionInfo() const
{
    // Empty values are left out so libpq falls back on its own default for them, but the port and
    // connect_timeout are always written, e.g. "host='db.kantoor' port='5432' dbname='catalogus'
    // ... connect_timeout='10' keepalives=1 ...".
    QStringList parts;
    if (!server.isEmpty())
        parts << QStringLiteral("host=") + quoted(server);
    parts << QStringLiteral("port=") + quoted(QString::number(port));
    if (!database.isEmpty())
        parts << QStringLiteral("dbname=") + quoted(database);
    if (!user.isEmpty())
        parts << QStringLiteral("user=") + quoted(user);
    if (!tlsMode.isEmpty())
        parts << QStringLiteral("sslmode=") + quoted(tlsMode);
    if (!tlsRootCert.isEmpty())
        parts << QStringLiteral("sslrootcert=") + quoted(tlsRootCert);
    parts << QStringLiteral("connect_timeout=") + quoted(QString::number(connectTimeoutSeconds));
    // A network that goes silent (a dead switch, a laptop off the Wi-Fi) ends the
    // connection within about 15 s, also while nothing is sent: keepalive probes after 5 s
    // of silence, every 2 s, three unanswered end it; data unacknowledged for 15 s ends it.
    // (Not used on a Unix socket.)
    parts << QStringLiteral("keepalives=1 keepalives_idle=5 keepalives_interval=2 keepalives_count=3 "
                            "tcp_user_timeout=15000");
    // With the version: an upgrade of the office's schemas names the seats still on an older one.
    parts << QStringLiteral("application_name=") + quoted(PgJetSchema::programName());
    // The fixed keepalive part is unquoted because its values are constant digits; every value
    // taken from the settings went through quoted().
    return parts.join(QLatin1Char(' '));
}

QString ServerSettings::problem() const
{
    // Outside the server engine only "sqlite" is accepted; any other text, an empty one included,
    // is reported as unknown.
    if (!isServer()) {
        if (engine.compare(sqliteEngine, Qt::CaseInsensitive) == 0)
            return {};
        return QStringLiteral("De database-soort \"%1\" is onbekend; kies \"sqlite\" of \"postgresql\".")
            .arg(engine);
    }
    // Blanks alone count as no name. The server itself is not checked: empty means a local socket.
    if (database.trimmed().isEmpty())
        return QStringLiteral("Vul de naam van de database op de server in.");
    // load() already keeps the port in range, but fromConnectionInfo can leave 0 when the port
    // text is not a number.
    if (port < 1 || port > 65535)
        return QStringLiteral("De poort moet een getal van 1 tot en met 65535 zijn.");
    // An empty mode fails here too, as fromConnectionInfo leaves it when the string names no
    // sslmode.
    if (!tlsModes().contains(tlsMode))
        return QStringLiteral("De beveiliging (TLS) \"%1\" is onbekend; kies uit %2.")
            .arg(tlsMode, tlsModes().join(QStringLiteral(", ")));
    return {};
}

QString ServerSettings::serverName() const
{
    // E.g. an empty server or "/var/run/postgresql" with port 5432 gives "de lokale server (poort
    // 5432)"; "db.kantoor" with 5433 gives "db.kantoor:5433".
    if (server.isEmpty() || server.startsWith(QLatin1Char('/')))
        return QStringLiteral("de lokale server (poort %1)").arg(port);
    return server + QLatin1Char(':') + QString::number(port);
}

QString ServerSettings::rootCertificateFile() const
{
    // The same order of lookup as libpq: the setting, then the environment, then the per-user
    // default.
    if (!tlsRootCert.isEmpty())
        return QDir::toNativeSeparators(tlsRootCert);
    const QString fromEnvironment = qEnvironmentVariable("PGSSLROOTCERT");
    if (!fromEnvironment.isEmpty())
        return QDir::toNativeSeparators(fromEnvironment);
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/root.crt"));
#else
    return QDir::homePath() + QStringLiteral("/.postgresql/root.crt");
#endif
}

ServerSettings ServerSettings::fromConnectionInfo(const QString& conninfo)
{
    ServerSettings s;
    s.engine = postgresEngine;
    // Cleared so a string without sslmode leaves the mode empty instead of the struct's "prefer".
    s.tlsMode.clear();
    // libpq returns null when the string cannot be parsed; the result then has only the engine
    // set.
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    if (!options)
        return s;
    // The option array ends at an entry without keyword; options the string does not set have a
    // null value and are skipped, so those fields keep their defaults.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QByteArray key(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (key == "host")
            s.server = value;
        else if (key == "port")
            s.port = value.toInt();
        else if (key == "dbname")
            s.database = value;
        else if (key == "user")
            s.user = value;
        else if (key == "sslmode")
            s.tlsMode = value;
        else if (key == "sslrootcert")
            s.tlsRootCert = value;
    }
    // The array was allocated by libpq and must be freed by it.
    PQconninfoFree(options);
    return s;
}

ServerSettings ServerSettings::load(const QString& iniFile)
{
    ServerSettings s;
    // The fallback is what read returns when the key is absent, so each field passes its own
    // default.
    auto read = [&](const char* key, const QString& fallback) {
        return PrivateProfile::getString(section, QLatin1String(key), fallback, iniFile);
    };
    // Lowered first so that "PostgreSQL" or "Postgres" end up as the names compared below.
    s.engine = read("Engine", s.engine).toLower();
    if (s.engine.isEmpty())
        s.engine = sqliteEngine;
    else if (s.engine == QLatin1String("postgres") || s.engine == QLatin1String("pgsql"))
        s.engine = postgresEngine; // what people write for it
    s.server = read("Server", s.server);
    bool ok = false;
    // An empty fallback makes a missing key fail toInt, e.g. "70000" or "abc" both keep 5432.
    const int port = read("Port", QString()).toInt(&ok);
    if (ok && port > 0 && port <= 65535)
        s.port = port;
    s.database = read("Database", s.database);
    s.user = read("User", s.user);
    // An empty TlsMode keeps "prefer" rather than storing an empty mode.
    const QString tls = read("TlsMode", s.tlsMode).toLower();
    if (!tls.isEmpty())
        s.tlsMode = tls;
    s.tlsRootCert = read("TlsRootCert", s.tlsRootCert).trimmed();
    return s;
}

bool ServerSettings::save(const QString& iniFile, QString* error) const
{
    // Every key is written, defaults included, so the file shows the full choice after a save.
    const QList<PrivateProfile::Entry> entries{
        {section, QStringLiteral("Engine"), engine},
        {section, QStringLiteral("Server"), server},
        {section, QStringLiteral("Port"), QString::number(port)},
        {section, QStringLiteral("Database"), database},
        {section, QStringLiteral("User"), user},
        {section, QStringLiteral("TlsMode"), tlsMode},
        {section, QStringLiteral("TlsRootCert"), tlsRootCert},
    };
    if (PrivateProfile::writeStrings(entries, iniFile))
        return true;
    // The message is built only when the caller asked for one; the return value alone says whether
    // it worked.
    if (error)
        *error = soundsave::failureMessage(iniFile, PrivateProfile::lastWriteError());
    return false;
}

} // namespace vandrel
