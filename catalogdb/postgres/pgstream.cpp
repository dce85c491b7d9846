#include "catalogdb/postgres/pgstream.h"

#include "catalogdb/postgres/pgtext.h"
#include "catalogdb/postgres/pgwait.h"

#include <libpq-fe.h>

namespace vandrel {

namespace {

constexpr int stepFailed = 1; // as PgStatement's: the seat's connection holds the error

// Waits until the server has sent something more, the window turning meanwhile (a server
// that sorts, or waits for another seat's lock, before its first rows; a slow network).
// False when the connection failed, was closed or the wait was given up.
bool awaitInput(PgConnection& stream)
{
    return pgwait::awaitInput(stream.handle());
}

// The next whole row from a COPY under way, as PQgetCopyData gives it (its size, -1 at the
// end, -2 on failure).
int nextCopyRow(PgConnection& stream, char** row)
{
    for (;;) {
        PGconn* pg = stream.handle();
        if (!pg)
            return -2;
        const int size = PQgetCopyData(pg, row, 1);
        if (size != 0)
            return size;
        if (!awaitInput(stream))
            return -2;
    }
}

} // namespace

std::unique_ptr<Statement> PgConnection::prepareStreamed(const QString& sql, EngineError& error)
{
    // Prepared here first: a statement the server refuses fails now, as every statement
    // does, and the description gives the columns' names and types.
    std::unique_ptr<Statement> plain = prepareSingle(sql, error);
    if (!plain || !PgStreamStatement::suits(static_cast<const PgStatement&>(*plain), *this))
        return plain;
    auto self = std::static_pointer_cast<PgConnection>(shared_from_this());
    return std::make_unique<PgStreamStatement>(self, std::unique_ptr<PgStatement>(static_cast<PgStatement*>(plain.release())));
}

bool PgStreamStatement::suits(const PgStatement& statement, PgConnection& seat)
{
    return statement.params_.empty() && statement.afterwards_.isEmpty()
           && statement.seatTables_ == PgStatement::SeatTableUse::None && statement.sql_.startsWith("SELECT ")
           && seat.handle() && seat.transactionDepth == 0 && seat.implicitSavepoint.isEmpty()
           && !seat.transactionLost() && PQtransactionStatus(seat.handle()) == PQTRANS_IDLE;
}

PgStreamStatement::PgStreamStatement(std::shared_ptr<PgConnection> seat, std::unique_ptr<PgStatement> described)
    : seat_(seat), described_(std::move(described)), copySql_("COPY (" + described_->sql_ + ") TO STDOUT")
{
    described_->meta();
    visible_ = described_->visible_;
    kind_ = described_->kind_;
}

PgStreamStatement::~PgStreamStatement() { end(); }

void PgStreamStatement::reset()
{
    end();
    if (ordinary_)
        described_->reset();
}

bool PgStreamStatement::start()
{
    auto seat = seat_.lock();
    if (!seat || !seat->handle()) {
        state_ = State::Done;
        return false;
    }
    EngineError error;
    stream_ = PgConnection::open(seat->conninfo_, seat->path_, false, false, true, error, seat->busyTimeoutMs_);
    if (!stream_) {
        // No second connection to be had (the server's or the role's limit): the rows are
        // read on the seat's connection as every statement's.
        ordinary_ = true;
        return false;
    }
    state_ = State::Reading;
    // The server says COPY has begun only with its first rows (or its end).
    if (PQsendQuery(stream_->handle(), copySql_.constData()) != 1) {
        fail(nullptr);
        return false;
    }
    while (PQisBusy(stream_->handle()))
        if (!awaitInput(*stream_)) { // after it, the connection is open
            fail(nullptr);
            return false;
        }
    PGresult* r = PQgetResult(stream_->handle());
    if (PQresultStatus(r) != PGRES_COPY_OUT) {
        fail(r);
        return false;
    }
    PQclear(r);
    return true;
}

void PgStreamStatement::end()
{
    freeRow();
    if (stream_) {
        PGconn* pg = stream_->handle();
        // A read left before its last row: the server stops at once instead of sending
        // (or still sorting) the rest for nobody.
        if (pg && state_ == State::Reading && PQtransactionStatus(pg) == PQTRANS_ACTIVE) {
            if (PGcancel* cancel = PQgetCancel(pg)) {
                char why[256];
                PQcancel(cancel, why, int(sizeof why));
                PQfreeCancel(cancel);
            }
        }
        stream_->close();
        stream_.reset();
    }
    state_ = State::Idle;
}

void PgStreamStatement::freeRow()
{
    PQfreemem(row_);
    row_ = nullptr;
    blobAt_ = -1;
}

int PgStreamStatement::fail(pg_result* result, const QString& message)
{
    auto seat = seat_.lock();
    if (stream_) {
        stream_->noteFailure(result);
        if (seat) {
            seat->lastState_ = stream_->lastState_;
            seat->lastMessage_ = stream_->lastMessage_;
        }
    } else {
        PQclear(result);
    }
    if (seat && !message.isEmpty()) {
        seat->lastState_ = "XX000";
        seat->lastMessage_ = message;
    }
    end();
    state_ = State::Done;
    return stepFailed;
}

int PgStreamStatement::step()
{
    if (ordinary_)
        return described_->step();
    freeRow();
    if (state_ == State::Done)
        return Done;
    if (state_ == State::Idle && !start())
        return ordinary_ ? described_->step() : stepFailed;
    char* row = nullptr;
    const int size = nextCopyRow(*stream_, &row);
    PGconn* pg = stream_->handle();
    if (!pg) // closed with every connection of the process (Database::closeAll)
        return fail(nullptr, QStringLiteral("de verbinding is gesloten"));
    if (size > 0) {
        row_ = row;
        if (!pgtext::splitCopyRow(row_, size, int(kind_.size()), values_, lengths_))
            return fail(nullptr, QStringLiteral("een rij van de server heeft niet het verwachte aantal kolommen"));
        return RowReady;
    }
    if (size == -1) {
        // The end of the rows; only the command's own result says it ended well (a server
        // stopped or a read cut off in between ends the rows too).
        PGresult* r = PQgetResult(pg);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            return fail(r);
        PQclear(r);
        end();
        state_ = State::Done;
        return Done;
    }
    return fail(nullptr);
}

int PgStreamStatement::valueAt(int i) const
{
    if (!row_ || i < 0 || size_t(i) >= visible_.size())
        return -1;
    const int f = visible_[size_t(i)];
    return values_[size_t(f)] ? f : -1;
}

int PgStreamStatement::columnType(int i) const
{
    if (ordinary_)
        return described_->columnType(i);
    const int f = valueAt(i);
    return f < 0 ? Null : kind_[size_t(f)];
}

qint64 PgStreamStatement::columnInt64(int i) const
{
    if (ordinary_)
        return described_->columnInt64(i);
    const int f = valueAt(i);
    return f < 0 ? 0 : pgtext::toInt64(values_[size_t(f)], lengths_[size_t(f)], kind_[size_t(f)] == Float);
}

double PgStreamStatement::columnDouble(int i) const
{
    if (ordinary_)
        return described_->columnDouble(i);
    const int f = valueAt(i);
    return f < 0 ? 0 : pgtext::toDouble(values_[size_t(f)], lengths_[size_t(f)]);
}

const char* PgStreamStatement::columnText(int i) const
{
    if (ordinary_)
        return described_->columnText(i);
    const int f = valueAt(i);
    if (f < 0)
        return nullptr;
    return kind_[size_t(f)] == Blob ? static_cast<const char*>(columnBlob(i)) : values_[size_t(f)];
}

const void* PgStreamStatement::columnBlob(int i) const
{
    if (ordinary_)
        return described_->columnBlob(i);
    const int f = valueAt(i);
    if (f < 0)
        return nullptr;
    if (kind_[size_t(f)] != Blob)
        return values_[size_t(f)];
    if (blobAt_ != i) {
        blob_ = pgtext::decodeBytea(values_[size_t(f)], lengths_[size_t(f)]);
        blobAt_ = i;
    }
    return blob_.constData();
}

int PgStreamStatement::columnBytes(int i) const
{
    if (ordinary_)
        return described_->columnBytes(i);
    const int f = valueAt(i);
    if (f < 0)
        return 0;
    if (kind_[size_t(f)] == Blob) {
        columnBlob(i);
        return int(blob_.size());
    }
    return lengths_[size_t(f)];
}

} // namespace vandrel
