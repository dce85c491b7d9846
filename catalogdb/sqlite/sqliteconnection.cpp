#include "catalogdb/sqlite/sqliteconnection.h"

#include "catalogdb/jetfunctions.h"
#include "catalogdb/journalmode.h"
#include "catalogdb/logcheckpointer.h"
#include "catalogdb/jetsql.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <future>
#include <system_error>
#include <vector>

namespace vandrel {

namespace {
// A second copy of the program on the same data waits this long for a lock.
constexpr int busyTimeoutMs = 10000;

// SQLite returns null for a NULL column value or a missing name; that becomes a null QString
// instead of a crash in fromUtf8.
QString utf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The database header's read and write versions are 2 in write-ahead logging mode.
bool usesWriteAheadLog(const QString& path)
{
    // A file that cannot be opened counts as not in write-ahead logging, so open() takes the usual
    // flags.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(20);
    // The first 16 bytes are SQLite's magic string with its closing zero; byte 18 is the file
    // format write version, 1 for the rollback journal and 2 for write-ahead logging.
    return head.size() == 20 && head.startsWith(QByteArray("SQLite format 3\0", 16)) && head[18] == 2;
}
} // namespace

sqlite3_stmt* SqliteConnection::prepareRaw(sqlite3* db, const QString& sql, EngineError& error) const
{
    const QByteArray u = sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    const char* tail = nullptr;
    // The byte length is passed, so SQLite reads no further than the converted text.
    const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &s, &tail);
    if (rc != SQLITE_OK) {
        error = errorFor(rc);
        return nullptr;
    }
    // tail points just past the first statement; anything but white space after it means a second
    // statement, which is refused instead of being silently dropped, e.g. "SELECT 1; SELECT 2"
    // fails while "SELECT 1;" passes.
    if (tail) {
        for (; *tail; ++tail) {
            if (!isspace(static_cast<unsigned char>(*tail))) {
                sqlite3_finalize(s);
                error = {EngineError::CharactersAfterEnd,
                         QStringLiteral("Er staan tekens na het einde van de SQL-instructie.")};
                return nullptr;
            }
        }
    }
    // Text with only white space or a comment compiles with SQLITE_OK but gives no statement.
    if (!s) {
        error = {EngineError::SyntaxError, QStringLiteral("Lege SQL-instructie.")};
        return nullptr;
    }
    return s;
}

// Closing here finalizes the cached statements before the handle goes.
SqliteConnection::~SqliteConnection() { close(); }

