/*
 * Connects the engine layer to a database server through libpq and runs the layer's SQLite-style
 * SQL there. PgConnection opens a session whose search path starts with a schema named after the
 * database file. It rewrites each statement in adapt before a PgStatement prepares it under a name
 * of its own. A step goes through the connection, which reconnects a dropped link, refuses work
 * while a wait is under way, and passes over a deferred BEGIN or an empty COMMIT. Inside a
 * transaction each write gets a savepoint of its own, and the whole result is kept so its rows can
 * be handed out one at a time. A failure is kept on the connection as a SQLSTATE and message
 * (noteFailure) and turned into an engine error by errorFor. The generation number, raised at each
 * reconnect, tells statements and the session's ScanTemp copy that they must be made again.
 */
#include "catalogdb/postgres/pgconnection.h"

#include "catalogdb/postgres/pgjetschema.h"
#include "catalogdb/postgres/pgtext.h"
#include "catalogdb/postgres/pgwait.h"

#include <libpq-fe.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QRegularExpression>

#include <cstdlib>

namespace vandrel {

namespace {

// Result column types by their type oid (a domain's column reports its base type).
enum : Oid { BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
             Float4Oid = 700, Float8Oid = 701, NumericOid = 1700 };

// Sorts a result column into the four kinds the layer reads, by its type oid. Booleans count as
// integers, so a yes/no column reads as a number. The float types and numeric read as floats.
// Every type not listed, dates and timestamps among them, is read as text.
int kindOfType(Oid type)
{
    switch (type) {
    case BoolOid:
    case Int8Oid:
    case Int2Oid:
    case Int4Oid:
    case OidOid:
        return Statement::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return Statement::Float;
    case ByteaOid:
        return Statement::Blob;
    default:
        return Statement::Text; // text, citext, varchar, timestamps (ISO, as SQLite stores them)
    }
}

// A null pointer gives a null QString rather than an empty one, so a missing host or field name
// can be told apart from an empty one.
QString utf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Why a new connection failed: the wait's own reason where the wait gave it up.
QString connectFailure(PGconn* pg)
{
    // When pgwait itself gave up the wait (cancelled, or the server fell silent), its own text
    // explains the failure. Otherwise the text is libpq's message for the connection, with the
    // trailing newline trimmed.
    switch (pgwait::lastEnding()) {
    case pgwait::Ending::Cancelled: return pgwait::cancelledText();
    case pgwait::Ending::Lost: return pgwait::silentText();
    default: return utf8(PQerrorMessage(pg)).trimmed();
    }
}

// A failure code of step(); the connection holds the error itself.
constexpr int stepFailed = 1;

// The pieces a statement is split into. Blanks are kept as Space tokens, so joining every token's
// text gives back the statement unchanged, which adapt relies on when it copies the tokens it
// leaves alone.
struct Token {
    enum Type { Space, Word, Quoted, Text, Number, Param, Punct } type;
    QString text;
};

// Splits SQL into tokens in one pass. A word starts with a letter or underscore and may go on with
// letters, digits, underscores and dollar signs. A number is a digit followed by any letters,
// digits and dots, so "1.5" and "1e5" each stay one token. A quoted part runs to its matching
// quote. A "?" takes the digits after it. Example: "a<>?2" gives Word "a", Punct "<>", Param "?2".
QList<Token> tokenize(const QString& s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            out.append({Token::Space, s.mid(start, i - start)});
        } else if (c.isLetter() || c == u'_') {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_' || s[i] == u'$'))
                ++i;
            out.append({Token::Word, s.mid(start, i - start)});
        } else if (c.isDigit()) {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'.'))
                ++i;
            out.append({Token::Number, s.mid(start, i - start)});
        } else if (c == u'\'' || c == u'"') {
            ++i;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append({c == u'"' ? Token::Quoted : Token::Text, s.mid(start, i - start)});
        } else if (c == u'?') {
            ++i;
            while (i < n && s[i].isDigit())
                ++i;
            out.append({Token::Param, s.mid(start, i - start)});
        } else {
            // These operators become one Punct token, so "<>" is never taken as "<" followed by
            // ">". Any other character is a token of one.
            static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                                QStringLiteral("!="), QStringLiteral("||"), QStringLiteral("::"),
                                                QStringLiteral("!~")};
            const QString two = s.mid(i, 2);
            i += twoChar.contains(two) ? 2 : 1;
            out.append({Token::Punct, s.mid(start, i - start)});
        }
    }
    return out;
}

// Only Word tokens match, in any letter case. A quoted identifier such as "SELECT" in double
// quotes never counts as the keyword.
bool isWord(const Token& t, const char* w)
{
    return t.type == Token::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// Gives the index of the first non-blank token after i, or -1 past the end. Passing -1 gives the
// first significant token of the statement.
qsizetype nextSig(const QList<Token>& t, qsizetype i)
{
    for (++i; i < t.size(); ++i)
        if (t[i].type != Token::Space)
            return i;
    return -1;
}

// Whether a statement writes to the database's own tables (or its shape): what a read-only
// handle refuses. The layer's temporary tables (a recordset's copy of a join or DISTINCT,
// the session's ScanTemp) are no part of the database and stay writable, as SQLite's
// temporary tables on a file opened read-only.
bool writesOwnTables(const QString& sql, const std::function<bool(const QString&)>& seatTable)
{
    // The statement's first significant word decides, together with the object it names. Whatever
    // the code does not recognise falls through to the final line and counts as a write. On a
    // read-only handle such a statement is therefore refused by prepareSingle.
    const QList<Token> t = tokenize(sql);
    const qsizetype a = nextSig(t, -1);
    if (a < 0)
        return false;
    // The object at token i is temporary: temp.x, pg_temp.x, or a seat table.
    const auto temporary = [&](qsizetype i) {
        if (i < 0)
            return false;
        const qsizetype dot = nextSig(t, i);
        if ((isWord(t[i], "temp") || isWord(t[i], "pg_temp")) && dot >= 0 && t[dot].text == u".")
            return true;
        const QString name = t[i].type == Token::Quoted ? t[i].text.mid(1, t[i].text.size() - 2) : t[i].text;
        return (t[i].type == Token::Word || t[i].type == Token::Quoted) && seatTable(name);
    };
    // Moves to the next significant token, stepping over the listed words wherever they occur.
    // Example: for "CREATE UNIQUE INDEX IF NOT EXISTS ix", skipping those words from CREATE lands
    // on "ix". At the end of the statement it gives -1, which temporary takes as not temporary.
    const auto after = [&](qsizetype i, std::initializer_list<const char*> skip) {
        for (i = nextSig(t, i); i >= 0; i = nextSig(t, i)) {
            bool skipped = false;
            for (const char* w : skip)
                skipped = skipped || isWord(t[i], w);
            if (!skipped)
                return i;
        }
        return qsizetype(-1);
    };
    // A SELECT writes only when it has an INTO. The first INTO found decides: INTO TEMP or INTO
    // TEMPORARY, or INTO a temporary or seat table, does not write the database's own tables.
    if (isWord(t[a], "SELECT")) {
        // SELECT ... INTO makes a table.
        for (qsizetype i = a; i >= 0; i = nextSig(t, i)) {
            if (isWord(t[i], "INTO")) {
                const qsizetype b = nextSig(t, i);
                return !(b >= 0 && (isWord(t[b], "TEMP") || isWord(t[b], "TEMPORARY")))
                       && !temporary(after(i, {"TABLE"}));
            }
        }
        return false;
    }
    // Statements that begin with these words change none of the database's own tables, so they
    // pass even on a read-only handle.
    for (const char* reading : {"VALUES", "SHOW", "BEGIN", "START", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (isWord(t[a], reading))
            return false;
    // GLOBAL or LOCAL before TEMP are skipped. "CREATE GLOBAL TEMP TABLE t" therefore reaches TEMP
    // and is no write. "CREATE INDEX IF NOT EXISTS ix" is judged by the name "ix", and "CREATE
    // TABLE ScanTemp" passes as a seat table.
    if (isWord(t[a], "CREATE")) {
        const qsizetype b = after(a, {"GLOBAL", "LOCAL"});
        return !(b >= 0 && (isWord(t[b], "TEMP") || isWord(t[b], "TEMPORARY")))
               && !temporary(after(a, {"TABLE", "INDEX", "UNIQUE", "VIEW", "IF", "NOT", "EXISTS", "OR", "REPLACE"}));
    }
    if (isWord(t[a], "INSERT"))
        return !temporary(after(a, {"INTO"}));
    if (isWord(t[a], "UPDATE"))
        return !temporary(after(a, {"ONLY"}));
    if (isWord(t[a], "DELETE"))
        return !temporary(after(a, {"FROM", "ONLY"}));
    // The object these act on is the first word after TABLE, INDEX, VIEW, IF, EXISTS and ONLY.
    if (isWord(t[a], "DROP") || isWord(t[a], "ALTER") || isWord(t[a], "TRUNCATE"))
        return !temporary(after(a, {"TABLE", "INDEX", "VIEW", "IF", "EXISTS", "ONLY"}));
    // Any other first word, such as WITH or COPY, counts as a write.
    return true;
}

// The declared type (as SQLite's declared types name them, so Field::typeFromDeclared reads
// both engines alike) of a column of type typname in schema nspname.
QString declaredFrom(const QString& typname, const QString& nspname, const QString& formatted)
{
    // A type made in the jet schema gives its own name in capitals. citext is the exception: it
    // falls through to LONGTEXT, as any unlisted type does.
    if (nspname == u"jet" && typname != u"citext")
        return typname.toUpper();
    if (typname == u"int2")
        return QStringLiteral("SMALLINT");
    // Both int4 and int8 read as INTEGER, so the layer does not tell them apart by their declared
    // type.
    if (typname == u"int4" || typname == u"int8")
        return QStringLiteral("INTEGER");
    if (typname == u"float4")
        return QStringLiteral("FLOAT");
    if (typname == u"float8")
        return QStringLiteral("DOUBLE");
    // Every numeric column is declared CURRENCY, whatever its precision.
    if (typname == u"numeric")
        return QStringLiteral("CURRENCY");
    if (typname == u"bool")
        return QStringLiteral("YESNO");
    if (typname.startsWith(u"timestamp") || typname == u"date")
        return QStringLiteral("DATETIME");
    if (typname == u"bytea")
        return QStringLiteral("LONGBLOB");
    // A varchar keeps the length that format_type gives. "character varying(50)" becomes
    // "VARCHAR(50)", so typeFromDeclared can read the size.
    if (typname == u"varchar")
        return formatted.toUpper().replace(QStringLiteral("CHARACTER VARYING"), QStringLiteral("VARCHAR"));
    // Everything else, text included, is LONGTEXT.
    return QStringLiteral("LONGTEXT");
}

// A result that is freed when it goes out of scope.
struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* res) : r(res) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    // Only a finished command or a set of rows counts as success. A copy-in or copy-out state, or
    // an error, does not.
    bool ok() const
    {
        const auto s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(r); }
    QString text(int row, int col) const { return QString::fromUtf8(PQgetvalue(r, row, col)); }
};

// Every parameter goes to the server as text, and the server infers its type, since no types are
// given. The byte arrays in values are held by the caller for the whole call, so the pointers in v
// stay valid until the call returns.
Result execParams(PGconn* pg, const char* sql, const QList<QByteArray>& values)
{
    std::vector<const char*> v;
    for (const QByteArray& b : values)
        v.push_back(b.constData());
    return Result(pgwait::execParams(pg, sql, int(v.size()), nullptr, v.data(), nullptr, nullptr, 0));
}

} // namespace

