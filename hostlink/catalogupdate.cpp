#include "hostlink/catalogupdate.h"
#include "hostlink/catalogupdatehold.h"

#include "catalogdb/engineerror.h"
#include "documents/officelock.h"
#include "exchange/officevalues.h"

#include "app/core/cp1252.h"
#include "app/core/events.h"
#include "app/core/helpers.h"
#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"
#include "exchange/updatefiles.h"
#include "exchange/updatelock.h"
#include "exchange/zipprogresswindow.h"
#include "hostlink/hostlink.h"
#include "hostlink/hostvalues.h"
#include "hostlink/linkhelpers.h"
#include "hostlink/obxferlink.h"
#include "hostlink/serialfiletransfer.h"
#include "hostlink/sessionhelpers.h"
#include "hostlink/sessionwindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

namespace vandrel {

const QString CatalogUpdateSession::messageTitle = QStringLiteral("Orbisnet Update");
const QString& CatalogUpdateSession::anotherSeatUpdatingMessage = CatalogUpdateHold::anotherSeatMessage;
const QString CatalogUpdateSession::stalledMessage =
    QStringLiteral("SysteemMelding: De download is afgebroken: Orbisnet heeft 2 minuten lang niets gestuurd.");

namespace {

const QByteArray archiveName = QByteArrayLiteral("VDCDINFO.ZIP");
// X/Y/ZMODEM receive into a folder of their own beside the archive.
const QString receiveFolderPrefix = QStringLiteral("VDCDINFO.ONTVANGST-");

bool has(const QByteArray& line, const char* text)
{
    return line.toUpper().contains(text);
}

QString hostText(const QByteArray& line)
{
    return cp1252::toUnicode(line); // the host writes Windows-1252, like every text on the wire
}

} // namespace

QString CatalogUpdateSession::transferProgramMissing(const QString& program)
{
    return QStringLiteral("De bestandsoverdracht kan niet beginnen: het programma \"") + program
        + QStringLiteral("\" (lrzsz) is niet gevonden. Installeer lrzsz, of kies OBXFER als protocol in "
                         "Modeminstelling.");
}

QString CatalogUpdateSession::programVersion()
{
#ifdef VANDREL_VERSION_MAJOR
    return QStringLiteral("%1.%2.%3").arg(VANDREL_VERSION_MAJOR).arg(VANDREL_VERSION_MINOR).arg(VANDREL_VERSION_REVISION);
#else
    return QStringLiteral("4.0.0");
#endif
}

QByteArray CatalogUpdateSession::runCommand(const QString& lastProducts, const QString& customerNumber,
                                            const QString& version)
{
    return "RUN VDCDCLNT " + lastProducts.toLatin1() + " " + customerNumber.toLatin1() + " " + version.toLatin1()
        + " SYNC";
}

CatalogUpdateSession::CatalogUpdateSession(HostLink& link, SessionWindow& window, Options options)
    : link_(link), window_(window), options_(std::move(options))
{
    options_.customerNumber = HostValues::hostCustomerNumber(options_.customerNumber);
    if (options_.version.isEmpty())
        options_.version = programVersion();
}

bool CatalogUpdateSession::end(const QString& message)
{
    // A host that broke the dialogue says why the line went down.
    msgBox(link_.faultText().isEmpty() ? message : link_.faultText(), MsgIcon::Critical, MsgButtons::Ok,
           messageTitle);
    window_.setMainWindowEnabled(true);
    window_.unloadHostLink();
    return false;
}

bool CatalogUpdateSession::run()
{
    // One update for the whole office: held from before the download until the import
    // is done, so a second seat changes nothing, neither its update files nor the catalog.
    OfficeLock updating;
    const OfficeLock::Outcome held = updating.tryTake(officeDb_, OfficeLock::Kind::CatalogUpdate, QStringLiteral("catalogus"));
    if (held != OfficeLock::Outcome::Taken) {
        msgBox(held == OfficeLock::Outcome::HeldElsewhere
                   ? anotherSeatUpdatingMessage
                   : QStringLiteral("De update kan niet beginnen: ") + PendingError::get().text,
               MsgIcon::Warning, MsgButtons::Ok, messageTitle);
        return false;
    }

    // One update at a time in a folder: a second copy changes nothing there. The lock is
    // held until the import has run.
    UpdateLock lock;
    const QString folder = AddBackslash(options_.downloadDirectory);
    UpdateLock::Result taken = lock.tryLock(folder);
    if (taken == UpdateLock::Result::HeldByAnother)
        link_.clock().waitUntil(
            [&] { return (taken = lock.tryLock(folder)) != UpdateLock::Result::HeldByAnother; }, options_.lockWaitMs);
    if (taken == UpdateLock::Result::HeldByAnother) {
        msgBox(UpdateLock::busyMessage(folder), MsgIcon::Information, MsgButtons::Ok, messageTitle);
        return false;
    }
    // Without a lock file (a folder that cannot take one) the update runs as before, but
    // cannot tell another copy's receive folder from a leftover.
    if (taken == UpdateLock::Result::Taken)
        removeLeftoverReceiveFolders();

    // 1. Connect.
    window_.setMainWindowEnabled(false);
    const int mode = link_.settings().connectionMode();
    if (!link_.Connect(mode)) {
        const QString text = link_.faultText().isEmpty()
            ? QStringLiteral("Er kon geen verbinding worden gemaakt, controleer uw instellingen")
            : link_.faultText();
        msgBox(text, MsgIcon::Critical, MsgButtons::Ok, messageTitle);
        window_.unloadHostLink();
        window_.setMainWindowEnabled(true);
        return false;
    }

    // 2.-3. Ask for the update from the last product update on.
    link_.setModemMsg(QStringLiteral("Aanvragen update..."));
    const QString settingsFile = options_.settingsFile.isEmpty() ? settingsFileName() : options_.settingsFile;
    const std::optional<QString> officeLast = OfficeValues(officeDb_).read(OfficeValues::lastProducts);
    const QString last = officeLast ? officeLast->trimmed()
                                    : PrivateProfile::getString(QStringLiteral("Updates"), QStringLiteral("LastProducts"),
                                                                QStringLiteral("19010101"), settingsFile, 256)
                                          .trimmed();
    if (mode == 1)
        SendLine(link_, "\r");
    WaitForData(link_, -1);
    PollReceive(link_);
    SendLine(link_, runCommand(last, options_.customerNumber, options_.version) + (mode == 3 ? "\r\n" : "\r"));

    // 4. Preparation.
    QByteArray line;
    for (;;) {
        ReadLine(link_, line, 5);
        pumpEvents();
        if (!IsConnected(link_))
            return end(QStringLiteral("SysteemMelding: De verbinding werd verbroken"));
        if (has(line, "ERROR")) {
            HangUp(link_);
            return end(QStringLiteral("SysteemMelding: ") + hostText(line));
        }
        if (has(line, "* BEGIN APPLICATION (SYNC) *"))
            link_.setModemMsg(QStringLiteral("Uitvoeren on-line update..."));
        else if (has(line, "* APPLICATION ENDED (SYNC) *"))
            break;
    }

    // 5. The host's closing lines, until it is quiet for a second.
    link_.setModemMsg(QStringLiteral("On-line update gereed..."));
    do {
        ReadLine(link_, line, 1);
        if (!IsConnected(link_))
            return end(QStringLiteral("SysteemMelding: Verbinding werd onverwacht verbroken"));
    } while (!line.isEmpty());
    WaitForData(link_, 1);

    // 6.-8. Download.
    const QString type = link_.settings().fileTransfer().trimmed().toUpper();
    if (!download(mode, type))
        return false;

    // 9.-11. Unpack and import. The old update files give way only to a whole new set.
    const QString dir = AddBackslash(options_.downloadDirectory);
    ZipProgressWindow unpacking;
    QString problem;
    bool kept = true;
    if (!UpdateFiles::install(dir + QString::fromLatin1(archiveName), dir, unpacking, &problem, options_.unpackLimits,
                              &kept)) {
        // Only said when it is so: an old file that could not go back is named instead.
        msgBox((problem.isEmpty() ? QStringLiteral("Het update-archief kan niet worden uitgepakt.") : problem)
                   + (kept ? QStringLiteral("\n\n") + UpdateFiles::keptMessage : QString()),
               MsgIcon::Critical, MsgButtons::Ok, messageTitle);
        return false;
    }
    // The download took minutes: a connection to the server lost and made again meanwhile
    // has let go of the office's hold. Taken again, or this update is not imported.
    if (const OfficeLock::Outcome still = updating.confirm(); still != OfficeLock::Outcome::Taken) {
        msgBox(still == OfficeLock::Outcome::HeldElsewhere
                   ? CatalogUpdateHold::lostMessage
                   : QStringLiteral("Het bijwerken kan niet beginnen: ") + PendingError::get().text,
               MsgIcon::Warning, MsgButtons::Ok, messageTitle);
        PendingError::clear();
        return false;
    }
    if (import_)
        import_(dir);
    return true;
}

bool CatalogUpdateSession::download(int mode, const QString& configuredType)
{
    // Over the internet only the block protocol can carry the file.
    const QString type = mode == 3 ? QStringLiteral("OBXFER") : configuredType;
    QByteArray request;
    if (type == QLatin1String("XMODEM"))
        request = "DL XCRC " + archiveName;
    else if (type == QLatin1String("YMODEM"))
        request = "DL Y " + archiveName;
    else if (type == QLatin1String("ZMODEM"))
        request = "DL Z " + archiveName;
    else
        request = "DL OB " + archiveName;
    const bool blockProtocol = request.startsWith("DL OB");
    SendLine(link_, request + (blockProtocol && mode == 3 ? "\r\n" : "\r"));

    SerialFileTransfer serial(link_.comm());
    QObject::connect(&link_, &HostLink::hangUpStarting, &serial, [&serial] {
        if (serial.isRunning())
            serial.stop();
    });
    bool received = false; // the last transfer brought the archive
    QStringList refused;   // names an X/Y/ZMODEM sender gave instead
    LinkClock& clock = link_.clock();
    qint64 lastHeard = clock.nowMs();
    const auto stalled = [&] {
        HangUp(link_);
        return end(stalledMessage);
    };
    QByteArray line;
    for (;;) {
        pumpEvents();
        ReadLine(link_, line, 5);
        if (!line.isEmpty())
            lastHeard = clock.nowMs();
        if (has(line, "ERR")) {
            const MsgAnswer answer = msgBox(
                QStringLiteral("Er is een fout opgetreden tijdens de bestandsoverdracht:") + QStringLiteral("\n")
                    + hostText(line) + QStringLiteral("\n\n") + QStringLiteral("Wilt u de overdracht herstarten?"),
                MsgIcon::Warning, MsgButtons::YesNo, messageTitle);
            if (answer != MsgAnswer::Yes) {
                HangUp(link_);
                window_.setMainWindowEnabled(true);
                window_.unloadHostLink();
                return false;
            }
            SendLine(link_, request + "\r");
            lastHeard = clock.nowMs();
            continue;
        }
        if (has(line, "* START DOWNLOAD *")) {
            link_.setModemMsg(QStringLiteral("Bezig met download..."));
            WaitForData(link_, -0.5f);
            if (serial.isRunning())
                serial.stop();
            received = false;
            if (blockProtocol) {
                ObxferTarget target;
                target.downloadDirectory = options_.downloadDirectory;
                target.acceptedNames = QStringList{QString::fromLatin1(archiveName)};
                target.silenceMs = options_.obxferSilenceMs;
                QString fileName;
                if (mode == 3) {
                    target.status = [this](const QString& text) { link_.setModemMsg(text); };
                    received = ReceiveFileTcp(link_, target, fileName);
                } else {
                    target.status = [this](const QString& text) { window_.setStatusCaption(text); };
                    received = ReceiveFile(link_, target, fileName);
                }
            } else {
                // The sender names the file: it lands in a folder of its own, and only the
                // archive is taken from there.
                QTemporaryDir incoming(AddBackslash(options_.downloadDirectory) + receiveFolderPrefix + QStringLiteral("XXXXXX"));
                const auto protocol = type == QLatin1String("XMODEM") ? SerialFileTransfer::Protocol::Xmodem
                    : type == QLatin1String("YMODEM")                 ? SerialFileTransfer::Protocol::Ymodem
                                                                      : SerialFileTransfer::Protocol::Zmodem;
                if (!incoming.isValid()) {
                    HangUp(link_);
                    return end(QStringLiteral("Het te downloaden bestand kan niet worden aangemaakt of overschreven!"));
                }
                if (!serial.start(protocol, incoming.path(), QString::fromLatin1(archiveName),
                                  link_.receiveBuffer().takeAll())) {
                    // Without lrzsz nothing can take the file: say so instead of waiting for
                    // the host to give up.
                    HangUp(link_);
                    return end(transferProgramMissing(
                        SerialFileTransfer::commandLine(protocol, QString::fromLatin1(archiveName)).constFirst()));
                }
                {
                    qint64 bytesSeen = 0;
                    lastHeard = clock.nowMs();
                    while (serial.isRunning() && IsConnected(link_)) {
                        clock.waitUntil([&] { return !serial.isRunning() || !IsConnected(link_); },
                                        options_.serialPauseMs);
                        if (serial.bytesReceived() != bytesSeen) {
                            bytesSeen = serial.bytesReceived();
                            lastHeard = clock.nowMs();
                        } else if (clock.nowMs() - lastHeard >= options_.stallMs) {
                            serial.stop();
                            return stalled();
                        }
                    }
                    if (serial.isRunning())
                        serial.stop();
                    // The host's closing text may have gone into the ending program unread.
                    link_.receiveBuffer().putBack(serial.takeInputAfterLastAnswer());
                    if (serial.succeeded())
                        received = takeArchive(incoming.path(), refused);
                }
            }
            lastHeard = clock.nowMs();
            continue;
        }
        if (has(line, "* DOWNLOAD OK:"))
            break;
        if (!IsConnected(link_))
            return end(QStringLiteral("SysteemMelding: Verbinding werd onverwacht verbroken"));
        if (clock.nowMs() - lastHeard >= options_.stallMs)
            return stalled();
    }

    // 8. Done with the host.
    link_.setModemMsg(QStringLiteral("Download gereed..."));
    pumpEvents();
    SendLine(link_, "BYE\r");
    pumpEvents();
    waitForHangUp(link_);
    window_.unloadHostLink();
    const bool ok = has(line, "DOWNLOAD OK");
    msgBox(QStringLiteral("SysteemMelding: ") + hostText(line), ok ? MsgIcon::Information : MsgIcon::Critical,
           MsgButtons::Ok, messageTitle);
    window_.setMainWindowEnabled(true);
    if (!received) {
        // An archive left by an earlier update must not be taken for this one.
        msgBox((refused.isEmpty() ? QStringLiteral("Er is geen update-archief ontvangen.")
                                  : QStringLiteral("Het ontvangen bestand \"%1\" is niet het update-archief %2 en is niet "
                                                   "gebruikt.")
                                        .arg(refused.join(QStringLiteral("\", \"")), QString::fromLatin1(archiveName)))
                   + QStringLiteral("\n\n") + UpdateFiles::keptMessage,
               MsgIcon::Critical, MsgButtons::Ok, messageTitle);
        return false;
    }
    return true;
}

void CatalogUpdateSession::removeLeftoverReceiveFolders()
{
    // Called under the update lock: no other copy can be receiving in this folder, so
    // every receive folder here is one a copy left when it was ended during a transfer.
    const QDir dir(options_.downloadDirectory);
    if (options_.downloadDirectory.trimmed().isEmpty() || !dir.exists())
        return;
    for (const QString& name : dir.entryList({receiveFolderPrefix + QLatin1Char('*')},
                                             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(dir.filePath(name)).removeRecursively();
}

bool CatalogUpdateSession::takeArchive(const QString& incoming, QStringList& refused)
{
    const QString target = AddBackslash(options_.downloadDirectory) + QString::fromLatin1(archiveName);
    for (const QString& name : QDir(incoming).entryList(QDir::Files | QDir::Hidden)) {
        if (name.compare(QString::fromLatin1(archiveName), Qt::CaseInsensitive) != 0) {
            refused << name;
            continue;
        }
        // On the disk first, then renamed over the old archive in one step, and the
        // rename on the disk too.
        const QString received = QDir(incoming).filePath(name);
        if (soundsave::syncFile(received) != 0)
            return false;
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(received).toStdString(), QFile::encodeName(target).toStdString(),
                                error);
        if (!error)
            return soundsave::syncFolder(options_.downloadDirectory) == 0;
    }
    return false;
}

} // namespace vandrel
