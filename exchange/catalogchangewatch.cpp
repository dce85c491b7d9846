#include "exchange/catalogchangewatch.h"

#include "catalogdb/engineerror.h"
#include "exchange/officeimporttransaction.h"
#include "exchange/officevalues.h"

#include <algorithm>

namespace vandrel {

std::optional<QString> CatalogChangeWatch::current(bool* failed) const
{
    // A look between the user's actions leaves their pending error as it was.
    const bool wasSet = PendingError::isSet();
    const EngineError before = PendingError::get();
    PendingError::clear();
    const std::optional<QString> version = OfficeValues(db_).read(OfficeImportTransaction::versionName);
    if (failed)
        *failed = PendingError::isSet();
    if (wasSet)
        PendingError::set(before);
    else
        PendingError::clear();
    return version;
}

void CatalogChangeWatch::watch(Database* catalog)
{
    db_ = OfficeValues(catalog).applies() ? catalog : nullptr;
    acceptCurrent();
}

void CatalogChangeWatch::acceptCurrent()
{
    seen_ = db_ ? current() : std::nullopt;
    sinceLook_.start();
    pauseMs_ = intervalMs_;
}

bool CatalogChangeWatch::changed()
{
    if (!db_ || (sinceLook_.isValid() && sinceLook_.elapsed() < pauseMs_))
        return false;
    bool failed = false;
    const std::optional<QString> now = current(&failed);
    sinceLook_.start(); // after the look: a look that waited long counts from its end
    pauseMs_ = failed ? std::max(intervalMs_, failedLookPauseMs_) : intervalMs_;
    // No version (never imported on the server, or not readable now): nothing to compare.
    if (!now || now == seen_)
        return false;
    seen_ = now;
    return true;
}

} // namespace vandrel