// ---------------------------------------------------------------------------------------
// PgStatement

PgStatement::PgStatement(std::weak_ptr<PgConnection> conn, QByteArray sql, int parameters, QByteArray afterwards,
                         SeatTableUse seatTables)
    : conn_(std::move(conn)), sql_(std::move(sql)), afterwards_(std::move(afterwards)), seatTables_(seatTables),
      params_(size_t(parameters))
{
    // The counter is shared by every connection of the process. Each statement gets its own
    // server-side name ("jet_s1", "jet_s2", and so on), so names never collide within one session.
    static int counter = 0;
    name_ = "jet_s" + QByteArray::number(++counter);
}

PgStatement::~PgStatement()
{
    clearResult();
    PQclear(description_);
    // A prepared statement belongs to the server session it was made in. After a reconnect,
    // preparedIn_ no longer equals the generation and there is nothing to give back. As before
    // every command sent here, anything sent ahead is finished first.
    if (auto c = conn_.lock(); c && c->handle() && preparedIn_ == c->generation()) {
        // The server keeps a prepared statement until the session ends: give it back.
        c->finishSentAhead();
        PGresult* r = pgwait::exec(c->handle(), QByteArray("DEALLOCATE " + name_).constData());
        PQclear(r);
    }
}

// Forgets the kept result and its position. blobAt_ at -1 means the next blob read is decoded
// afresh rather than taken from blob_.
void PgStatement::clearResult()
{
    PQclear(result_);
    result_ = nullptr;
    row_ = -1;
    rows_ = 0;
    blobAt_ = -1;
}

void PgStatement::reset() { clearResult(); }

void PgStatement::clearBindings()
{
    for (Param& p : params_)
        p = Param{};
}

int PgStatement::step()
{
    // A kept result is stepped through without the server. row_ starts at -1, so the first step
    // gives row 0. Past the last row, row_ stays at rows_ and every later step gives Done again.
    if (result_) {
        blobAt_ = -1;
        if (++row_ < rows_)
            return RowReady;
        row_ = rows_;
        return Done;
    }
    auto c = conn_.lock();
    if (!c || !c->handle())
        return stepFailed;
    // A command is already waiting on this connection, and a second one cannot be sent beside it.
    // The step fails with the state that errorFor reports as the server still being busy.
    if (pgwait::isWaiting(c->handle()))
        return c->refuseWhileWaiting();
    // A dropped link is made again here. The reconnect may mark a transaction under way as lost,
    // which is checked next.
    if (!c->ensureConnected())
        return stepFailed;
    PGconn* pg = c->handle();
    if (c->transactionLost()) {
        // The transaction went with the lost connection: nothing may be written outside
        // it, and it cannot be committed; only rolling it back ends it.
        if (sql_.startsWith("ROLLBACK TO ") || (sql_.startsWith("RELEASE ") && c->lastWasRollbackTo())) {
            c->noteLostTransactionStep(sql_.startsWith("ROLLBACK TO "), false);
            result_ = nullptr;
            rows_ = 0;
            return Done;
        }
        // A plain ROLLBACK ends the lost transaction, so later statements reach the server again.
        if (sql_ == "ROLLBACK") {
            c->noteLostTransactionStep(false, true);
            return Done;
        }
        return c->failLostTransaction();
    }
    // While writing in bulk a BEGIN waits for the transaction's first statement, and a
    // commit or rollback of a transaction that sent nothing (or whose commit went with its
    // rows) has nothing to do on the server.
    if ((sql_ == "BEGIN" && c->deferBegin())
        || ((sql_ == "COMMIT" || sql_ == "ROLLBACK") && c->endsWithoutServer(sql_ == "COMMIT"))) {
        // Answered Done at once, as if the server had run it. The old result is dropped, so no
        // earlier rows are read afterwards.
        clearResult();
        return Done;
    }
    if (!c->readyToSend())
        return stepFailed;
    // A copy dropped by a change of the schema's table since this was prepared is made again.
    if (seatTables_ == SeatTableUse::Rows && !c->ensureSeatTables())
        return stepFailed;
    if (!ensurePrepared(*c))
        return stepFailed;
    // A parameter that was never bound, or was bound null, goes as a null pointer, which libpq
    // sends as SQL NULL. Blobs go in binary format (1), everything else as text (0); libpq reads
    // the lengths for binary values only.
    std::vector<const char*> values(params_.size());
    std::vector<int> lengths(params_.size());
    std::vector<int> formats(params_.size());
    for (size_t i = 0; i < params_.size(); ++i) {
        values[i] = params_[i].null ? nullptr : params_[i].value.constData();
        lengths[i] = int(params_[i].value.size());
        formats[i] = params_[i].binary ? 1 : 0;
    }
    // Inside a transaction a failed statement would spoil the rest of it: each statement
    // gets a savepoint of its own, so a refused row leaves the transaction usable, as on
    // the file engine. Transaction control and plain reads go without.
    const bool control = sql_.startsWith("BEGIN") || sql_.startsWith("COMMIT") || sql_.startsWith("ROLLBACK")
                         || sql_.startsWith("SAVEPOINT") || sql_.startsWith("RELEASE");
    // Example: an INSERT inside a transaction runs as SAVEPOINT jet_statement, the insert, then
    // RELEASE. If the insert fails, ROLLBACK TO and RELEASE undo just it, and the transaction goes
    // on. The one savepoint name can be reused because each one is released before the next
    // statement.
    const bool guarded = PQtransactionStatus(pg) == PQTRANS_INTRANS && !control && !sql_.startsWith("SELECT");
    // SQLite lets a savepoint start a transaction; here the transaction is begun for it
    // and committed when that savepoint is released.
    const bool savepoint = sql_.startsWith("SAVEPOINT ");
    const bool release = sql_.startsWith("RELEASE ");
    // "SAVEPOINT sp1" with no transaction open first sends BEGIN and remembers "sp1", the text
    // after the first ten characters. Releasing that savepoint later commits the transaction.
    if (savepoint && PQtransactionStatus(pg) == PQTRANS_IDLE) {
        if (!c->run("BEGIN"))
            return stepFailed;
        c->implicitSavepoint = sql_.mid(10).trimmed();
    }
    if (guarded && !c->run("SAVEPOINT jet_statement"))
        return stepFailed;
    PGresult* r = pgwait::execPrepared(pg, name_.constData(), int(params_.size()), values.data(), lengths.data(),
                                 formats.data(), 0);
    const auto status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const int code = c->noteFailure(r);
        // The statement's savepoint is only rolled back while the link still stands. The failure
        // itself was already kept by noteFailure, which also freed r.
        if (guarded && PQstatus(pg) == CONNECTION_OK) {
            PGresult* back = pgwait::exec(pg, "ROLLBACK TO SAVEPOINT jet_statement; RELEASE SAVEPOINT jet_statement");
            PQclear(back);
        }
        return code;
    }
    if (guarded && !c->run("RELEASE SAVEPOINT jet_statement")) {
        PQclear(r);
        return stepFailed;
    }
    // "RELEASE SAVEPOINT sp1" and "RELEASE sp1" both come down to "sp1": the eight characters
    // "RELEASE " are dropped, then the word "SAVEPOINT ". When that matches the remembered name,
    // the implicit transaction is committed.
    if (release && !c->implicitSavepoint.isEmpty()
        && sql_.mid(8).trimmed().replace("SAVEPOINT ", "") == c->implicitSavepoint) {
        c->implicitSavepoint.clear();
        if (!c->run("COMMIT")) {
            PQclear(r);
            return stepFailed;
        }
    }
    // The follow-up that adapt gave the statement runs only after the statement itself succeeded.
    // Examples are the identity column of a temporary copy, or the change trigger of a new table.
    if (!afterwards_.isEmpty() && !c->run(afterwards_)) {
        PQclear(r);
        return stepFailed;
    }
    // A statement that may add, rename or drop a table or column tells the connection that its
    // cached names may be out of date.
    if (sql_.startsWith("CREATE") || sql_.startsWith("ALTER") || sql_.startsWith("DROP"))
        c->namesChanged();
    if (seatTables_ == SeatTableUse::Shape)
        c->seatTablesReshaped();
    // adapt appends RETURNING jet_rowid to every insert. The returned ids are read by noteChanges
    // for the last insert row id, but rows_ is set to 0 so the insert shows no rows, as on the
    // file engine.
    const bool returning = sql_.endsWith(" RETURNING jet_rowid");
    c->noteChanges(r, returning);
    result_ = r;
    rows_ = returning ? 0 : PQntuples(r); // an insert returns no rows, as on the file engine
    takeColumns(r);
    row_ = -1;
    // result_ is set now, so this call takes the first branch. It gives RowReady for the first
    // row, or Done when there is none.
    return step();
}

