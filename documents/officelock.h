#pragma once

#include <QString>

#include <QtGlobal>

namespace vandrel {

class Database;

// What one seat of an office must do alone on the shared server: an open order, the
// order code a window keeps its rows under, the catalog update. Held as a session lock
// on the server (an advisory lock on the connection of the database handle), so a seat
// that ends, crashes or loses its connection lets go at once without anyone cleaning up.
//
// On local files there is nothing to share between seats: every take succeeds and the
// files' own locks do what they always did.
//
// Two windows of one seat are two holders as well: the server would grant a session its
// own lock again, so this seat's holds are also kept in the process and a second take of
// a held name is refused here.
class OfficeLock {
public:
    // The lock spaces, so an order named like a code never meets it.
    enum class Kind : int {
        OrderFile = 1,     // an order file, by its name
        DocumentCode = 2,  // a window's code in BestelRegels
        CatalogUpdate = 3, // the catalog update (one name)
    };

    enum class Outcome {
        Taken,         // held now (or local files: nothing to hold)
        HeldElsewhere, // another seat holds it
        Failed,        // the server did not answer; the pending error says why
    };

    OfficeLock() = default;
    ~OfficeLock();
    OfficeLock(const OfficeLock&) = delete;
    OfficeLock& operator=(const OfficeLock&) = delete;
    OfficeLock(OfficeLock&& other) noexcept;
    OfficeLock& operator=(OfficeLock&& other) noexcept;

    // Tries once, without waiting. A lock this object already holds is let go first.
    Outcome tryTake(Database* db, Kind kind, const QString& name);
    // Still held? A connection that was lost and made again has lost the lock with its
    // old session: it is taken again (Taken) unless another seat took it meanwhile
    // (HeldElsewhere, and nothing is held any more). Nothing held, or local files: Taken.
    Outcome confirm();
    // Lets go (nothing when nothing is held).
    void release();
    bool isHeld() const { return key_ != 0; }

    // The database is shared by the seats of an office (the server), so holds mean something.
    static bool onServer(Database* db);

    // The number the name is held under within its kind: an order file by its file name
    // alone, letter case ignored, since the seats of an office reach a shared folder
    // under different drive letters or mount points. Two orders of the same name in
    // different folders are then one for the lock (the second is refused while the first
    // is open): a refusal too many costs a retry, a refusal too few costs an order.
    static int keyFor(Kind kind, const QString& name);

private:
    Outcome takeKey(Database* db, int kind, int key);

    Database* db_ = nullptr;
    const void* connection_ = nullptr; // this process's entry for it
    qint64 backend_ = 0; // the server session it is held in (a reconnect has lost it)
    int kind_ = 0;
    int key_ = 0;
};

} // namespace vandrel
