#pragma once

#include <QString>

#include <functional>

namespace vandrel {

class ProgressMeter;

// The repair and compaction of the catalog database, then a fresh scan file. Window-free:
// the caller asks the question, closes every handle on the catalog before run() and
// opens the databases again afterwards, whatever the outcome.
//
// How it goes, and why:
// - First it claims the catalog alone (CatalogPresence): every running copy of the
//   program announces itself on the lock file beside the catalog, also where it holds
//   no lock on the catalog itself (rollback journal on a network share, idle). Another
//   copy there: InUse, nothing changed. The claim lasts until the scan file is rebuilt.
// - One connection takes the catalog in exclusive locking mode and keeps it until the
//   new file is in place, so no other copy of the program can write in between. Another
//   copy holding a lock (or the file open in WAL mode) makes it stop at once: InUse,
//   nothing changed.
// - PRAGMA integrity_check; when it fails, REINDEX and check again (index damage is
//   repaired by that alone); when it still fails, every row that can be read is copied
//   into the temporary file (Recovered). Otherwise REINDEX, and VACUUM INTO the
//   temporary file.
// - The temporary file ("VDTEMP.MDB") lives beside the catalog, so it can replace it in
//   one rename on the same file system; it is synced and checked first, and takes the
//   old file's permissions and group. A failure or a
//   kill before the rename leaves the old catalog as it was; after it, the new one.
// - The scan file is rebuilt from the new catalog (it replaces the old scan file in one
//   step too).
// - On the office server (engineselection.h) none of the above: the server's own
//   maintenance (ServerMaintenance), then the scan file.
class CatalogReorganisation {
public:
    enum class Outcome { Done, Recovered, InUse, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString message;        // Dutch, for InUse, Failed and Recovered
        qint64 rowsRecovered = 0; // rows copied by a recovery
    };

    static inline const QString temporaryName = QStringLiteral("VDTEMP.MDB");

    // directory: the ProductFile folder (ending in a separator).
    CatalogReorganisation(const QString& directory, ProgressMeter& meter);

    Result run();

    // How long to wait for another copy's lock before giving up (milliseconds).
    void setBusyTimeout(int ms) { busyTimeoutMs_ = ms; }
    // Called after the compaction, just before the replacement (tests stop there).
    void setBeforeReplace(std::function<void()> hook) { beforeReplace_ = std::move(hook); }

private:
    Result runOnServer();
    // 0, or the scan file's error (-1: the catalog could not be read).
    int rebuildScanFile(const QString& catalogFile);

    QString directory_;
    ProgressMeter& meter_;
    int busyTimeoutMs_ = 3000;
    std::function<void()> beforeReplace_;
};

} // namespace vandrel
