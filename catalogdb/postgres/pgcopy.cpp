#include "catalogdb/postgres/pgcopy.h"

#include "catalogdb/postgres/pgconnection.h"
#include "catalogdb/postgres/pgwait.h"

#include <libpq-fe.h>

#include <charconv>
#include <utility>

namespace vandrel {

namespace {

// A failure code of Statement::step(); the connection holds the error itself.
constexpr int failed = 1;

// libpq sends a text parameter up to its first zero byte: a value stops there here too, so
// a row stores the same whether it goes by COPY or by the prepared INSERT.
void appendCopyText(QByteArray& out, const char* text, qsizetype size)
{
    const char* run = text; // the plain characters since the last one escaped
    const char* const end = text + size;
    for (const char* p = text; p < end; ++p) {
        const char c = *p;
        if (c != '\0' && c != '\\' && c != '\t' && c != '\n' && c != '\r')
            continue;
        out.append(run, p - run);
        if (c == '\0')
            return;
        out.append(c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r", 2);
        run = p + 1;
    }
    out.append(run, end - run);
}

// Sends sql, which ends in a COPY ... FROM STDIN, and reads the answers up to that COPY.
// True: the connection takes the rows now. False: the first refusal, if any, in failure.
bool startCopy(PGconn* pg, const QByteArray& sql, PGresult*& failure)
{
    if (PQsendQuery(pg, sql.constData()) != 1)
        return false;
    while (PGresult* r = pgwait::getResult(pg)) {
        const auto status = PQresultStatus(r);
        if (status == PGRES_COPY_IN) {
            PQclear(r);
            return true;
        }
        if (status != PGRES_COMMAND_OK && !failure)
            failure = r;
        else
            PQclear(r);
    }
    return false;
}

} // namespace

// The values of the next row, bound as to a prepared statement with the same text as
// PgStatement gives them; it is never run itself. The values lie one after the other in
// one buffer kept from row to row.
class PgBulkInsert::Row final : public Statement {
public:
    explicit Row(int parameters) : slots_(size_t(parameters)) {}

    void reset() override {}
    void clearBindings() override
    {
        for (Slot& s : slots_)
            s.kind = Slot::Null;
        bytes_.resize(0); // keeps its capacity
    }
    int step() override { return failed; }
    bool busy() const override { return false; }
    void bindNull(int idx) override { put(idx, Slot::Null, nullptr, 0); }
    void bindInt64(int idx, qint64 value) override
    {
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        put(idx, Slot::Text, text, end - text);
    }
    void bindDouble(int idx, double value) override
    {
        const QByteArray text = QByteArray::number(value, 'g', 17);
        put(idx, Slot::Text, text.constData(), text.size());
    }
    void bindText(int idx, const char* utf8, qsizetype size, bool) override { put(idx, Slot::Text, utf8, size); }
    void bindBlob(int idx, const void* data, qsizetype size, bool) override { put(idx, Slot::Bytes, data, size); }
    int columnCount() const override { return 0; }
    int columnType(int) const override { return Null; }
    qint64 columnInt64(int) const override { return 0; }
    double columnDouble(int) const override { return 0; }
    const char* columnText(int) const override { return nullptr; }
    const void* columnBlob(int) const override { return nullptr; }
    int columnBytes(int) const override { return 0; }
    QString columnName(int) const override { return {}; }
    QString columnDeclType(int) const override { return {}; }
    QString columnTable(int) const override { return {}; }
    QString columnOrigin(int) const override { return {}; }

