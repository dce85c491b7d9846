#pragma once

#include "catalogdb/engineerror.h"

#include <QString>

#include <memory>
#include <optional>

namespace vandrel {

class Connection;
struct ServerSettings;

// Which engine the databases of this process live on: local SQLite files (the default) or
// the office's PostgreSQL server. The start-up calls this once, before the first database
// is opened; from then on Database::open/create of a classic file name ("VD-CLNT4.MDB")
// goes to that file's schema on the server, and nothing above the engine layer knows.
// conninfo: libpq connection information (no password: libpq's password or service file).
void selectServerEngine(const QString& conninfo);
// The same from the [Database] settings: the server when they choose it, else the files.
void selectEngine(const ServerSettings& settings);
void selectFileEngine();
bool serverEngineSelected();
QString serverConnectionInfo();

// Engine layer only: a connection on the selected server, or nullopt when the databases are
// local files.
std::optional<std::shared_ptr<Connection>> openOnSelectedServer(const QString& path, bool create, bool exclusive,
                                                                bool readOnly, EngineError& error,
                                                                int busyTimeoutMs);

} // namespace vandrel
