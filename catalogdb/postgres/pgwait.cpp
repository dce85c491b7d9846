#include "catalogdb/postgres/pgwait.h"

#include "catalogdb/serverwait.h"

#include "app/core/busynotice.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#endif

namespace vandrel {

namespace {
thread_local int quietScopes = 0;
} // namespace

QuietServerWait::QuietServerWait() { ++quietScopes; }
QuietServerWait::~QuietServerWait() { --quietScopes; }
bool QuietServerWait::active() { return quietScopes > 0; }

namespace pgwait {

namespace {

Limits current;
constexpr int eventSliceMs = 10;
constexpr int quietProbeAfterMs = 1000;
constexpr int quietProbeLimitMs = 3000;
thread_local Ending ending = Ending::Answered;
thread_local bool refusedNow = false; // a call refused while another waits (its caller reads it at once)
// A wait given up ends the user's action: every further wait of it (on any connection; a
// reconnect too) fails at once for the same reason, until the window's events run again.
thread_local bool actionGivenUp = false;
thread_local Ending givenUpAs = Ending::Answered;
thread_local QSet<const PGconn*> waitedOn;

// Marks a connection as waited on for the scope's life.
class WaitScope {
public:
    explicit WaitScope(const PGconn* pg) : pg_(pg) { waitedOn.insert(pg); }
    ~WaitScope() { waitedOn.remove(pg_); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    const PGconn* pg_;
};

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() && !QuietServerWait::active();
}

// Whether the socket is ready for events (POLLIN/POLLOUT) within ms; a failed socket
// counts as ready (the next libpq call reads the failure).
bool socketReady(int fd, short events, int ms)
{
#ifdef _WIN32
    WSAPOLLFD p{SOCKET(fd), events, 0};
    return WSAPoll(&p, 1, ms) != 0;
#else
    pollfd p{fd, events, 0};
    const int ready = poll(&p, 1, ms);
    return ready > 0 || (ready < 0 && errno != EINTR);
#endif
}

// Ends the connection under libpq's feet: its next read finds it closed, and the
// statement under way fails as for a lost connection (which the adapter handles).
void closeUnderneath(PGconn* pg)
{
    const int fd = PQsocket(pg);
    if (fd < 0)
        return;
#ifdef _WIN32
    ::shutdown(SOCKET(fd), SD_BOTH);
#else
    ::shutdown(fd, SHUT_RDWR);
#endif
}

// Asks the server to cancel the connection's statement. PQcancel waits until the server
// has taken the request, which a stalled server never does: on a thread of its own.
void requestCancel(PGconn* pg)
{
    PGcancel* cancel = PQgetCancel(pg);
    if (!cancel)
        return;
    std::thread([cancel] {
        char message[256];
        PQcancel(cancel, message, int(sizeof message));
        PQfreeCancel(cancel);
    }).detach();
}

// A new connection beside the one that waits, with the same settings: does the server
// still answer?
class Probe {
public:
    enum Outcome { Pending, Answered, Silent };

    explicit Probe(PGconn* like)
    {
        PQconninfoOption* options = PQconninfo(like);
        std::vector<const char*> keys, values;
        for (PQconninfoOption* o = options; o && o->keyword; ++o)
            if (o->val && *o->val) {
                keys.push_back(o->keyword);
                values.push_back(o->val);
            }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        conn_ = PQconnectStartParams(keys.data(), values.data(), 0);
        PQconninfoFree(options);
    }
    ~Probe() { PQfinish(conn_); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    Outcome step()
    {
        if (!conn_ || PQstatus(conn_) == CONNECTION_BAD)
            return verdict();
        const int fd = PQsocket(conn_);
        if (fd >= 0 && !socketReady(fd, state_ == PGRES_POLLING_READING ? POLLIN : POLLOUT, 0))
            return Pending;
        state_ = PQconnectPoll(conn_);
        if (state_ == PGRES_POLLING_OK)
            return Answered;
        if (state_ == PGRES_POLLING_FAILED)
            return verdict();
        return Pending;
    }

private:
    // A refusal from the server itself (too many connections, shutting down) is an answer.
    Outcome verdict() const
    {
        const QByteArray message = conn_ ? QByteArray(PQerrorMessage(conn_)) : QByteArray();
        return message.contains("FATAL") ? Answered : Silent;
    }
    PGconn* conn_ = nullptr;
    PostgresPollingStatusType state_ = PGRES_POLLING_WRITING;
};

// What a wait does between two looks at the socket: the window's events, the notice, the
// user's Annuleren, the question whether the server still answers.
class Watch {
public:
    explicit Watch(PGconn* pg) : pg_(pg), window_(onWindowThread())
    {
        clock_.start();
        // A quiet wait freezes the window while it lasts: it asks sooner whether the server
        // is still there (a paint's rows come in milliseconds from a server that answers).
        if (QuietServerWait::active()) {
            probeAfterMs_ = std::min(probeAfterMs_, qint64(quietProbeAfterMs));
            probeLimitMs_ = std::min(probeLimitMs_, qint64(quietProbeLimitMs));
            nextProbeAt_ = probeAfterMs_;
        }
    }

