/*
 * Assembles the services the main window uses in the running program. It starts from the database
 * services, adds the document services, and then fills the hooks for starting and restarting
 * programs, the communication settings, the support page, the catalog update and import hold, and
 * the order upload. A restart marks the new process through an environment variable.
 * takeStartedAfterImport reads that variable once, clears it, and keeps the answer for the rest of
 * the process.
 */
#include "app/programdatabases.h"

#include "app/core/locations.h"
#include "app/hostsessions.h"
#include "app/supportpage.h"
#include "browser/databaseservices.h"
#include "documents/documentservices.h"
#include "hostlink/catalogupdatehold.h"
#include "hostlink/frmsettings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace vandrel {

namespace {
// The marker that restartProgram sets in the new process. takeStartedAfterImport reads it once and
// removes it from this process.
const char* const afterImportVariable = "VANDREL_STARTED_AFTER_IMPORT";
}

MainWindowServices programDatabaseServices()
{
    MainWindowServices s = databaseServices();
    addDocumentServices(s);
    s.startProgram = [](const QString& program) { QProcess::startDetached(program, {}); };
    // Starts a detached copy of the same program file with this run's arguments, minus the program
    // name (mid(1)). Its environment is copied from the system with the marker set to "1", so the
    // new run reports startedAfterImport as true.
    s.restartProgram = [] {
        QProcess next;
        next.setProgram(locations::programPath());
        next.setArguments(QCoreApplication::arguments().mid(1));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(afterImportVariable), QStringLiteral("1"));
        next.setProcessEnvironment(environment);
        next.startDetached();
    };
    s.startedAfterImport = takeStartedAfterImport();
    s.loadCommunicationSettings = [](QWidget* parent) { loadCommunicationSettings(parent); };
    s.showCommunicationSettings = [](QWidget* parent) { showCommunicationSettings(parent); };
    s.openSupportPage = [] { openSupportAddress(desktopUrlOpener()); };
    s.startCatalogUpdate = [](FrmArtinfo& window) { runCatalogUpdate(window); };
    // On success the hold is handed out as a shared_ptr<void> and lives as long as any copy of it.
    // On refusal, refusal gets the hold's message and the result is null.
    s.holdCatalogImport = [](FrmArtinfo& window, const QString& folder, QString& refusal) -> std::shared_ptr<void> {
        auto hold = std::make_shared<CatalogUpdateHold>();
        if (hold->take(window.catalogDatabase(), folder))
            return hold;
        refusal = hold->message();
        return nullptr;
    };
    s.sendOrders = [](FrmArtinfo& window, const QStringList& files) { runOrderUpload(window, files); };
    return s;
}

bool takeStartedAfterImport()
{
    // A static local is initialised only once, so later calls return the first answer even though
    // the variable is gone by then. Unsetting the variable keeps it out of any environment copied
    // later from the system, except where restartProgram puts it back.
    static const bool started = [] {
        const bool set = qEnvironmentVariableIsSet(afterImportVariable);
        qunsetenv(afterImportVariable);
        return set;
    }();
    return started;
}

} // namespace vandrel
