#pragma once

#include <QString>

namespace vandrel {

class Database;

// On the office server an import of the catalog is one transaction: its batches become
// savepoints inside it, so every other seat keeps reading the old catalog, whole, until
// the one commit, and then reads the new one, whole (the server's snapshots do the rest).
// A cancelled, stopped or killed import commits nothing: the old catalog stays as it was,
// and the note "under way" (committed before the transaction began) has the import
// offered again at the next start, as on local files.
//
// At the commit the catalog gets a new version (versionName in the office's values,
// written inside the transaction), which the seats compare to notice the switch, and the
// change count moves on once more after it, so a seat that rebuilt its scan file while
// the import was still open rebuilds it again.
//
// On local files nothing changes: one computer imports and its batches commit as before.
class OfficeImportTransaction {
public:
    explicit OfficeImportTransaction(Database& catalog) : db_(catalog) {}
    ~OfficeImportTransaction() { rollback(); }
    OfficeImportTransaction(const OfficeImportTransaction&) = delete;
    OfficeImportTransaction& operator=(const OfficeImportTransaction&) = delete;

    // On the server and outside a transaction: begins the import's transaction. False
    // with the pending error set when the server refused. Elsewhere true, and inactive.
    bool begin();
    bool active() const { return active_; }
    // Writes the new version and commits; the import is then everybody's. True when
    // inactive. False with the pending error set (nothing committed, nothing active).
    bool commit();
    // Undoes the whole import (nothing when inactive).
    void rollback();

    static inline const QString versionName = QStringLiteral("CatalogusVersie");

private:
    Database& db_;
    bool active_ = false;
};

} // namespace vandrel
