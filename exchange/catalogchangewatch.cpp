#include "exchange/catalogchangewatch.h"

#include "catalogdb/engineerror.h"
#include "exchange/officeimporttransaction.h"
#include "exchange/officevalues.h"

namespace vandrel {

std::optional<QString> CatalogChangeWatch::current() const
{
    const std::optional<QString> version = OfficeValues(db_).read(OfficeImportTransaction::versionName);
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