    // One turn; may give the wait up (the connection is then closed underneath).
    void tick(bool connecting)
    {
        const qint64 now = clock_.elapsed();
        // Events every slice, not at every look at the socket: a quick answer costs no turn.
        if (now - turnedAt_ < eventSliceMs)
            return;
        turnedAt_ = now;
        if (window_)
            QCoreApplication::processEvents(notice_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (window_ && !notice_ && now >= current.noticeAfterMs)
            notice_ = BusyNotice::show(connecting ? QStringLiteral("Verbinding maken met de databaseserver...")
                                                  : QStringLiteral("Wachten op de databaseserver..."));
        if (givenUp_)
            return;
        if (cancelledAt_ < 0 && notice_ && notice_->cancelled()) {
            cancelledAt_ = now;
            ending = Ending::Cancelled;
            if (connecting)
                return giveUp(Ending::Cancelled);
            requestCancel(pg_);
        }
        if (cancelledAt_ >= 0 && now - cancelledAt_ >= current.cancelGraceMs)
            return giveUp(Ending::Cancelled);
        if (connecting) {
            if (now >= connectLimitMs_)
                giveUp(Ending::Lost);
            return;
        }
        if (!probe_ && now >= nextProbeAt_) {
            probe_ = std::make_unique<Probe>(pg_);
            probeStartedAt_ = now;
        }
        if (probe_) {
            const Probe::Outcome outcome = probe_->step();
            if (outcome == Probe::Answered) {
                probe_.reset();
                nextProbeAt_ = now + probeAfterMs_;
            } else if (outcome == Probe::Silent || now - probeStartedAt_ >= probeLimitMs_) {
                probe_.reset();
                giveUp(Ending::Lost);
            }
        }
    }
    int slice() const { return window_ ? eventSliceMs : 50; }
    bool givenUp() const { return givenUp_; }
    void setConnectLimit(qint64 ms) { connectLimitMs_ = ms; }

private:
    void giveUp(Ending why)
    {
        givenUp_ = true;
        ending = why;
        closeUnderneath(pg_);
        if (window_) {
            actionGivenUp = true;
            givenUpAs = why;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { actionGivenUp = false; }, Qt::QueuedConnection);
        }
    }

    PGconn* pg_;
    bool window_;
    QElapsedTimer clock_;
    std::unique_ptr<BusyNotice> notice_;
    std::unique_ptr<Probe> probe_;
    qint64 probeAfterMs_ = current.probeAfterMs;
    qint64 probeLimitMs_ = current.probeLimitMs;
    qint64 nextProbeAt_ = current.probeAfterMs;
    qint64 probeStartedAt_ = 0;
    qint64 cancelledAt_ = -1;
    qint64 turnedAt_ = 0;
    qint64 connectLimitMs_ = current.connectLimitMs;
    bool givenUp_ = false;
};

// Waits until the next result can be read without blocking (or the connection failed).
void awaitAnswer(PGconn* pg)
{
    Watch watch(pg);
    for (;;) {
        if (!PQconsumeInput(pg) || !PQisBusy(pg))
            return;
        const int fd = PQsocket(pg);
        if (fd < 0)
            return;
        socketReady(fd, POLLIN, watch.slice());
        watch.tick(false);
    }
}

// Drives a connection (start or reset) to its end, as PQconnectdb and PQreset do.
void driveConnection(PGconn* pg, PostgresPollingStatusType (*poll)(PGconn*))
{
    Watch watch(pg);
    // libpq leaves connect_timeout to the caller of a non-blocking connection.
    if (PQconninfoOption* options = PQconninfo(pg)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (qstrcmp(o->keyword, "connect_timeout") == 0 && o->val && atoi(o->val) > 0)
                watch.setConnectLimit(qint64(std::max(2, atoi(o->val))) * 1000);
        PQconninfoFree(options);
    }
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    int afterGivingUp = 0;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const int fd = PQsocket(pg);
        if (fd < 0)
            break;
        if (socketReady(fd, state == PGRES_POLLING_READING ? POLLIN : POLLOUT, watch.slice()))
            state = poll(pg);
        else if (watch.givenUp() && ++afterGivingUp > 3)
            break; // the socket is shut; the status is not OK, which is what counts
        if (!watch.givenUp())
            watch.tick(true);
    }
}

// The answer to a wait that may not start: another waits on the connection (Busy), or
// the action gave up (lastEnding() says why).
pg_result* refuseStart(PGconn* pg)
{
    refusedNow = pg && waitedOn.contains(pg);
    return nullptr;
}

// Reads every result of what was sent and keeps the last, as PQexec does.
pg_result* collect(PGconn* pg)
{
    WaitScope scope(pg);
    PGresult* last = nullptr;
    for (;;) {
        PGresult* r = getResult(pg);
        if (!r)
            break;
        PQclear(last);
        last = r;
        const auto status = PQresultStatus(r);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH
            || PQstatus(pg) == CONNECTION_BAD)
            break;
    }
    refusedNow = false;
    return last;
}

// Before a new wait: nothing else may be under way on the connection, and the action may
// not have given up a wait already.
bool mayStart(PGconn* pg)
{
    if (!pg || waitedOn.contains(pg))
        return false;
    refusedNow = false;
    ending = actionGivenUp ? givenUpAs : Ending::Answered;
    return !actionGivenUp;
}

// A send that libpq refused: the failure as a result, as PQexec gives it.
pg_result* sendFailed(PGconn* pg)
{
    return PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR);
}

} // namespace

