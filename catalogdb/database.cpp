/*
 * Wraps one shared Connection and carries out the classic database calls on it: creating, opening,
 * checking, compacting, repairing and removing a file or server schema, reading and adding table
 * definitions, running statements, opening recordsets, and nested transactions. Failures go to the
 * pending error and show as false, null or nullopt. The static calls choose between a server
 * schema and a SQLite file by serverEngineSelected; the instance calls go through conn_, whose
 * transactionDepth counts a begun transaction and its savepoints. Before a statement, a recordset
 * or a transaction boundary, rows that writers hold back are sent (or, on rollback, dropped), so
 * the engine sees them in order.
 */
#include "catalogdb/database.h"

#include "catalogdb/connection.h"
#include "catalogdb/engineselection.h"
#include "app/core/quickpak.h"
#include "catalogdb/postgres/pgconnection.h"
#include "catalogdb/postgres/pgjetschema.h"
#include "catalogdb/sqlite/sqliteconnection.h"
#include "catalogdb/jetsql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vandrel {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

EngineError notFound(const QString& file)
{
    return {EngineError::FileNotFound, QStringLiteral("Het bestand '%1' is niet gevonden.").arg(native(file))};
}

// Not blank, at most 64 characters, no leading space, none of . ! [ ] ` or control characters, and
// not starting with sqlite_ in any letter case: "Klant 1" passes, while " Klant", "a.b" and
// "SQLITE_x" fail.
bool validObjectName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.size() > 64 || name.startsWith(u' '))
        return false;
    for (QChar c : name)
        if (c == u'.' || c == u'!' || c == u'[' || c == u']' || c == u'`' || c.unicode() < 32)
            return false;
    return !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

// Four bytes read most significant first: 00 00 10 00 gives 4096.
quint32 bigEndian(const unsigned char* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

} // namespace

// The name is the connection's path, fixed at construction.
Database::Database(std::shared_ptr<Connection> conn) : conn_(std::move(conn)), name_(conn_->path()) {}

// The connection is shared, so recordsets still holding it find it closed from now on.
Database::~Database() { close(); }

std::unique_ptr<Database> Database::create(const QString& file, const QString& locale)
{
    // The locale fixes the sort order and code page of text; here every text column
    // sorts and compares without regard to case, and text is stored as UTF-8.
    Q_UNUSED(locale);
    if (serverEngineSelected()) {
        // On the server the file is a schema; it must not exist yet (checked on creating).
        EngineError e;
        auto conn = Connection::open(file, true, false, false, e);
        if (!conn) {
            PendingError::set(e);
            return nullptr;
        }
        return std::unique_ptr<Database>(new Database(conn));
    }
    if (QFileInfo::exists(file)) {
        PendingError::set({EngineError::DatabaseExists, QStringLiteral("De database '%1' bestaat al.").arg(native(file))});
        return nullptr;
    }
    EngineError e;
    auto conn = Connection::open(file, true, false, false, e);
    if (!conn) {
        PendingError::set(e);
        return nullptr;
    }
    // Writes the header, so the file is a database from now on.
    if (conn->engine() == Connection::Engine::Sqlite && !execSql(*conn, QStringLiteral("PRAGMA application_id = 1447244620"), e)) {
        PendingError::set(e);
        return nullptr;
    }
    return std::unique_ptr<Database>(new Database(conn));
}

// Only a file is checked first, so a missing file gives FileNotFound rather than an engine error;
// on the server the connection reports it.
std::unique_ptr<Database> Database::open(const QString& file, bool exclusive, bool readOnly)
{
    if (!serverEngineSelected() && !QFileInfo(file).isFile()) {
        PendingError::set(notFound(file));
        return nullptr;
    }
    EngineError e;
    auto conn = Connection::open(file, false, exclusive, readOnly, e);
    if (!conn) {
        PendingError::set(e);
        return nullptr;
    }
    return std::unique_ptr<Database>(new Database(conn));
}

// Always a SQLite file, whatever engine is selected, and never exclusive.
std::unique_ptr<Database> Database::openFile(const QString& file, bool readOnly)
{
    if (!QFileInfo(file).isFile()) {
        PendingError::set(notFound(file));
        return nullptr;
    }
    EngineError e;
    std::shared_ptr<Connection> conn = SqliteConnection::open(file, false, false, readOnly, e);
    if (!conn) {
        PendingError::set(e);
        return nullptr;
    }
    return std::unique_ptr<Database>(new Database(conn));
}

