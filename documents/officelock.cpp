#include "documents/officelock.h"

#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/engineerror.h"

#include <QMutex>
#include <QSet>

#include <utility>

namespace vandrel {

namespace {

// The holds of this process's connections, by connection, kind and key: the server grants
// a session its own lock again, so two windows on one connection are told apart here.
QMutex heldMutex;
QSet<QPair<const void*, qint64>> heldHere;

QPair<const void*, qint64> heldEntry(const void* connection, int kind, int key)
{
    return {connection, (qint64(kind) << 32) | quint32(key)};
}

} // namespace

bool OfficeLock::onServer(Database* db)
{
    return db && db->isOpen() && db->connection() && db->connection()->engine() == Connection::Engine::Postgres;
}

OfficeLock::~OfficeLock()
{
    release();
}

OfficeLock::OfficeLock(OfficeLock&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), connection_(std::exchange(other.connection_, nullptr)), backend_(std::exchange(other.backend_, 0)),
      kind_(std::exchange(other.kind_, 0)), key_(std::exchange(other.key_, 0))
{
}

OfficeLock& OfficeLock::operator=(OfficeLock&& other) noexcept
{
    if (this != &other) {
        release();
        db_ = std::exchange(other.db_, nullptr);
        connection_ = std::exchange(other.connection_, nullptr);
        backend_ = std::exchange(other.backend_, 0);
        kind_ = std::exchange(other.kind_, 0);
        key_ = std::exchange(other.key_, 0);
    }
    return *this;
}

int OfficeLock::keyFor(Kind kind, const QString& name)
{
    QString text = name;
    if (kind == Kind::OrderFile) {
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        text = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // FNV-1a over the UTF-8 of the folded name: the same number on every seat and every
    // run (qHash is seeded per process).
    quint32 hash = 2166136261u;
    for (const char c : text.toCaseFolded().toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    // Zero means "nothing held" here.
    return hash == 0 ? 1 : int(hash);
}

namespace {

// The lock functions run once each, straight on the connection: through a recordset a
// SELECT without a table is copied into a temporary table first.
std::optional<QList<QByteArray>> serverRow(Database* db, const QString& sql)
{
    EngineError error;
    auto row = db->connection()->selectServerRow(sql.toLatin1(), error);
    if (!row)
        PendingError::set(error);
    return row;
}

bool isTrue(const QByteArray& value) { return value == "t"; }

} // namespace

OfficeLock::Outcome OfficeLock::tryTake(Database* db, Kind kind, const QString& name)
{
    release();
    if (!onServer(db))
        return Outcome::Taken;
    return takeKey(db, int(kind), keyFor(kind, name));
}

OfficeLock::Outcome OfficeLock::takeKey(Database* db, int kind, int key)
{
    {
        QMutexLocker lock(&heldMutex);
        if (heldHere.contains(heldEntry(db->connection().get(), kind, key)))
            return Outcome::HeldElsewhere;
    }
    const auto row = serverRow(db, QStringLiteral("SELECT pg_try_advisory_lock(%1, %2), pg_backend_pid()").arg(kind).arg(key));
    if (!row || row->size() < 2)
        return Outcome::Failed;
    if (!isTrue(row->at(0)))
        return Outcome::HeldElsewhere;
    {
        QMutexLocker lock(&heldMutex);
        heldHere.insert(heldEntry(db->connection().get(), kind, key));
    }
    db_ = db;
    connection_ = db->connection().get();
    backend_ = row->at(1).toLongLong();
    kind_ = kind;
    key_ = key;
    return Outcome::Taken;
}

OfficeLock::Outcome OfficeLock::confirm()
{
    if (!key_ || !onServer(db_))
        return Outcome::Taken;
    auto session = serverRow(db_, QStringLiteral("SELECT pg_backend_pid()"));
    if (!session) {
        // The first statement after a lost connection reports the loss; the next one
        // reconnects.
        PendingError::clear();
        session = serverRow(db_, QStringLiteral("SELECT pg_backend_pid()"));
    }
    if (!session || session->isEmpty())
        return Outcome::Failed;
    if (session->at(0).toLongLong() == backend_)
        return Outcome::Taken;
    // A new session since the take: the server let go with the old one. Taken again if
    // no other seat took it meanwhile.
    Database* db = db_;
    const int kind = kind_;
    const int key = key_;
    {
        QMutexLocker lock(&heldMutex);
        heldHere.remove(heldEntry(std::exchange(connection_, nullptr), kind, key));
    }
    db_ = nullptr;
    kind_ = key_ = 0;
    backend_ = 0;
    return takeKey(db, kind, key);
}

void OfficeLock::release()
{
    if (!key_)
        return;
    Database* db = std::exchange(db_, nullptr);
    const int kind = std::exchange(kind_, 0);
    const int key = std::exchange(key_, 0);
    const qint64 backend = std::exchange(backend_, 0);
    {
        QMutexLocker lock(&heldMutex);
        heldHere.remove(heldEntry(std::exchange(connection_, nullptr), kind, key));
    }
    if (!onServer(db))
        return;
    // Unlocked only in the session that took it (one take, one unlock): after a reconnect
    // the server has let go already, and the same key may since be held by another window
    // of this seat.
    const auto session = serverRow(db, QStringLiteral("SELECT pg_backend_pid()"));
    const bool sameSession = session && !session->isEmpty() && session->at(0).toLongLong() == backend;
    if (sameSession)
        serverRow(db, QStringLiteral("SELECT pg_advisory_unlock(%1, %2)").arg(kind).arg(key));
    PendingError::clear();
}

} // namespace vandrel
