#pragma once

#include <QString>

#include <functional>

namespace vandrel {

// File names of the databases in their directories.
inline const QString catalogDatabaseName = QStringLiteral("VD-CLNT4.MDB");
inline const QString ordersDatabaseName = QStringLiteral("VD-ORDR4.MDB");
inline const QString illustrationDatabaseName = QStringLiteral("VDCDROM4.MDB");

// Builds the catalog database in directory (ending in a separator): mode 0 creates it
// with its four tables, any other mode extends an existing one (adds OfferteOms). The
// outcome is the file and the messages.
void BuildCatalogDatabase(const QString& directory, qint16 mode);

// Builds the orders database in directory; a present file is never touched.
void BuildOrdersDatabase(const QString& directory);

class Database;

// Tables the program makes at their first use: the import's note (ImportStatus) and, on the
// office server, the office's values (KantoorWaarden). True when the table is there
// (another seat may have made it meanwhile); false with the pending error set.
bool createImportStatusTable(Database& catalog);
bool createOfficeValuesTable(Database& catalog);
// On the office server a person's login may create no tables: the owner's seat makes
// these when it opens the catalog (the first start builds and opens it), so the import
// works from every seat. Does
// nothing on a local file or for a login that may not change the schemas.
void createSharedCatalogTables(Database& catalog);

// The secondary indexes of Products (group, series, supplier number, EAN, drawing). An
// import into an empty Products table leaves them out while it inserts and builds each
// once at the end: one sort per index costs a fraction of filling five indexes row by
// row. A catalog left without them (an import cut off) gets them back when it is next
// opened. They are never unique, so building them afterwards cannot fail on the data.
// On the office server they include indexes of the server's own, which the table's
// indexes do not show: on the list grid's order (group, article number) and for the prefix
// searches on the supplier number and the product group.
//
// Drops them in one transaction; false with the pending error set when it fails (the
// indexes are then all still there).
bool dropProductSecondaryIndexes(Database& catalog);
// The same for an import that is about to fill an empty Products table, where dropping
// them pays: on the local file. On the office server they stay (the import's COPY fills
// them as it goes faster than building them afterwards one after the other, which would
// also hold up the window): false without an error.
bool dropProductSecondaryIndexesForImport(Database& catalog);
// Whether any of them is missing.
bool productSecondaryIndexesMissing(Database& catalog);
// Builds the missing ones, with the same definitions as a new catalog, one after the other
// on one second connection while whileBuilding runs here at once and then every few
// hundredths of a second (execSqlAside).
// busyTimeoutMs: how long another copy's write lock is waited for (-1: the usual wait).
// Call it outside a transaction. False with the pending error set when one cannot be
// built; those built before it stay.
bool restoreProductSecondaryIndexes(Database& catalog, const std::function<void()>& whileBuilding = {},
                                    int busyTimeoutMs = -1);

} // namespace vandrel
