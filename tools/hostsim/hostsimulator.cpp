/*
 * Serves the simulated host on loopback: a TCP server for sessions, a small HTTP server for the
 * trace page, and optionally a ModemEmulator. Each accepted TCP socket gets a TcpChannel, which
 * owns a HostSession and passes socket bytes to it. Every session, the modem and the HTTP replies
 * share the same config, handler list and Transcript. start() must succeed before the ports and
 * the pty path mean anything.
 */
#include "tools/hostsim/hostsimulator.h"

#include "tools/hostsim/modememulator.h"
#include "tools/hostsim/ordercommands.h"
#include "tools/hostsim/updatecommands.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace vandrel::hostsim {
namespace {

// A session over one accepted socket; deletes itself with the socket.
class TcpChannel : public QObject, public SessionChannel {
public:
    // QObject(socket) makes the channel a child of the socket, so deleting the socket also deletes
    // the channel and its session. socket_ is declared before session_, so it is set before the
    // session is built with *this as its channel.
    TcpChannel(QTcpSocket* socket, const QString& name, const SimConfig& config,
               const QList<std::shared_ptr<CommandHandler>>& handlers, Transcript& transcript)
        : QObject(socket), socket_(socket), session_(*this, name, config, handlers, transcript)
    {
        // read(bytesAvailable()) allocates what arrived; readAll() takes 16 KB or more per
        // call, which the transcript would then keep for every short acknowledgement.
        QObject::connect(socket, &QTcpSocket::readyRead, this,
                         [this] { session_.receive(socket_->read(socket_->bytesAvailable())); });
        // The socket deletes itself later once it disconnects, whether the host hung up or the
        // program did, and takes the channel with it.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // start() runs last, after the signals are connected, so the greeting goes out on a fully
        // wired channel.
        session_.start();
    }
    void send(const QByteArray& bytes) override { socket_->write(bytes); }
    void hangUp() override { socket_->disconnectFromHost(); }
    bool isModem() const override { return false; }
    // The bytes still waiting to be written; HostSession::flood uses this to pace itself.
    qint64 queuedBytes() const override { return socket_->bytesToWrite(); }

private:
    QTcpSocket* socket_;
    HostSession session_;
};

} // namespace

HostSimulator::HostSimulator(SimConfig config, QObject* parent) : QObject(parent), config_(std::move(config))
{
    connect(&tcpServer_, &QTcpServer::newConnection, this, &HostSimulator::acceptTcp);
    connect(&httpServer_, &QTcpServer::newConnection, this, &HostSimulator::acceptHttp);
    // The order matters: a session gives each line to the first handler that accepts it, so
    // OrderCommands is asked before UpdateCommands.
    addCommandHandler(std::make_shared<OrderCommands>());
    addCommandHandler(std::make_shared<UpdateCommands>());
}

HostSimulator::~HostSimulator() = default;

void HostSimulator::addCommandHandler(std::shared_ptr<CommandHandler> handler)
{
    // Added handlers come after the two built-in ones. Sessions hold handlers_ by reference, so
    // they see handlers added later.
    handlers_ << std::move(handler);
}

bool HostSimulator::start(QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Set before any session exists, so every recording follows one policy.
    transcript_.setKeepEntries(config_.keepTranscript);
    if (!config_.logFile.isEmpty() && !transcript_.openLog(config_.logFile))
        return fail(QStringLiteral("cannot write the log file ") + config_.logFile);
    // Both servers listen only on the loopback address; the ports come from the config, and port 0
    // lets the system pick a free one, which tcpPort() and httpPort() then report.
    if (!tcpServer_.listen(QHostAddress::LocalHost, config_.tcpPort))
        return fail(QStringLiteral("tcp: ") + tcpServer_.errorString());
    if (!httpServer_.listen(QHostAddress::LocalHost, config_.httpPort))
        return fail(QStringLiteral("http: ") + httpServer_.errorString());
    // The modem is only created when the config asks for it, and it shares the handlers and the
    // transcript with the TCP sessions.
    if (config_.modem) {
        modem_ = std::make_unique<ModemEmulator>(config_, handlers_, transcript_);
        QString why;
        if (!modem_->open(&why))
            return fail(why);
    }
    return true;
}

quint16 HostSimulator::tcpPort() const
{
    // serverPort() is 0 while the server is not listening.
    return tcpServer_.serverPort();
}

quint16 HostSimulator::httpPort() const
{
    return httpServer_.serverPort();
}

QString HostSimulator::ptyPath() const
{
    // Empty without a modem, and main then prints no pty line.
    return modem_ ? modem_->slavePath() : QString();
}

QString HostSimulator::traceAddress() const
{
    // Built from the port the HTTP server actually got, so it stays right when port 0 was
    // configured.
    return QStringLiteral("http://127.0.0.1:%1/traceip.html").arg(httpPort());
}

void HostSimulator::acceptTcp()
{
    // All pending connections are taken in one call; nextConnection_ is shared with acceptHttp, so
    // every name in the transcript is unique.
    while (QTcpSocket* socket = tcpServer_.nextPendingConnection()) {
        const QString name = QStringLiteral("tcp#%1").arg(nextConnection_++);
        transcript_.note(name, QStringLiteral("connected"));
        // Not leaked: the channel's parent is the socket.
        new TcpChannel(socket, name, config_, handlers_, transcript_);
    }
}

void HostSimulator::acceptHttp()
{
    while (QTcpSocket* socket = httpServer_.nextPendingConnection()) {
        const QString name = QStringLiteral("http#%1").arg(nextConnection_++);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, name] {
            // Partial reads are collected in a dynamic property on the socket until the blank line
            // that ends the headers arrives; any request body is not waited for.
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (!request.contains("\r\n\r\n"))
                return;
            transcript_.record(name, Transcript::FromClient, request);
            // The request line is split on spaces, so the path is its second word, or empty when
            // there is none.
            const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
            const QByteArray path = first.size() > 1 ? first[1] : QByteArray();
            QByteArray reply;
            // Only a GET whose path ends in the page name gets the page, and only when tracePage
            // is set; everything else gets a 404.
            if (config_.tracePage && first[0] == "GET" && path.endsWith("/traceip.html")) {
                // The address in a field of 15 characters, as the program reads it.
                const QByteArray body = "<html><body><p>TraceRoute:" +
                                        QByteArray("127.0.0.1").leftJustified(15, ' ') + "</p></body></html>\r\n";
                reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            } else {
                const QByteArray body = "niet gevonden\r\n";
                reply = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            }
            transcript_.record(name, Transcript::ToClient, reply);
            socket->write(reply);
            // The reply is queued before disconnectFromHost, which closes only once pending data
            // has been written.
            socket->disconnectFromHost();
        });
    }
}

} // namespace vandrel::hostsim
