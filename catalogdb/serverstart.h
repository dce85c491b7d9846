#pragma once

#include "catalogdb/serverprobe.h"
#include "catalogdb/serversettings.h"

#include <functional>

namespace vandrel {

enum class ServerStartOutcome {
    Local,     // the databases are files of this computer (no server chosen)
    Server,    // the server answers; *chosen holds its settings
    EndProgram // the user chose to stop
};

// The start-up's connection to the office server chosen in [Database] of iniFile. Until
// the check succeeds, the user is told in Dutch what is wrong, naming the server, and
// chooses "Opnieuw" (check again) or to stop; before stopping the database settings
// window is offered (editSettings: true when the user saved new settings, which are
// read again and may choose the local files after all).
ServerStartOutcome ConnectDatabaseServer(
    const QString& iniFile, const std::function<bool()>& editSettings, ServerSettings* chosen,
    const std::function<ServerCheck(const ServerSettings&)>& probe = [](const ServerSettings& s) {
        return ServerProbe::check(s);
    });

} // namespace vandrel
