/*
 * FirstEngineError keeps the first engine error raised after it was made; showListFailure empties
 * a list that failed, names the failure in its status line and shows the error.
 */
#include "browser/listfailure.h"

#include "browser/datacontrol.h"

namespace vandrel {

// Clears the pending error so an error from before this point is never noted.
FirstEngineError::FirstEngineError() { PendingError::clear(); }

bool FirstEngineError::note()
{
    // The first error taken is kept; later pending errors are ignored but left pending.
    if (!error_.isSet() && PendingError::isSet())
        error_ = PendingError::get();
    return error_.isSet();
}

void showListFailure(DataControl& list, const QString& status, const QString& message, const EngineError& error,
                     const QString& title)
{
    // Cleared so the error being shown is not picked up again by later checks.
    PendingError::clear();
    // Closing the recordset leaves the list without rows, so nothing of a failed search is shown
    // as a result.
    list.closeRecordset();
    list.setCaption(QStringLiteral("Fout bij zoeken: ") + status);
    msgBox(message + QStringLiteral("\r\n\r\n") + error.text, MsgIcon::Critical, MsgButtons::Ok, title);
}

QString searchFailedMessage() { return QStringLiteral("Het zoeken is mislukt:"); }

} // namespace vandrel