    // One line of COPY's text format.
    void appendTo(QByteArray& out) const
    {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (i)
                out += '\t';
            const Slot& s = slots_[i];
            const char* value = bytes_.constData() + s.offset;
            if (s.kind == Slot::Null)
                out.append("\\N", 2);
            else if (s.kind == Slot::Bytes) // bytea's hex form, its backslash escaped
                out += "\\\\x" + QByteArray::fromRawData(value, s.length).toHex();
            else
                appendCopyText(out, value, s.length);
        }
        out += '\n';
    }

private:
    struct Slot {
        enum Kind : char { Null, Text, Bytes };
        Kind kind = Null;
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    void put(int idx, Slot::Kind kind, const void* data, qsizetype size)
    {
        if (idx < 1 || size_t(idx) > slots_.size())
            return;
        Slot& s = slots_[size_t(idx - 1)];
        s = {kind, bytes_.size(), size};
        bytes_.append(static_cast<const char*>(data), size);
    }
    std::vector<Slot> slots_;
    QByteArray bytes_;
};

PgBulkInsert::PgBulkInsert(std::weak_ptr<PgConnection> conn, const QString& table, const QStringList& columns)
    : conn_(std::move(conn)), table_(table.toUtf8()),
      copySql_(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(u',')).toUtf8()),
      row_(std::make_unique<Row>(int(columns.size())))
{
}

PgBulkInsert::~PgBulkInsert() = default;

Statement& PgBulkInsert::row() { return *row_; }

void PgBulkInsert::addRow()
{
    row_->appendTo(data_);
    row_->clearBindings();
    ++rows_;
}

void PgBulkInsert::clear()
{
    data_.resize(0); // keeps its capacity for the next batch
    rows_ = 0;
    row_->clearBindings();
}

bool PgBulkInsert::send(EngineError& error, bool beforeCommit, std::function<bool()> replay)
{
    auto c = conn_.lock();
    if (!c || !c->handle()) {
        error = c ? c->closedError() : EngineError{EngineError::ObjectClosed, QStringLiteral("Het database-object is gesloten.")};
        return false;
    }
    if (rows_ == 0)
        return true;
    if (!c->ensureConnected()) {
        error = c->errorFor(failed);
        return false;
    }
    if (c->transactionLost()) {
        // The transaction went with a lost connection: nothing lands outside it.
        error = c->errorFor(c->failLostTransaction());
        return false;
    }
    // A batch that is its transaction's only work goes ahead, as a transaction of its own
    // whose answer is read before the next statement (PgConnection::openAheadCopy): the
    // server stores it while the program reads the next records. A refusal then rolls back
    // nothing but the batch, and the replay writes it row by row.
    const bool ahead = replay && beforeCommit && c->maySendAhead();
    PGconn* pg = c->handle();
    if (qEnvironmentVariableIsSet("VANDREL_PG_TRACE"))
        qInfo("pg: %s%s (%lld rijen)", ahead ? "(vooruit) " : "", copySql_.constData(), qint64(rows_));
    bool inTransaction = false;
    PGresult* failure = nullptr;
    PGresult* done = nullptr;
    bool copying = false;
    if (ahead) {
        if (!c->openAheadCopy(copySql_)) {
            error = c->errorFor(failed);
            return false;
        }
        copying = true;
    } else {
        if (!c->readyToSend()) {
            error = c->errorFor(failed);
            return false;
        }
        inTransaction = PQtransactionStatus(pg) == PQTRANS_INTRANS;
        // The savepoint and the COPY in one message: one round trip to begin, one to end.
        const QByteArray sql = inTransaction ? "SAVEPOINT jet_copy; " + copySql_ : copySql_;
        copying = startCopy(pg, sql, failure);
    }
    if (copying) {
        // In pieces of a megabyte: libpq takes at most an int's worth at a time.
        constexpr qsizetype piece = 1 << 20;
        bool sent = true;
        for (qsizetype at = 0; sent && at < data_.size(); at += piece)
            sent = PQputCopyData(pg, data_.constData() + at, int(std::min(piece, data_.size() - at))) == 1;
        if (PQputCopyEnd(pg, sent ? nullptr : "afgebroken") != 1)
            sent = false;
        if (ahead && sent) {
            // The COMMIT follows in the same message; the answer is read later.
            c->noteSentAhead(std::move(replay));
            c->noteBulkFilled(table_);
            return true;
        }
        while (PGresult* r = pgwait::getResult(pg)) {
            const auto status = PQresultStatus(r);
            if (status == PGRES_COPY_IN) {
                // The end never reached the server (the connection is gone).
                PQclear(r);
                break;
            }
            if (status == PGRES_COMMAND_OK && !done && !failure)
                done = r;
            else if (status != PGRES_COMMAND_OK && !failure)
                failure = r;
            else
                PQclear(r);
            if (PQstatus(pg) != CONNECTION_OK)
                break;
        }
        if (!sent && done) {
            PQclear(done);
            done = nullptr;
        }
    }
    if (failure || !done) {
        PQclear(done);
        // noteFailure takes the result (null: the connection's own message).
        error = c->errorFor(c->noteFailure(failure));
        if (PQstatus(pg) == CONNECTION_OK) {
            // Sent ahead, the batch was the whole transaction: it ends with the refusal,
            // and the BEGIN waits again for the transaction's next statement.
            PGresult* back = pgwait::exec(pg, ahead ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT jet_copy; RELEASE SAVEPOINT jet_copy");
            PQclear(back);
            if (ahead)
                c->deferBeginAgain();
        }
        return false;
    }
    c->noteChanges(done, false);
    c->noteBulkFilled(table_);
    PQclear(done);
    // The commit (or the release of the savepoint it was taken in) that follows releases
    // this savepoint too: a round trip per batch saved.
    if (inTransaction && !beforeCommit && !c->run("RELEASE SAVEPOINT jet_copy")) {
        error = c->errorFor(failed);
        return false;
    }
    return true;
}

std::unique_ptr<BulkInsert> PgConnection::bulkInsert(const QString& table, const QStringList& columns,
                                                     EngineError& error)
{
    if (!pg_) {
        error = closedError();
        return nullptr;
    }
    return std::make_unique<PgBulkInsert>(std::static_pointer_cast<PgConnection>(shared_from_this()), table, columns);
}

bool PgConnection::deferBegin()
{
    // Only the plain BEGIN of the outermost transaction, while writing in bulk; the server
    // is idle then (or busy only with the batch sent ahead, which it commits).
    if (!pg_ || !bulkWriting_ || replaying_ || transactionDepth != 0 || beginDeferred_
        || (PQtransactionStatus(pg_) != PQTRANS_IDLE && !sentAhead_))
        return false;
    beginDeferred_ = true;
    return true;
}

bool PgConnection::endsWithoutServer(bool commit)
{
    if (replaying_)
        return false;
    if (commit && std::exchange(committedAlong_, false))
        return true;
    return std::exchange(beginDeferred_, false);
}

bool PgConnection::readyToSend(bool withBegin)
{
    if (!pg_)
        return false;
    finishSentAhead();
    // Anything but the commit that went with them: that moment has passed.
    committedAlong_ = false;
    if (std::exchange(sentAheadFailed_, false))
        return false;
    if (withBegin && beginDeferred_) {
        beginDeferred_ = false;
        return run("BEGIN");
    }
    return true;
}

bool PgConnection::maySendAhead() const
{
    // The batch is the transaction's only work, the outermost level, and no other writer
    // holds rows for the commit that follows.
    return bulkWriting_ && beginDeferred_ && !replaying_ && !transactionLost_ && transactionDepth == 1
           && implicitSavepoint.isEmpty() && heldBack_.isEmpty();
}

void PgConnection::noteSentAhead(std::function<bool()> replay)
{
    beginDeferred_ = false;
    committedAlong_ = true;
    sentAhead_ = true;
    replay_ = std::move(replay);
}

// Batches sent ahead go in messages of this many transactions "BEGIN; COPY ...; COMMIT",
// each COPY taking the next batch once the one before is answered: the server starts the
// next batch's transaction as soon as it has committed one, without a round trip between.
constexpr int batchesPerMessage = 32;

bool PgConnection::openAheadCopy(const QByteArray& copySql)
{
    // The answer to the batch before comes first (its refused rows are written again before
    // these); the message's next COPY takes these rows if it is for the same table.
    bool open = false;
    takeAnswer(copySql == chainSql_, open);
    if (open) {
        beginDeferred_ = false;
        return true;
    }
    if (std::exchange(sentAheadFailed_, false))
        return false;
    committedAlong_ = false;
    QByteArray sql;
    for (int i = 0; i < batchesPerMessage; ++i)
        sql += "BEGIN; " + copySql + "; COMMIT; ";
    PGresult* failure = nullptr;
    if (!startCopy(pg_, sql, failure)) {
        // Refused before its first row (the rest of the message is skipped): the BEGIN
        // that ran is rolled back, the transaction's BEGIN waits again.
        noteFailure(failure);
        if (PQstatus(pg_) == CONNECTION_OK && PQtransactionStatus(pg_) != PQTRANS_IDLE)
            PQclear(pgwait::exec(pg_, "ROLLBACK"));
        return false;
    }
    chainSql_ = copySql;
    chainLeft_ = batchesPerMessage - 1;
    beginDeferred_ = false;
    return true;
}

void PgConnection::endOpenCopy()
{
    // Each COPY left in the message ends without rows (an empty transaction each), so the
    // message ends as it was meant to, without a refusal in the server's log.
    bool copying = true;
    while (copying) {
        copying = false;
        if (PQputCopyEnd(pg_, nullptr) != 1)
            break;
        while (PGresult* r = pgwait::getResult(pg_)) {
            copying = PQresultStatus(r) == PGRES_COPY_IN;
            PQclear(r);
            if (copying || PQstatus(pg_) != CONNECTION_OK)
                break;
        }
    }
    chainLeft_ = 0;
    if (PQstatus(pg_) == CONNECTION_OK && PQtransactionStatus(pg_) != PQTRANS_IDLE)
        PQclear(pgwait::exec(pg_, "ROLLBACK"));
}

bool PgConnection::finishSentAhead()
{
    bool open = false;
    return takeAnswer(false, open);
}

bool PgConnection::takeAnswer(bool keepNextCopy, bool& copyOpen)
{
    copyOpen = false;
    if (!sentAhead_ || !pg_)
        return true;
    sentAhead_ = false;
    const std::function<bool()> replay = std::exchange(replay_, {});
    // The answers to "BEGIN; COPY; COMMIT" after the BEGIN's: the COPY's, the COMMIT's, and
    // where the message goes on, the next BEGIN's and its COPY waiting for rows.
    PGresult* failure = nullptr;
    int done = 0;
    bool nextCopy = false;
    while (PGresult* r = pgwait::getResult(pg_)) {
        const auto status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK) {
            if (done++ == 0)
                noteChanges(r, false);
            PQclear(r);
        } else if (status == PGRES_COPY_IN) {
            PQclear(r);
            nextCopy = true;
            break;
        } else if (!failure) {
            failure = r;
        } else {
            PQclear(r);
        }
        if (PQstatus(pg_) != CONNECTION_OK)
            break;
    }
    if (nextCopy) {
        // The batch is stored; the next COPY of its message waits for rows.
        if (keepNextCopy && chainLeft_ > 0) {
            --chainLeft_;
            copyOpen = true;
        } else {
            endOpenCopy();
        }
        return true;
    }
    // The message has ended (or the rest of it was skipped after a refusal).
    chainLeft_ = 0;
    if (!failure && done >= 2)
        return true;
    if (PQstatus(pg_) != CONNECTION_OK || done > 0 || !replay) {
        // The connection went, or the commit itself failed: the rows are not stored, and
        // the next statement says so.
        noteFailure(failure);
        sentAheadFailed_ = true;
        return false;
    }
    // A row was refused, so none is stored and the transaction (nothing but these rows)
    // has ended. They are written again one by one in a transaction of their own, each
    // refusal reported as that row's, before anything of the transaction now under way
    // reaches the server.
    PQclear(failure);
    run("ROLLBACK");
    const bool deferred = std::exchange(beginDeferred_, false);
    replaying_ = true;
    bool stored = run("BEGIN") && replay();
    replaying_ = false;
    if (PQstatus(pg_) == CONNECTION_OK) {
        const auto state = PQtransactionStatus(pg_);
        if (state == PQTRANS_INTRANS)
            stored = run("COMMIT") && stored;
        else if (state == PQTRANS_INERROR)
            run("ROLLBACK");
    }
    // Unless the replay's handler ended the transaction under way.
    beginDeferred_ = deferred && transactionDepth > 0;
    if (!stored) {
        sentAheadFailed_ = true;
        return false;
    }
    return true;
}

pg_conn* PgConnection::answered()
{
    finishSentAhead();
    return pg_;
}

// While importing, a commit does not wait for the server's disk (as write-ahead logging with
// synchronous=NORMAL on the local file): a crash of the server can lose the last commits,
// never the database, and the import noted as under way is offered again. The setting
// is the session's own; other seats keep the server's.
void PgConnection::setBulkWriting(bool on, int)
{
    bulkWriting_ = on;
    if (!pg_ || PQstatus(pg_) != CONNECTION_OK)
        return;
    run(on ? "SET synchronous_commit = off" : "RESET synchronous_commit");
    if (on)
        return;
    // A table filled by COPY keeps the server's figures of when it was empty until
    // autovacuum comes by (a minute or more): until then the list grid's order and the
    // searches would read every row instead of their indexes. A small sample (3,000 rows)
    // of the indexed columns gives the row count and what those plans weigh in tens of
    // milliseconds; the server's own sample of every column (seconds for a wide table of
    // case-blind texts) follows with autovacuum, which a sample of some columns leaves
    // due.
    // Only the owner may sample: a person's seat leaves it to autovacuum (an update into a
    // full catalog changes its figures little; the first import is the owner's seat's).
    QList<QByteArray> filled = std::exchange(bulkFilled_, {});
    if (!ownsDatabase_)
        filled.clear();
    if (!filled.isEmpty())
        run("SET default_statistics_target = 10");
    for (const QByteArray& table : filled) {
        const char* values[] = {table.constData()};
        PGresult* r = pgwait::execParams(pg_,
                                   "SELECT string_agg(DISTINCT quote_ident(a.attname), ',') FROM pg_index i "
                                   "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
                                   "WHERE i.indrelid = $1::regclass",
                                   1, nullptr, values, nullptr, nullptr, 0);
        const QByteArray columns = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                                       ? QByteArray(PQgetvalue(r, 0, 0))
                                       : QByteArray();
        PQclear(r);
        run("ANALYZE " + table + (columns.isEmpty() ? QByteArray() : " (" + columns + ')'));
    }
    if (!filled.isEmpty())
        run("RESET default_statistics_target");
}

void PgConnection::noteBulkFilled(const QByteArray& table)
{
    if (!bulkFilled_.contains(table))
        bulkFilled_.append(table);
}

} // namespace vandrel
