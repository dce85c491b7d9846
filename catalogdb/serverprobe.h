#pragma once

#include "catalogdb/serversettings.h"

#include <QString>

namespace vandrel {

// What keeps a seat from working with the office server.
enum class ServerFault {
    None,
    Settings,        // the settings themselves are incomplete
    Unreachable,     // no server answers at that name and port (or it is starting up)
    NoPassword,      // the server wants a password and the password file has none
    WrongPassword,   // the user name or the password is refused
    NoRights,        // logged in, but the user may not use or build the database
    NotSetUp,        // the databases are not built yet, and this user may not build them
    DatabaseMissing, // no database of that name on the server
    ServerTooOld,    // PostgreSQL older than the program needs
    TlsRefused,      // TLS required but refused, or the server's certificate not trusted
    TlsRequired,     // the server lets this seat in only over TLS, and it asked for none
    TlsUntrusted,    // the server's certificate is not from the authority this seat trusts
    TlsNameMismatch, // the server's certificate is made out to another name
    TlsExpired,      // the server's (or its authority's) certificate has expired or is not yet valid
    TlsRootMissing,  // the authority's certificate file is missing here (or unreadable)
    Other,
};

struct ServerCheck {
    ServerFault fault = ServerFault::None;
    QString message;     // for the user, in Dutch; also on success
    QString engineText;  // libpq's or the server's own words, when there are any
    int serverVersion = 0; // PQserverVersion form (150020 = 15.20), once connected
    bool ok() const { return fault == ServerFault::None; }
};

// The connection check of the settings window and the start-up: connects once with the
// settings, as the program will, and says in Dutch what is wrong.
class ServerProbe {
public:
    // The program relies on PostgreSQL 15 (the version Debian ships and the tests run).
    static constexpr int minimumServerVersion = 150000;

    // Window events keep running while it waits; a server that has not answered after
    // timeoutMs counts as unreachable.
    static ServerCheck check(const ServerSettings& settings, int minimumVersion = minimumServerVersion,
                             int timeoutMs = ServerSettings::connectTimeoutSeconds * 1000);

    // "15.20" for 150020, "9.6.24" for 90624.
    static QString versionText(int serverVersion);
};

} // namespace vandrel