// visible_ maps the layer's column numbers to the result's fields, leaving out the hidden
// jet_rowid. Example: fields (jet_rowid, Naam, Prijs) give visible_ {1, 2}, so column 0 is Naam. A
// "rowid" asked for by name comes as "rowid" (adapt's alias) and stays visible.
void PgStatement::takeColumns(const PGresult* r)
{
    const int fields = PQnfields(r);
    visible_.clear();
    kind_.assign(size_t(fields), Text);
    for (int i = 0; i < fields; ++i) {
        kind_[size_t(i)] = kindOfType(PQftype(r, i));
        // A table's own row id comes only when asked for by name (then as "rowid").
        if (qstrcmp(PQfname(r, i), "jet_rowid") != 0)
            visible_.push_back(i);
    }
}

bool PgStatement::ensurePrepared(PgConnection& c)
{
    // A statement is prepared once per server session. After a reconnect the same name is prepared
    // again on the new session. The seat tables are made first, so the prepared text finds
    // pg_temp's ScanTemp. On a failure preparedIn_ is left unchanged, so the next call tries
    // again.
    if (preparedIn_ == c.generation())
        return true;
    if (seatTables_ == SeatTableUse::Rows && !c.ensureSeatTables())
        return false;
    c.finishSentAhead();
    PGresult* r = pgwait::prepare(c.handle(), name_.constData(), sql_.constData(), 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        c.noteFailure(r);
        return false;
    }
    PQclear(r);
    preparedIn_ = c.generation();
    return true;
}

const PGresult* PgStatement::meta() const
{
    // With a result at hand, its own columns are the answer. Otherwise the prepared statement is
    // described once. described_ is set even when that fails, so a failed description is not asked
    // again and the columns stay unknown (null).
    if (result_)
        return result_;
    if (!described_) {
        described_ = true;
        auto c = conn_.lock();
        auto* self = const_cast<PgStatement*>(this);
        if (c && c->handle() && c->ensureConnected() && self->ensurePrepared(*c) && c->finishSentAhead()) {
            PGresult* d = pgwait::describePrepared(c->handle(), name_.constData());
            if (PQresultStatus(d) == PGRES_COMMAND_OK) {
                description_ = d;
                self->takeColumns(d);
            } else {
                PQclear(d);
            }
        }
    }
    return description_;
}

// True while a kept result still has rows that have not been stepped past.
bool PgStatement::busy() const { return result_ && row_ >= 0 && row_ < rows_; }

void PgStatement::bindNull(int idx)
{
    // Parameters are numbered from 1, as SQLite numbers them. A number outside the statement's
    // parameters is ignored, and binding a value over an earlier one replaces it.
    if (idx >= 1 && size_t(idx) <= params_.size())
        params_[size_t(idx - 1)] = Param{};
}

void PgStatement::bindInt64(int idx, qint64 value)
{
    if (idx >= 1 && size_t(idx) <= params_.size())
        params_[size_t(idx - 1)] = Param{false, false, QByteArray::number(value)};
}

void PgStatement::bindDouble(int idx, double value)
{
    // Seventeen significant digits, so the server reads back exactly the same double.
    if (idx >= 1 && size_t(idx) <= params_.size())
        params_[size_t(idx - 1)] = Param{false, false, QByteArray::number(value, 'g', 17)};
}

void PgStatement::bindText(int idx, const char* utf8, qsizetype size, bool)
{
    // The text is copied into the parameter, so the caller's buffer need not outlive the call. The
    // last argument is not used here.
    if (idx >= 1 && size_t(idx) <= params_.size())
        params_[size_t(idx - 1)] = Param{false, false, QByteArray(utf8, size)};
}

void PgStatement::bindBlob(int idx, const void* data, qsizetype size, bool)
{
    if (idx >= 1 && size_t(idx) <= params_.size())
        params_[size_t(idx - 1)] = Param{false, true, QByteArray(static_cast<const char*>(data), size)};
}

int PgStatement::columnCount() const
{
    return meta() ? int(visible_.size()) : 0;
}

int PgStatement::columnType(int i) const
{
    // Null when no row is current (before the first step or past the last), or when i is no
    // visible column. Otherwise the kind of the field, or Null when the field is null.
    if (!result_ || row_ < 0 || row_ >= rows_ || i < 0 || size_t(i) >= visible_.size())
        return Null;
    const int f = field(i);
    return PQgetisnull(result_, row_, f) ? Null : kind_[size_t(f)];
}

qint64 PgStatement::columnInt64(int i) const
{
    if (columnType(i) == Null)
        return 0;
    // The field's text is converted by pgtext, which is told whether the column is of a floating
    // kind.
    const int f = field(i);
    return pgtext::toInt64(PQgetvalue(result_, row_, f), PQgetlength(result_, row_, f), kind_[size_t(f)] == Float);
}

double PgStatement::columnDouble(int i) const
{
    if (columnType(i) == Null)
        return 0;
    return pgtext::toDouble(PQgetvalue(result_, row_, field(i)), PQgetlength(result_, row_, field(i)));
}

const char* PgStatement::columnText(int i) const
{
    if (columnType(i) == Null)
        return nullptr;
    // A blob column gives its decoded bytes, not the server's text form of them.
    if (kind_[size_t(field(i))] == Blob)
        return static_cast<const char*>(columnBlob(i));
    return PQgetvalue(result_, row_, field(i));
}

const void* PgStatement::columnBlob(int i) const
{
    if (columnType(i) == Null)
        return nullptr;
    const int f = field(i);
    if (kind_[size_t(f)] != Blob)
        return PQgetvalue(result_, row_, f);
    // The server's text form of a bytea is decoded once per field. blobAt_ remembers which visible
    // column blob_ holds, and step sets it back to -1, so a new row is decoded anew.
    if (blobAt_ != i) {
        blob_ = pgtext::decodeBytea(PQgetvalue(result_, row_, f), PQgetlength(result_, row_, f));
        blobAt_ = i;
    }
    return blob_.constData();
}

int PgStatement::columnBytes(int i) const
{
    if (columnType(i) == Null)
        return 0;
    const int f = field(i);
    // For a blob the length is the decoded size, which differs from the length of its text form.
    if (kind_[size_t(f)] == Blob) {
        columnBlob(i);
        return int(blob_.size());
    }
    return PQgetlength(result_, row_, f);
}

QString PgStatement::columnName(int i) const
{
    const PGresult* r = meta();
    return r && i >= 0 && size_t(i) < visible_.size() ? utf8(PQfname(r, field(i))) : QString();
}

QString PgStatement::columnDeclType(int i) const
{
    auto c = conn_.lock();
    const PGresult* r = meta();
    if (!c || !r || i < 0 || size_t(i) >= visible_.size())
        return {};
    // PQftable and PQftablecol name the table column a result field comes from. A computed field
    // gives InvalidOid or 0, and then an empty type.
    const Oid table = PQftable(r, field(i));
    const int column = PQftablecol(r, field(i));
    return table == InvalidOid || column <= 0 ? QString() : c->declaredType(table, column);
}

QString PgStatement::columnTable(int i) const
{
    auto c = conn_.lock();
    const PGresult* r = meta();
    if (!c || !r || i < 0 || size_t(i) >= visible_.size())
        return {};
    const Oid table = PQftable(r, field(i));
    return table == InvalidOid ? QString() : c->tableNameOf(table);
}

QString PgStatement::columnOrigin(int i) const
{
    auto c = conn_.lock();
    const PGresult* r = meta();
    if (!c || !r || i < 0 || size_t(i) >= visible_.size())
        return {};
    const Oid table = PQftable(r, field(i));
    const int column = PQftablecol(r, field(i));
    return table == InvalidOid || column <= 0 ? QString() : c->columnNameOf(table, column);
}

// ---------------------------------------------------------------------------------------
// PgConnection

PgConnection::~PgConnection() { close(); }

QString PgConnection::schemaName(const QString& file)
{
    // Example: the file "Catalog 2.mdb" gives the schema "catalog_2". completeBaseName keeps every
    // dot but the last, so "a.b.mdb" gives "a_b". A name starting with a digit, such as "3d.mdb",
    // becomes "db_3d". The result is cut to 63 characters, the server's limit for a name.
    QString base = QFileInfo(file).completeBaseName().toLower();
    for (QChar& c : base)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
            c = u'_';
    if (base.isEmpty() || base[0].isDigit())
        base.prepend(QStringLiteral("db_"));
    return base.left(63);
}

bool PgConnection::connect(EngineError& error)
{
    pg_ = pgwait::connect(conninfo_.toUtf8());
    // The error names the server's host, or "(lokaal)" when libpq reports none, for example when
    // it connects through a local socket. The failed handle is freed and pg_ set back to null, so
    // close and ensureConnected see no connection.
    if (PQstatus(pg_) != CONNECTION_OK) {
        const QString host = utf8(PQhost(pg_));
        error = {3151, QStringLiteral("Geen verbinding met de databaseserver '%1': %2")
                           .arg(host.isEmpty() ? QStringLiteral("(lokaal)") : host, connectFailure(pg_))};
        PQfinish(pg_);
        pg_ = nullptr;
        return false;
    }
    return setUpSession(error);
}

