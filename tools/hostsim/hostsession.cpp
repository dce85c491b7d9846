/*
 * Runs one conversation with the program over a SessionChannel. receive() appends bytes to input_,
 * and process() passes them either to a capture a handler has installed or to the current Phase:
 * account code, private code, the modem's repeated command prompt, and then command lines.
 * handleLine() answers BYE and the scripted flood cases itself and hands any other command to the
 * first CommandHandler that accepts it. After end() sets Phase::Ended, all further sending and
 * receiving is dropped.
 */
#include "tools/hostsim/hostsession.h"

#include "tools/hostsim/transcript.h"

#include "hostlink/obxfer.h"

#include <QTimer>

namespace vandrel::hostsim {

// promptRepeats_ is copied from the config so each session counts its own repeats down.
HostSession::HostSession(SessionChannel& channel, QString name, const SimConfig& config,
                         const QList<std::shared_ptr<CommandHandler>>& handlers, Transcript& transcript,
                         QObject* parent)
    : QObject(parent), channel_(channel), name_(std::move(name)), config_(config), handlers_(handlers),
      transcript_(transcript), promptRepeats_(config.commandPromptRepeats)
{
}

// The chunk is unit repeated until it reaches chunkBytes; for example the 11-byte line unit with
// 65536 gives 5958 units, 65538 bytes. The timer fires every millisecond and stops after
// floodBytes have been sent or the session ended, so the last chunk can overshoot. flooding_ stays
// set, so later command lines are ignored.
void HostSession::flood(const QByteArray& prefix, const QByteArray& unit, qsizetype chunkBytes)
{
    flooding_ = true;
    send(prefix);
    QByteArray chunk;
    while (chunk.size() < chunkBytes)
        chunk += unit;
    auto* timer = new QTimer(this);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, chunk, sent] {
        if (phase_ == Phase::Ended || *sent >= config_.sessions.floodBytes) {
            timer->stop();
            return;
        }
        // Paced by the connection: what the program has not taken stays with the kernel.
        if (channel_.queuedBytes() > chunk.size())
            return;
        // Not in the transcript: megabytes of filler say nothing.
        channel_.send(chunk);
        *sent += chunk.size();
    });
    timer->start(1);
}

void HostSession::start()
{
    // The scripted endless login line comes before any greeting, so no login is ever possible in
    // that mode.
    if (config_.sessions.loginEndlessLine) {
        flood(QByteArray(), "A");
        return;
    }
    if (channel_.isModem()) {
        send("\r\nOrbisnet - Vandrel Technische Groothandel\r\nUw toegangscode: ");
        return;
    }
    for (const QByteArray& line : config_.tcpGreeting)
        sendLine(line);
}

void HostSession::send(const QByteArray& bytes)
{
    // Once ended, nothing reaches the channel or the transcript.
    if (phase_ == Phase::Ended)
        return;
    transcript_.record(name_, Transcript::ToClient, bytes);
    channel_.send(bytes);
}

void HostSession::end()
{
    // Repeated calls do nothing, so the channel is hung up and ended() is emitted only once.
    if (phase_ == Phase::Ended)
        return;
    phase_ = Phase::Ended;
    transcript_.note(name_, QStringLiteral("host hangs up"));
    channel_.hangUp();
    emit ended();
}

void HostSession::receive(const QByteArray& bytes)
{
    if (phase_ == Phase::Ended)
        return;
    transcript_.record(name_, Transcript::FromClient, bytes);
    input_ += bytes;
    process();
}

void HostSession::process()
{
    // A capture that consumed something but is not done gets called again at once; one that
    // consumed nothing waits for more bytes.
    while (phase_ != Phase::Ended && !input_.isEmpty()) {
        if (capture_) {
            const qsizetype before = input_.size();
            if (capture_(*this, input_))
                capture_ = nullptr;
            else if (input_.size() == before)
                return; // needs more input
            continue;
        }
        if (phase_ == Phase::CommandPrompt) {
            // The program answers the prompt with a bare "C".
            const qsizetype c = input_.toUpper().indexOf('C');
            if (c < 0) {
                input_.clear();
                return;
            }
            input_.remove(0, c + 1);
            // A negative count repeats the prompt forever. For example, with 2, the first two
            // answers get the prompt again and the third gets READY and opens Phase::Commands.
            if (promptRepeats_ != 0) {
                if (promptRepeats_ > 0)
                    --promptRepeats_;
                sendCommandPrompt();
            } else {
                phase_ = Phase::Commands;
                send("\r\nREADY\r\n");
            }
            continue;
        }
        // Lines end at CR; one LF right after it, and any LF inside the line, are removed, so CR,
        // LF and CRLF endings all give the same line. Without a CR the partial line waits in
        // input_.
        const qsizetype cr = input_.indexOf('\r');
        if (cr < 0)
            return;
        QByteArray line = input_.left(cr);
        input_.remove(0, cr + 1);
        if (input_.startsWith('\n'))
            input_.remove(0, 1);
        line.replace('\n', QByteArray());
        handleLine(line);
    }
}

