#pragma once

#include "app/core/ui.h"
#include "catalogdb/engineerror.h"

#include <QString>

namespace vandrel {

class DataControl;

// The engine error that says why a run of engine calls failed, for code that looks at the
// errors afterwards: the first one (a lost connection), not the ones that followed from it.
class FirstEngineError {
public:
    // Starts with nothing pending.
    FirstEngineError();
    // Takes the pending error when none was taken yet; true when one was taken so far.
    bool note();
    bool isSet() const { return error_.isSet(); }
    const EngineError& error() const { return error_; }

private:
    EngineError error_;
};

// A list that could not be filled or read is no result: it shows no rows, its status line
// names what failed ("Fout bij zoeken: " + status) and the engine's error is shown.
void showListFailure(DataControl& list, const QString& status, const QString& message, const EngineError& error,
                     const QString& title = QString());

// The message of a search that failed.
QString searchFailedMessage();

} // namespace vandrel