bool PgConnection::setUpSession(EngineError& error)
{
    // Text as UTF-8, dates as the stored form "yyyy-MM-dd HH:mm:ss", numbers exactly.
    Result settings(pgwait::exec(pg_, "SET client_encoding = 'UTF8'; SET DateStyle = 'ISO, YMD'; "
                                "SET extra_float_digits = 1; SET standard_conforming_strings = on; "
                                "SET client_min_messages = warning"));
    // The session settings make the server's answers readable in the forms the layer expects, as
    // the comment above says. They are set again after each reconnect, because a new session
    // starts with the server's defaults.
    if (!settings.ok()) {
        error = {EngineError::CannotOpen, utf8(PQerrorMessage(pg_)).trimmed()};
        return false;
    }
    if (!PgJetSchema::ensure(pg_, error, &ownsDatabase_))
        return false;
    // The database's own schema comes first, then jet. Unqualified names find the database's
    // tables first, and whatever the jet schema holds after them.
    const QByteArray path = "SET search_path TO " + JetSql::quoteName(schema_).toUtf8() + ", jet";
    if (!run(path)) {
        error = errorFor(stepFailed);
        return false;
    }
    // Applies the kept timeout to the new session, since a reconnect loses it.
    setBusyTimeout(busyTimeoutMs_);
    return true;
}

std::shared_ptr<PgConnection> PgConnection::open(const QString& conninfo, const QString& path, bool create,
                                                 bool exclusive, bool readOnly, EngineError& error, int busyTimeoutMs)
{
    auto c = std::shared_ptr<PgConnection>(new PgConnection);
    c->conninfo_ = conninfo;
    c->path_ = path;
    c->readOnly_ = readOnly;
    c->exclusive_ = exclusive;
    c->busyTimeoutMs_ = busyTimeoutMs;
    c->schema_ = schemaName(path);
    // The steps come in order: connect, then look up the schema. Creating requires the schema to
    // be absent and then makes it with its jet_changes sequence. Opening requires it to be there.
    if (!c->connect(error))
        return nullptr;
    const QByteArray schema = c->schema_.toUtf8();
    Result exists = execParams(c->pg_, "SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema});
    if (!exists.ok()) {
        error = {EngineError::CannotOpen, utf8(PQerrorMessage(c->pg_)).trimmed()};
        return nullptr;
    }
    if (create) {
        if (exists.rows() > 0) {
            error = {EngineError::DatabaseExists, QStringLiteral("De database '%1' bestaat al.").arg(path)};
            return nullptr;
        }
        const QByteArray quoted = JetSql::quoteName(c->schema_).toUtf8();
        if (!c->run("CREATE SCHEMA " + quoted + "; CREATE SEQUENCE " + quoted + ".jet_changes")) {
            error = c->errorFor(stepFailed, path);
            return nullptr;
        }
    } else if (exists.rows() == 0) {
        error = {EngineError::FileNotFound,
                 QStringLiteral("De database '%1' is niet gevonden op de server.").arg(c->schema_)};
        return nullptr;
    }
    enlist(c);
    return c;
}

std::optional<bool> PgConnection::schemaExists(const QString& conninfo, const QString& file, EngineError& error)
{
    // Uses a short-lived connection of its own, closed before returning. nullopt, with the error
    // set, means the server could not be asked; false means the schema is not there.
    PGconn* pg = pgwait::connect(conninfo.toUtf8());
    std::optional<bool> found;
    if (PQstatus(pg) != CONNECTION_OK) {
        error = {3151, QStringLiteral("Geen verbinding met de databaseserver: %1").arg(connectFailure(pg))};
    } else {
        Result r = execParams(pg, "SELECT 1 FROM pg_namespace WHERE nspname = $1", {schemaName(file).toUtf8()});
        if (r.ok())
            found = r.rows() > 0;
        else
            error = {EngineError::General, utf8(PQerrorMessage(pg)).trimmed()};
    }
    PQfinish(pg);
    return found;
}

bool PgConnection::dropSchema(const QString& conninfo, const QString& file, EngineError& error)
{
    PGconn* pg = pgwait::connect(conninfo.toUtf8());
    bool ok = false;
    if (PQstatus(pg) != CONNECTION_OK) {
        error = {3151, QStringLiteral("Geen verbinding met de databaseserver: %1").arg(connectFailure(pg))};
    } else {
        // IF EXISTS makes a missing schema a success, and CASCADE removes its tables with it.
        Result r(pgwait::exec(pg, QByteArray("DROP SCHEMA IF EXISTS " + JetSql::quoteName(schemaName(file)).toUtf8()
                                       + " CASCADE")
                                .constData()));
        ok = r.ok();
        if (!ok)
            error = {EngineError::General, utf8(PQerrorMessage(pg)).trimmed()};
    }
    PQfinish(pg);
    return ok;
}

bool PgConnection::renameSchema(const QString& conninfo, const QString& fromFile, const QString& toFile,
                                EngineError& error)
{
    PGconn* pg = pgwait::connect(conninfo.toUtf8());
    bool ok = false;
    if (PQstatus(pg) != CONNECTION_OK) {
        error = {3151, QStringLiteral("Geen verbinding met de databaseserver: %1").arg(connectFailure(pg))};
    } else {
        Result r(pgwait::exec(pg, QByteArray("ALTER SCHEMA " + JetSql::quoteName(schemaName(fromFile)).toUtf8()
                                       + " RENAME TO " + JetSql::quoteName(schemaName(toFile)).toUtf8())
                                .constData()));
        ok = r.ok();
        if (!ok)
            error = {EngineError::General, utf8(PQerrorMessage(pg)).trimmed()};
    }
    PQfinish(pg);
    return ok;
}

std::unique_ptr<PgSessionLock> PgSessionLock::tryTake(const QString& conninfo, qint64 key, Outcome& outcome,
                                                      EngineError& error)
{
    outcome = Outcome::Failed;
    PGconn* pg = pgwait::connect(conninfo.toUtf8());
    if (PQstatus(pg) != CONNECTION_OK) {
        error = {3151, QStringLiteral("Geen verbinding met de databaseserver: %1").arg(connectFailure(pg))};
        PQfinish(pg);
        return nullptr;
    }
    // pg_try_advisory_lock answers at once instead of waiting. The lock belongs to the server
    // session, so the connection is kept open inside the PgSessionLock for as long as the lock is
    // held. "t" is libpq's text for true.
    Result r = execParams(pg, "SELECT pg_try_advisory_lock($1::bigint)", {QByteArray::number(key)});
    if (!r.ok()) {
        error = {EngineError::General, utf8(PQerrorMessage(pg)).trimmed()};
        PQfinish(pg);
        return nullptr;
    }
    if (r.text(0, 0) != u"t") {
        outcome = Outcome::Busy;
        PQfinish(pg);
        return nullptr;
    }
    outcome = Outcome::Taken;
    return std::unique_ptr<PgSessionLock>(new PgSessionLock(pg));
}

// Ending the connection ends the lock.
PgSessionLock::~PgSessionLock() { PQfinish(pg_); }

void PgConnection::close()
{
    if (!pg_)
        return;
    // Cached statements are deleted while the handle is still open, and only then is the
    // connection ended. pg_ at null afterwards makes every later call fail as closed.
    finishSentAhead();
    qDeleteAll(cache_);
    cache_.clear();
    PQfinish(pg_);
    pg_ = nullptr;
}

// A writer's BEGIN uses the server's default isolation level.
QString PgConnection::beginSql(bool readOnly) const
{
    // A reader sees the database as it was at its first read, as under write-ahead logging.
    return readOnly ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") : QStringLiteral("BEGIN");
}

QString PgConnection::createTableSql(const QString& table, const QStringList& columnDefinitions) const
{
    // The hidden row id column comes first, before the given column definitions. INSERT ... SELECT
    // or VALUES without a column list is therefore given the table's own columns in adapt.
    return QStringLiteral("CREATE TABLE %1 (%2, %3)")
        .arg(JetSql::quoteName(table), PgJetSchema::rowidColumn(), columnDefinitions.join(QStringLiteral(", ")));
}

void PgConnection::setBusyTimeout(int milliseconds)
{
    // The program's usual wait for another seat's lock, as on the file engine.
    busyTimeoutMs_ = milliseconds < 0 ? 10000 : milliseconds;
    if (pg_)
        run("SET lock_timeout = " + QByteArray::number(busyTimeoutMs_ == 0 ? 1 : busyTimeoutMs_));
}

// Runs one or more commands without parameters. On failure the error is kept by noteFailure, which
// also frees the result; on success the result is freed here.
bool PgConnection::run(const QByteArray& sql)
{
    if (!pg_)
        return false;
    finishSentAhead();
    PGresult* r = pgwait::exec(pg_, sql.constData());
    const auto status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        noteFailure(r);
        return false;
    }
    PQclear(r);
    return true;
}

bool PgConnection::ensureConnected()
{
    if (!pg_)
        return false;
    // A standing link is the usual case and costs no round trip.
    if (PQstatus(pg_) == CONNECTION_OK)
        return true;
    // The connection was lost: a transaction under way is gone with it (the server rolled
    // it back); the next action starts afresh on a new connection.
    pgwait::reset(pg_);
    if (PQstatus(pg_) != CONNECTION_OK) {
        noteFailure(nullptr);
        return false;
    }
    // A new generation makes every statement prepare itself again and the seat tables be made
    // again. The bulk-writing state (a deferred BEGIN, rows to replay, a chain of commits)
    // belonged to the old session and is dropped.
    ++generation_;
    // Reported at the statement that found the connection gone; until it is rolled back,
    // the transaction's later statements fail too.
    transactionLost_ = transactionDepth > 0 || !implicitSavepoint.isEmpty();
    implicitSavepoint.clear();
    beginDeferred_ = false;
    committedAlong_ = false;
    replay_ = {};
    chainLeft_ = 0;
    // Rows sent ahead without a transaction under way may or may not have been committed. That is
    // reported once, under the connection-lost state. When a transaction was under way, its loss
    // is reported instead.
    if (std::exchange(sentAhead_, false) && !transactionLost_) {
        // Rows sent ahead went with the connection, their commit unknown: said once (with
        // a transaction under way, its loss says it).
        sentAheadFailed_ = true;
        lastState_ = "08006";
        lastMessage_ = QStringLiteral("de verbinding is verbroken voordat de server de laatste rijen bevestigde");
    }
    EngineError e;
    // A failure to set up the new session is kept as the connection's error, so the statement that
    // asked reports it.
    if (!setUpSession(e)) {
        lastState_ = "08000";
        lastMessage_ = e.text;
        return false;
    }
    return true;
}

