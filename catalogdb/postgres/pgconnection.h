#pragma once

#include "catalogdb/connection.h"

#include <memory>
#include <QByteArray>
#include <QHash>

#include <functional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vandrel {

class PgConnection;
class PgStreamStatement;

// The PostgreSQL adapter's statement: prepared on the server at its first run (again after
// a reconnect); the whole result is read at once and stepped through here (a one-pass read
// of many rows goes through PgStreamStatement instead, pgstream.h).
class PgStatement final : public Statement {
public:
    // How a statement meets the tables whose rows are each session's own (ScanTemp).
    enum class SeatTableUse { None, Rows, Shape };
    PgStatement(std::weak_ptr<PgConnection> conn, QByteArray sql, int parameters, QByteArray afterwards,
                SeatTableUse seatTables = SeatTableUse::None);
    ~PgStatement() override;
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // Prepares it on the server now; false with the connection's error noted.
    bool prepareOn(PgConnection& c) { return ensurePrepared(c); }

    void reset() override;
    void clearBindings() override;
    int step() override;
    bool busy() const override;
    void bindNull(int idx) override;
    void bindInt64(int idx, qint64 value) override;
    void bindDouble(int idx, double value) override;
    void bindText(int idx, const char* utf8, qsizetype size, bool stable) override;
    void bindBlob(int idx, const void* data, qsizetype size, bool stable) override;
    int columnCount() const override;
    int columnType(int i) const override;
    qint64 columnInt64(int i) const override;
    double columnDouble(int i) const override;
    const char* columnText(int i) const override;
    const void* columnBlob(int i) const override;
    int columnBytes(int i) const override;
    QString columnName(int i) const override;
    QString columnDeclType(int i) const override;
    QString columnTable(int i) const override;
    QString columnOrigin(int i) const override;

private:
    friend class PgStreamStatement; // reads the description and the statement's text
    struct Param {
        bool null = true;
        bool binary = false;
        QByteArray value;
    };
    int field(int i) const { return visible_[size_t(i)]; }
    void clearResult();
    // Prepared on the server in the connection's present session; false with the error noted.
    bool ensurePrepared(PgConnection& c);
    // The result, or before the first run the server's description of it (null when none).
    const pg_result* meta() const;
    void takeColumns(const pg_result* r);

    std::weak_ptr<PgConnection> conn_;
    QByteArray sql_;
    QByteArray afterwards_; // run after a successful run (a temporary table's row ids)
    SeatTableUse seatTables_ = SeatTableUse::None;
    QByteArray name_;       // of the prepared statement on the server
    int preparedIn_ = -1;   // the connection's generation it was prepared in
    std::vector<Param> params_;
    pg_result* result_ = nullptr;
    mutable pg_result* description_ = nullptr;
    mutable bool described_ = false;
    int row_ = -1;
    int rows_ = 0;
    std::vector<int> visible_;  // result columns shown (the hidden row id left out)
    std::vector<int> kind_;     // Statement::ColumnType per result column
    mutable QByteArray blob_;   // the current blob value, decoded
    mutable int blobAt_ = -1;
};

// A lock on the server, held on a connection of its own until destroyed or until this
// process dies (the server ends the lock with the connection): for the steps inside the
// engine layer that one seat at a time may take.
class PgSessionLock {
public:
    enum class Outcome { Taken, Busy, Failed };
    static std::unique_ptr<PgSessionLock> tryTake(const QString& conninfo, qint64 key, Outcome& outcome,
                                                  EngineError& error);
    ~PgSessionLock();
    PgSessionLock(const PgSessionLock&) = delete;
    PgSessionLock& operator=(const PgSessionLock&) = delete;

private:
    explicit PgSessionLock(pg_conn* pg) : pg_(pg) {}
    pg_conn* pg_;
};

