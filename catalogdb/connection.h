#pragma once

#include "catalogdb/engineerror.h"
#include "catalogdb/field.h"
#include "catalogdb/index.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace vandrel {

class LogCheckpointer;

// What the engine layer knows of a stored table.
struct TableInfo {
    QString name; // as stored
    QList<Field> fields;
    QList<Index> indexes;
    int fieldIndex(const QString& name) const; // letter case ignored; -1 when absent
};

// One SQLite connection, shared by a Database and the recordsets opened on it, so a
// recordset that outlives its database fails cleanly instead of crashing.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    ~Connection();
    // busyTimeoutMs: how long a lock held by another connection is waited for (-1: the
    // program's usual wait).
    static std::shared_ptr<Connection> open(const QString& path, bool create, bool exclusive,
                                            bool readOnly, EngineError& error, int busyTimeoutMs = -1);

    sqlite3* handle() const { return db_; }
    // How long a lock held by another connection is waited for from now on (-1: the
    // program's usual wait).
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return busyTimeoutMs_; }
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }
    bool readOnly() const { return readOnly_; }
    bool exclusive() const { return exclusive_; }
    void close();

    // Write-ahead log checkpoints each time a commit leaves the log that many pages long;
    // inWorker: made on a connection and thread of their own (LogCheckpointer, for bulk
    // writing), so no commit waits for one, with the log kept below about limitPages
    // (0: twice pages); otherwise by the commit itself.
    void setLogCheckpoints(int pages, bool inWorker, int limitPages = 0);
    int logCheckpointPages() const { return logCheckpointPages_; }
    bool logCheckpointsInWorker() const { return checkpointer_ != nullptr; }

    // A prepared statement from the cache, reset and unbound. Null on error (error set).
    sqlite3_stmt* prepare(const QString& sql, EngineError& error);
    // Prepares sql that must hold exactly one statement (not cached).
    sqlite3_stmt* prepareSingle(const QString& sql, EngineError& error);

    // The error for the connection's last SQLite failure.
    EngineError errorFor(int rc, const QString& context = QString()) const;
    EngineError closedError() const;

    // Schema under which a file of "IN '<file>'" is attached; empty on failure.
    QString schemaFor(const QString& file);

    std::optional<TableInfo> tableInfo(const QString& table, EngineError& error);
    QStringList tableNames(); // in creation order, internal tables left out

    int transactionDepth = 0;
    int tempCounter = 0;

    static QList<std::weak_ptr<Connection>>& registry();

private:
    sqlite3* db_ = nullptr;
    QString path_;
    bool readOnly_ = false;
    bool exclusive_ = false;
    int busyTimeoutMs_ = -1;
    QHash<QString, sqlite3_stmt*> cache_;
    QHash<QString, QString> attached_;
    int logCheckpointPages_ = 1000; // SQLite's own default
    std::unique_ptr<LogCheckpointer> checkpointer_;
};

// Runs a statement that returns no rows; false with error set on failure.
bool execSql(Connection& c, const QString& sql, EngineError& error);

// Runs sql (a statement that returns no rows, such as building an index) on a second
// connection to c's file in a worker thread, and calls whileRunning on this thread once at
// the start and then about every 20 ms until it is done, so the window keeps answering
// during a long statement (and the caller may do other work beside it in the first call).
// The second connection gets c's page cache size and log checkpoint interval and the given
// busy timeout (-1: the usual wait). Where a second connection cannot be had (c is
// exclusive or closed) it runs on c, without whileRunning. False with error set on failure.
bool execSqlAside(Connection& c, const QString& sql, const std::function<void()>& whileRunning, EngineError& error,
                  int busyTimeoutMs = -1);
// The same for several statements, one after the other on the one second connection;
// the first that fails ends it (those before it stay done).
bool execSqlAside(Connection& c, const QStringList& statements, const std::function<void()>& whileRunning,
                  EngineError& error, int busyTimeoutMs = -1);

// Sets the pending error and returns false; for one-line error paths.
inline bool fail(const EngineError& e)
{
    PendingError::set(e);
    return false;
}

} // namespace vandrel
