/*
 * Decides at start-up whether the program works on the local files or on the office server. Each
 * round reads the settings from iniFile again, so settings saved in the window just offered take
 * effect, and runs the probe under a wait cursor. A passing check ends the loop with the settings
 * handed back through chosen; a failing one shows the fault and offers a retry, then a change of
 * settings, and otherwise ends the program. probe can be replaced, by default it is
 * ServerProbe::check.
 */
#include "catalogdb/serverstart.h"

#include "app/core/events.h"
#include "app/core/ui.h"

#include <QDir>

namespace vandrel {

ServerStartOutcome ConnectDatabaseServer(const QString& iniFile, const std::function<bool()>& editSettings,
                                         ServerSettings* chosen,
                                         const std::function<ServerCheck(const ServerSettings&)>& probe)
{
    for (;;) {
        const ServerSettings settings = ServerSettings::load(iniFile);
        // An engine the program does not know is asked about, not taken for the files: a
        // seat that should work on the server must not quietly work on its own.
        if (!settings.isServer() && settings.problem().isEmpty())
            return ServerStartOutcome::Local;
        ServerCheck check;
        {
            // Scoped so the wait cursor is gone again before a message box appears.
            const WaitCursor wait;
            check = probe(settings);
        }
        if (check.ok()) {
            if (chosen)
                *chosen = settings;
            return ServerStartOutcome::Server;
        }
        // A settings fault names the ini file to look in; every other fault names the server as
        // serverName gives it.
        const QString where =
            check.fault == ServerFault::Settings
                ? QStringLiteral("de instelling van de databases (sectie [Database] van %1) klopt niet")
                      .arg(QDir::toNativeSeparators(iniFile))
                : QStringLiteral("de databases staan op de server %1").arg(settings.serverName());
        const MsgAnswer answer = msgBox(
            QStringLiteral("Vandrel Catalogus kan niet starten: %1.\n\n%2\n\n"
                           "Kies Opnieuw om het nog eens te proberen, of Annuleren om te stoppen.")
                .arg(where, check.message),
            MsgIcon::Critical, MsgButtons::RetryCancel);
        if (answer == MsgAnswer::Retry)
            continue;
        // The settings window is offered only when editSettings is given and the user answers Yes;
        // when it returns false (nothing saved) the program ends.
        if (editSettings &&
            msgBox(QStringLiteral("Wilt u de instelling van de databaseserver wijzigen?"), MsgIcon::Question,
                   MsgButtons::YesNo) == MsgAnswer::Yes &&
            editSettings())
            continue;
        return ServerStartOutcome::EndProgram;
    }
}

} // namespace vandrel
