#pragma once

#include "catalogdb/connection.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace vandrel {

class PgConnection;

// A bulk insert on the server: the rows go as one COPY ... FROM STDIN in text format (the
// same text each value would have as a parameter of the prepared INSERT, so the server's
// input functions store the same values and refuse the same ones). Inside a transaction a
// savepoint is taken before it, so a refused batch leaves the transaction usable.
class PgBulkInsert final : public BulkInsert {
public:
    PgBulkInsert(std::weak_ptr<PgConnection> conn, const QString& table, const QStringList& columns);
    ~PgBulkInsert() override;

    Statement& row() override;
    void addRow() override;
    qsizetype rowCount() const override { return rows_; }
    bool send(EngineError& error, bool beforeCommit, std::function<bool()> replay) override;
    void clear() override;

private:
    class Row;
    std::weak_ptr<PgConnection> conn_;
    QByteArray table_;
    QByteArray copySql_;
    std::unique_ptr<Row> row_;
    QByteArray data_; // the rows in COPY's text format
    qsizetype rows_ = 0;
};

} // namespace vandrel