int PgConnection::refuseWhileWaiting()
{
    lastState_ = "55006";
    lastMessage_.clear();
    return stepFailed;
}

int PgConnection::failLostTransaction()
{
    lastState_ = "08006";
    lastMessage_ = QStringLiteral("de transactie is met de verbinding verloren gegaan");
    return stepFailed;
}

void PgConnection::noteLostTransactionStep(bool rollbackTo, bool ended)
{
    // Example: with two levels open, "ROLLBACK TO sp" keeps the transaction lost but lets a
    // following RELEASE through. A RELEASE with at most one level open, or a ROLLBACK, ends the
    // lost state.
    rolledBackTo_ = rollbackTo;
    // The outermost level rolled back (or the savepoint that began it released): done.
    if (ended || (!rollbackTo && transactionDepth <= 1))
        transactionLost_ = false;
}

int PgConnection::noteFailure(PGresult* r)
{
    // The SQLSTATE and the primary message come from the failed result. Without a result or a
    // message, the connection's own message is used. A link found down overrides the state as a
    // lost connection.
    lastState_ = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
    lastMessage_ = r ? utf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (lastMessage_.isEmpty())
        lastMessage_ = utf8(PQerrorMessage(pg_)).trimmed();
    if (pg_ && PQstatus(pg_) != CONNECTION_OK)
        lastState_ = "08006";
    // How the wait ended tells more than what libpq saw of it.
    switch (pgwait::lastEnding()) {
    case pgwait::Ending::Answered:
        break;
    case pgwait::Ending::Cancelled:
        lastState_ = "57014";
        break;
    case pgwait::Ending::Lost:
        lastState_ = "08006";
        lastMessage_ = pgwait::silentText();
        break;
    case pgwait::Ending::Busy:
        lastState_ = "55006";
        lastMessage_.clear();
        break;
    }
    PQclear(r);
    return stepFailed;
}

void PgConnection::noteChanges(PGresult* r, bool insert)
{
    // PQcmdTuples gives the count of rows touched as text. For a command that touches no rows it
    // is empty, which reads as 0.
    changes_ = QByteArray(PQcmdTuples(r)).toLongLong();
    // The last row id returned is kept. Example: an insert of three rows returning jet_rowid 7, 8
    // and 9 leaves lastInsertRowid_ at 9. Without RETURNING the earlier value stays.
    if (insert && PQnfields(r) == 1 && PQntuples(r) > 0)
        lastInsertRowid_ = QByteArray(PQgetvalue(r, PQntuples(r) - 1, 0)).toLongLong();
}

EngineError PgConnection::errorFor(int, const QString& context) const
{
    const QByteArray& s = lastState_;
    const QString& msg = lastMessage_;
    Q_UNUSED(context);
    // The code passed in is not read: the state kept by the last failure alone picks the engine
    // error. A lost connection, by any of these states, gives a message saying that nothing
    // uncommitted was stored.
    if (s.startsWith("08") || s == "57P01" || s == "57P02" || s == "57P03")
        return {3146, QStringLiteral("De verbinding met de databaseserver is verbroken; wat niet was vastgelegd, is "
                                     "niet opgeslagen (%1).")
                          .arg(msg)};
    if (s == "23505")
        return {EngineError::DuplicateKey,
                QStringLiteral("De wijziging is niet gelukt: ze zou dubbele waarden geven in een index of primaire sleutel.")};
    if (s == "23502")
        return {3058, QStringLiteral("Een index of primaire sleutel kan geen lege waarde (Null) bevatten.")};
    if (s == "23514" || s == "22001")
        return {EngineError::FieldTooSmall, QStringLiteral("De waarde is te groot.")};
    if (s == "22003")
        return {EngineError::NumericOverflow, QStringLiteral("Numerieke overloop.")};
    if (s == "22P02" || s == "42804" || s == "22007" || s == "22008")
        return {EngineError::DataTypeMismatch, QStringLiteral("De gegevenstypen komen niet overeen (%1).").arg(msg)};
    if (s == "55P03" || s == "40P01" || s == "40001")
        return {EngineError::Locked,
                QStringLiteral("De gegevens zijn vergrendeld door een andere gebruiker; probeer het later opnieuw.")};
    if (s == "25006")
        return {EngineError::ReadOnly, QStringLiteral("Kan niet bijwerken: de database of het object is alleen-lezen.")};
    if (s == "42501")
        return {3112, QStringLiteral("Onvoldoende rechten op de databaseserver (%1).").arg(msg)};
    if (s == "42P01") {
        // The table's name is the first part in double quotes in the server's message. Without one
        // the whole message is shown.
        static const QRegularExpression name(QStringLiteral("\"([^\"]+)\""));
        const auto m = name.match(msg);
        return {EngineError::TableNotFound,
                QStringLiteral("De tabel '%1' is niet gevonden.").arg(m.hasMatch() ? m.captured(1) : msg)};
    }
    if (s == "42703")
        return {3061, QStringLiteral("Onbekende kolom: %1.").arg(msg)};
    if (s == "42701")
        return {3191, QStringLiteral("De kolom bestaat al: %1.").arg(msg)};
    if (s == "42P07" || s == "42710" || s == "42P06")
        return {EngineError::ObjectExists, QStringLiteral("Het object bestaat al (%1).").arg(msg)};
    if (s == "42601" || s == "42883" || s == "42803" || s == "42P18")
        return {EngineError::SyntaxError, QStringLiteral("Syntaxisfout in de SQL-instructie (%1).").arg(msg)};
    if (s == "57014")
        return {EngineError::Cancelled, pgwait::cancelledText()};
    if (s == "55006")
        return {EngineError::Locked,
                QStringLiteral("De databaseserver is nog bezig met een vorige opdracht; probeer het zo opnieuw.")};
    if (s == "53100")
        return {EngineError::DiskFull, QStringLiteral("De schijf van de databaseserver is vol.")};
    // Any state not listed gives a general error carrying the server's message.
    return {EngineError::General, QStringLiteral("Databasefout: %1.").arg(msg)};
}