// The PostgreSQL adapter. A classic database file is a schema of the office's database,
// named after the file ("VD-CLNT4.MDB" is schema vd_clnt4); the connection's search path
// is that schema and then jet (citext, the type domains, the dialect's functions).
class PgConnection final : public Connection {
public:
    ~PgConnection() override;
    static std::shared_ptr<PgConnection> open(const QString& conninfo, const QString& path, bool create,
                                              bool exclusive, bool readOnly, EngineError& error,
                                              int busyTimeoutMs = -1);
    // The schema a database file becomes on the server.
    static QString schemaName(const QString& file);
    // Whether the schema of that file exists on the server (nullopt: server not reached).
    static std::optional<bool> schemaExists(const QString& conninfo, const QString& file, EngineError& error);
    // Removes the schema of that file with everything in it.
    static bool dropSchema(const QString& conninfo, const QString& file, EngineError& error);
    // Gives the schema of fromFile the name of toFile's, in one step; false (error set) when
    // that one exists already.
    static bool renameSchema(const QString& conninfo, const QString& fromFile, const QString& toFile,
                             EngineError& error);

    pg_conn* handle() const { return pg_; }
    const QString& schema() const { return schema_; }

    Engine engine() const override { return Engine::Postgres; }
    QString beginSql(bool readOnly) const override;
    QString createTableSql(const QString& table, const QStringList& columnDefinitions) const override;
    void setBusyTimeout(int milliseconds) override;
    bool isOpen() const override { return pg_ != nullptr; }
    void close() override;

    Statement* prepare(const QString& sql, EngineError& error) override;
    std::unique_ptr<Statement> prepareSingle(const QString& sql, EngineError& error) override;
    // Rows handed over as the server sends them, on a connection of the read's own (pgstream.cpp).
    std::unique_ptr<Statement> prepareStreamed(const QString& sql, EngineError& error) override;
    EngineError errorFor(int code, const QString& context = QString()) const override;
    QString schemaFor(const QString& file) override;
    std::optional<TableInfo> tableInfo(const QString& table, EngineError& error) override;
    bool hasEngineIndex(const QString& name) override;
    bool mayChangeSchema() const override { return ownsDatabase_; }
    QStringList tableNames() override;
    qint64 changes() const override { return changes_; }
    qint64 lastInsertRowid() const override { return lastInsertRowid_; }
    void resetActiveStatements() override {}
    std::optional<qint64> changeStamp() override;
    // COPY and the import's commits (pgcopy.cpp).
    std::unique_ptr<BulkInsert> bulkInsert(const QString& table, const QStringList& columns,
                                           EngineError& error) override;
    void setBulkWriting(bool on, int logPages) override;
    bool advanceChangeStamp() override;
    std::optional<QList<QByteArray>> selectServerRow(const QByteArray& sql, EngineError& error) override;

    // Runs sql that returns no rows and no parameters; false with lastError set. Outside
    // any transaction begun but not yet sent (see deferBegin).
    bool run(const QByteArray& sql);

