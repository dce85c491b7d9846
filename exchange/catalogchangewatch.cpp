#include "exchange/catalogchangewatch.h"

#include "catalogdb/engineerror.h"
#include "exchange/officeimporttransaction.h"
#include "exchange/officevalues.h"

namespace vandrel {

std::optional<QString> CatalogChangeWatch::current() const
{
    // A look between the user's actions leaves their pending error as it was.
    const bool wasSet = PendingError::isSet();
    const EngineError before = PendingError::get();
    const std::optional<QString> version = OfficeValues(db_).read(OfficeImportTransaction::versionName);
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
}

bool CatalogChangeWatch::changed()
{
    if (!db_ || (sinceLook_.isValid() && sinceLook_.elapsed() < intervalMs_))
        return false;
    sinceLook_.start();
    const std::optional<QString> now = current();
    // No version (never imported on the server, or not readable now): nothing to compare.
    if (!now || now == seen_)
        return false;
    seen_ = now;
    return true;
}

} // namespace vandrel