std::shared_ptr<SqliteConnection> SqliteConnection::open(const QString& path, bool create, bool exclusive,
                                                         bool readOnly, EngineError& error, int busyTimeout)
{
    auto c = std::shared_ptr<SqliteConnection>(new SqliteConnection);
    c->path_ = path;
    c->readOnly_ = readOnly;
    c->exclusive_ = exclusive;
    // Read-only and create are opposites in SQLite's flags, so create is only added to the chosen
    // base.
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    // An exclusive handle keeps other writers out but lets readers in, which only the
    // rollback journal allows (in write-ahead logging an exclusive lock shuts out every
    // other copy). A read-only file still in write-ahead logging is opened writable just
    // to set the rollback journal, and then refuses writes.
    bool queryOnly = readOnly && exclusive && !create && usesWriteAheadLog(path);
    if (queryOnly)
        flags = SQLITE_OPEN_READWRITE;
    const QByteArray name = QDir::toNativeSeparators(path).toUtf8();
    // NOMUTEX leaves SQLite's per-connection locking off, so one connection may be used by one
    // thread at a time; execAside gives its worker a connection of its own.
    int rc = sqlite3_open_v2(name.constData(), &c->db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // The writable open failed (e.g. the medium refuses writes), so the file is opened read-only
    // as it is, without changing its journal.
    if (rc != SQLITE_OK && queryOnly) {
        // A read-only medium: as it is.
        c->close();
        queryOnly = false;
        rc = sqlite3_open_v2(name.constData(), &c->db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
        // SQLite returns a handle even when opening fails, so errorFor can still read its message;
        // close() then releases it.
        error = c->errorFor(rc, path);
        // CANTOPEN on open is reported as a missing file rather than the general cannot-open error
        // errorFor gives.
        if (rc == SQLITE_CANTOPEN)
            error = {EngineError::FileNotFound,
                     QStringLiteral("Het bestand '%1' kan niet worden geopend.").arg(QDir::toNativeSeparators(path))};
        c->close();
        return nullptr;
    }
    // Extended codes let errorFor tell a NOT NULL failure from other constraint failures; it masks
    // with 0xff for the primary code.
    sqlite3_extended_result_codes(c->db_, 1);
    // A negative timeout takes the 10 s default.
    c->setBusyTimeout(busyTimeout);
    // The functions are on the handle before the first statement is prepared on it.
    JetFunctions::registerAll(c->db_);
    if (queryOnly) {
        // Taking the file out of write-ahead logging needs the writable open; query_only then
        // refuses every write, as the caller asked for read-only.
        sqlite3_exec(c->db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_exec(c->db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    }
    // Only this file: a catalog attached for a query across files (IN '<file>') is shared
    // with the other handles on it, and an exclusive lock on it could not be had.
    if (exclusive)
        sqlite3_exec(c->db_, "PRAGMA main.locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    // Reading the schema finds out whether this is a database at all (and rolls back a
    // hot journal left by a crash).
    rc = sqlite3_exec(c->db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = c->errorFor(rc, path);
        c->close();
        return nullptr;
    }
    // Write-ahead logging on a local disk (commits need no disk wait; a crash loses at
    // most the last commits), the rollback journal on a network share (journalmode.h).
    // An existing empty file is left alone: choosing the journal would write a database
    // header into it.
    if (!readOnly && (create || QFileInfo(path).size() > 0)) {
        // An exclusive handle always gets the rollback journal, for the reason given at the open
        // flags; journalModeFor decides between a local disk and a share.
        if (!exclusive && journalModeFor(path) == JournalMode::WriteAheadLog) {
            sqlite3_exec(c->db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(c->db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(c->db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        }
    }
    enlist(c);
    return c;
}

void SqliteConnection::setBusyTimeout(int milliseconds)
{
    // Kept so busyTimeout() can restore it after setBulkWriting lowers it; 0 turns SQLite's busy
    // waiting off.
    busyTimeoutMs_ = milliseconds < 0 ? busyTimeoutMs : milliseconds;
    // Without a handle only the value is kept; nothing applies it to a handle opened later.
    if (db_)
        sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void SqliteConnection::close()
{
    if (!db_)
        return;
    checkpointer_.reset(); // it hooks this connection's commits
    // Statements in the cache belong to this connection and are finalized here; the cache is empty
    // for any later prepare.
    qDeleteAll(cache_);
    cache_.clear();
    // v2: statements of live recordsets are finalized by them later.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // Schema names belong to the closed handle; after a reopen numbering starts at jet_in_1 again.
    attached_.clear();
}

// The page count is kept for execAside, which gives its own connection the same rhythm.
void SqliteConnection::setLogCheckpoints(int pages, bool inWorker, int limitPages)
{
    logCheckpointPages_ = pages;
    checkpointer_.reset();
    if (!db_)
        return;
    if (inWorker && !readOnly_)
        checkpointer_ = LogCheckpointer::start(db_, path_, pages, limitPages > 0 ? limitPages : 2 * pages);
    // Not in a worker, read-only, or the checkpointer not started: SQLite's own automatic
    // checkpoint at the same page count.
    if (!checkpointer_)
        sqlite3_wal_autocheckpoint(db_, pages);
}

sqlite3_stmt* SqliteConnection::cachedRaw(const QString& sql, EngineError& error)
{
    // The handle stays owned by the cache: callers reset it when done and must not finalize it,
    // unlike those from prepareRaw.
    auto* s = static_cast<SqliteStatement*>(prepare(sql, error));
    return s ? s->handle() : nullptr;
}

Statement* SqliteConnection::prepare(const QString& sql, EngineError& error)
{
    if (!db_) {
        error = closedError();
        return nullptr;
    }
    // A cache hit is reset and its bindings cleared, so the same text prepared twice gives one
    // shared statement: a caller still stepping it from before is reset by this.
    if (SqliteStatement* s = cache_.value(sql)) {
        s->reset();
        s->clearBindings();
        return s;
    }
    sqlite3_stmt* raw = prepareRaw(db_, sql, error);
    if (!raw)
        return nullptr;
    // The cache owns the statement until close().
    auto* s = new SqliteStatement(raw);
    cache_.insert(sql, s);
    return s;
}

// Not cached: the caller owns the statement and its destructor finalizes it, so it can be kept
// while the same text is prepared again.
std::unique_ptr<Statement> SqliteConnection::prepareSingle(const QString& sql, EngineError& error)
{
    if (!db_) {
        error = closedError();
        return nullptr;
    }
    sqlite3_stmt* raw = prepareRaw(db_, sql, error);
    if (!raw)
        return nullptr;
    return std::make_unique<SqliteStatement>(raw);
}

EngineError SqliteConnection::errorFor(int rc, const QString& context) const
{
    // The handle's own message is more specific; without a handle only the code's generic text is
    // left.
    const QString msg = db_ ? utf8(sqlite3_errmsg(db_)) : utf8(sqlite3_errstr(rc));
    const QString file = QDir::toNativeSeparators(context.isEmpty() ? path_ : context);
    // Masking gives the primary code of an extended one, e.g. SQLITE_BUSY_SNAPSHOT is handled as
    // SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {EngineError::Locked,
                QStringLiteral("De gegevens zijn vergrendeld door een andere gebruiker; probeer het later opnieuw.")};
    case SQLITE_READONLY:
        return {EngineError::ReadOnly, QStringLiteral("Kan niet bijwerken: de database of het object is alleen-lezen.")};
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return {EngineError::NotADatabase,
                QStringLiteral("'%1' is geen database of de database is beschadigd.").arg(file)};
    case SQLITE_CANTOPEN:
        return {EngineError::CannotOpen, QStringLiteral("Het bestand '%1' kan niet worden geopend.").arg(file)};
    case SQLITE_FULL:
        return {EngineError::DiskFull, QStringLiteral("De schijf is vol.")};
    case SQLITE_IOERR:
        return {EngineError::DiskError, QStringLiteral("Schijffout bij het lezen of schrijven van '%1'.").arg(file)};
    case SQLITE_CONSTRAINT:
        // Here the full extended code is compared, so only a NOT NULL failure gets its own number
        // and text.
        if (rc == SQLITE_CONSTRAINT_NOTNULL)
            return {3058, QStringLiteral("Een index of primaire sleutel kan geen lege waarde (Null) bevatten.")};
        return {EngineError::DuplicateKey,
                QStringLiteral("De wijziging is niet gelukt: ze zou dubbele waarden geven in een index of primaire sleutel.")};
    case SQLITE_TOOBIG:
        return {EngineError::FieldTooSmall, QStringLiteral("De waarde is te groot.")};
    default:
        break;
    }
    // Codes not matched above are told apart by SQLite's English message, e.g. "no such table:
    // Artikel" gives the table name "Artikel" after the colon.
    if (msg.startsWith(u"no such table"))
        return {EngineError::TableNotFound,
                QStringLiteral("De tabel '%1' is niet gevonden.").arg(msg.section(u':', 1).trimmed())};
    if (msg.startsWith(u"no such column"))
        return {3061, QStringLiteral("Onbekende kolom: %1.").arg(msg.section(u':', 1).trimmed())};
    if (msg.startsWith(u"duplicate column"))
        return {3191, QStringLiteral("De kolom bestaat al: %1.").arg(msg.section(u':', 1).trimmed())};
    if (msg.contains(u"already exists"))
        return {EngineError::ObjectExists, QStringLiteral("Het object bestaat al (%1).").arg(msg)};
    if (msg.contains(u"syntax error") || msg.contains(u"incomplete input"))
        return {EngineError::SyntaxError, QStringLiteral("Syntaxisfout in de SQL-instructie (%1).").arg(msg)};
    return {EngineError::General, QStringLiteral("Databasefout: %1.").arg(msg)};
}

// Attaches each file once per handle, keyed by its absolute path, and returns its schema name: the
// first file gets jet_in_1, the second jet_in_2.
QString SqliteConnection::schemaFor(const QString& file)
{
    if (!db_)
        return {};
    const QFileInfo info(file);
    // A missing file is not attached, since ATTACH would create an empty database in its place.
    if (!info.exists())
        return {};
    const QString key = info.absoluteFilePath();
    if (auto it = attached_.constFind(key); it != attached_.constEnd())
        return *it;
    const QString schema = QStringLiteral("jet_in_%1").arg(attached_.size() + 1);
    EngineError e;
    // The path is bound as a parameter, and the schema name comes from the counter, so neither
    // needs quoting.
    sqlite3_stmt* s = prepareRaw(db_, QStringLiteral("ATTACH DATABASE ?1 AS ") + schema, e);
    if (!s)
        return {};
    const QByteArray path = QDir::toNativeSeparators(key).toUtf8();
    sqlite3_bind_text(s, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    // On failure nothing is recorded, so a later call tries again under the same name.
    if (rc != SQLITE_DONE)
        return {};
    attached_.insert(key, schema);
    return schema;
}

QStringList SqliteConnection::tableNames()
{
    QStringList names;
    EngineError e;
    // In LIKE an underscore matches any character, so ESCAPE '#' makes it literal: only SQLite's
    // own sqlite_ tables are left out; rowid order follows the order of creation.
    sqlite3_stmt* s = cachedRaw(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite#_%' ESCAPE '#' ORDER BY rowid"),
                              e);
    if (!s)
        return names;
    while (sqlite3_step(s) == SQLITE_ROW)
        names.append(utf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
    // Reset so the cached statement holds no read lock between calls.
    sqlite3_reset(s);
    return names;
}

std::optional<TableInfo> SqliteConnection::tableInfo(const QString& table, EngineError& error)
{
    // The case-insensitive lookup gives the stored spelling, which every later query uses.
    sqlite3_stmt* s = cachedRaw(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name = ?1 COLLATE NOCASE"),
                              error);
    if (!s)
        return std::nullopt;
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    TableInfo info;
    if (sqlite3_step(s) == SQLITE_ROW)
        info.name = utf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_reset(s);
    if (info.name.isEmpty()) {
        error = {EngineError::TableNotFound, QStringLiteral("De tabel '%1' is niet gevonden.").arg(table)};
        return std::nullopt;
    }
    const QString qname = JetSql::quoteName(info.name);
    s = prepareRaw(db_, QStringLiteral("PRAGMA table_info(%1)").arg(qname), error);
    if (!s)
        return std::nullopt;
    // Fields hold the connection weakly, so a TableInfo kept around does not keep the connection
    // open.
    const std::weak_ptr<Connection> self = weak_from_this();
    while (sqlite3_step(s) == SQLITE_ROW) {
        Field f;
        f.name_ = utf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        const QString declared = utf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
        f.type_ = Field::typeFromDeclared(declared, &f.size_);
        // table_info column 5 is the position in the primary key; a key column declared exactly
        // INTEGER is taken as auto-number.
        if (sqlite3_column_int(s, 5) == 1 && declared.compare(u"INTEGER", Qt::CaseInsensitive) == 0)
            f.attributes_ = Field::AutoIncrement;
        f.conn_ = self;
        f.table_ = info.name;
        info.fields.append(f);
    }
    sqlite3_finalize(s);

    // Indexes in creation order.
    s = cachedRaw(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 "
                               "ORDER BY rowid"),
                error);
    if (!s)
        return std::nullopt;
    const QByteArray tn = info.name.toUtf8();
    sqlite3_bind_text(s, 1, tn.constData(), int(tn.size()), SQLITE_TRANSIENT);
    QStringList indexNames;
    while (sqlite3_step(s) == SQLITE_ROW)
        indexNames.append(utf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
    sqlite3_reset(s);

    QHash<QString, bool> uniqueOf;
    s = prepareRaw(db_, QStringLiteral("PRAGMA index_list(%1)").arg(qname), error);
    if (!s)
        return std::nullopt;
    while (sqlite3_step(s) == SQLITE_ROW)
        uniqueOf.insert(utf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))),
                        sqlite3_column_int(s, 2) != 0);
    sqlite3_finalize(s);

    for (const QString& sqliteName : std::as_const(indexNames)) {
        Index ix;
        const auto parsed = Index::parseSqliteName(sqliteName);
        // Names that parse and belong to this table give the name and primary flag shown; any
        // other index keeps SQLite's name.
        if (parsed && parsed->table.compare(info.name, Qt::CaseInsensitive) == 0) {
            ix.name_ = parsed->name;
            ix.primary_ = parsed->primary;
        } else {
            ix.name_ = sqliteName;
        }
        ix.unique_ = uniqueOf.value(sqliteName);
        s = prepareRaw(db_, QStringLiteral("PRAGMA index_xinfo(%1)").arg(JetSql::quoteName(sqliteName)), error);
        if (!s)
            return std::nullopt;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Column 5 is 0 for columns that are stored but not part of the key; a negative column
            // number is the rowid or an expression.
            if (sqlite3_column_int(s, 5) == 0 || sqlite3_column_int(s, 1) < 0)
                continue; // the implicit rowid column
            const QString col = utf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
            // Column 3 marks a descending column, given a leading minus, e.g. "-Datum".
            ix.fields_.append(sqlite3_column_int(s, 3) ? u'-' + col : col);
        }
        sqlite3_finalize(s);
        info.indexes.append(ix);
    }
    return info;
}

bool SqliteConnection::execAside(const QStringList& statements, const std::function<void()>& whileRunning,
                                 EngineError& error, int busyTimeoutMs)
{
    SqliteConnection& c = *this;
    const auto onThisConnection = [&] { return runHere(statements, error, busyTimeoutMs); };
    // A closed, exclusive or read-only connection cannot share the file with a second writer, so
    // the statements run on this one.
    if (!c.isOpen() || c.exclusive() || c.readOnly())
        return onThisConnection();
    const auto setting = [&c](const char* pragma, int usual) {
        sqlite3_stmt* s = nullptr;
        int value = usual;
        if (sqlite3_prepare_v2(c.handle(), pragma, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return value;
    };
    // -2000 (about 2 MB) when the setting cannot be read; negative values are sizes in KiB.
    const int pages = setting("PRAGMA cache_size", -2000);
    EngineError openError;
    // Same file, not created, not exclusive, writable, with the caller's busy timeout; if it
    // fails, the statements run here.
    auto aside = SqliteConnection::open(c.path(), false, false, false, openError, busyTimeoutMs);
    if (!aside)
        return onThisConnection();
    sqlite3* h = aside->handle();
    sqlite3_exec(h, QByteArray("PRAGMA cache_size=" + QByteArray::number(pages)).constData(), nullptr, nullptr, nullptr);
    // The same rhythm of log checkpoints as the caller's writes (a bulk writer's larger
    // one), made here in the worker, and the log folded back at the end, so the caller's
    // thread is not held up by them afterwards.
    sqlite3_wal_autocheckpoint(h, c.logCheckpointPages());
    // Several statements share the connection, so the pages the first one read are in
    // the cache for the next.
    std::vector<QByteArray> texts;
    for (const QString& sql : statements)
        texts.push_back(sql.toUtf8());
    // The worker touches only its own connection; errors are read here after it ends.
    std::future<int> done;
    try {
        // texts is captured by reference; it lives until the loop below has waited for the worker
        // to end.
        done = std::async(std::launch::async, [h, &texts] {
            for (const QByteArray& text : texts)
                if (const int rc = sqlite3_exec(h, text.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK)
                    return rc;
            sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            return SQLITE_OK;
        });
    } catch (const std::system_error&) {
        return onThisConnection(); // no thread to be had
    }
    // Once at the start too, so the caller can put its own work beside the statements.
    do {
        if (whileRunning)
            whileRunning();
    } while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
    const int rc = done.get();
    if (rc != SQLITE_OK)
        error = aside->errorFor(rc);
    return rc == SQLITE_OK;
}

QString SqliteConnection::beginSql(bool readOnly) const
{
    // A writer takes the write lock at once, so two writers never deadlock on upgrading.
    return readOnly || readOnly_ ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

// 0 on a closed connection, as is lastInsertRowid.
qint64 SqliteConnection::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

qint64 SqliteConnection::lastInsertRowid() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

void SqliteConnection::resetActiveStatements()
{
    if (!db_)
        return;
    // A statement left stepping would keep a shared lock on the file.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s))
        if (sqlite3_stmt_busy(s))
            sqlite3_reset(s);
}

void SqliteConnection::setBulkWriting(bool on, int logPages)
{
    if (!db_)
        return;
    // -65536 KiB is a 64 MiB cache for bulk writes; -2000 KiB is SQLite's usual size.
    sqlite3_exec(db_, on ? "PRAGMA cache_size=-65536" : "PRAGMA cache_size=-2000", nullptr, nullptr, nullptr);
    logPages = std::max(logPages, 1);
    // On: checkpoints in a worker every logPages pages with a limit of one and a half times that,
    // e.g. 4000 gives 6000; off: SQLite's own every 1000 pages.
    setLogCheckpoints(on ? logPages : 1000, on, logPages + logPages / 2);
    // Inside a transaction the log cannot be truncated, so the cleanup waits.
    if (on || transactionDepth > 0)
        return;
    // The log back to nothing. Another copy of the program reading an older state is
    // waited for only briefly; the log is then folded back as far as it allows, and the
    // size limit shrinks the file when it is next started over.
    sqlite3_exec(db_, "PRAGMA journal_size_limit=4194304", nullptr, nullptr, nullptr);
    const int usual = busyTimeout();
    setBusyTimeout(250);
    // TRUNCATE fails while another copy still reads from the log; PASSIVE then folds back what it
    // can without waiting.
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    setBusyTimeout(usual);
}

sqlite3* sqliteHandle(const Connection& c)
{
    // Null for connections of any other engine, so callers can test before using SQLite calls.
    return c.engine() == Connection::Engine::Sqlite ? static_cast<const SqliteConnection&>(c).handle() : nullptr;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(s_); }
void SqliteStatement::reset() { sqlite3_reset(s_); }
void SqliteStatement::clearBindings() { sqlite3_clear_bindings(s_); }
int SqliteStatement::step() { return sqlite3_step(s_); }
bool SqliteStatement::busy() const { return sqlite3_stmt_busy(s_) != 0; }
void SqliteStatement::bindNull(int idx) { sqlite3_bind_null(s_, idx); }
void SqliteStatement::bindInt64(int idx, qint64 value) { sqlite3_bind_int64(s_, idx, value); }
void SqliteStatement::bindDouble(int idx, double value) { sqlite3_bind_double(s_, idx, value); }
// stable passes SQLITE_STATIC: SQLite keeps the pointer, so the buffer must outlive the step;
// otherwise SQLite copies it.
void SqliteStatement::bindText(int idx, const char* utf8, qsizetype size, bool stable)
{
    sqlite3_bind_text64(s_, idx, utf8, sqlite3_uint64(size), stable ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
}
void SqliteStatement::bindBlob(int idx, const void* data, qsizetype size, bool stable)
{
    sqlite3_bind_blob64(s_, idx, data, sqlite3_uint64(size), stable ? SQLITE_STATIC : SQLITE_TRANSIENT);
}
int SqliteStatement::columnCount() const { return sqlite3_column_count(s_); }
int SqliteStatement::columnType(int i) const { return sqlite3_column_type(s_, i); }
qint64 SqliteStatement::columnInt64(int i) const { return sqlite3_column_int64(s_, i); }
double SqliteStatement::columnDouble(int i) const { return sqlite3_column_double(s_, i); }
// The text stays valid until the next step, reset or finalize of this statement.
const char* SqliteStatement::columnText(int i) const { return reinterpret_cast<const char*>(sqlite3_column_text(s_, i)); }
const void* SqliteStatement::columnBlob(int i) const { return sqlite3_column_blob(s_, i); }
int SqliteStatement::columnBytes(int i) const { return sqlite3_column_bytes(s_, i); }
QString SqliteStatement::columnName(int i) const { return utf8(sqlite3_column_name(s_, i)); }
QString SqliteStatement::columnDeclType(int i) const { return utf8(sqlite3_column_decltype(s_, i)); }
QString SqliteStatement::columnTable(int i) const { return utf8(sqlite3_column_table_name(s_, i)); }
QString SqliteStatement::columnOrigin(int i) const { return utf8(sqlite3_column_origin_name(s_, i)); }

} // namespace vandrel

namespace vandrel {
// The port keeps SQLite's numbering of step results and column types.
static_assert(Statement::RowReady == SQLITE_ROW && Statement::Done == SQLITE_DONE);
static_assert(Statement::Integer == SQLITE_INTEGER && Statement::Float == SQLITE_FLOAT && Statement::Text == SQLITE_TEXT
              && Statement::Blob == SQLITE_BLOB && Statement::Null == SQLITE_NULL);
} // namespace vandrel
