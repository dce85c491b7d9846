#pragma once

#include <QString>
#include <QtGlobal>

namespace vandrel {

class Database;

// On the office server an import of the catalog is one transaction: its batches become
// savepoints inside it, so every other seat keeps reading the old catalog, whole, until
// the one commit, and then reads the new one, whole (the server's snapshots do the rest).
// A cancelled, stopped or killed import commits nothing: the old catalog stays as it was,
// and the note "under way" (committed before the transaction began) has the import
// offered again at the next start, as on local files.
//
// What it costs the server, measured (a 5,000-article update into 500,000 articles):
// about 9 KB of the importing session's memory per written article until the commit
// (PostgreSQL keeps a little of each statement's savepoint while the table has the
// change-count trigger): 45 MB instead of 5 MB, in about the same time. So the import is
// one transaction where there is an old catalog to keep whole and the article file has at
// most wholeRecordLimit records (worst case about 1 GB); into an empty catalog (the first
// start) or from a larger file it commits its batches as on local files, and the other
// seats follow at its end.
//
// At the end of every import on the server the catalog gets a new version (versionName
// in the office's values, inside the transaction where there is one), which the seats
// compare to notice the switch, and the change count moves on once more after the commit,
// so a seat that rebuilt its scan file while the import was still open rebuilds it again.
//
// On local files nothing changes: one computer imports and its batches commit as before.
class OfficeImportTransaction {
public:
    explicit OfficeImportTransaction(Database& catalog) : db_(catalog) {}
    ~OfficeImportTransaction() { rollback(); }
    OfficeImportTransaction(const OfficeImportTransaction&) = delete;
    OfficeImportTransaction& operator=(const OfficeImportTransaction&) = delete;

    // On the server and outside a transaction, with atOnce: begins the import's
    // transaction. False with the pending error set when the server refused. Otherwise
    // true, and inactive.
    bool begin(bool atOnce);
    bool active() const { return active_; }
    // The whole import on the server: the version is written and the transaction
    // committed (or, in batches, the version written on its own); the import is then
    // everybody's. True on local files. False with the pending error set (nothing
    // committed, nothing active).
    bool commit();
    // Undoes the whole import (nothing when inactive).
    void rollback();

    static constexpr qint64 wholeRecordLimit = 100000;
    static inline const QString versionName = QStringLiteral("CatalogusVersie");

private:
    Database& db_;
    bool onServer_ = false;
    bool active_ = false;
};

} // namespace vandrel
