/*
 * Serves the update commands of a host session. "RUN VDCDCLNT ..." prints a scripted preparation.
 * "DL <protocol>" reads the configured zip file and sends it either by OB-XFER through an
 * ObxferSender or, on a modem line, through an sx, sb or sz process whose output goes to the
 * session. Both transfers take over the session's input with captureInput until they end, then
 * print a closing OK or ERR line. requests_ and completed_ persist across commands.
 */
#include "tools/hostsim/updatecommands.h"

#include "tools/hostsim/obxfersender.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

namespace vandrel::hostsim {

namespace {

const QByteArray archiveName = "VDCDINFO.ZIP";

} // namespace

bool UpdateCommands::accepts(const QByteArray& line) const
{
    const QByteArray upper = line.trimmed().toUpper();
    // Matching is on the trimmed, upper-cased line, so "dl ob" is accepted, but a bare "DL" is
    // not.
    return upper.startsWith("RUN VDCDCLNT") || upper.startsWith("DL ");
}

void UpdateCommands::handle(HostSession& session, const QByteArray& line)
{
    const QByteArray upper = line.trimmed().toUpper();
    if (upper.startsWith("RUN VDCDCLNT")) {
        prepare(session, line.trimmed());
        return;
    }
    // With two spaces, as in "DL  OB", the second word is empty, so download refuses the protocol.
    const QList<QByteArray> words = upper.split(' ');
    download(session, words.value(1));
}

void UpdateCommands::prepare(HostSession& session, const QByteArray& line)
{
    runLines_ << line;
    const QList<QByteArray> words = line.split(' ');
    session.sendLine("* BEGIN APPLICATION (SYNC) *");
    // The third word keeps its original case and is empty when absent.
    session.sendLine("Wijzigingen verzamelen sinds " + words.value(2));
    if (session.config().sessions.prepareError) {
        session.sendLine("ERROR: de update kan nu niet worden voorbereid");
        return;
    }
    session.sendLine("Bestand " + archiveName + " klaargezet");
    session.sendLine("* APPLICATION ENDED (SYNC) *");
    session.sendLine("READY");
}

void UpdateCommands::download(HostSession& session, const QByteArray& protocol)
{
    ++requests_;
    // With downloadErrors = 2, the first two requests are refused and the third goes on; refused
    // requests count toward requests_ as well.
    if (requests_ <= session.config().sessions.downloadErrors) {
        session.sendLine("* DOWNLOAD ERR: " + archiveName + " is nog niet beschikbaar");
        return;
    }
    QFile file(session.config().zipFile);
    // The empty-name test comes first, so no open is tried on an empty path.
    if (session.config().zipFile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        session.sendLine("* DOWNLOAD ERR: " + archiveName + " niet gevonden");
        return;
    }
    const QByteArray content = file.readAll();
    if (protocol == "OB") {
        sendBlocks(session, content);
    } else if ((protocol == "XCRC" || protocol == "Y" || protocol == "Z") && session.isModem()) {
        sendSerial(session, protocol, content);
    } else {
        session.sendLine("* DOWNLOAD ERR: protocol " + protocol + " niet mogelijk op deze verbinding");
    }
}

void UpdateCommands::sendBlocks(HostSession& session, const QByteArray& content)
{
    session.sendLine("* START DOWNLOAD *");
    // The host's own words come before the first frame; the receiver drops them.
    session.send("Verzenden " + archiveName + " via OB-XFER\r\n");
    // The sender is held by the shared_ptr captured in the input lambda, which keeps it alive
    // between onInput calls after sendBlocks returns.
    HostSession* s = &session;
    auto sender = std::make_shared<ObxferSender>(
        content, session.config().sessions, [s](const QByteArray& bytes) { s->send(bytes); },
        [s] { s->end(); });
    sender->start();
    session.captureInput([this, sender](HostSession& hs, QByteArray& input) {
        // While onInput returns false the capture stays in place. Once the transfer is over, the
        // closing line is sent and true is returned.
        if (!sender->onInput(input))
            return false;
        // Every ending other than completion, cancellation included, gets the error text.
        if (sender->completed()) {
            ++completed_;
            hs.sendLine("");
            hs.sendLine("* DOWNLOAD OK: " + archiveName);
        } else {
            hs.sendLine("");
            hs.sendLine("* DOWNLOAD ERR: overdracht afgebroken door het programma");
        }
        return true;
    });
}

void UpdateCommands::sendSerial(HostSession& session, const QByteArray& protocol, const QByteArray& content)
{
    // The sender names the file after its own copy (YMODEM, ZMODEM): the scripted name,
    // kept inside the folder.
    const QString name = QFileInfo(QString::fromLatin1(session.config().sessions.fileName)).fileName();
    auto folder = std::make_shared<QTemporaryDir>();
    // QFileInfo::fileName keeps only the last path part, so "../x.zip" is written as x.zip inside
    // the temporary folder.
    QFile copy(folder->filePath(name.isEmpty() ? QString::fromLatin1(archiveName) : name));
    // A short write counts as a failure too, just like a folder or open error.
    if (!folder->isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(content) != content.size()) {
        session.sendLine("* DOWNLOAD ERR: " + archiveName + " kan niet worden klaargezet");
        return;
    }
    copy.close();
    session.sendLine("* START DOWNLOAD *");
    // With serialSilence, the copy is made and the start line sent, but no process runs. The
    // capture swallows all input and never returns true.
    if (session.config().sessions.serialSilence) {
        session.captureInput([](HostSession&, QByteArray& input) {
            input.clear();
            return false;
        });
        return;
    }

    const QString program = protocol == "Z" ? QStringLiteral("sz") : protocol == "Y" ? QStringLiteral("sb") : QStringLiteral("sx");
    auto process = std::make_shared<QProcess>();
    process->setWorkingDirectory(folder->path());
    process->setStandardErrorFile(QProcess::nullDevice());
    QPointer<HostSession> s(&session);
    auto done = std::make_shared<bool>(false);
    QObject::connect(process.get(), &QProcess::readyReadStandardOutput, &session, [s, p = process.get()] {
        const QByteArray bytes = p->readAllStandardOutput();
        if (s)
            s->send(bytes);
    });
    // This lambda holds folder, so the temporary directory and its copy outlive sendSerial. s is a
    // QPointer, so a deleted session is checked before use.
    QObject::connect(process.get(), &QProcess::finished, &session, [this, s, done, folder](int code, QProcess::ExitStatus status) {
        *done = true;
        if (!s)
            return;
        const bool ok = status == QProcess::NormalExit && code == 0;
        if (ok)
            ++completed_;
        s->sendLine("");
        s->sendLine(ok ? "* DOWNLOAD OK: " + archiveName : "* DOWNLOAD ERR: overdracht mislukt");
    });
    QStringList arguments{QStringLiteral("-b"), QStringLiteral("-q")};
    // Only XCRC gets -k; sb and sz get -b -q and the file name.
    if (protocol == "XCRC")
        arguments << QStringLiteral("-k"); // 1 KB blocks
    arguments << QFileInfo(copy).fileName();
    process->start(program, arguments);
    session.captureInput([process, done](HostSession&, QByteArray& input) {
        if (*done) {
            // The receiver's closing "OO" is not a command; none starts with an O.
            while (input.startsWith('O'))
                input.remove(0, 1);
            return true; // the line is the host's again
        }
        // While the program runs, every byte the client sends goes to its standard input, and none
        // reaches command handling.
        process->write(input);
        input.clear();
        return false;
    });
}

} // namespace vandrel::hostsim
