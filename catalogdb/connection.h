#pragma once

// The engine port: what the engine layer (databases, recordsets, the keyed writer, the
// scan file build) needs of a database engine. An adapter per engine implements it
// (catalogdb/sqlite/, catalogdb/postgres/); nothing outside catalogdb sees it.

#include "catalogdb/engineerror.h"
#include "catalogdb/field.h"
#include "catalogdb/index.h"
#include "catalogdb/jetsql.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vandrel {

// What the engine layer knows of a stored table.
struct TableInfo {
    QString name; // as stored
    QList<Field> fields;
    QList<Index> indexes;
    int fieldIndex(const QString& name) const; // letter case ignored; -1 when absent
};

// One prepared statement of an adapter. Parameters are numbered from 1, columns from 0.
// The step results and column types keep one numbering for every engine.
class Statement {
public:
    enum : int { RowReady = 100, Done = 101 }; // step(); any other value is a failure code
    enum ColumnType : int { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

    virtual ~Statement() = default;
    // Ready to run again from the start; bindings are kept.
    virtual void reset() = 0;
    virtual void clearBindings() = 0;
    // RowReady, Done or a failure code for Connection::errorFor.
    virtual int step() = 0;
    // Stepped and not yet at its end or reset.
    virtual bool busy() const = 0;

    virtual void bindNull(int idx) = 0;
    virtual void bindInt64(int idx, qint64 value) = 0;
    virtual void bindDouble(int idx, double value) = 0;
    // UTF-8 text; stable: the bytes stay valid until the next step or reset (no copy).
    virtual void bindText(int idx, const char* utf8, qsizetype size, bool stable = false) = 0;
    virtual void bindBlob(int idx, const void* data, qsizetype size, bool stable = false) = 0;

    virtual int columnCount() const = 0;
    virtual int columnType(int i) const = 0;
    virtual qint64 columnInt64(int i) const = 0;
    virtual double columnDouble(int i) const = 0;
    // UTF-8, zero-terminated; valid until the statement moves. Asked before columnBytes.
    virtual const char* columnText(int i) const = 0;
    virtual const void* columnBlob(int i) const = 0;
    virtual int columnBytes(int i) const = 0;
    virtual QString columnName(int i) const = 0;
    // The declared type of a column of a table (empty for an expression).
    virtual QString columnDeclType(int i) const = 0;
    // The table and column a result column comes from; empty for an expression.
    virtual QString columnTable(int i) const = 0;
    virtual QString columnOrigin(int i) const = 0;
};

// Rows of one table sent to the engine in bulk, where the engine takes many rows in one
// go much faster than one statement each (the server's COPY). Each row's values are bound
// to row() as to a prepared INSERT of the same columns, with the same binding, and taken
// with addRow(); send() stores the rows taken since the last send or clear.
class BulkInsert {
public:
    virtual ~BulkInsert() = default;
    // Takes values like a statement; parameters are the columns in the order given.
    virtual Statement& row() = 0;
    // The values bound to row() become the next row to send; the bindings are cleared.
    virtual void addRow() = 0;
    virtual qsizetype rowCount() const = 0;
    // Stores every row taken, or none: false with error set when the engine refuses any
    // of them (a transaction under way stays usable, as after a refused statement).
    // beforeCommit: the transaction (or savepoint) under way is committed (released) right
    // after, which ends whatever the engine kept to undo the rows, so nothing else need.
    // replay (given with beforeCommit): the engine may send the rows and that commit ahead
    // and go on without waiting for the server's answer (the commit that follows then has
    // nothing left to do), so the server stores them while the caller makes the next ones
    // ready. The answer is read before anything else reaches the engine, or at
    // Connection::finishSentAhead; if the rows were refused then, none is stored and replay
    // is called, in a transaction of its own, to write them again row by row (false from
    // replay: an error of the database as a whole, which the engine then reports).
    virtual bool send(EngineError& error, bool beforeCommit, std::function<bool()> replay) = 0;
    virtual void clear() = 0;
};

// One connection of an adapter, shared by a Database and the recordsets opened on it, so a
// recordset that outlives its database fails cleanly instead of crashing.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    enum class Engine { Sqlite, Postgres };

    virtual ~Connection() = default;
    // A database of the engine chosen for the process (selectEngine): a file for SQLite,
    // the file's place on the server for PostgreSQL. busyTimeoutMs: how long a lock held by
    // another connection is waited for (-1: the program's usual wait).
    static std::shared_ptr<Connection> open(const QString& path, bool create, bool exclusive, bool readOnly,
                                            EngineError& error, int busyTimeoutMs = -1);

    virtual Engine engine() const = 0;
    SqlDialect dialect() const { return engine() == Engine::Sqlite ? SqlDialect::Sqlite : SqlDialect::Postgres; }
    // The statement that starts a transaction (readOnly: one that only reads).
    virtual QString beginSql(bool readOnly) const = 0;
    // CREATE TABLE with these column definitions (and whatever the engine adds to a table).
    virtual QString createTableSql(const QString& table, const QStringList& columnDefinitions) const;
    virtual void setBusyTimeout(int milliseconds) = 0;
    int busyTimeout() const { return busyTimeoutMs_; }
    virtual bool isOpen() const = 0;
    const QString& path() const { return path_; }
    bool readOnly() const { return readOnly_; }
    bool exclusive() const { return exclusive_; }
    virtual void close() = 0;