void HostSession::sendCommandPrompt()
{
    // A line of its own: the program reads the repeated prompt line by line.
    send("\r\n[C]ommand\r\n");
}

void HostSession::handleLine(const QByteArray& line)
{
    switch (phase_) {
    case Phase::Code:
        // The account code is only kept here; it is checked together with the private code in
        // checkAccount.
        accountCode_ = QString::fromLatin1(line.trimmed());
        phase_ = Phase::Private;
        // The modem side prompts in text, or only sends a line end when the scripted private-code
        // prompt is off, while TCP answers with a PASWD line.
        if (channel_.isModem()) {
            if (config_.privecodePrompt)
                send("\r\nUw privecode: ");
            else
                send("\r\n");
        } else {
            sendLine("PASWD");
        }
        break;
    case Phase::Private: checkAccount(line.trimmed()); break;
    case Phase::Commands: {
        // While a flood runs, command lines are swallowed without any reply.
        if (flooding_)
            return;
        const SessionScript& script = config_.sessions;
        if (script.endlessLine || script.floodLines) {
            flood(QByteArray(), script.endlessLine ? QByteArray("A") : QByteArray("* REGEL *\r\n"));
            return;
        }
        // With floodBlocks each repeat is a complete block frame with a valid check digit over 64
        // bytes; otherwise it is an ID frame, so the flood consists of many well-formed frames.
        if ((script.floodFrames || script.floodBlocks) && line.toUpper().startsWith("DL OB")) {
            sendLine("* START DOWNLOAD *");
            // No size in the header: the receiver takes up to the most eight digits say.
            const QByteArray data(64, 'X');
            flood(obxfer::BuildFrame("IU0100000000" + script.fileName),
                  script.floodBlocks ? obxfer::BuildFrame("UB02" + QByteArray::number(obxfer::CheckDigit(data)) + data)
                                     : obxfer::BuildFrame("ID" + data));
            return;
        }
        if (script.endlessFrame && line.toUpper().startsWith("DL OB")) {
            sendLine("* START DOWNLOAD *");
            // Slower than the line floods: the frame, not the receive buffer, is to overflow.
            flood(obxfer::frameStart + "UB010", "X", 4 * 1024);
            return;
        }
        if (line.trimmed().compare("BYE", Qt::CaseInsensitive) == 0) {
            sendLine("BYE");
            end();
            return;
        }
        // Handlers are tried in list order; the first that accepts takes the line and the rest are
        // not asked.
        for (const auto& handler : handlers_)
            if (handler->accepts(line)) {
                handler->handle(*this, line);
                return;
            }
        // Blank lines are ignored; any other line that no handler accepts gets the unknown-command
        // reply.
        if (!line.trimmed().isEmpty())
            sendLine("?ONBEKENDE OPDRACHT");
        break;
    }
    default: break;
    }
}

void HostSession::checkAccount(const QByteArray& privateCode)
{
    const Account* account = config_.account(accountCode_);
    // Unknown accounts and wrong private codes are both simply not known.
    const bool known = account && account->privateCode == QString::fromLatin1(privateCode);
    if (channel_.isModem()) {
        // On the modem a known account whose status is not READY is refused just like an unknown
        // one.
        if (!known || account->status != "READY") {
            send("\r\nToegang geweigerd.\r\n");
            end();
            return;
        }
        phase_ = Phase::CommandPrompt;
        sendCommandPrompt();
        return;
    }
    if (!known) {
        sendLine("NOLOG");
        end();
        return;
    }
    sendLine("OKLOG");
    sendLine(account->status);
    // Over TCP the status line is always sent after OKLOG, and any status other than READY hangs
    // up.
    if (account->status != "READY")
        end();
    else
        phase_ = Phase::Commands;
}

} // namespace vandrel::hostsim
