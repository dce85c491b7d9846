#pragma once

#include <QString>

struct pg_conn;
struct pg_result;
typedef unsigned int Oid;

namespace vandrel::pgwait {

// Every wait of the adapter for the server goes through here, so no wait freezes the
// window, however slow or silent the network or the server:
// - the statement is sent and its answer read without blocking; meanwhile the window's
//   events run (timers and painting; the user's keys and clicks wait until the answer,
//   so nothing starts a second statement on the connection);
// - after noticeAfterMs the busy notice shows with "Annuleren" (modal: nothing else can
//   be started); Annuleren asks the server to cancel the statement (PQcancel, on a
//   thread of its own: it blocks on a server that does not answer) and ends the wait once
//   the server has said so, or after cancelGraceMs without its answer, by closing the
//   connection (the next action makes a new one);
// - a wait given up ends the user's action: every further wait of it, on any connection
//   and a reconnect too, fails at once for the same reason until the window's events run
//   again (the next action), so one Annuleren is enough;
// - a wait longer than probeAfterMs tries a new connection to the server beside it: one
//   that answers means a slow statement (the wait goes on, and asks again every
//   probeAfterMs); one that gets no answer within probeLimitMs means the server or the
//   network is gone, and the connection is closed and reported lost. The connections
//   also have TCP keepalives and a user time-out (ServerSettings::connectionInfo), which
//   end a connection whose packets go unanswered.
// A wait on another thread than the window's does the same without events and notice.
struct Limits {
    int noticeAfterMs = 500;
    int cancelGraceMs = 1500;
    int probeAfterMs = 4000;
    int probeLimitMs = 8000;
    int connectLimitMs = 10000; // a new connection or a reconnect as a whole
};
const Limits& limits();
// Tests only: shorter limits.
void setLimits(const Limits& limits);

// How the last wait on this thread ended, when not with the server's answer.
enum class Ending { Answered, Cancelled, Lost, Busy };
Ending lastEnding();

// Whether a wait on this connection is under way (a re-entrant call is refused).
bool isWaiting(const pg_conn* pg);

// libpq's blocking calls, each waiting as above; same results. A call on a connection
// that is being waited on already returns nullptr at once, with lastEnding() Busy.
pg_result* exec(pg_conn* pg, const char* sql);
pg_result* execParams(pg_conn* pg, const char* sql, int count, const Oid* types, const char* const* values,
                      const int* lengths, const int* formats, int resultFormat);
pg_result* execPrepared(pg_conn* pg, const char* name, int count, const char* const* values, const int* lengths,
                        const int* formats, int resultFormat);
pg_result* prepare(pg_conn* pg, const char* name, const char* sql, int count, const Oid* types);
pg_result* describePrepared(pg_conn* pg, const char* name);
// The next result of a query under way (PQgetResult).
pg_result* getResult(pg_conn* pg);
// Waits until the server has sent more (a COPY's rows); false when the connection failed.
bool awaitInput(pg_conn* pg);
// A new connection (PQconnectdb). Given up after connectLimitMs or by Annuleren: the
// connection is then bad and lastEnding() says why; null (bad as well, to every libpq
// call) when the user's action gave up a wait already.
pg_conn* connect(const QByteArray& conninfo);
// PQreset: the connection made again.
void reset(pg_conn* pg);

// The text of a wait the user ended, and of a server that stopped answering.
QString cancelledText();
QString silentText();

} // namespace vandrel::pgwait
