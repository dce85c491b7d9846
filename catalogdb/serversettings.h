#pragma once

#include <QString>

namespace vandrel {

// Which engine holds the three databases, from section [Database] of VANDREL4.INI:
//   Engine   "sqlite" (default: the files in the ProductFile folder) or "postgresql"
//   Server   host name or address; empty or a folder (starting with "/") = a Unix socket
//   Port     5432 by default
//   Database the office's database on the server
//   User     the role this seat logs in as
//   TlsMode  libpq's sslmode (disable, allow, prefer, require, verify-ca, verify-full)
//   TlsRootCert  the office authority's certificate the server's is checked against
//            (libpq's sslrootcert); empty: libpq's default, ~/.postgresql/root.crt
//            (%APPDATA%\postgresql\root.crt on Windows)
// A password never goes in the settings file: libpq finds it in the user's ~/.pgpass (or
// a service in pg_service.conf), as PostgreSQL users expect.
struct ServerSettings {
    static constexpr int defaultPort = 5432;
    // Seconds a connection attempt may take before the server counts as unreachable.
    static constexpr int connectTimeoutSeconds = 10;

    QString engine = QStringLiteral("sqlite");
    QString server;
    int port = defaultPort;
    QString database;
    QString user;
    QString tlsMode = QStringLiteral("prefer");
    QString tlsRootCert;

    // The PostgreSQL engine is chosen.
    bool isServer() const;
    // libpq connection string; every value quoted, so blanks, quotes and backslashes in a
    // value cannot add or change a keyword.
    QString connectionInfo() const;
    // What is wrong with these settings in Dutch (for the settings window), empty when
    // nothing is. Only the server engine needs a database name and a known TLS mode.
    QString problem() const;
    // Server and port for messages: "db.kantoor:5432", "lokale server" for a socket.
    QString serverName() const;
    // The authority's certificate file libpq reads for verify-ca/verify-full: TlsRootCert,
    // else $PGSSLROOTCERT, else libpq's default.
    QString rootCertificateFile() const;

    // The settings a libpq connection string names (the engine is then the server).
    static ServerSettings fromConnectionInfo(const QString& conninfo);
    // Reads [Database] of iniFile; missing or unreadable values keep their defaults.
    static ServerSettings load(const QString& iniFile);
    // Writes every key of [Database] in one sound write of iniFile. On failure the file
    // stays as it was and error (when given) says why in Dutch.
    bool save(const QString& iniFile, QString* error = nullptr) const;

    bool operator==(const ServerSettings&) const = default;
};

} // namespace vandrel