namespace {
qint64 monotonicMs()
{
    // The clock starts at the first call, which gives 0. Later calls give the milliseconds since
    // then, unaffected by changes to the wall clock.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Words never taken for a table or column name.
const QSet<QString>& sqlKeywords()
{
    // Compared with a word's lower-case text in adapt. A word in this set is never looked up as a
    // stored name and is left as written.
    static const QSet<QString> words = [] {
        QSet<QString> w;
        for (const char* k : {"select", "from", "where", "and", "or", "not", "in", "is", "null", "as", "on", "join",
                              "inner", "left", "right", "outer", "cross", "full", "order", "by", "group", "having",
                              "limit", "offset", "union", "all", "distinct", "insert", "into", "values", "update",
                              "set", "delete", "create", "table", "index", "unique", "drop", "alter", "add", "column",
                              "rename", "to", "asc", "desc", "nulls", "first", "last", "like", "ilike", "between",
                              "case", "when", "then", "else", "end", "exists", "default", "primary", "key",
                              "begin", "commit", "rollback", "savepoint", "release", "temp", "true", "false",
                              "count", "sum", "min", "max", "avg", "distinct", "if", "cascade", "returning",
                              "conflict", "do", "nothing", "generated", "always", "identity", "bigint", "integer",
                              "smallint", "text", "collate", "escape", "pg_temp", "jet", "jet_rowid", "rowid"})
            w.insert(QString::fromLatin1(k));
        return w;
    }();
    return words;
}
} // namespace

QString PgConnection::columnList(const QString& table) const
{
    if (!pg_)
        return {};
    // Gives the table's columns in their stored order, quoted and without the hidden row id, as "
    // (a, b, c)". It gives an empty string when the table is not found in the current schema or
    // the query fails.
    Result r = execParams(const_cast<PgConnection*>(this)->answered(),
                          "SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                          "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = $1 AND "
                          "n.nspname = current_schema() AND a.attnum > 0 AND NOT a.attisdropped "
                          "AND a.attname <> 'jet_rowid' ORDER BY a.attnum",
                          {table.toUtf8()});
    QStringList names;
    for (int i = 0; r.ok() && i < r.rows(); ++i)
        names << JetSql::quoteName(r.text(i, 0));
    return names.isEmpty() ? QString() : QStringLiteral(" (") + names.join(QStringLiteral(", ")) + u')';
}

void PgConnection::loadNames() const
{
    // While a wait is under way nothing is asked. The names and their time stay as they were, so
    // the next use tries again.
    if (!pg_ || pgwait::isWaiting(pg_))
        return; // read again at the next use
    Result r(pgwait::exec(const_cast<PgConnection*>(this)->answered(), "SELECT c.relname, a.attname FROM pg_class c "
                         "JOIN pg_namespace n ON n.oid = c.relnamespace "
                         "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                         "WHERE c.relkind IN ('r', 'p', 'v') AND n.nspname NOT IN ('pg_catalog', "
                         "'information_schema', 'jet') AND n.nspname NOT LIKE 'pg_toast%'"));
    if (!r.ok())
        return;
    // The cache maps each table, view and column name of every non-system schema, in lower case,
    // to its stored letters. The time is taken only after a successful read. Of two names that
    // differ only in letter case, the one read last wins.
    names_.clear();
    namesLoaded_ = monotonicMs();
    for (int i = 0; i < r.rows(); ++i)
        for (int col = 0; col < 2; ++col) {
            if (PQgetisnull(r.r, i, col))
                continue;
            const QString name = r.text(i, col);
            names_.insert(name.toLower(), name);
        }
}

QString PgConnection::storedName(const QString& name) const
{
    // A name not yet known is looked up again at most once a second. A misspelt name therefore
    // costs no more than one catalog read per second. Example: "artikel" gives "Artikel" when the
    // table was made so, and an unknown name gives an empty string.
    const QString key = name.toLower();
    if (namesLoaded_ < 0)
        loadNames();
    auto it = names_.constFind(key);
    if (it == names_.constEnd() && monotonicMs() - namesLoaded_ > 1000) {
        // Perhaps made by another seat since.
        loadNames();
        it = names_.constFind(key);
    }
    return it == names_.constEnd() ? QString() : *it;
}

// The engine layer's own SQL, written for SQLite, as the server takes it: parameters
// numbered $n; the row id is the hidden column jet_rowid (named "rowid" where a select list
// asks for it); "temp." is pg_temp; IS ? is IS NOT DISTINCT FROM; nulls sort first, as
// SQLite sorts them (ORDER BY and index columns); a temporary copy gets row ids after it
// is made.
QByteArray PgConnection::adapt(const QString& sql, int& parameters, QByteArray& afterwards,
                                PgStatement::SeatTableUse& seatTables) const
{
    // Rewrites the statement token by token into out. Names the statement gives or uses are mapped
    // to their stored spelling and quoted. Everything not rewritten is copied as it stands.
    QList<Token> t = tokenize(sql);
    parameters = 0;
    seatTables = PgStatement::SeatTableUse::None;
    // A statement that makes, changes or drops a table or index works on the schema's own
    // tables; every other one reads and writes the session's copy of a seat table.
    const bool definition = [&] {
        // CREATE TEMP (but not CREATE TEMPORARY) makes a temporary object, not part of the schema.
        // Any other CREATE, ALTER or DROP is a definition.
        const qsizetype a = nextSig(t, -1);
        const qsizetype b = a >= 0 ? nextSig(t, a) : -1;
        if (a < 0)
            return false;
        if (isWord(t[a], "ALTER") || isWord(t[a], "DROP"))
            return true;
        return isWord(t[a], "CREATE") && !(b >= 0 && isWord(t[b], "TEMP"));
    }();
    // Outside a definition, a seat table means the session's own copy in pg_temp, and seatTables
    // is set to Rows so the copy is made before the step. In a definition it is the schema's
    // table, and Shape makes the step drop the session copy afterwards.
    const auto tableName = [&](const QString& stored) {
        if (!isSeatTable(stored))
            return JetSql::quoteName(stored);
        if (definition) {
            seatTables = PgStatement::SeatTableUse::Shape;
            return JetSql::quoteName(stored);
        }
        seatTables = PgStatement::SeatTableUse::Rows;
        return QStringLiteral("pg_temp.") + JetSql::quoteName(stored);
    };
    // A plain "?" takes the next number after the highest seen so far. Example: "? ?3 ?" becomes
    // "$1 $3 $4". parameters ends at the highest number used.
    int sequential = 0;
    // Select lists and ORDER BY lists by parenthesis depth.
    struct Level {
        bool inSelectList = false;
        bool inOrderBy = false;
        bool itemHasNulls = false;
        bool itemDesc = false;
        bool createIndexColumns = false;
    };
    // One level for each open parenthesis, the outermost first. A subquery's select list and ORDER
    // BY are tracked apart from those of the statement around it.
    QList<Level> levels{Level{}};
    const bool createIndex = [&] {
        const qsizetype a = nextSig(t, -1);
        if (a < 0 || !isWord(t[a], "CREATE"))
            return false;
        qsizetype b = nextSig(t, a);
        if (b >= 0 && isWord(t[b], "UNIQUE"))
            b = nextSig(t, b);
        return b >= 0 && isWord(t[b], "INDEX");
    }();
    {
        // CREATE TEMP TABLE x AS ...: row ids for the copy, in the order it was made.
        const qsizetype a = nextSig(t, -1);
        // Example: "CREATE TEMP TABLE kopie AS SELECT ..." is followed by adding an identity
        // jet_rowid, so the copy's rows get ids in the order it was filled. A CREATE TABLE of a
        // schema table other than a seat table gets the change trigger instead, with a bare name
        // quoted.
        const qsizetype b = a >= 0 ? nextSig(t, a) : -1;
        const qsizetype c = b >= 0 ? nextSig(t, b) : -1;
        const qsizetype d = c >= 0 ? nextSig(t, c) : -1;
        if (d >= 0 && isWord(t[a], "CREATE") && isWord(t[b], "TEMP") && isWord(t[c], "TABLE"))
            afterwards = "ALTER TABLE pg_temp." + t[d].text.toUtf8() + " ADD COLUMN jet_rowid bigint GENERATED ALWAYS AS IDENTITY";
        else if (c >= 0 && isWord(t[a], "CREATE") && isWord(t[b], "TABLE")
                 && !isSeatTable(t[c].type == Token::Quoted ? t[c].text.mid(1, t[c].text.size() - 2) : t[c].text))
            afterwards = PgJetSchema::changeTrigger(t[c].type == Token::Word ? JetSql::quoteName(t[c].text) : t[c].text)
                             .toUtf8();
    }
    // Names a CREATE or ALTER TABLE gives (the table's, its columns'): kept as written, in
    // their letter case, as the file engine keeps them.
    QSet<qsizetype> givenNames;
    {
        const qsizetype a = nextSig(t, -1);
        const qsizetype b = a >= 0 ? nextSig(t, a) : -1;
        // Example: "CREATE TABLE Artikel (Code INTEGER, Naam TEXT)" marks Artikel, Code and Naam.
        // These are the table's name, the first word after the opening parenthesis and after each
        // comma at depth one. In an ALTER TABLE, the word after COLUMN is marked as well.
        if (b >= 0 && (isWord(t[a], "CREATE") || isWord(t[a], "ALTER")) && isWord(t[b], "TABLE")) {
            const qsizetype name = nextSig(t, b);
            if (name >= 0)
                givenNames.insert(name);
            int depth = 0;
            for (qsizetype i = name + 1; name >= 0 && i < t.size(); ++i) {
                if (t[i].text == u"(") {
                    if (++depth == 1)
                        givenNames.insert(nextSig(t, i));
                } else if (t[i].text == u")") {
                    --depth;
                } else if (depth == 1 && t[i].text == u",") {
                    givenNames.insert(nextSig(t, i));
                } else if (depth == 0 && isWord(t[i], "COLUMN")) {
                    givenNames.insert(nextSig(t, i));
                }
            }
        }
    }
    // INSERT INTO t SELECT/VALUES without a column list: the table's own columns named, so
    // the values do not land in the hidden row id (which comes first).
    qsizetype insertTarget = -1;
    {
        // Only when the fourth significant token is SELECT or VALUES, which means the insert has
        // no column list of its own.
        const qsizetype a = nextSig(t, -1);
        const qsizetype b = a >= 0 ? nextSig(t, a) : -1;
        const qsizetype c = b >= 0 ? nextSig(t, b) : -1;
        const qsizetype d = c >= 0 ? nextSig(t, c) : -1;
        if (d >= 0 && isWord(t[a], "INSERT") && isWord(t[b], "INTO") && (isWord(t[d], "SELECT") || isWord(t[d], "VALUES")))
            insertTarget = c;
    }
    QString out;
    // Ends an ORDER BY item or index column. Unless a NULLS clause was written, it adds NULLS
    // FIRST to an ascending item and NULLS LAST to a descending one. Example: "ORDER BY a, b DESC"
    // becomes "ORDER BY a NULLS FIRST, b DESC NULLS LAST".
    auto closeItem = [&](Level& l) {
        if (l.inOrderBy || l.createIndexColumns) {
            if (!l.itemHasNulls)
                out += l.itemDesc ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
            l.itemHasNulls = false;
            l.itemDesc = false;
        }
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        Level& l = levels.last();
        switch (tok.type) {
        case Token::Param: {
            // A numbered parameter keeps its number; a plain one is numbered in order (see
            // sequential above).
            const int n = tok.text.size() > 1 ? tok.text.mid(1).toInt() : ++sequential;
            if (tok.text.size() > 1)
                sequential = qMax(sequential, n);
            parameters = qMax(parameters, n);
            out += u'$' + QString::number(n);
            continue;
        }
        case Token::Word: {
            // A SELECT opens the select list of its own level and ends any ORDER BY there. This
            // happens in a set operation such as "... ORDER BY x UNION SELECT", for example.
            if (isWord(tok, "SELECT")) {
                l.inSelectList = true;
                l.inOrderBy = false;
            } else if (isWord(tok, "FROM")) {
                l.inSelectList = false;
            } else if (isWord(tok, "ORDER")) {
                const qsizetype by = nextSig(t, i);
                // "ORDER" and "BY" are copied with whatever lies between them, so the NULLS
                // handling starts only with the first item.
                if (by >= 0 && isWord(t[by], "BY")) {
                    for (qsizetype k = i; k <= by; ++k)
                        out += t[k].text;
                    i = by;
                    l.inOrderBy = true;
                    l.itemHasNulls = false;
                    l.itemDesc = false;
                    continue;
                }
            } else if (l.inOrderBy && (isWord(tok, "LIMIT") || isWord(tok, "OFFSET") || isWord(tok, "FOR"))) {
                // Blanks before LIMIT stay after the NULLS clause.
                QString tail;
                // Example: "ORDER BY a LIMIT 5" becomes "ORDER BY a NULLS FIRST LIMIT 5". The
                // blanks before LIMIT are moved after the added clause, and a single blank is
                // added when there were none.
                while (!out.isEmpty() && out.back().isSpace()) {
                    tail.prepend(out.back());
                    out.chop(1);
                }
                closeItem(l);
                out += tail.isEmpty() ? QStringLiteral(" ") : tail;
                l.inOrderBy = false;
                out += tok.text;
                continue;
            } else if ((l.inOrderBy || l.createIndexColumns) && isWord(tok, "DESC")) {
                l.itemDesc = true;
            } else if ((l.inOrderBy || l.createIndexColumns) && isWord(tok, "NULLS")) {
                l.itemHasNulls = true;
            } else if (isWord(tok, "rowid")) {
                // A rowid that stands alone as an item of the select list becomes "jet_rowid AS
                // rowid", so the layer finds it by its usual name. Elsewhere it is just jet_rowid.
                // Example: "SELECT rowid, Naam FROM t WHERE rowid = ?" gives "SELECT jet_rowid AS
                // rowid, ... WHERE jet_rowid = $1".
                const qsizetype n = nextSig(t, i);
                const bool listItem = l.inSelectList && (n < 0 || t[n].text == u"," || isWord(t[n], "FROM"));
                out += listItem ? QStringLiteral("jet_rowid AS rowid") : QStringLiteral("jet_rowid");
                continue;
            } else if (isWord(tok, "temp")) {
                const qsizetype n = nextSig(t, i);
                // Only when the dot follows with no blank between, as in "temp.x".
                if (n == i + 1 && t[n].text == u".") {
                    out += QStringLiteral("pg_temp");
                    continue;
                }
            } else if (isWord(tok, "IS")) {
                const qsizetype n = nextSig(t, i);
                // "x IS ?" becomes "x IS NOT DISTINCT FROM $1", so a null parameter matches a null
                // value as SQLite's IS does.
                if (n >= 0 && t[n].type == Token::Param) {
                    out += QStringLiteral("IS NOT DISTINCT FROM");
                    continue;
                }
            } else if (givenNames.contains(i)) {
                // A given name that already exists, as in an ALTER, takes its stored letters; a
                // new one stays as written. Both are quoted, so the server keeps the letter case.
                const QString stored = storedName(tok.text);
                out += tableName(stored.isEmpty() ? tok.text : stored);
                continue;
            } else if (!sqlKeywords().contains(tok.text.toLower())) {
                qsizetype p = i - 1;
                while (p >= 0 && t[p].type == Token::Space)
                    --p;
                // A word after AS is an alias and keeps its letters in quotes. Any other word that
                // is no keyword is mapped to the stored table or column it names, in any letter
                // case. Example: "select naam from artikel" gives select "Naam" from "Artikel". A
                // word with no stored match is copied as written.
                const bool alias = p >= 0 && isWord(t[p], "AS");
                if (alias) {
                    // A name given here keeps its letters, as on the file engine.
                    out += JetSql::quoteName(tok.text);
                    continue;
                }
                // (A table before its column list, "INSERT INTO t (", is a name too; the
                // dialect's functions are jet_* and never a stored name.)
                if (!tok.text.startsWith(QLatin1String("jet_"), Qt::CaseInsensitive)) {
                    const QString stored = storedName(tok.text);
                    if (!stored.isEmpty()) {
                        out += tableName(stored);
                        // After the insert's table its own column list is added (see
                        // insertTarget), so the values skip the hidden row id.
                        if (i == insertTarget)
                            out += columnList(stored);
                        continue;
                    }
                }
            }
            break;
        }
        case Token::Quoted: {
            // Doubled quotes inside are undone before the lookup. A quoted name that is not stored
            // stays exactly as written.
            QString name = tok.text.mid(1, tok.text.size() - 2);
            name.replace(QStringLiteral("\"\""), QStringLiteral("\""));
            const QString stored = storedName(name);
            out += stored.isEmpty() ? tok.text : tableName(stored);
            if (i == insertTarget)
                out += columnList(stored.isEmpty() ? name : stored);
            continue;
        }
        case Token::Punct:
            if (tok.text == u"(") {
                out += tok.text;
                Level inner;
                // CREATE INDEX ... ON t (columns): the column list is at depth one.
                inner.createIndexColumns = createIndex && levels.size() == 1;
                levels.append(inner);
                continue;
            }
            if (tok.text == u")") {
                // The inner level's last ORDER BY item is closed before its parenthesis. The
                // outermost level is never taken off, so a stray ")" is just copied.
                if (levels.size() > 1) {
                    closeItem(levels.last());
                    levels.removeLast();
                }
                out += tok.text;
                continue;
            }
            // A comma ends an ORDER BY item or index column, so its NULLS clause goes before the
            // comma.
            if (tok.text == u"," && (l.inOrderBy || l.createIndexColumns)) {
                closeItem(l);
                out += tok.text;
                continue;
            }
            break;
        default:
            break;
        }
        out += tok.text;
    }
    // Trailing blanks are cut first, so that a closing NULLS clause or RETURNING follows the last
    // word directly.
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    closeItem(levels.first());
    // An insert tells the row id of its (last) row, as SQLite's last insert row id does.
    const qsizetype first = nextSig(t, -1);
    // Every insert asks for its rows' ids, which step and noteChanges read.
    if (first >= 0 && isWord(t[first], "INSERT"))
        out += QStringLiteral(" RETURNING jet_rowid");
    return out.toUtf8();
}

Statement* PgConnection::prepare(const QString& sql, EngineError& error)
{
    if (!pg_) {
        error = closedError();
        return nullptr;
    }
    if (pgwait::isWaiting(pg_)) {
        error = errorFor(refuseWhileWaiting());
        return nullptr;
    }
    // Statements are cached by the layer's own SQL text and owned by the connection until close. A
    // cached one is handed out again, reset and with its bindings cleared. Two users of the same
    // text therefore get the same object.
    if (PgStatement* s = cache_.value(sql)) {
        s->reset();
        s->clearBindings();
        return s;
    }
    auto s = prepareSingle(sql, error);
    if (!s)
        return nullptr;
    auto* raw = static_cast<PgStatement*>(s.release());
    cache_.insert(sql, raw);
    return raw;
}

std::unique_ptr<Statement> PgConnection::prepareSingle(const QString& sql, EngineError& error)
{
    if (!pg_) {
        error = closedError();
        return nullptr;
    }
    if (pgwait::isWaiting(pg_)) {
        error = errorFor(refuseWhileWaiting());
        return nullptr;
    }
    if (sql.trimmed().isEmpty()) {
        error = {EngineError::SyntaxError, QStringLiteral("Lege SQL-instructie.")};
        return nullptr;
    }
    // The read-only check works on the layer's own SQL, before adapt rewrites it, with ScanTemp
    // counting as writable.
    if (readOnly_ && writesOwnTables(sql, [](const QString& name) { return isSeatTable(name); })) {
        error = {EngineError::ReadOnly, QStringLiteral("Kan niet bijwerken: de database of het object is alleen-lezen.")};
        return nullptr;
    }
    int parameters = 0;
    QByteArray afterwards;
    PgStatement::SeatTableUse seatTables = PgStatement::SeatTableUse::None;
    const QByteArray text = adapt(sql, parameters, afterwards, seatTables);
    // With this environment variable set, every adapted statement and its follow-up are logged.
    if (qEnvironmentVariableIsSet("VANDREL_PG_TRACE"))
        qInfo("pg: %s | %s", text.constData(), afterwards.constData());
    auto self = std::static_pointer_cast<PgConnection>(shared_from_this());
    // The statement holds only a weak pointer to the connection. The caller owns it, while
    // statements from prepare are owned by the cache.
    auto s = std::make_unique<PgStatement>(self, text, parameters, afterwards, seatTables);
    // Prepared at once, so a statement the server cannot take fails here, as on SQLite.
    if (!ensureConnected() || !s->prepareOn(*this)) {
        error = errorFor(stepFailed);
        return nullptr;
    }
    return s;
}

bool PgConnection::isSeatTable(const QString& storedName)
{
    // ScanTemp, in any letter case, is the only seat table.
    return storedName.compare(u"ScanTemp", Qt::CaseInsensitive) == 0;
}

// ScanTemp holds one seat's search hits for its list: each server session has a temporary
// table of its own, shaped like the schema's (which stays for the shape and for the
// upgrade of the catalog, its rows unused), without the change count's trigger, so a
// search neither meets another seat's hits nor looks like a change of the catalog. A new
// session (a reconnect) starts with an empty list.
bool PgConnection::ensureSeatTables()
{
    // Made at most once per server session. LIKE ... INCLUDING ALL takes the schema table's
    // columns, defaults and indexes, but not its triggers.
    if (seatTablesIn_ == generation_)
        return true;
    const bool idle = PQtransactionStatus(pg_) == PQTRANS_IDLE;
    if (!runBeside("CREATE TEMP TABLE IF NOT EXISTS \"ScanTemp\" (LIKE " + JetSql::quoteName(schema_).toUtf8()
                   + ".\"ScanTemp\" INCLUDING ALL)"))
        return false;
    // Made inside a transaction it goes if that one is rolled back: asked again next time.
    if (idle)
        seatTablesIn_ = generation_;
    return true;
}

void PgConnection::seatTablesReshaped()
{
    // Dropped now and made again from the new shape at the next use.
    runBeside("DROP TABLE IF EXISTS pg_temp.\"ScanTemp\"");
    // seatTablesIn_ at -1 matches no generation, so ensureSeatTables makes the copy again at the
    // next use.
    seatTablesIn_ = -1;
}

bool PgConnection::runBeside(const QByteArray& sql)
{
    // Outside a transaction the command runs on its own. Inside one, it runs under the savepoint
    // jet_beside, so its failure is undone and leaves the transaction usable.
    if (!readyToSend())
        return false;
    if (PQtransactionStatus(pg_) != PQTRANS_INTRANS)
        return run(sql);
    // A failure leaves the transaction under way as it was.
    if (run("SAVEPOINT jet_beside; " + sql + "; RELEASE SAVEPOINT jet_beside"))
        return true;
    PGresult* back = pgwait::exec(pg_, "ROLLBACK TO SAVEPOINT jet_beside; RELEASE SAVEPOINT jet_beside");
    PQclear(back);
    return false;
}

std::optional<qint64> PgConnection::changeStamp()
{
    if (!pg_ || !ensureConnected())
        return std::nullopt;
    // A sequence that has never been advanced (is_called false) counts as 0. Since the server does
    // not roll back nextval, an advance made in a transaction that was later rolled back still
    // counts.
    Result r(pgwait::exec(answered(), QByteArray("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM "
                                    + JetSql::quoteName(schema_).toUtf8() + ".jet_changes")
                             .constData()));
    if (!r.ok() || r.rows() != 1)
        return std::nullopt;
    return r.text(0, 0).toLongLong();
}

bool PgConnection::advanceChangeStamp()
{
    if (!pg_ || !ensureConnected())
        return false;
    Result r(pgwait::exec(answered(), QByteArray("SELECT nextval('" + JetSql::quoteName(schema_).toUtf8() + ".jet_changes')")
                             .constData()));
    return r.ok();
}

std::optional<QList<QByteArray>> PgConnection::selectServerRow(const QByteArray& sql, EngineError& error)
{
    // A lost transaction fails here as it would in step. No query is sent until it is rolled back.
    if (!pg_ || !ensureConnected() || transactionLost_) {
        if (transactionLost_)
            failLostTransaction();
        error = errorFor(stepFailed);
        return std::nullopt;
    }
    if (!readyToSend()) {
        error = errorFor(stepFailed);
        return std::nullopt;
    }
    PGresult* r = pgwait::exec(pg_, sql.constData());
    // Succeeds only with at least one row. Only the first row is given, as the fields' raw bytes,
    // with null fields empty.
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) < 1) {
        noteFailure(r);
        error = errorFor(stepFailed);
        return std::nullopt;
    }
    QList<QByteArray> row;
    for (int i = 0; i < PQnfields(r); ++i)
        row << QByteArray(PQgetvalue(r, 0, i), PQgetlength(r, 0, i));
    PQclear(r);
    return row;
}

