/*
 * Declares the tables of the catalog and orders databases as static definition lists, and builds
 * new database files from them through the engine's TableDef, Field and Index objects, showing
 * each engine error in a message box. It also creates the shared tables at their first use,
 * accepting a refusal when another seat has just made the same table. It manages the secondary
 * indexes of Products: dropping them in one transaction, finding missing ones and rebuilding them
 * on a second connection. Errors travel through PendingError: functions return false with it set,
 * and the code that shows an error clears it.
 */
#include "catalogdb/catalogschema.h"

#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/field.h"
#include "catalogdb/index.h"
#include "catalogdb/tabledef.h"
#include "catalogdb/jetsql.h"

#include "app/core/events.h"
#include "app/core/quickpak.h"
#include "app/core/ui.h"

namespace vandrel {

namespace {

// size only matters for Text columns, because buildTables passes 0 for every other type;
// attributes go onto the field unchanged (AutoIncrement for the orders' ID).
struct ColumnDefinition {
    const char* name;
    int type;
    int size;
    int attributes;
};

struct IndexDefinition {
    const char* name;
    // A semicolon-separated column list for compound keys, for example
    // "ArtikelNummer;ComplementNummer".
    const char* fields;
    bool unique;
    bool primary;
};

struct TableDefinition {
    const char* name;
    QList<ColumnDefinition> columns;
    QList<IndexDefinition> indexes;
};

// Built once, at the first call, as a function-local static. Products must stay first, because
// productsDefinition() takes front().
const QList<TableDefinition>& catalogTables()
{
    static const QList<TableDefinition> tables = {
        {"Products",
         {{"ArtikelNummer", Field::Long, 0, 0},      {"KortingGroep", Field::Integer, 0, 0},
          {"ProduktGroep", Field::Text, 14, 0},      {"TekeningNummer", Field::Long, 0, 0},
          {"TekeningRangVolgorde", Field::Integer, 0, 0}, {"LijnTekeningNummer", Field::Long, 0, 0},
          {"ArtNummerLev", Field::Text, 15, 0},      {"EANNummer", Field::Text, 14, 0},
          {"FabrikantKode", Field::Integer, 0, 0},   {"Omschrijving", Field::Text, 0, 0},
          {"EenheidKode", Field::Integer, 0, 0},     {"BrutoPrijs", Field::Currency, 0, 0},
          {"SerieKode", Field::Integer, 0, 0},       {"VerpaktPer", Field::Integer, 0, 0},
          {"BestelbaarPer", Field::Integer, 0, 0},   {"PrijsPer", Field::Integer, 0, 0},
          {"NettoPrijs", Field::Currency, 0, 0},     {"Beschikbaarheid", Field::Integer, 0, 0},
          {"StatusKode", Field::Byte, 0, 0},         {"Mutatiedatum", Field::DateTime, 0, 0},
          {"Klassificatie_1", Field::Text, 0, 0},    {"Klassificatie_2", Field::Text, 0, 0},
          {"Klassificatie_3", Field::Text, 0, 0},    {"Klassificatie_4", Field::Text, 0, 0},
          {"Beschrijving", Field::Text, 0, 0},       {"OfferteOms", Field::Text, 0, 0},
          {"Flagged", Field::YesNo, 0, 0},           {"Deleted", Field::YesNo, 0, 0}},
         {{"PrimaryKey", "ArtikelNummer", true, true},
          {"GroupKey", "ProduktGroep", false, false},
          {"SeriesKey", "SerieKode", false, false},
          {"SupplCodeKey", "ArtNummerLev", false, false},
          {"EANKey", "EANNummer", false, false},
          {"DrawingKey", "TekeningNummer", false, false}}},
        {"ScanTemp",
         {{"ArtikelNummer", Field::Long, 0, 0},
          {"Beschrijving", Field::Text, 0, 0},
          {"ArtNummerLev", Field::Text, 15, 0},
          {"EANNummer", Field::Text, 14, 0},
          {"BrutoPrijs", Field::Currency, 0, 0},
          {"PrijsPer", Field::Integer, 0, 0},
          {"NettoPrijs", Field::Currency, 0, 0},
          {"KortingGroep", Field::Integer, 0, 0}},
         {{"PrimaryKey", "ArtikelNummer", true, true}}},
        {"Additionals",
         {{"ArtikelNummer", Field::Long, 0, 0}, {"ComplementNummer", Field::Long, 0, 0}, {"Aantal", Field::Integer, 0, 0}},
         {{"PrimaryKey", "ArtikelNummer;ComplementNummer", true, true}}},
        {"Alternatives",
         {{"ArtikelNummer", Field::Long, 0, 0}, {"AlternatiefArtikel", Field::Long, 0, 0}},
         {{"PrimaryKey", "ArtikelNummer;AlternatiefArtikel", true, true}}},
    };
    return tables;
}

const QList<TableDefinition>& ordersTables()
{
    // OrderKey is unique over OrderCode;RegelNummer;ID, and ID is an AutoIncrement column, so two
    // lines with the same order and line number still differ in the key.
    static const QList<TableDefinition> tables = {
        {"BestelRegels",
         {{"Aantal", Field::Long, 0, 0},
          {"Artikel", Field::Long, 0, 0},
          {"Omschrijving", Field::Memo, 0, 0},
          {"Verkoop", Field::Currency, 0, 0},
          {"Inkoop", Field::Currency, 0, 0},
          {"RegelNummer", Field::Long, 0, 0},
          {"OrderCode", Field::Long, 0, 0},
          {"ID", Field::Long, 0, Field::AutoIncrement}},
         {{"PrimaryKey", "ID", true, true}, {"OrderKey", "OrderCode;RegelNummer;ID", true, false}}},
        {"BestelHeader",
         {{"OrderCode", Field::Long, 0, 0},
          {"Referentie", Field::Text, 30, 0},
          {"Leverdatum", Field::DateTime, 0, 0},
          {"Afhalen", Field::YesNo, 0, 0}},
         {{"PrimaryKey", "OrderCode", true, true}}},
    };
    return tables;
}

// Used by the index functions below, so their index list and a new catalog's index list are the
// same definitions.
const TableDefinition& productsDefinition() { return catalogTables().front(); }

// Indexes of the server's own on Products, beside the classic ones (the server leaves them
// out of the table's indexes); they are dropped and built with the secondary ones.
// - The list grid's order (group, then article number): the server sorts a whole catalog
//   by text without regard to letter case in seconds (about 3 s for 500,000 articles),
//   where reading this index takes a quarter of one, so a start paints its first rows at
//   once.
// - The prefix searches (supplier number, product group: LIKE 'abc*'), which the dialect
//   writes as lower(column::text) LIKE lower('abc%'): ILIKE on citext can use no index and
//   reads every row.
// SQLite needs none of them: it sorts and searches the same rows fast enough in the file.
struct ServerIndex {
    const char* name;
    // Raw SQL put unquoted into CREATE INDEX by restoreProductSecondaryIndexes, so it can hold
    // expressions and operator classes; only the name gets quoted.
    const char* columns;
};
const QList<ServerIndex>& serverIndexes()
{
    static const QList<ServerIndex> indexes = {
        {"jet_Products_ListOrder", "ProduktGroep, ArtikelNr"},
        {"jet_Products_SupplierPrefix", "lower(ArtNummerLev::text) text_pattern_ops"},
        {"jet_Products_GroupPrefix", "lower(ProduktGroep::text) text_pattern_ops"},
    };
    return indexes;
}

// Only a Postgres connection gets the server indexes; on other engines the drop, the missing check
// and the restore all skip them.
bool keepsServerIndexes(const Connection& conn) { return conn.engine() == Connection::Engine::Postgres; }

// A fresh Index on each call. The same conversion serves table building, the engine-side name for
// a drop (sqliteName) and the rebuild statement (createIndexSql), so all three agree.
Index indexFrom(const IndexDefinition& definition)
{
    Index ix(QString::fromLatin1(definition.name));
    ix.setFields(QString::fromLatin1(definition.fields));
    ix.setUnique(definition.unique);
    ix.setPrimary(definition.primary);
    return ix;
}

// Shows "ERROR: " + the pending engine error, if there is one, and clears it.
void reportEngineError()
{
    // Returns quietly when no error is pending, so callers can call it after any step without
    // checking first.
    if (!PendingError::isSet())
        return;
    msgBox(QStringLiteral("ERROR: ") + PendingError::get().text, MsgIcon::None, MsgButtons::Ok);
    PendingError::clear();
}

// Step 4 of a build: every table with its columns and indexes; an engine error is
// reported and the build goes on.
void buildTables(Database& db, const QList<TableDefinition>& tables)
{
    for (const TableDefinition& definition : tables) {
        TableDef td = db.createTableDef(QString::fromLatin1(definition.name));
        for (const ColumnDefinition& c : definition.columns) {
            // Only Text columns pass their size: ProduktGroep gets 14, while Omschrijving (size 0)
            // and every non-text column get 0.
            Field f = td.createField(QString::fromLatin1(c.name), c.type, c.type == Field::Text ? c.size : 0);
            f.setAttributes(c.attributes);
            if (!td.appendField(f))
                reportEngineError();
        }
        // Lets pending events run between the steps of a long build.
        pumpEvents();
        for (const IndexDefinition& i : definition.indexes) {
            if (!td.appendIndex(indexFrom(i)))
                reportEngineError();
        }
        pumpEvents();
        // The table is appended even when a field or index was refused, so the build goes on with
        // what the engine accepted.
        if (!db.appendTableDef(td))
            reportEngineError();
        pumpEvents();
    }
}

// Steps 1 to 3 of a build; the new database, or null after the message.
std::unique_ptr<Database> createFile(const QString& file, const QString& title)
{
    // An existing file is never overwritten; the build stops with a warning.
    if (Database::exists(file)) {
        msgBox(QStringLiteral("ERROR: Database Already Exists, Creation Aborted"), MsgIcon::Warning, MsgButtons::Ok, title);
        return nullptr;
    }
    // Any result other than -1 stops the build and shows the pending error's text.
    if (quickpak::Valid(file) != -1) {
        msgBox(QStringLiteral("ERROR: ") + PendingError::get().text, MsgIcon::None, MsgButtons::Ok);
        return nullptr;
    }
    // Cleared so that the isSet check after the creation reflects only the creation.
    PendingError::clear();
    auto db = Database::create(file, Database::defaultLocale);
    if (!db) {
        msgBox(QStringLiteral("ERROR: Could Not Create Database"), MsgIcon::Warning, MsgButtons::Ok, title);
        PendingError::clear();
        return nullptr;
    }
    // The engine may hand back a database and still leave an error pending; that also aborts, and
    // the handle is dropped.
    if (PendingError::isSet()) {
        msgBox(PendingError::get().text, MsgIcon::None, MsgButtons::Ok);
        PendingError::clear();
        return nullptr;
    }
    return db;
}

} // namespace

void BuildCatalogDatabase(const QString& directory, qint16 mode)
{
    const QString file = directory + catalogDatabaseName;
    // Mode 0 creates a new file; any other mode opens an existing one and only adds a column.
    if (mode == 0) {
        auto db = createFile(file, QStringLiteral("Build DataBase"));
        if (!db)
            return;
        WaitCursor wait;
        buildTables(*db, catalogTables());
        db->close();
        reportEngineError();
        return;
    }

    // The extend path runs the same validity check before opening the file.
    if (quickpak::Valid(file) != -1) {
        msgBox(QStringLiteral("ERROR: ") + PendingError::get().text, MsgIcon::None, MsgButtons::Ok);
        return;
    }
    PendingError::clear();
    // The handle is released on each early return below, since it is a unique_ptr.
    auto db = Database::open(file, false, false);
    if (!db) {
        msgBox(QStringLiteral("ERROR: Could Not Access Database"), MsgIcon::Warning, MsgButtons::Ok,
               QStringLiteral("Append DataBase"));
        PendingError::clear();
        return;
    }
    if (PendingError::isSet()) {
        msgBox(PendingError::get().text, MsgIcon::None, MsgButtons::Ok);
        PendingError::clear();
        return;
    }
    WaitCursor wait;
    // Errors ignored: the column may be there already.
    if (auto products = db->tableDef(QStringLiteral("Products")))
        products->appendField(products->createField(QStringLiteral("OfferteOms"), Field::Text, 255));
    PendingError::clear();
    db->close();
}

void BuildOrdersDatabase(const QString& directory)
{
    const QString file = directory + ordersDatabaseName;
    auto db = createFile(file, QStringLiteral("Build Orders DataBase"));
    if (!db)
        return;
    WaitCursor wait;
    buildTables(*db, ordersTables());
    db->close();
    reportEngineError();
}

// After a refused CREATE: two seats making it at once, the second one's refusal is fine
// if the table is there; otherwise the refusal's own error stays (a full disk, no rights).
static bool madeMeanwhile(Database& catalog, const QString& table)
{
    // The refusal's error is kept aside so the lookup starts clean. It is put back only when the
    // table is absent, so the caller sees why CREATE failed, not the lookup's outcome.
    const EngineError cause = PendingError::get();
    PendingError::clear();
    if (catalog.tableDef(table))
        return true;
    PendingError::set(cause);
    return false;
}

bool createImportStatusTable(Database& catalog)
{
    // Fast path: an existing table means no CREATE is attempted and no error is touched.
    if (catalog.tableDef(QStringLiteral("ImportStatus")))
        return true;
    PendingError::clear();
    if (catalog.execute(QStringLiteral("CREATE TABLE ImportStatus (Status TEXT(10), Map MEMO, UpdateModus LONG, "
                                       "Gestart DATETIME, Gereed DATETIME, Artikelen LONG)")))
        return true;
    return madeMeanwhile(catalog, QStringLiteral("ImportStatus"));
}

bool createOfficeValuesTable(Database& catalog)
{
    const QString table = QStringLiteral("KantoorWaarden");
    if (catalog.tableDef(table))
        return true;
    TableDef td = catalog.createTableDef(table);
    td.appendField(td.createField(QStringLiteral("Naam"), Field::Text, 50));
    td.appendField(td.createField(QStringLiteral("Waarde"), Field::Text, 255));
    Index key = td.createIndex(QStringLiteral("PrimaryKey"));
    key.setFields(QStringLiteral("Naam"));
    key.setPrimary(true);
    td.appendIndex(key);
    // madeMeanwhile only runs when appendTableDef refuses. The field and index appends are not
    // checked; any refusal there shows up through appendTableDef.
    return catalog.appendTableDef(td) || madeMeanwhile(catalog, table);
}

void createSharedCatalogTables(Database& catalog)
{
    const auto conn = catalog.connection();
    // Does nothing without a connection, on SQLite, on a read-only catalog, or for a login without
    // schema rights.
    if (!conn || conn->engine() == Connection::Engine::Sqlite || catalog.isReadOnly() || !catalog.mayChangeSchema())
        return;
    // The error is cleared only when both tables are there. When the first fails, the second is
    // not attempted and the error stays pending for the caller.
    if (createImportStatusTable(catalog) && createOfficeValuesTable(catalog))
        PendingError::clear();
}

bool dropProductSecondaryIndexes(Database& catalog)
{
    auto conn = catalog.connection();
    if (!conn || !conn->isOpen())
        return fail(EngineError{EngineError::ObjectClosed, QStringLiteral("Het database-object is gesloten.")});
    const QString table = QString::fromLatin1(productsDefinition().name);
    // One transaction, so any failed DROP rolls back every earlier drop and all the indexes
    // remain.
    if (!catalog.beginTrans())
        return false;
    for (const IndexDefinition& definition : productsDefinition().indexes) {
        // The primary key is never dropped; only the five secondary definitions are.
        if (definition.primary)
            continue;
        EngineError e;
        // The engine-side name comes from the same Index object that building uses, so it matches
        // the index a build created.
        const QString name = indexFrom(definition).sqliteName(table);
        // IF EXISTS lets a catalog already missing some indexes (an import cut off) drop the rest
        // without an error.
        if (!execSql(*conn, QStringLiteral("DROP INDEX IF EXISTS ") + JetSql::quoteName(name), e)) {
            catalog.rollback();
            return fail(e);
        }
    }
    for (const ServerIndex& index : serverIndexes()) {
        EngineError e;
        // On a non-Postgres connection the condition is false on every pass, so this loop drops
        // nothing.
        if (keepsServerIndexes(*conn)
            && !execSql(*conn, QStringLiteral("DROP INDEX IF EXISTS ") + JetSql::quoteName(QLatin1String(index.name)), e)) {
            catalog.rollback();
            return fail(e);
        }
    }
    return catalog.commitTrans();
}

bool dropProductSecondaryIndexesForImport(Database& catalog)
{
    // Measured with 100,000 articles: on the server the import with the indexes in place
    // takes about 3 s, without them 2 s plus 2 s to build them one after the other.
    const auto conn = catalog.connection();
    // On the server it returns false without setting an error. A null connection falls through to
    // the drop, which then fails with ObjectClosed.
    if (conn && conn->engine() != Connection::Engine::Sqlite)
        return false;
    return dropProductSecondaryIndexes(catalog);
}

bool productSecondaryIndexesMissing(Database& catalog)
{
    const auto products = catalog.tableDef(QString::fromLatin1(productsDefinition().name));
    // No Products table means nothing is reported missing.
    if (!products)
        return false;
    // Classic indexes are looked up through the table's index list. Server indexes need
    // hasEngineIndex, because the table's indexes do not show them.
    for (const IndexDefinition& definition : productsDefinition().indexes)
        if (!definition.primary && !products->index(QString::fromLatin1(definition.name)))
            return true;
    auto conn = catalog.connection();
    if (conn && keepsServerIndexes(*conn))
        for (const ServerIndex& index : serverIndexes())
            if (!conn->hasEngineIndex(QLatin1String(index.name)))
                return true;
    return false;
}

bool restoreProductSecondaryIndexes(Database& catalog, const std::function<void()>& whileBuilding, int busyTimeoutMs)
{
    const QString table = QString::fromLatin1(productsDefinition().name);
    const auto products = catalog.tableDef(table);
    auto conn = catalog.connection();
    if (!products || !conn)
        return false;
    // Only missing indexes get a statement, so a restore cut off halfway resumes where it stopped.
    // With only EANKey gone, the list holds one statement.
    QStringList statements;
    for (const IndexDefinition& definition : productsDefinition().indexes)
        if (!definition.primary && !products->index(QString::fromLatin1(definition.name)))
            statements << createIndexSql(table, indexFrom(definition));
    if (keepsServerIndexes(*conn))
        for (const ServerIndex& index : serverIndexes())
            if (!conn->hasEngineIndex(QLatin1String(index.name)))
                statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                  .arg(JetSql::quoteName(QLatin1String(index.name)), JetSql::quoteName(table),
                                       QLatin1String(index.columns));
    EngineError e;
    // An empty list returns true without touching the connection. On a failure the result comes
    // from fail(e), with the error of the statement that failed; indexes built before it stay.
    return statements.isEmpty() || execSqlAside(*conn, statements, whileBuilding, e, busyTimeoutMs) || fail(e);
}

} // namespace vandrel
