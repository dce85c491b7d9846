#pragma once

#include "catalogdb/connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vandrel {

class LogCheckpointer;

// The SQLite adapter's statement.
class SqliteStatement final : public Statement {
public:
    explicit SqliteStatement(sqlite3_stmt* s) : s_(s) {}
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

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

    sqlite3_stmt* handle() const { return s_; }

private:
    sqlite3_stmt* s_;
};

// The SQLite adapter: one database file.
class SqliteConnection final : public Connection {
public:
    ~SqliteConnection() override;
    static std::shared_ptr<SqliteConnection> open(const QString& path, bool create, bool exclusive, bool readOnly,
                                                  EngineError& error, int busyTimeoutMs = -1);

    sqlite3* handle() const { return db_; }

    Engine engine() const override { return Engine::Sqlite; }
    QString beginSql(bool readOnly) const override;
    void setBusyTimeout(int milliseconds) override;
    bool isOpen() const override { return db_ != nullptr; }
    void close() override;

    // Write-ahead log checkpoints each time a commit leaves the log that many pages long;
    // inWorker: made on a connection and thread of their own (LogCheckpointer, for bulk
    // writing), so no commit waits for one, with the log kept below about limitPages
    // (0: twice pages); otherwise by the commit itself.
    void setLogCheckpoints(int pages, bool inWorker, int limitPages = 0) override;
    int logCheckpointPages() const override { return logCheckpointPages_; }
    bool logCheckpointsInWorker() const override { return checkpointer_ != nullptr; }
    void setBulkWriting(bool on, int logPages) override;

    Statement* prepare(const QString& sql, EngineError& error) override;
    std::unique_ptr<Statement> prepareSingle(const QString& sql, EngineError& error) override;
    EngineError errorFor(int rc, const QString& context = QString()) const override;
    QString schemaFor(const QString& file) override;
    std::optional<TableInfo> tableInfo(const QString& table, EngineError& error) override;
    QStringList tableNames() override;
    qint64 changes() const override;
    qint64 lastInsertRowid() const override;
    void resetActiveStatements() override;
    bool execAside(const QStringList& statements, const std::function<void()>& whileRunning, EngineError& error,
                   int busyTimeoutMs) override;

private:
    SqliteConnection() = default;
    sqlite3_stmt* prepareRaw(sqlite3* db, const QString& sql, EngineError& error) const;
    sqlite3_stmt* cachedRaw(const QString& sql, EngineError& error);
    sqlite3* db_ = nullptr;
    QHash<QString, SqliteStatement*> cache_;
    QHash<QString, QString> attached_;
    int logCheckpointPages_ = 1000; // SQLite's own default
    std::unique_ptr<LogCheckpointer> checkpointer_;
};

// The SQLite handle under a connection; null for another engine (SQLite-only tools and tests).
sqlite3* sqliteHandle(const Connection& c);

} // namespace vandrel
