#include "documents/officelock.h"

#include "catalogdb/connection.h"
#include "catalogdb/database.h"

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

OfficeLock::Outcome OfficeLock::tryTake(Database* db, Kind kind, const QString& name)
{
    release();
    if (!onServer(db))
        return Outcome::Taken;
    const int key = keyFor(kind, name);
    {
        QMutexLocker lock(&heldMutex);
        if (heldHere.contains(heldEntry(db->connection().get(), int(kind), key)))
            return Outcome::HeldElsewhere;
    }
    const auto rs = db->openRecordset(QStringLiteral("SELECT pg_try_advisory_lock(%1, %2) AS Taken, "
                                                     "pg_backend_pid() AS Backend")
                                          .arg(int(kind))
                                          .arg(key),
                                      Recordset::ForwardOnly, Recordset::ReadOnly);
    if (!rs || !rs->hasCurrent())
        return Outcome::Failed;
    if (!rs->value(0).toBool())
        return Outcome::HeldElsewhere;
    {
        QMutexLocker lock(&heldMutex);
        heldHere.insert(heldEntry(db->connection().get(), int(kind), key));
    }
    db_ = db;
    connection_ = db->connection().get();
    backend_ = rs->value(1).toLongLong();
    kind_ = int(kind);
    key_ = key;
    return Outcome::Taken;
}

OfficeLock::Outcome OfficeLock::confirm()
{
    if (!key_ || !onServer(db_))
        return Outcome::Taken;
    const auto session = db_->openRecordset(QStringLiteral("SELECT pg_backend_pid() AS Backend"), Recordset::ForwardOnly,
                                            Recordset::ReadOnly);
    if (!session || !session->hasCurrent())
        return Outcome::Failed;
    if (session->value(0).toLongLong() == backend_)
        return Outcome::Taken;
    // A new session since the take: the server let go with the old one. Taken again if
    // no other seat took it meanwhile.
    const auto again = db_->openRecordset(QStringLiteral("SELECT pg_try_advisory_lock(%1, %2) AS Taken, "
                                                         "pg_backend_pid() AS Backend")
                                              .arg(kind_)
                                              .arg(key_),
                                          Recordset::ForwardOnly, Recordset::ReadOnly);
    if (!again || !again->hasCurrent())
        return Outcome::Failed;
    if (!again->value(0).toBool()) {
        QMutexLocker lock(&heldMutex);
        heldHere.remove(heldEntry(std::exchange(connection_, nullptr), std::exchange(kind_, 0), std::exchange(key_, 0)));
        db_ = nullptr;
        backend_ = 0;
        return Outcome::HeldElsewhere;
    }
    backend_ = again->value(1).toLongLong();
    return Outcome::Taken;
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
    // Unlocked only in the session that took it: after a reconnect the server has let go
    // already, and the same key may since be held by another window of this seat.
    const auto session = db->openRecordset(QStringLiteral("SELECT pg_backend_pid() AS Backend"), Recordset::ForwardOnly,
                                           Recordset::ReadOnly);
    if (!session || !session->hasCurrent() || session->value(0).toLongLong() != backend)
        return;
    // A SELECT without a table may be evaluated more than once by the engine layer, so the
    // session can hold the key more than once; only this object holds it on this
    // connection, so every count goes.
    for (int i = 0; i < 16; ++i) {
        const auto released = db->openRecordset(
            QStringLiteral("SELECT pg_advisory_unlock(%1, %2) AS Released").arg(kind).arg(key), Recordset::ForwardOnly,
            Recordset::ReadOnly);
        if (!released || !released->hasCurrent() || !released->value(0).toBool())
            break;
    }
}

} // namespace vandrel