    // Write-ahead log checkpoints (engines with such a log; a no-op elsewhere).
    // limitPages: the log kept below about that many pages while checkpoints run in the
    // worker (0: twice pages).
    virtual void setLogCheckpoints(int pages, bool inWorker, int limitPages = 0);
    virtual int logCheckpointPages() const { return 0; }
    virtual bool logCheckpointsInWorker() const { return false; }
    // For long bulk writes (the import): larger caches, fewer waits for the disk.
    // logPages: the log checkpoint interval while on; off folds the log back and truncates it.
    virtual void setBulkWriting(bool on, int logPages);

    // A prepared statement from the cache, reset and unbound. Null on error (error set).
    virtual Statement* prepare(const QString& sql, EngineError& error) = 0;
    // Prepares sql that must hold exactly one statement (not cached).
    virtual std::unique_ptr<Statement> prepareSingle(const QString& sql, EngineError& error) = 0;
    // The same for a read that is stepped once from its first row to its last while this
    // connection goes on with other work: the engine may hand the rows over as they come
    // instead of all at once. The default is prepareSingle.
    virtual std::unique_ptr<Statement> prepareStreamed(const QString& sql, EngineError& error)
    {
        return prepareSingle(sql, error);
    }

    // The error for a failure code of step() (or of the connection's last failure).
    virtual EngineError errorFor(int code, const QString& context = QString()) const = 0;
    EngineError closedError() const;

    // Schema of "IN '<file>'" (attached or on the server); empty on failure.
    virtual QString schemaFor(const QString& file) = 0;

    virtual std::optional<TableInfo> tableInfo(const QString& table, EngineError& error) = 0;
    // Whether the engine holds an index of that name beside the classic ones (an index of
    // the engine's own, which tableInfo leaves out); false where it keeps none.
    virtual bool hasEngineIndex(const QString& name) { Q_UNUSED(name); return false; }
    // Whether this login may create, change and drop tables and indexes (on the office
    // server only the database's owner; a file's user always).
    virtual bool mayChangeSchema() const { return true; }
    virtual QStringList tableNames() = 0; // in creation order, internal tables left out

    // Waits for the engine's answer to rows sent ahead (BulkInsert::send) and writes them
    // again row by row if they were refused. False (the engine's error noted) when they
    // could not be stored. Whoever gave the replay calls it before the replay's objects go.
    virtual bool finishSentAhead() { return true; }

    // Rows changed by the last statement; row id of the last insert.
    virtual qint64 changes() const = 0;
    virtual qint64 lastInsertRowid() const = 0;
    // A number that grows with every change any seat makes to the database's tables, where
    // the engine keeps one (the server); nullopt elsewhere.
    virtual std::optional<qint64> changeStamp() { return std::nullopt; }
    // Moves the change count on by one, after a commit that other seats must notice: the
    // count itself is not transactional, so a seat that read it while that transaction
    // was still open reads a higher one now. True where the engine keeps no count.
    virtual bool advanceChangeStamp() { return true; }
    // Runs a statement of the engine's own SQL that returns one row of server functions
    // (an advisory lock), exactly once and without a recordset's copy; its first row as
    // text, or nullopt with the error set (also where the engine has no such functions).
    virtual std::optional<QList<QByteArray>> selectServerRow(const QByteArray& sql, EngineError& error);
    // Ends every statement left stepping, so it holds no lock.
    virtual void resetActiveStatements() = 0;

    // A bulk insert of these columns (names quoted as stored) into table, where the
    // engine has one; null elsewhere (rows then go one statement each).
    virtual std::unique_ptr<BulkInsert> bulkInsert(const QString& table, const QStringList& columns,
                                                   EngineError& error);

    // Rows a writer holds back to send in bulk must reach the engine before anything that
    // could see or end them: every transaction boundary (begin, commit, savepoint) and
    // every other statement through the database. A writer that holds rows back enlists
    // here; send() and drop() come from the database.
    class HeldBackRows {
    public:
        virtual ~HeldBackRows() = default;
        // Sends the rows; false with the pending error set when they could not be stored.
        // beforeCommit: as BulkInsert::send.
        virtual bool sendHeldBack(bool beforeCommit) = 0;
        // Forgets them (the transaction they were for is rolled back).
        virtual void dropHeldBack() = 0;
    };
    void enlistHeldBack(HeldBackRows* rows);
    void withdrawHeldBack(HeldBackRows* rows);
    // False with the pending error set when some could not be stored.
    bool sendHeldBack(bool beforeCommit = false);
    void dropHeldBack();

    // Runs statements that return no rows on a second connection in a worker thread,
    // calling whileRunning about every 20 ms (see execSqlAside); the default runs them here.
    virtual bool execAside(const QStringList& statements, const std::function<void()>& whileRunning,
                           EngineError& error, int busyTimeoutMs);

    int transactionDepth = 0;
    int tempCounter = 0;

    static QList<std::weak_ptr<Connection>>& registry();

protected:
    // Every adapter's open ends here: the connection joins the process's list.
    static void enlist(const std::shared_ptr<Connection>& c);
    bool runHere(const QStringList& statements, EngineError& error, int busyTimeoutMs);

    QString path_;
    QList<HeldBackRows*> heldBack_;
    bool readOnly_ = false;
    bool exclusive_ = false;
    int busyTimeoutMs_ = -1;
};

// Runs a statement that returns no rows; false with error set on failure.
bool execSql(Connection& c, const QString& sql, EngineError& error);

// Runs sql (a statement that returns no rows, such as building an index) on a second
// connection to c's database in a worker thread, and calls whileRunning on this thread once
// at the start and then about every 20 ms until it is done, so the window keeps answering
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
