/*
 * Starts the program. It sets up the Qt application, the locale, the translations, the command
 * line and the program directory. It then fills the StartupServices with the real database
 * builders, the office-server check, the database-existence test and the main-window factory, and
 * passes them to Main together with the splash form. The event loop runs only when Main does not
 * return EndProgram.
 */
#include "app/core/commandline.h"
#include "app/core/locations.h"
#include "app/core/quickpak.h"
#include "app/core/qttranslations.h"
#include "app/core/settings.h"
#include "app/firstpaintreport.h"
#include "app/mainmodule.h"
#include "app/programdatabases.h"
#include "app/startupform.h"
#include "browser/articlegrid.h"
#include "browser/databasesettingsform.h"
#include "browser/frmartinfo.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/serverstart.h"

#include <QApplication>
#include <QLocale>
#include <QFileInfo>
#include <QDir>

using namespace vandrel;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vandrel Catalogus"));
    QApplication::setOrganizationName(QStringLiteral("Vandrel"));
    QApplication::setQuitOnLastWindowClosed(false); // the main window ends the program
    // Amounts follow the user's regional settings; a machine without any (the C locale)
    // gets the Dutch ones the program was made for.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    installQtTranslations(); // Qt's own texts in Dutch too
    commandline::set(QApplication::arguments().mid(1));
    programState().programDirectory = locations::programDirectory();

    StartupServices services = defaultStartupServices();
    // On Windows, "C:\Data\VD-CLNT4.MDB" becomes "C:\Data\": the builders are given the folder,
    // ending in a separator.
    const auto directoryOf = [](const QString& file) {
        return QDir::toNativeSeparators(QFileInfo(file).absolutePath()) + QDir::separator();
    };
    services.buildCatalogDatabase = [directoryOf](const QString& file) { BuildCatalogDatabase(directoryOf(file), 0); };
    services.buildOrdersDatabase = [directoryOf](const QString& file) { BuildOrdersDatabase(directoryOf(file)); };

    // The office server, when the settings choose it: checked with the user, then every
    // database of the run goes there.
    services.connectDatabaseServer = [] {
        ServerSettings server;
        const ServerStartOutcome outcome = ConnectDatabaseServer(
            settingsFileName(), [] { return DatabaseSettingsForm::edit(settingsFileName(), nullptr, true); }, &server);
        if (outcome == ServerStartOutcome::Server)
            selectEngine(server);
        // Only EndProgram stops the start; the local engine and the server both go on.
        return outcome != ServerStartOutcome::EndProgram;
    };

    services.databaseExists = [](const QString& file) {
        // Locally a file is present when quickpak::Exist returns -1. With the server engine,
        // Database::checkFile decides.
        return serverEngineSelected() ? Database::checkFile(file) != Database::FileState::Missing
                                      : quickpak::Exist(file) == -1;
    };

    // Declared in main, so the window outlives the lambda and stays alive until app.exec()
    // returns.
    std::unique_ptr<FrmArtinfo> mainWindow;
    services.openMainWindow = [&mainWindow]() -> QWidget* {
        mainWindow = std::make_unique<FrmArtinfo>(programDatabaseServices());
        if (firstPaintReportRequested())
            reportFirstPaint(mainWindow->table3());
        // A failed load destroys the window, and the nullptr makes Main report EndProgram.
        if (!mainWindow->Form_Load()) {
            mainWindow.reset();
            return nullptr;
        }
        return mainWindow.get();
    };

    StartUp splash;
    QWidget* window = nullptr;
    // An ended start returns 0 without entering the event loop.
    if (Main(splash, services, &window) == StartOutcome::EndProgram)
        return 0;
    return app.exec();
}