QString PgConnection::schemaFor(const QString& file)
{
    if (!pg_)
        return {};
    const QString schema = schemaName(file);
    Result r = execParams(answered(), "SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema.toUtf8()});
    // An empty string when the file's schema is not on the server, or the query failed.
    return r.ok() && r.rows() > 0 ? schema : QString();
}

QStringList PgConnection::tableNames()
{
    QStringList names;
    if (!pg_ || !ensureConnected())
        return names;
    // Gives the ordinary and partitioned tables of this database's schema, without views, ordered
    // by their oid.
    Result r = execParams(answered(),
                          "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                          "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') ORDER BY c.oid",
                          {schema_.toUtf8()});
    for (int i = 0; r.ok() && i < r.rows(); ++i)
        names << r.text(i, 0);
    return names;
}

std::optional<TableInfo> PgConnection::tableInfo(const QString& table, EngineError& error)
{
    if (!pg_ || !ensureConnected()) {
        error = pg_ ? errorFor(stepFailed) : closedError();
        return std::nullopt;
    }
    // Matches the name in any letter case but prefers the exact spelling. Example: with tables
    // "Artikel" and "artikel", asking for "artikel" gives "artikel", and asking for "ARTIKEL"
    // gives one of the two.
    Result found = execParams(answered(),
                              "SELECT c.oid, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                              "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') AND lower(c.relname) = lower($2) "
                              "ORDER BY c.relname = $2 DESC LIMIT 1",
                              {schema_.toUtf8(), table.toUtf8()});
    // A query that fails (the connection lost) says so, rather than that the table or its
    // indexes are missing.
    const auto failed = [&] {
        noteFailure(nullptr);
        error = errorFor(stepFailed);
        return std::nullopt;
    };
    if (!found.ok())
        return failed();
    if (found.rows() == 0) {
        error = {EngineError::TableNotFound, QStringLiteral("De tabel '%1' is niet gevonden.").arg(table)};
        return std::nullopt;
    }
    TableInfo info;
    const QByteArray oid = found.text(0, 0).toUtf8();
    info.name = found.text(0, 1);
    Result cols = execParams(pg_,
                             "SELECT a.attname, t.typname, tn.nspname, format_type(a.atttypid, a.atttypmod), "
                             "a.attidentity FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                             "JOIN pg_namespace tn ON tn.oid = t.typnamespace WHERE a.attrelid = $1::oid "
                             "AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> 'jet_rowid' ORDER BY a.attnum",
                             {oid});
    if (!cols.ok())
        return failed();
    const std::weak_ptr<Connection> self = weak_from_this();
    for (int i = 0; cols.ok() && i < cols.rows(); ++i) {
        Field f;
        f.name_ = cols.text(i, 0);
        const QString declared = declaredFrom(cols.text(i, 1), cols.text(i, 2), cols.text(i, 3));
        f.type_ = Field::typeFromDeclared(declared, &f.size_);
        // A column with any identity setting (always or by default) counts as AutoIncrement.
        if (!cols.text(i, 4).isEmpty())
            f.attributes_ = Field::AutoIncrement;
        f.conn_ = self;
        f.table_ = info.name;
        info.fields.append(f);
    }
    // Each index's key columns are joined with the character 1, and a descending column gets a
    // leading "-". Example: an index on (Code, Datum DESC) gives "Code", chr(1), "-Datum", which
    // splits to ["Code", "-Datum"]. Included columns are left out, since only indnkeyatts are
    // read.
    Result ixs = execParams(pg_,
                            "SELECT i.relname, x.indisunique, array_to_string(ARRAY("
                            "  SELECT CASE WHEN (x.indoption[k] & 1) = 1 THEN '-' ELSE '' END || a.attname "
                            "  FROM generate_series(0, x.indnkeyatts - 1) k "
                            "  JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = x.indkey[k] ORDER BY k), "
                            "  chr(1)) FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid "
                            "WHERE x.indrelid = $1::oid ORDER BY i.oid",
                            {oid});
    if (!ixs.ok())
        return failed();
    for (int i = 0; i < ixs.rows(); ++i) {
        const QStringList columns = ixs.text(i, 2).split(QChar(1), Qt::SkipEmptyParts);
        const QString name = ixs.text(i, 0);
        if (columns == QStringList{QStringLiteral("jet_rowid")} || columns.isEmpty()
            || name.startsWith(QLatin1String("jet_")))
            continue; // the hidden row id's own index, or one the server alone needs
        Index ix;
        // An index named the way SQLite names it for this table gives back the name and the
        // primary flag. Any other index keeps its server name and is never primary.
        const auto parsed = Index::parseSqliteName(name);
        if (parsed && parsed->table.compare(info.name, Qt::CaseInsensitive) == 0) {
            ix.name_ = parsed->name;
            ix.primary_ = parsed->primary;
        } else {
            ix.name_ = name;
        }
        ix.unique_ = ixs.text(i, 1) == u"t";
        ix.fields_ = columns;
        info.indexes.append(ix);
    }
    return info;
}

bool PgConnection::hasEngineIndex(const QString& name)
{
    if (!pg_ || !ensureConnected())
        return false;
    Result r = execParams(answered(), "SELECT 1 FROM pg_indexes WHERE schemaname = $1 AND indexname = $2",
                          {schema_.toUtf8(), name.toUtf8()});
    return r.ok() && r.rows() > 0;
}

QString PgConnection::declaredType(unsigned tableOid, int column)
{
    // The table oid and column number share one key, the column in the low 16 bits. A failed
    // lookup is cached too, as an empty name and type, so it is not asked again.
    const quint64 key = (quint64(tableOid) << 16) | quint64(column);
    if (auto it = columns_.constFind(key); it != columns_.constEnd())
        return it->declared;
    Result r = execParams(answered(),
                          "SELECT a.attname, t.typname, tn.nspname, format_type(a.atttypid, a.atttypmod) "
                          "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                          "JOIN pg_namespace tn ON tn.oid = t.typnamespace WHERE a.attrelid = $1::oid AND a.attnum = $2::int",
                          {QByteArray::number(tableOid), QByteArray::number(column)});
    ColumnInfo info;
    if (r.ok() && r.rows() == 1) {
        info.name = r.text(0, 0);
        info.declared = declaredFrom(r.text(0, 1), r.text(0, 2), r.text(0, 3));
    }
    columns_.insert(key, info);
    return info.declared;
}

QString PgConnection::columnNameOf(unsigned tableOid, int column)
{
    // Fills the cache through declaredType, which caches the column's name along with its type.
    declaredType(tableOid, column);
    return columns_.value((quint64(tableOid) << 16) | quint64(column)).name;
}

QString PgConnection::tableNameOf(unsigned tableOid)
{
    if (auto it = tableNames_.constFind(tableOid); it != tableNames_.constEnd())
        return *it;
    // Cached per oid, an unknown oid as an empty name, so each table is asked of the server only
    // once per connection.
    Result r = execParams(answered(), "SELECT relname FROM pg_class WHERE oid = $1::oid", {QByteArray::number(tableOid)});
    const QString name = r.ok() && r.rows() == 1 ? r.text(0, 0) : QString();
    tableNames_.insert(tableOid, name);
    return name;
}

} // namespace vandrel
