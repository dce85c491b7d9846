#include "exchange/officeimporttransaction.h"

#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/engineerror.h"
#include "exchange/officevalues.h"

#include <QUuid>

namespace vandrel {

bool OfficeImportTransaction::begin(bool atOnce)
{
    onServer_ = OfficeValues(&db_).applies();
    if (!atOnce || active_ || !onServer_ || db_.inTransaction())
        return true;
    if (!db_.beginTrans())
        return false;
    active_ = true;
    return true;
}

bool OfficeImportTransaction::commit()
{
    if (!onServer_)
        return true;
    onServer_ = false;
    const QString version = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!active_) {
        // The batches are committed already: the version tells the seats it is complete.
        if (!OfficeValues(&db_).write(versionName, version))
            return false;
        db_.connection()->advanceChangeStamp();
        return true;
    }
    // Every batch is released by now; a deeper level here would be a batch left open.
    if (db_.transactionDepth() != 1) {
        PendingError::set({EngineError::TransactionError,
                           QStringLiteral("Het inlezen kan niet worden vastgelegd: er staat nog een deel open.")});
        rollback();
        return false;
    }
    if (!OfficeValues(&db_).write(versionName, version)) {
        const EngineError cause = PendingError::get();
        rollback();
        PendingError::set(cause);
        return false;
    }
    active_ = false;
    if (!db_.commitTrans()) {
        const EngineError cause = PendingError::get();
        if (db_.inTransaction())
            db_.rollback();
        PendingError::set(cause);
        return false;
    }
    // Not fatal: a seat that read the count meanwhile then rebuilds its scan file only
    // after the next change.
    db_.connection()->advanceChangeStamp();
    return true;
}

void OfficeImportTransaction::rollback()
{
    if (!active_)
        return;
    active_ = false;
    while (db_.inTransaction())
        if (!db_.rollback())
            break;
}

} // namespace vandrel