const Limits& limits() { return current; }
void setLimits(const Limits& limits) { current = limits; }
Ending lastEnding() { return refusedNow ? Ending::Busy : ending; }
bool isWaiting(const pg_conn* pg) { return waitedOn.contains(pg); }

pg_result* getResult(pg_conn* pg)
{
    if (PQisBusy(pg)) {
        WaitScope scope(pg);
        awaitAnswer(pg);
    }
    return PQgetResult(pg);
}

bool awaitInput(pg_conn* pg)
{
    if (!pg || PQsocket(pg) < 0)
        return false;
    WaitScope scope(pg);
    Watch watch(pg);
    for (;;) {
        const int fd = PQsocket(pg);
        if (fd < 0)
            return false;
        if (socketReady(fd, POLLIN, watch.slice()))
            return PQconsumeInput(pg) == 1;
        watch.tick(false);
    }
}

pg_result* exec(pg_conn* pg, const char* sql)
{
    if (!mayStart(pg))
        return refuseStart(pg);
    return PQsendQuery(pg, sql) ? collect(pg) : sendFailed(pg);
}

pg_result* execParams(pg_conn* pg, const char* sql, int count, const Oid* types, const char* const* values,
                      const int* lengths, const int* formats, int resultFormat)
{
    if (!mayStart(pg))
        return refuseStart(pg);
    return PQsendQueryParams(pg, sql, count, types, values, lengths, formats, resultFormat) ? collect(pg)
                                                                                             : sendFailed(pg);
}

pg_result* execPrepared(pg_conn* pg, const char* name, int count, const char* const* values, const int* lengths,
                        const int* formats, int resultFormat)
{
    if (!mayStart(pg))
        return refuseStart(pg);
    return PQsendQueryPrepared(pg, name, count, values, lengths, formats, resultFormat) ? collect(pg)
                                                                                         : sendFailed(pg);
}

pg_result* prepare(pg_conn* pg, const char* name, const char* sql, int count, const Oid* types)
{
    if (!mayStart(pg))
        return refuseStart(pg);
    return PQsendPrepare(pg, name, sql, count, types) ? collect(pg) : sendFailed(pg);
}

pg_result* describePrepared(pg_conn* pg, const char* name)
{
    if (!mayStart(pg))
        return refuseStart(pg);
    return PQsendDescribePrepared(pg, name) ? collect(pg) : sendFailed(pg);
}

pg_conn* connect(const QByteArray& conninfo)
{
    ending = actionGivenUp ? givenUpAs : Ending::Answered;
    refusedNow = false;
    if (actionGivenUp)
        return nullptr;
    PGconn* pg = PQconnectStart(conninfo.constData());
    if (pg && PQstatus(pg) != CONNECTION_BAD) {
        WaitScope scope(pg);
        driveConnection(pg, PQconnectPoll);
    }
    return pg;
}

void reset(pg_conn* pg)
{
    if (!mayStart(pg))
        return;
    WaitScope scope(pg);
    if (PQresetStart(pg))
        driveConnection(pg, PQresetPoll);
}

QString cancelledText() { return QStringLiteral("De opdracht aan de databaseserver is afgebroken (Annuleren)."); }
QString silentText() { return QStringLiteral("de server geeft geen antwoord meer"); }

} // namespace pgwait
} // namespace vandrel
