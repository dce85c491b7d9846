#include "catalogdb/serverstart.h"

#include "app/core/events.h"
#include "app/core/ui.h"

namespace vandrel {

ServerStartOutcome ConnectDatabaseServer(const QString& iniFile, const std::function<bool()>& editSettings,
                                         ServerSettings* chosen,
                                         const std::function<ServerCheck(const ServerSettings&)>& probe)
{
    for (;;) {
        const ServerSettings settings = ServerSettings::load(iniFile);
        if (!settings.isServer())
            return ServerStartOutcome::Local;
        ServerCheck check;
        {
            const WaitCursor wait;
            check = probe(settings);
        }
        if (check.ok()) {
            if (chosen)
                *chosen = settings;
            return ServerStartOutcome::Server;
        }
        const MsgAnswer answer = msgBox(
            QStringLiteral("Vandrel Catalogus kan niet starten: de databases staan op de server %1.\n\n%2\n\n"
                           "Kies Opnieuw om het nog eens te proberen, of Annuleren om te stoppen.")
                .arg(settings.serverName(), check.message),
            MsgIcon::Critical, MsgButtons::RetryCancel);
        if (answer == MsgAnswer::Retry)
            continue;
        if (editSettings &&
            msgBox(QStringLiteral("Wilt u de instelling van de databaseserver wijzigen?"), MsgIcon::Question,
                   MsgButtons::YesNo) == MsgAnswer::Yes &&
            editSettings())
            continue;
        return ServerStartOutcome::EndProgram;
    }
}

} // namespace vandrel
