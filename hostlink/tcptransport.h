#pragma once

#include "hostlink/transport.h"

#include <QTcpSocket>

#include <algorithm>

namespace vandrel {

// The internet connection (the socket control TCP1).
class TcpTransport : public Transport {
    Q_OBJECT
public:
    // Socket states as the host link reports them (the socket control's numbering).
    static constexpr int StateClosed = 0;
    static constexpr int StateConnecting = 4;
    static constexpr int StateConnected = 7;
    static constexpr int StateClosing = 8;

    explicit TcpTransport(QObject* parent = nullptr);

    void connectToHost(const QString& host, quint16 port);
    int state() const;
    quint16 remotePort() const { return remotePort_; }

    bool isUp() const override;
    void write(const QByteArray& bytes) override;
    qint64 bytesToWrite() const override { return socket_.bytesToWrite(); }
    void clearOutput() override {}
    qint64 bytesAvailable() const override { return socket_.bytesAvailable(); }
    // Exactly what is waiting: QIODevice::readAll() allocates 16 KB or more per call,
    // however little arrived, and a receive buffer holding that memory keeps it.
    QByteArray readAll() override { return socket_.read(socket_.bytesAvailable()); }
    QByteArray read(qint64 maxBytes) override { return socket_.read(std::min(maxBytes, socket_.bytesAvailable())); }
    void close() override;
    // Ends the connection at once. What is queued goes out first as far as the system
    // takes it now (a cancel frame to a host we cut off), without waiting for it.
    void abort();
    // Bytes the socket keeps before it stops reading (0: no limit).
    void setReadBufferSize(qint64 size) { socket_.setReadBufferSize(size); }

signals:
    void connected();
    void closed();

private:
    QTcpSocket socket_;
    quint16 remotePort_ = 0;
};

} // namespace vandrel
