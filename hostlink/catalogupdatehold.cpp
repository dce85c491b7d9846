/*
 * Holds the office-wide catalog-update lock and the read folder's lock file together for an import
 * from files. take gets the office hold first, then the folder lock, and gives the office hold
 * back when the folder is busy. confirm checks the office hold again just before the import. Every
 * refusal leaves its reason in message_ and clears the pending engine error.
 */
#include "hostlink/catalogupdatehold.h"

#include "catalogdb/engineerror.h"

namespace vandrel {

const QString CatalogUpdateHold::anotherSeatMessage =
    QStringLiteral("Een andere werkplek is de artikelgegevens aan het bijwerken. Er is niets gewijzigd; probeer het "
                   "opnieuw als die update klaar is.");
const QString CatalogUpdateHold::lostMessage =
    QStringLiteral("De verbinding met de databaseserver was even verbroken en intussen is een andere werkplek de "
                   "artikelgegevens gaan bijwerken. Deze update is niet ingelezen; er is niets gewijzigd. Probeer het "
                   "opnieuw als die update klaar is.");

QString CatalogUpdateHold::refusal(OfficeLock::Outcome outcome) const
{
    // Only HeldElsewhere gets the fixed seat message; any other failed outcome quotes the engine's
    // pending error text.
    return outcome == OfficeLock::Outcome::HeldElsewhere
        ? anotherSeatMessage
        : QStringLiteral("Het bijwerken kan niet beginnen: ") + PendingError::get().text;
}

bool CatalogUpdateHold::take(Database* catalog, const QString& folder)
{
    // Starts with nothing held, so a repeated take never keeps an older hold or message.
    release();
    const OfficeLock::Outcome office = office_.tryTake(catalog, OfficeLock::Kind::CatalogUpdate, QStringLiteral("catalogus"));
    if (office != OfficeLock::Outcome::Taken) {
        message_ = refusal(office);
        PendingError::clear();
        return false;
    }
    // An empty folder skips the lock file. Only HeldByAnother refuses, so a folder that cannot
    // take a lock file is read without one.
    if (!folder.isEmpty() && folder_.tryLock(folder) == UpdateLock::Result::HeldByAnother) {
        office_.release();
        message_ = UpdateLock::busyMessage(folder);
        return false;
    }
    return true;
}

bool CatalogUpdateHold::confirm()
{
    const OfficeLock::Outcome office = office_.confirm();
    if (office == OfficeLock::Outcome::Taken)
        return true;
    message_ = office == OfficeLock::Outcome::HeldElsewhere ? lostMessage : refusal(office);
    PendingError::clear();
    release();
    return false;
}

void CatalogUpdateHold::release()
{
    office_.release();
    folder_.unlock();
    message_.clear();
}

} // namespace vandrel
