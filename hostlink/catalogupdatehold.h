#pragma once

#include "documents/officelock.h"
#include "exchange/updatelock.h"

#include <QString>

namespace vandrel {

class Database;

// What a catalog import from files holds while it runs ("Update via bestanden", the
// first start, an interrupted import offered again), as the update over the host link
// does: the office-wide hold on the server (OfficeLock, so a second seat changes nothing)
// and the lock file "VDCDINFO.LCK" of the folder it reads (so no update of another copy
// swaps that folder's files meanwhile). A folder that cannot take a lock file (read-only,
// a CD) is read without one.
class CatalogUpdateHold {
public:
    // Takes both at once, without waiting. False: nothing is held and message() says why.
    bool take(Database* catalog, const QString& folder);
    // Before the import begins: the office hold may have gone with a lost connection; it
    // is taken again, unless another seat took it (false, message() says so, nothing held).
    bool confirm();
    void release();
    const QString& message() const { return message_; }

    // What a seat is told while another one updates.
    static const QString anotherSeatMessage;
    // The office hold was lost with the connection and another seat is updating now.
    static const QString lostMessage;

private:
    QString refusal(OfficeLock::Outcome outcome) const;

    OfficeLock office_;
    UpdateLock folder_;
    QString message_;
};

} // namespace vandrel
