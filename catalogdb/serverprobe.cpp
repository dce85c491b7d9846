/*
 * Checks whether a seat can work with the server in its settings and turns the outcome into a
 * Dutch message. check connects through connectPumping, so window events keep running while it
 * waits. It sorts a failure by libpq's or the server's words, trying tlsFault first and then
 * classifyFailure. For certificate failures it connects again without verification, so
 * diagnoseCertificate can name the fault from the certificates themselves. A working connection is
 * then checked for the server's version and for the rights the program needs, and every path ends
 * in finish, which pairs the fault with its text from describe.
 */
#include "catalogdb/serverprobe.h"

#include "catalogdb/postgres/pgjetschema.h"

#include "app/core/events.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>

#include <libpq-fe.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

#include <cerrno>
#include <poll.h>

namespace vandrel {

namespace {

// Ends every connection, made or half made, with PQfinish when it goes out of scope.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using ConnectionPtr = std::unique_ptr<PGconn, ConnectionCloser>;

// Where libpq looks for passwords, for the message that asks to put one there.
QString passwordFile()
{
    // PGPASSFILE wins when it is set, as it does for libpq. Otherwise the per-user default of the
    // platform is given.
    const QString fromEnvironment = qEnvironmentVariable("PGPASSFILE");
    if (!fromEnvironment.isEmpty())
        return QDir::toNativeSeparators(fromEnvironment);
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/pgpass.conf"));
#else
    return QDir::homePath() + QStringLiteral("/.pgpass");
#endif
}

// True when any fragment occurs in text, letter case ignored. An empty list of fragments gives
// false.
bool mentions(const QString& text, std::initializer_list<const char*> fragments)
{
    for (const char* f : fragments)
        if (text.contains(QLatin1String(f), Qt::CaseInsensitive))
            return true;
    return false;
}

// The fault a failed connection points at, from the server's or libpq's words. The
// server's refusals come first: they also carry the "connection to server ... failed"
// that an unreachable server gives.
ServerFault classifyFailure(PGconn* conn, const QString& text)
{
    // Refusals by pg_hba or by role rights come before everything else, since the unreachable
    // pattern further down also matches their text.
    if (mentions(text, {"not permitted to log in", "permission denied", "no pg_hba.conf entry",
                        "pg_hba.conf rejects"}))
        return ServerFault::NoRights;
    // A role that does not exist is reported the same as a failed password check: a wrong user or
    // password.
    if (mentions(text, {"password authentication failed", "authentication failed for user"}) ||
        (mentions(text, {"role \""}) && mentions(text, {"does not exist"})))
        return ServerFault::WrongPassword;
    if (mentions(text, {"database \""}) && mentions(text, {"does not exist"}))
        return ServerFault::DatabaseMissing;
    // Consulted only after the word checks: the server asked for a password and none was supplied.
    if (PQconnectionNeedsPassword(conn))
        return ServerFault::NoPassword;
    // Any mention of SSL, TLS or certificate that tlsFault did not already place.
    if (mentions(text, {"SSL", "TLS", "certificate"}))
        return ServerFault::TlsRefused;
    if (mentions(text, {"Connection refused", "No such file or directory", "could not translate host name",
                        "timeout expired", "Network is unreachable", "No route to host",
                        "the database system is starting up", "the database system is shutting down"}))
        return ServerFault::Unreachable;
    // Anything not recognised, including messages in another language. check then tries PQping to
    // tell an absent server apart.
    return ServerFault::Other;
}

// Connects as PQconnectdb does, but lets window events run while it waits, so the window
// stays responsive for the seconds a server that does not answer takes. libpq leaves the
// time-out of a non-blocking connection to its caller.
// done: stop as soon as it says so (the connection then half made).
ConnectionPtr connectPumping(const QByteArray& conninfo, int timeoutMs, bool* timedOut,
                             const std::function<bool(PGconn*)>& done = {})
{
    *timedOut = false;
    // A bad status straight after the start is handed back as it is, and the caller reads the
    // reason from the connection.
    ConnectionPtr conn(PQconnectStart(conninfo.constData()));
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD)
        return conn;
    QElapsedTimer clock;
    clock.start();
    // libpq asks the caller to start as if PQconnectPoll had returned WRITING, so the first wait
    // is for the socket to become writable.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        // The socket can change between steps, so it is fetched and its direction chosen anew in
        // each round.
        pollfd socket{PQsocket(conn.get()), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (socket.fd < 0)
            break;
        int ready = 0;
        while (ready == 0) {
            // The time-out covers the whole connection, not one step: with 5000 ms, a server that
            // stalls after three seconds leaves two for the rest. The half-made connection is
            // returned so that it is still released.
            if (clock.elapsed() >= timeoutMs) {
                *timedOut = true;
                return conn;
            }
            pumpEvents();
            ready = poll(&socket, 1, 50);
            // A signal only restarts the wait. Any other poll error leaves the loop with the
            // connection as it stands.
            if (ready < 0 && errno == EINTR)
                ready = 0;
        }
        if (ready < 0)
            break;
        state = PQconnectPoll(conn.get());
        // done is asked after every step that did not fail, so diagnoseCertificate can stop right
        // after the handshake without going on to authentication.
        if (state != PGRES_POLLING_FAILED && done && done(conn.get()))
            break;
    }
    return conn;
}

// Deleters so the certificate, the store and the verification context are freed on each return of
// diagnoseCertificate.
struct X509Free {
    void operator()(X509* c) const { X509_free(c); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct StoreContextFree {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

// libpq says only "certificate verify failed" (and its other words may come translated).
// To tell an expired certificate from one of an unknown authority or another name,
// connect once more without the check, take the certificates the server shows in the
// handshake and check them against the authority's file here. None: nothing found (no
// handshake, or the certificate passes).
ServerFault diagnoseCertificate(const ServerSettings& s, int timeoutMs)
{
    // libpq counts TLS as in use from the start of the handshake.
    const auto handshakeDone = [](PGconn* c) { return PQsslInUse(c) != 0 && PQstatus(c) != CONNECTION_SSL_STARTUP; };
    // The copy keeps server, user and database but asks for TLS without checking it, and it drops
    // the root file. The handshake thus gets through with a certificate that libpq would refuse.
    ServerSettings unchecked = s;
    unchecked.tlsMode = QStringLiteral("require");
    unchecked.tlsRootCert.clear();
    bool timedOut = false;
    ConnectionPtr conn = connectPumping(unchecked.connectionInfo().toUtf8(), timeoutMs, &timedOut,
                                        handshakeDone);
    // No connection, or one that never got past the handshake (time-out, refusal, no TLS on
    // offer), leaves nothing to check.
    if (!conn || !handshakeDone(conn.get()))
        return ServerFault::None;
    auto* ssl = static_cast<SSL*>(PQsslStruct(conn.get(), "OpenSSL"));
    if (!ssl)
        return ServerFault::None;
    // SSL_get1_peer_certificate adds a reference, which the unique_ptr gives back. The chain taken
    // below stays owned by the SSL.
    std::unique_ptr<X509, X509Free> certificate(SSL_get1_peer_certificate(ssl));
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, StoreContextFree> context(X509_STORE_CTX_new());
    if (!certificate || !store || !context)
        return ServerFault::None;
    const QByteArray rootFile = QFile::encodeName(s.rootCertificateFile());
    // When the authority's file named in the settings cannot be loaded, that is the fault,
    // whatever the certificate is.
    if (X509_STORE_load_file(store.get(), rootFile.constData()) != 1)
        return ServerFault::TlsRootMissing;
    // The chain the server sent supplies the intermediate certificates between its own certificate
    // and the authority.
    if (X509_STORE_CTX_init(context.get(), store.get(), certificate.get(), SSL_get_peer_cert_chain(ssl)) != 1)
        return ServerFault::None;
    if (X509_verify_cert(context.get()) != 1) {
        // Only the validity dates count as expired. Every other verification error counts as
        // untrusted.
        switch (X509_STORE_CTX_get_error(context.get())) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return ServerFault::TlsExpired;
        default:
            return ServerFault::TlsUntrusted;
        }
    }
    // Only verify-full checks the name. verify-ca stops after the chain.
    if (s.tlsMode == QLatin1String("verify-full")) {
        const QByteArray name = s.server.toUtf8();
        // The server setting may be an IP address or a host name. The address check runs first,
        // then the name check against the certificate.
        const bool matches = X509_check_ip_asc(certificate.get(), name.constData(), 0) == 1 ||
                             X509_check_host(certificate.get(), name.constData(), size_t(name.size()), 0, nullptr) == 1;
        if (!matches)
            return ServerFault::TlsNameMismatch;
    }
    return ServerFault::None;
}

// What went wrong with TLS, from libpq's words; None when it was something else.
ServerFault tlsFault(const QString& text)
{
    // A pg_hba refusal that names "no encryption" means the server wants TLS and the seat did not
    // use it. It must be caught here, before classifyFailure, which would report it as NoRights.
    if (mentions(text, {"no pg_hba.conf entry"}) && mentions(text, {"no encryption"}))
        return ServerFault::TlsRequired;
    // libpq found no root certificate file where the settings point.
    if (mentions(text, {"root certificate file"}))
        return ServerFault::TlsRootMissing;
    if (mentions(text, {"does not match host name"}))
        return ServerFault::TlsNameMismatch;
    if (mentions(text, {"certificate verify failed"}))
        return ServerFault::TlsUntrusted; // the diagnosis below says which fault
    return ServerFault::None;
}

// The user's text for each fault, with the server's display name and, where it helps, the user,
// database, TLS mode or file to check. Other falls through to the general sentence after the
// switch.
QString describe(ServerFault fault, const ServerSettings& s, int serverVersion, int minimumVersion)
{
    const QString server = s.serverName();
    switch (fault) {
    case ServerFault::None:
        return QStringLiteral("De verbinding met %1 werkt (PostgreSQL %2).")
            .arg(server, ServerProbe::versionText(serverVersion));
    case ServerFault::Settings:
        // The settings' own description of what is wrong with them.
        return s.problem();
    case ServerFault::Unreachable:
        return QStringLiteral("De databaseserver %1 is niet bereikbaar. Controleer of de server aan staat, "
                              "of de naam en de poort kloppen en of het netwerk werkt.")
            .arg(server);
    case ServerFault::NoPassword:
        return QStringLiteral("De server %1 vraagt een wachtwoord voor gebruiker \"%2\", maar op deze computer "
                              "staat er geen. Zet het in het wachtwoordbestand %3 (het wachtwoord hoort niet in "
                              "de instellingen).")
            .arg(server, s.user, passwordFile());
    case ServerFault::WrongPassword:
        return QStringLiteral("De server %1 weigert gebruiker \"%2\": de gebruikersnaam of het wachtwoord is "
                              "onjuist. Controleer de gebruiker en het wachtwoord in %3.")
            .arg(server, s.user, passwordFile());
    case ServerFault::NoRights:
        return QStringLiteral("Gebruiker \"%1\" heeft onvoldoende rechten op database \"%2\" op %3. "
                              "Vraag de beheerder van de server om de rechten.")
            .arg(s.user, s.database, server);
    case ServerFault::NotSetUp:
        return PgJetSchema::notSetUpText();
    case ServerFault::DatabaseMissing:
        return QStringLiteral("Database \"%1\" bestaat niet op %2. Controleer de naam of vraag de beheerder "
                              "om de database aan te maken.")
            .arg(s.database, server);
    case ServerFault::ServerTooOld:
        return QStringLiteral("De server %1 draait PostgreSQL %2; Vandrel Catalogus heeft versie %3 of nieuwer nodig.")
            .arg(server, ServerProbe::versionText(serverVersion), ServerProbe::versionText(minimumVersion));
    case ServerFault::TlsRefused:
        return QStringLiteral("De beveiligde verbinding (TLS) met %1 is mislukt: de server biedt geen TLS aan "
                              "of zijn certificaat wordt niet vertrouwd. Controleer de beveiliging (nu \"%2\").")
            .arg(server, s.tlsMode);
    case ServerFault::TlsRequired:
        return QStringLiteral("De server %1 laat deze werkplek alleen toe over een beveiligde verbinding (TLS), "
                              "maar de beveiliging staat op \"%2\". Kies \"verify-full\" en zet het certificaat "
                              "van de kantoor-CA op deze computer.")
            .arg(server, s.tlsMode);
    case ServerFault::TlsUntrusted:
        return QStringLiteral("Het certificaat van de server %1 is niet uitgegeven door de certificaatautoriteit "
                              "die deze computer vertrouwt (%2): de uitgever is onbekend. Zet het certificaat van "
                              "de kantoor-CA op deze computer (vraag het de beheerder van de server).")
            .arg(server, s.rootCertificateFile());
    case ServerFault::TlsNameMismatch:
        return QStringLiteral("Het certificaat van de server is niet gemaakt voor de naam \"%1\". Vul bij Server "
                              "de naam in waarvoor de beheerder het certificaat maakte, of laat hem een "
                              "certificaat voor deze naam maken.")
            .arg(s.server);
    case ServerFault::TlsExpired:
        return QStringLiteral("Het certificaat van de server %1 is verlopen of nog niet geldig. Controleer de "
                              "datum en tijd van deze computer en vraag de beheerder om een nieuw "
                              "certificaat.")
            .arg(server);
    case ServerFault::TlsRootMissing:
        return QStringLiteral("Het certificaat van de kantoor-CA ontbreekt op deze computer of is onleesbaar: "
                              "%1. Kopieer het (ca.crt van de server) naar die plaats, of geef bij "
                              "\"CA-certificaat\" aan waar het staat.")
            .arg(s.rootCertificateFile());
    case ServerFault::Other:
        break;
    }
    return QStringLiteral("De verbinding met %1 is mislukt.").arg(server);
}

ServerCheck finish(ServerCheck check, const ServerSettings& s, int minimumVersion)
{
    check.message = describe(check.fault, s, check.serverVersion, minimumVersion);
    // The engine's words follow in parentheses only for a check that is not ok, so a working
    // connection shows just the version sentence.
    if (!check.ok() && !check.engineText.isEmpty())
        check.message += QStringLiteral("\n\n(") + check.engineText + QLatin1Char(')');
    return check;
}

} // namespace

QString ServerProbe::versionText(int v)
{
    // Versions from 10 on are major*10000 + minor, so 150004 gives "15.4". Older ones are
    // major*10000 + minor*100 + patch, so 90624 gives "9.6.24".
    if (v >= 100000)
        return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
    return QStringLiteral("%1.%2.%3").arg(v / 10000).arg(v / 100 % 100).arg(v % 100);
}

ServerCheck ServerProbe::check(const ServerSettings& settings, int minimumVersion, int timeoutMs)
{
    ServerCheck result;
    // Settings that are faulty or not meant for a server are reported without connecting.
    if (!settings.problem().isEmpty() || !settings.isServer()) {
        result.fault = ServerFault::Settings;
        return finish(result, settings, minimumVersion);
    }
    const QByteArray conninfo = settings.connectionInfo().toUtf8();
    bool timedOut = false;
    ConnectionPtr conn = connectPumping(conninfo, timeoutMs, &timedOut);
    if (!conn) {
        result.fault = ServerFault::Other;
        return finish(result, settings, minimumVersion);
    }
    if (timedOut) {
        result.fault = ServerFault::Unreachable;
        // The time is rounded up to whole seconds: 2500 ms reads "3 seconden".
        result.engineText = QStringLiteral("geen antwoord binnen %1 seconden").arg((timeoutMs + 999) / 1000);
        return finish(result, settings, minimumVersion);
    }
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        // simplified() folds libpq's multi-line message into one line for the parentheses.
        result.engineText = QString::fromUtf8(PQerrorMessage(conn.get())).simplified();
        // The TLS words are checked first, since classifyFailure would file some of them as
        // NoRights or TlsRefused.
        result.fault = tlsFault(result.engineText);
        if (result.fault == ServerFault::None)
            result.fault = classifyFailure(conn.get(), result.engineText);
        // A certificate that is not trusted: which of its faults, found out here.
        if ((result.fault == ServerFault::TlsUntrusted || result.fault == ServerFault::TlsRefused ||
             result.fault == ServerFault::Other) &&
            settings.tlsMode.startsWith(QLatin1String("verify")) && !settings.server.startsWith(QLatin1Char('/'))) {
            // A server starting with "/" is a socket path, for which the diagnosis is skipped. A
            // diagnosis that finds nothing keeps the fault taken from the words.
            if (const ServerFault found = diagnoseCertificate(settings, timeoutMs); found != ServerFault::None)
                result.fault = found;
        }
        // Words in another language: whether anything answers tells an absent server apart.
        if (result.fault == ServerFault::Other && PQping(conninfo.constData()) == PQPING_NO_RESPONSE)
            result.fault = ServerFault::Unreachable;
        return finish(result, settings, minimumVersion);
    }
    // With minimumVersion 130000, a server that reports 120015 (12.15) is too old.
    result.serverVersion = PQserverVersion(conn.get());
    if (result.serverVersion < minimumVersion) {
        result.fault = ServerFault::ServerTooOld;
        return finish(result, settings, minimumVersion);
    }
    // The owner builds the databases' schemas at the first start and upgrades them: it must
    // be able to create a schema or work in one that is there. A person works in the rows of
    // schemas the owner built: it must be able to use the program's own schema.
    PGresult* rights = PQexec(conn.get(),
                              "SELECT has_database_privilege(current_database(), 'CREATE') OR EXISTS ("
                              "SELECT 1 FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                              "AND nspname NOT IN ('information_schema', 'public') "
                              "AND has_schema_privilege(oid, 'CREATE')) OR EXISTS ("
                              "SELECT 1 FROM pg_namespace WHERE nspname = 'jet' AND has_schema_privilege(oid, 'USAGE')), "
                              "EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'jet')");
    // Column 0 is true when the user may create in the database, may create in a schema other than
    // the system ones and public, or may use the jet schema. Column 1 tells whether jet exists.
    // PQexec blocks, unlike the connection before it.
    if (PQresultStatus(rights) != PGRES_TUPLES_OK) {
        result.fault = ServerFault::Other;
        result.engineText = QString::fromUtf8(PQresultErrorMessage(rights)).simplified();
    } else if (QByteArray(PQgetvalue(rights, 0, 0)) != "t") {
        // Nothing built yet: the administrator's first start must come first.
        result.fault = QByteArray(PQgetvalue(rights, 0, 1)) == "t" ? ServerFault::NoRights : ServerFault::NotSetUp;
    }
    // The result is freed on every path before finish. The fault stays None when column 0 is true,
    // and the connection closes when conn leaves scope.
    PQclear(rights);
    return finish(result, settings, minimumVersion);
}

} // namespace vandrel