bool Database::remove(const QString& file)
{
    if (serverEngineSelected()) {
        EngineError e;
        // A refused drop sets the pending error; a file that cannot be removed returns false
        // without one.
        return PgConnection::dropSchema(serverConnectionInfo(), file, e) || fail(e);
    }
    return QFile::remove(file);
}

bool Database::exists(const QString& file)
{
    if (serverEngineSelected()) {
        EngineError e;
        const auto found = PgConnection::schemaExists(serverConnectionInfo(), file, e);
        // A server that cannot be asked counts as not having the schema, and no pending error is
        // set.
        return found.value_or(false);
    }
    return quickpak::Exist(file) == -1; // as the classic file search finds it (letter case)
}

bool Database::maySetUp()
{
    if (!serverEngineSelected())
        return true;
    EngineError e;
    const auto owns = PgJetSchema::ownsDatabase(serverConnectionInfo(), e);
    // Only a clear no refuses; when ownership cannot be learned, set-up goes ahead.
    if (owns && !*owns) {
        PendingError::set({EngineError::NoPermission, PgJetSchema::notSetUpText()});
        return false;
    }
    return true;
}

Database::FileState Database::checkFile(const QString& file)
{
    if (serverEngineSelected()) {
        // A server that cannot be reached is not a damaged database: the open that follows
        // reports it (and a missing schema is made anew by the caller).
        EngineError e;
        const auto exists = PgConnection::schemaExists(serverConnectionInfo(), file, e);
        // Only a schema the server reports absent is Missing; an unanswered question counts as
        // Usable.
        return exists && !*exists ? FileState::Missing : FileState::Usable;
    }
    const QFileInfo info(file);
    if (!info.exists())
        return FileState::Missing;
    if (!info.isFile())
        return FileState::Damaged;
    {
        // Opening reads the schema (and rolls back what a crash left half written). A
        // lock is not waited for: the caller tells a busy file from a damaged one first.
        EngineError e;
        auto conn = Connection::open(file, false, false, false, e, 0);
        // A failure other than a lock is tried once more read-only; a locked file stays unopened
        // and is reported Damaged here.
        if (!conn && e.number != EngineError::Locked)
            conn = Connection::open(file, false, false, true, e, 0);
        if (!conn)
            return FileState::Damaged;
        conn->close();
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return FileState::Damaged;
    const QByteArray head = f.read(100);
    const qint64 size = f.size();
    // The header must be a full 100 bytes and start with the 16-byte SQLite signature, its closing
    // zero included.
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return FileState::Damaged;
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    // The page size sits in bytes 16 and 17, most significant first; the value 1 stands for 65536,
    // which two bytes cannot hold.
    qint64 pageSize = (h[16] << 8) | h[17];
    if (pageSize == 1)
        pageSize = 65536;
    // A power of two of at least 512: 4096 passes, 3000 fails because 3000 & 2999 is not zero.
    if (pageSize < 512 || (pageSize & (pageSize - 1)))
        return FileState::Damaged;
    // The file must be whole pages: pages of 4096 and a size of 10000 make it Damaged.
    if (size % pageSize != 0)
        return FileState::Damaged;
    // The page count in the header is valid when its change counter matches.
    if (bigEndian(h + 24) == bigEndian(h + 92)) {
        const qint64 pages = bigEndian(h + 28);
        // Three pages of 4096 need at least 12288 bytes; a count of zero is never valid.
        if (pages == 0 || pages * pageSize > size)
            return FileState::Damaged;
    }
    return FileState::Usable;
}

bool Database::compact(const QString& source, const QString& destination)
{
    if (serverEngineSelected())
        return fail({EngineError::NotSupported,
                     QStringLiteral("Op de databaseserver wordt niet gecomprimeerd: de server ruimt zelf op (VACUUM).")});
    if (QFileInfo::exists(destination))
        return fail({EngineError::DatabaseExists, QStringLiteral("De database '%1' bestaat al.").arg(native(destination))});
    // The source is opened read-only and not exclusive, so its checks and errors are those of
    // open.
    auto db = open(source, false, true);
    if (!db)
        return false;
    EngineError e;
    // VACUUM INTO writes a compacted copy of the database to the path bound as its one parameter.
    auto s = db->conn_->prepareSingle(QStringLiteral("VACUUM INTO ?1"), e);
    if (!s)
        return fail(e);
    const QByteArray dst = native(destination).toUtf8();
    s->bindText(1, dst.constData(), dst.size());
    const int rc = s->step();
    s.reset();
    if (rc != Statement::Done)
        return fail(db->conn_->errorFor(rc, destination));
    return true;
}

bool Database::repair(const QString& file)
{
    // Opened exclusive and writable, as rebuilding needs the database to itself.
    auto db = open(file, true, false);
    if (!db)
        return false;
    EngineError e;
    if (db->conn_->engine() == Connection::Engine::Postgres) {
        // The server's own maintenance: indexes rebuilt, free space marked, statistics anew.
        auto& pg = static_cast<PgConnection&>(*db->conn_);
        // Indexes of this schema are rebuilt first; the vacuum runs only when that worked, and a
        // failure takes its error from the connection.
        if (!pg.run("REINDEX SCHEMA " + JetSql::quoteName(pg.schema()).toUtf8()) || !pg.run("VACUUM (ANALYZE)"))
            return fail(pg.errorFor(1));
        return true;
    }
    // Likewise on SQLite: VACUUM runs only after REINDEX succeeds.
    if (!execSql(*db->conn_, QStringLiteral("REINDEX"), e) || !execSql(*db->conn_, QStringLiteral("VACUUM"), e))
        return fail(e);
    return true;
}

void Database::closeAll()
{
    // Every live connection of the process closes, also those of Database objects still around,
    // which then report not open.
    for (const auto& w : Connection::registry())
        if (auto c = w.lock())
            c->close();
    Connection::registry().clear();
}

const QString& Database::name() const { return name_; }
// A missing connection counts as closed.
bool Database::isOpen() const { return conn_ && conn_->isOpen(); }
bool Database::isReadOnly() const { return conn_ && conn_->readOnly(); }

bool Database::mayChangeSchema() const { return conn_ && conn_->mayChangeSchema(); }

void Database::close()
{
    if (conn_)
        conn_->close();
}

// Zero when closed.
int Database::tableDefCount() const { return isOpen() ? int(conn_->tableNames().size()) : 0; }

std::optional<TableDef> Database::tableDef(int position) const
{
    if (!isOpen())
        return fail(conn_->closedError()), std::nullopt;
    const QStringList names = conn_->tableNames();
    // The position counts in tableNames order; one out of range fails with ItemNotFound naming
    // that position.
    if (position < 0 || position >= names.size()) {
        PendingError::set({EngineError::ItemNotFound, QStringLiteral("Tabel %1 bestaat niet.").arg(position)});
        return std::nullopt;
    }
    return tableDef(names[position]);
}

std::optional<TableDef> Database::tableDef(const QString& name) const
{
    if (!isOpen())
        return fail(conn_->closedError()), std::nullopt;
    EngineError e;
    auto info = conn_->tableInfo(name, e);
    if (!info) {
        // An unknown table becomes ItemNotFound with its name; any other error passes through
        // unchanged.
        PendingError::set(e.number == EngineError::TableNotFound
                              ? EngineError{EngineError::ItemNotFound, QStringLiteral("De tabel '%1' bestaat niet.").arg(name)}
                              : e);
        return std::nullopt;
    }
    TableDef td(info->name);
    // Marked as stored and sharing the connection, so appending it again is refused.
    td.stored_ = true;
    td.fields_ = info->fields;
    td.indexes_ = info->indexes;
    td.conn_ = conn_;
    return td;
}

QList<TableDef> Database::tableDefs() const
{
    QList<TableDef> list;
    if (!isOpen())
        return list;
    for (const QString& n : conn_->tableNames())
        if (auto td = tableDef(n))
            list.append(*td);
    return list;
}

bool Database::appendTableDef(TableDef& td)
{
    if (!isOpen())
        return fail(conn_->closedError());
    if (td.stored_)
        return fail({EngineError::ObjectExists, QStringLiteral("De tabel '%1' bestaat al.").arg(td.name())});
    if (!validObjectName(td.name()))
        return fail({EngineError::InvalidName, QStringLiteral("'%1' is geen geldige tabelnaam.").arg(td.name())});
    if (td.fields_.isEmpty())
        return fail({EngineError::NoFields, QStringLiteral("De tabel '%1' heeft geen velden.").arg(td.name())});
    // The name is escaped and anchored, so this is a whole-name match that ignores letter case.
    if (!conn_->tableNames().filter(QRegularExpression(u'^' + QRegularExpression::escape(td.name()) + u'$',
                                                       QRegularExpression::CaseInsensitiveOption))
             .isEmpty())
        return fail({EngineError::ObjectExists, QStringLiteral("De tabel '%1' bestaat al.").arg(td.name())});

    // Columns of a primary index cannot hold null, as in the classic engine.
    QStringList primaryCols;
    for (const Index& ix : td.indexes_)
        if (ix.primary())
            for (const QString& f : ix.fieldList())
                primaryCols << (f.startsWith(u'-') ? f.mid(1) : f);
    QStringList defs;
    for (const Field& f : td.fields_) {
        if (!validObjectName(f.name()))
            return fail({EngineError::InvalidName, QStringLiteral("'%1' is geen geldige veldnaam.").arg(f.name())});
        QString def = JetSql::quoteName(f.name()) + u' '
                      + JetSql::columnType(conn_->dialect(), f.type(), f.size(), f.isAutoIncrement());
        // An auto-increment column gets no NOT NULL; every other column of a primary index does.
        if (!f.isAutoIncrement() && primaryCols.contains(f.name(), Qt::CaseInsensitive))
            def += QStringLiteral(" NOT NULL");
        defs << def;
    }
    EngineError e;
    // The table and its indexes are made under one savepoint, so a failing index leaves no table
    // behind.
    if (!execSql(*conn_, QStringLiteral("SAVEPOINT jet_append"), e))
        return fail(e);
    bool ok = execSql(*conn_, conn_->createTableSql(td.name(), defs), e);
    for (qsizetype i = 0; ok && i < td.indexes_.size(); ++i)
        ok = execSql(*conn_, createIndexSql(td.name(), td.indexes_[i]), e);
    EngineError ignored;
    if (!ok) {
        // Errors of undoing are ignored so the first error is the one reported.
        execSql(*conn_, QStringLiteral("ROLLBACK TO jet_append"), ignored);
        execSql(*conn_, QStringLiteral("RELEASE jet_append"), ignored);
        return fail(e);
    }
    if (!execSql(*conn_, QStringLiteral("RELEASE jet_append"), e))
        return fail(e);
    if (auto stored = tableDef(td.name()))
        td = *stored;
    return true;
}

bool Database::deleteTableDef(const QString& name)
{
    if (!isOpen())
        return fail(conn_->closedError());
    EngineError e;
    if (!execSql(*conn_, QStringLiteral("DROP TABLE ") + JetSql::quoteName(name), e))
        return fail(e);
    return true;
}

bool Database::execute(const QString& statement)
{
    // Reset first, so a failed statement leaves zero rows counted.
    recordsAffected_ = 0;
    if (!isOpen())
        return fail(conn_->closedError());
    // Rows a writer holds back belong before this statement.
    if (!conn_->sendHeldBack())
        return false;
    // The translation asks the connection for the schema of each file named in an IN clause.
    const auto tr = JetSql::translate(statement, [this](const QString& f) { return conn_->schemaFor(f); }, conn_->dialect());
    if (!tr.ok)
        return fail(tr.error);
    if (tr.kind == JetSql::Kind::Select)
        return fail({EngineError::CannotExecuteSelect, QStringLiteral("Een selectiequery kan niet worden uitgevoerd.")});
    // Without the fail-on-error option the classic engine skips the rows that would
    // break a key or a required column and carries out the rest.
    QString sql = tr.sql;
    if (conn_->dialect() == SqlDialect::Postgres) {
        // Rows that would break a unique key are skipped; a required column left empty
        // still fails the statement (the server has no per-row skip for it).
        if (tr.kind == JetSql::Kind::Insert)
            sql += QStringLiteral(" ON CONFLICT DO NOTHING");
    } else if (tr.kind == JetSql::Kind::Insert || tr.kind == JetSql::Kind::Update) {
        // OR IGNORE goes after a leading INSERT or UPDATE only when an OR clause is not already
        // there: "UPDATE t SET" becomes "UPDATE OR IGNORE t SET", while "INSERT OR REPLACE" stays.
        static const QRegularExpression head(QStringLiteral(R"(^(INSERT|UPDATE)\b(?!\s+OR\b))"),
                                             QRegularExpression::CaseInsensitiveOption);
        sql.replace(head, QStringLiteral("\\1 OR IGNORE"));
    }
    EngineError e;
    if (!execSql(*conn_, sql, e))
        return fail(e);
    recordsAffected_ = conn_->changes();
    return true;
}

std::unique_ptr<Recordset> Database::openRecordset(const QString& source, Recordset::Type type, int options)
{
    // Without a connection nothing is sent and the open is left to Recordset::open.
    if (conn_ && !conn_->sendHeldBack())
        return nullptr;
    return Recordset::open(conn_, source, type, options);
}

bool Database::beginTrans() { return begin(false); }

bool Database::beginReadTrans() { return begin(true); }

bool Database::begin(bool readOnly)
{
    if (!isOpen())
        return fail(conn_->closedError());
    // A boundary: rows held back belong to the transaction (or savepoint) before it.
    if (!conn_->sendHeldBack())
        return false;
    EngineError e;
    const int depth = conn_->transactionDepth;
    QString sql;
    // The outermost level begins a transaction and deeper ones take a numbered savepoint: three
    // begins give the begin statement, then jet_trans_1, then jet_trans_2.
    if (depth == 0)
        sql = conn_->beginSql(readOnly);
    else
        sql = QStringLiteral("SAVEPOINT jet_trans_%1").arg(depth);
    Statement* s = conn_->prepare(sql, e);
    if (!s)
        return fail(e);
    const int rc = s->step();
    // The cached statement is reset after its step, so it holds nothing until the next use.
    s->reset();
    if (rc != Statement::Done)
        return fail(conn_->errorFor(rc));
    // The depth goes up only when the statement succeeded.
    ++conn_->transactionDepth;
    return true;
}

bool Database::commitTrans()
{
    if (!isOpen())
        return fail(conn_->closedError());
    const int depth = conn_->transactionDepth;
    if (depth == 0)
        return fail({EngineError::TransactionError, QStringLiteral("Vastleggen zonder begonnen transactie.")});
    // Rows held back are sent before the commit (or release) that makes them part of it;
    // rows that cannot be stored fail it, as a statement of the transaction would.
    if (!conn_->sendHeldBack(true))
        return false;
    EngineError e;
    // Depth 1 commits; deeper levels release the savepoint begun one level down: at depth 3 it is
    // jet_trans_2.
    Statement* s = conn_->prepare(depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE jet_trans_%1").arg(depth - 1), e);
    if (!s)
        return fail(e);
    const int rc = s->step();
    s->reset();
    if (rc != Statement::Done)
        return fail(conn_->errorFor(rc));
    --conn_->transactionDepth;
    return true;
}

bool Database::rollback()
{
    if (!isOpen())
        return fail(conn_->closedError());
    const int depth = conn_->transactionDepth;
    if (depth == 0)
        return fail({EngineError::TransactionError, QStringLiteral("Terugdraaien zonder begonnen transactie.")});
    // Held-back rows belong to the work being undone, so they are forgotten before it.
    conn_->dropHeldBack();
    EngineError e;
    bool ok;
    if (depth == 1) {
        ok = execSql(*conn_, QStringLiteral("ROLLBACK"), e);
    } else {
        // Rolling back to a savepoint leaves it open, so it is also released to end that level.
        ok = execSql(*conn_, QStringLiteral("ROLLBACK TO jet_trans_%1").arg(depth - 1), e)
             && execSql(*conn_, QStringLiteral("RELEASE jet_trans_%1").arg(depth - 1), e);
    }
    // The depth goes down whether or not the statements succeeded.
    --conn_->transactionDepth;
    return ok || fail(e);
}

bool Database::inTransaction() const { return conn_ && conn_->transactionDepth > 0; }

int Database::transactionDepth() const { return conn_ ? conn_->transactionDepth : 0; }

std::optional<qint64> Database::changeStamp() const
{
    // Nullopt when closed, as where the engine keeps no count.
    return isOpen() ? conn_->changeStamp() : std::nullopt;
}

void Database::idle()
{
    // Ends statements left stepping, so they give up their locks.
    if (isOpen())
        conn_->resetActiveStatements();
}

// A closed database has nothing left to finish.
bool Database::finishSentAhead() { return !isOpen() || conn_->finishSentAhead(); }

void Database::setBulkWriting(bool on, int logPages)
{
    if (isOpen())
        conn_->setBulkWriting(on, logPages);
}

} // namespace vandrel