    // The import's batches, while writing in bulk: a BEGIN waits to go with the
    // transaction's first statement, so a batch that holds nothing but its rows goes to the
    // server as one "BEGIN; COPY ...; COMMIT" whose answer is read later (pgcopy.cpp), while
    // the program reads the next records. True: the transaction begins later, nothing sent.
    bool deferBegin();
    // A COMMIT or ROLLBACK with nothing to do on the server: nothing was sent since the
    // deferred BEGIN, or the commit went with the rows. True: done.
    bool endsWithoutServer(bool commit);
    // Before a statement goes out: the answer to rows sent ahead is read and (withBegin) a
    // deferred BEGIN sent. False with the error noted (also a failure of rows sent ahead
    // noticed since).
    bool readyToSend(bool withBegin = true);
    // Whether rows sent now with the commit that follows right after may go ahead.
    bool maySendAhead() const;
    // The connection in COPY for rows to go ahead, in a transaction of their own whose
    // COMMIT follows in the same message (after the answer to the batch before). False
    // with the error noted.
    bool openAheadCopy(const QByteArray& copySql);
    // The rows and their commit went out as one; replay writes them again if refused.
    void noteSentAhead(std::function<bool()> replay);
    // Rows that were to go ahead were refused at once: their transaction was rolled back
    // on the server, and its BEGIN waits again for the next statement.
    void deferBeginAgain()
    {
        beginDeferred_ = true;
        chainLeft_ = 0;
    }
    bool finishSentAhead() override;
    bool replaying() const { return replaying_; }
    // The same beside a transaction under way: its failure does not spoil the transaction.
    bool runBeside(const QByteArray& sql);
    // The connection after a loss: reconnects when no transaction was under way (the one
    // that was is gone with the connection, which is reported once). False: still down.
    bool ensureConnected();
    int generation() const { return generation_; }
    // Takes the failure of a result (or of the connection) as the last error; returns a
    // step failure code.
    int noteFailure(pg_result* result);
    // After a reconnect, the transaction that was under way is lost until rolled back.
    bool transactionLost() const { return transactionLost_; }
    bool lastWasRollbackTo() const { return rolledBackTo_; }
    int failLostTransaction();
    // A statement while another waits for the server on this connection (events ran
    // meanwhile): refused at once; returns a step failure code.
    int refuseWhileWaiting();
    void noteLostTransactionStep(bool rollbackTo, bool ended);
    void noteChanges(pg_result* result, bool insert);
    // The session's own copy of the seat tables (made from the schema's table on first use,
    // again after a reconnect); false with the error noted.
    bool ensureSeatTables();
    // The schema's seat table was changed, made or dropped: the session's copy follows at
    // its next use.
    void seatTablesReshaped();
    // Whether a stored table name is one whose rows each session keeps to itself.
    static bool isSeatTable(const QString& storedName);
    // A table that took rows in bulk: the end of bulk writing has the server count them
    // again (ANALYZE), so its plans use the indexes at once instead of after autovacuum.
    void noteBulkFilled(const QByteArray& table);
    // The declared type of a table's column (by the table's oid and column number).
    QString declaredType(unsigned tableOid, int column);
    QString tableNameOf(unsigned tableOid);
    // Tables or columns were made, renamed or dropped.
    void namesChanged() { namesLoaded_ = -1; tableNames_.clear(); columns_.clear(); }
    QString columnNameOf(unsigned tableOid, int column);
    // A savepoint that began the transaction (SQLite's way): its release commits.
    QByteArray implicitSavepoint;

private:
    friend class PgStreamStatement; // opens its connection alike and reports its errors here
    QList<QByteArray> bulkFilled_;
    bool bulkWriting_ = false;
    bool ownsDatabase_ = false;   // the login owns the database: may build and upgrade
    bool beginDeferred_ = false;  // the transaction's BEGIN waits for its first statement
    bool committedAlong_ = false; // the COMMIT went out with the rows sent ahead
    bool replaying_ = false;      // rows sent ahead and refused are being written again
    bool sentAhead_ = false;      // the server's answer to rows sent ahead is still to be read
    bool sentAheadFailed_ = false; // they were not stored: said at the next statement
    std::function<bool()> replay_;
    QByteArray chainSql_; // the COPY of the message of batches under way
    int chainLeft_ = 0;   // its COPYs still to come after the one sent last
    // Reads the answer to rows sent ahead; keepNextCopy: the message's next COPY stays open
    // for the caller's rows (copyOpen), otherwise it is ended unused.
    bool takeAnswer(bool keepNextCopy, bool& copyOpen);
    void endOpenCopy();
    // pg_ once the answer to rows sent ahead is read (for the lookups beside the statements).
    pg_conn* answered();
    PgConnection() = default;
    bool connect(EngineError& error);
    bool setUpSession(EngineError& error);
    QByteArray adapt(const QString& sql, int& parameters, QByteArray& afterwards,
                     PgStatement::SeatTableUse& seatTables) const;

    pg_conn* pg_ = nullptr;
    QString conninfo_;
    QString schema_;
    int generation_ = 0;
    int seatTablesIn_ = -1; // the generation whose session has its seat tables, committed
    bool transactionLost_ = false;
    bool rolledBackTo_ = false;
    QByteArray lastState_;
    QString lastMessage_;
    qint64 changes_ = 0;
    qint64 lastInsertRowid_ = 0;
    QHash<QString, PgStatement*> cache_;
    struct ColumnInfo {
        QString name;
        QString declared;
    };
    // Names of tables and columns by their lower case: the dialect's names ignore case, the
    // server's quoted names do not, so every name is written as it is stored.
    QString storedName(const QString& name) const;
    // " (a, b, ...)": the visible columns of a table in the search path, in their order.
    QString columnList(const QString& table) const;
    void loadNames() const;
    mutable QHash<QString, QString> names_;
    mutable qint64 namesLoaded_ = -1; // monotonic ms; -1: to be read
    QHash<unsigned, QString> tableNames_;
    QHash<quint64, ColumnInfo> columns_;
};

} // namespace vandrel
