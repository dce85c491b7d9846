/*
 * Keeps the process-wide engine choice as one mutex-guarded string, empty for local files, and
 * opens server connections only when it is set.
 */
#include "catalogdb/engineselection.h"

#include "catalogdb/postgres/pgconnection.h"
#include "catalogdb/serversettings.h"

#include <QMutex>

namespace vandrel {

namespace {
QMutex selectionMutex;
QString selectedServer; // empty: local files
} // namespace

void selectServerEngine(const QString& conninfo)
{
    QMutexLocker lock(&selectionMutex);
    // An empty conninfo is stored as one space so the choice still reads as the server;
    // serverConnectionInfo trims it back to empty, leaving libpq its defaults.
    selectedServer = conninfo.isEmpty() ? QStringLiteral(" ") : conninfo;
}

void selectEngine(const ServerSettings& settings)
{
    if (settings.isServer())
        selectServerEngine(settings.connectionInfo());
    else
        selectFileEngine();
}

void selectFileEngine()
{
    QMutexLocker lock(&selectionMutex);
    selectedServer.clear();
}

bool serverEngineSelected()
{
    QMutexLocker lock(&selectionMutex);
    return !selectedServer.isEmpty();
}

QString serverConnectionInfo()
{
    QMutexLocker lock(&selectionMutex);
    return selectedServer.trimmed();
}

std::optional<std::shared_ptr<Connection>> openOnSelectedServer(const QString& path, bool create, bool exclusive,
                                                                bool readOnly, EngineError& error, int busyTimeoutMs)
{
    if (!serverEngineSelected())
        return std::nullopt;
    // Once the server is selected the optional is always filled, so the caller does not fall back
    // to local files.
    return std::shared_ptr<Connection>(
        PgConnection::open(serverConnectionInfo(), path, create, exclusive, readOnly, error, busyTimeoutMs));
}

} // namespace vandrel
