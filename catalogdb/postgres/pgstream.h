#pragma once

#include "catalogdb/postgres/pgconnection.h"

#include <memory>
#include <vector>

namespace vandrel {

// A read stepped once from its first row to its last (a streamed recordset: the exports),
// with its rows handed over as the server sends them instead of as one result of every
// row: the client holds one row at a time, and writes the first rows while the server
// still reads the later ones. It runs as COPY (select) TO STDOUT on a read-only connection
// of its own, opened at the first step and closed at the last row, so the seat's
// connection stays free meanwhile (the list's own reads, a repaint). That other session
// sees what this one would only outside a transaction; PgConnection::prepareStreamed
// takes this way only then, and only for a plain SELECT without parameters or the
// session's own tables (ScanTemp), and otherwise reads as every statement does.
// Names and types of the columns come from the statement as prepared on the seat's
// connection, the values in the same text form, so both ways give the same values.
class PgStreamStatement final : public Statement {
public:
    PgStreamStatement(std::shared_ptr<PgConnection> seat, std::unique_ptr<PgStatement> described);
    ~PgStreamStatement() override;
    PgStreamStatement(const PgStreamStatement&) = delete;
    PgStreamStatement& operator=(const PgStreamStatement&) = delete;

    // Whether the statement may be read on another session (see above).
    static bool suits(const PgStatement& statement, PgConnection& seat);

    // Ends a read under way; the next step starts again from the first row.
    void reset() override;
    void clearBindings() override {}
    int step() override;
    bool busy() const override { return ordinary_ ? described_->busy() : state_ == State::Reading; }
    // No parameters: suits() leaves a statement with any to the ordinary way.
    void bindNull(int) override {}
    void bindInt64(int, qint64) override {}
    void bindDouble(int, double) override {}
    void bindText(int, const char*, qsizetype, bool) override {}
    void bindBlob(int, const void*, qsizetype, bool) override {}
    int columnCount() const override { return described_->columnCount(); }
    int columnType(int i) const override;
    qint64 columnInt64(int i) const override;
    double columnDouble(int i) const override;
    const char* columnText(int i) const override;
    const void* columnBlob(int i) const override;
    int columnBytes(int i) const override;
    QString columnName(int i) const override { return described_->columnName(i); }
    QString columnDeclType(int i) const override { return described_->columnDeclType(i); }
    QString columnTable(int i) const override { return described_->columnTable(i); }
    QString columnOrigin(int i) const override { return described_->columnOrigin(i); }

private:
    bool start();
    // Ends the read: a COPY still sending is cancelled, the connection closed.
    void end();
    void freeRow();
    // Notes the failure on the seat's connection (where errorFor reads it); the step's code.
    int fail(pg_result* result, const QString& message = QString());
    // The result column of visible column i with a value on the current row, or -1.
    int valueAt(int i) const;

    std::weak_ptr<PgConnection> seat_;
    std::unique_ptr<PgStatement> described_;
    QByteArray copySql_;
    std::vector<int> visible_; // result column of each visible column
    std::vector<int> kind_;    // Statement::ColumnType per result column
    std::shared_ptr<PgConnection> stream_;
    enum class State { Idle, Reading, Done } state_ = State::Idle;
    // No connection of its own to be had: read on the seat's connection as described_.
    bool ordinary_ = false;
    char* row_ = nullptr; // the current row as libpq gave it, split in place
    std::vector<const char*> values_;
    std::vector<int> lengths_;
    mutable QByteArray blob_;
    mutable int blobAt_ = -1;
};

} // namespace vandrel
