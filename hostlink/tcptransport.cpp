/*
 * Adapts a QTcpSocket to Transport. The socket's signals are re-emitted as connected/closed plus
 * lineChanged, dataArrived, sendComplete and failed, and its states are mapped to the numbering
 * the host link reports.
 */
#include "hostlink/tcptransport.h"

namespace vandrel {

TcpTransport::TcpTransport(QObject* parent) : Transport(parent)
{
    // Host lines are short and interactive: no coalescing delay.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        emit connected();
        emit lineChanged(true);
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        emit closed();
        emit lineChanged(false);
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &Transport::dataArrived);
    connect(&socket_, &QTcpSocket::bytesWritten, this, [this] {
        // Fires only when the whole queue has gone out, not after each partial write.
        if (socket_.bytesToWrite() == 0)
            emit sendComplete();
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        emit failed(int(error), socket_.errorString());
    });
}

void TcpTransport::connectToHost(const QString& host, quint16 port)
{
    remotePort_ = port;
    socket_.connectToHost(host, port);
}

int TcpTransport::state() const
{
    switch (socket_.state()) {
    case QAbstractSocket::UnconnectedState: return StateClosed;
    case QAbstractSocket::ConnectedState: return StateConnected;
    case QAbstractSocket::ClosingState: return StateClosing;
    // Host lookup, connecting, bound and any other state report as connecting.
    default: return StateConnecting;
    }
}

bool TcpTransport::isUp() const
{
    return socket_.state() == QAbstractSocket::ConnectedState;
}

void TcpTransport::write(const QByteArray& bytes)
{
    socket_.write(bytes);
}

void TcpTransport::abort()
{
    // Only a connected socket is flushed, so queued bytes reach the system before abort drops the
    // connection.
    if (socket_.state() == QAbstractSocket::ConnectedState)
        socket_.flush();
    socket_.abort();
}

void TcpTransport::close()
{
    // Already unconnected: nothing to do. Otherwise disconnectFromHost lets queued bytes go before
    // the socket closes.
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.disconnectFromHost();
}

} // namespace vandrel
