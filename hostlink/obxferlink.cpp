/*
 * Adapts the host link to the ObxferChannel interface in two forms and runs the same
 * ObxferReceiver over either. TcpChannel drains the socket into the link's receive buffer and
 * hands out its front, while SerialChannel takes what the link had already buffered when it is
 * built, switches the port's receive notifications off for its lifetime and reads the port itself.
 * Both pass sends, the transfer flag and host faults straight to the link, and leftover bytes go
 * back into the link's receive buffer. receiveOver copies the target's settings into the
 * receiver's options and ties the receiver's clock to the link's clock.
 */
#include "hostlink/obxferlink.h"

#include "hostlink/hostlink.h"
#include "hostlink/linkhelpers.h"

#include <QCoreApplication>

namespace vandrel {

namespace {

// Waiting on the link's clock: a pass with a frame still waiting only lets events run.
void waitOnLink(HostLink& link, int maxWaitMs, const std::function<bool()>& arrived)
{
    // A wait of zero or less, which the receiver asks for right after it took a frame, only runs
    // pending events once, and only when an application object exists. Any longer wait lets the
    // link clock wait until arrived returns true or maxWaitMs pass.
    if (maxWaitMs <= 0) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        link.clock().waitUntil(arrived, maxWaitMs);
    }
}

class TcpChannel final : public ObxferChannel {
public:
    explicit TcpChannel(HostLink& link) : link_(link) {}
    bool isConnected() override { return IsConnected(link_); }
    QByteArray receive(int maxWaitMs, qsizetype maxBytes) override
    {
        ReceiveBuffer& buffer = link_.receiveBuffer();
        // Reading the socket out first means bytes already there count before it decides whether
        // to wait at all.
        link_.ReadOut();
        if (buffer.isEmpty())
            waitOnLink(link_, maxWaitMs, [this, &buffer] {
                link_.ReadOut();
                return !buffer.isEmpty() || link_.stopped();
            });
        // At most maxBytes leave the buffer; the rest stays there for the next call.
        QByteArray bytes = buffer.takeFront(maxBytes);
        link_.ReadOut(); // the socket's rest, now that there is room again
        return bytes;
    }
    void send(const QByteArray& bytes) override { SendLine(link_, bytes); }
    void setTransferInProgress(bool on) override { link_.setTransferInProgress(on); }
    void putBack(const QByteArray& bytes) override { link_.receiveBuffer().putBack(bytes); }
    void hostFault(const QString& message) override { link_.abandonLine(message); }

private:
    HostLink& link_;
};

class SerialChannel final : public ObxferChannel {
public:
    explicit SerialChannel(HostLink& link) : link_(link)
    {
        // What the link had already collected comes first; then the port's own input.
        pending_ = link_.receiveBuffer().takeAll();
        // With notifications off, the port's input is read only by receive below; the destructor
        // turns them back on.
        link_.comm().setReceiveNotifications(false);
    }
    ~SerialChannel() override { link_.comm().setReceiveNotifications(true); }
    bool isConnected() override { return IsConnected(link_); }
    QByteArray receive(int maxWaitMs, qsizetype maxBytes) override
    {
        SerialTransport& port = link_.comm();
        // It waits only when both the bytes taken over from the link and the port are empty.
        if (pending_.isEmpty() && port.bytesAvailable() == 0)
            waitOnLink(link_, maxWaitMs, [&port] { return port.bytesAvailable() > 0; });
        QByteArray bytes;
        // Example: with 5000 bytes pending and maxBytes 4096, it returns 4096, keeps 904 for the
        // next call and does not read the port.
        if (pending_.size() > maxBytes) {
            bytes = pending_.left(maxBytes);
            pending_.remove(0, maxBytes);
            return bytes;
        }
        bytes = std::move(pending_);
        pending_.clear();
        // The port's rest waits in its own bounded buffer, and beyond it with the host.
        const qint64 room = maxBytes - bytes.size();
        // The port is read only when it is open and room is left, so the result never exceeds
        // maxBytes.
        const QByteArray fresh = port.isOpen() && room > 0 ? port.read(room) : QByteArray();
        link_.watchSerialInput(fresh);
        bytes += fresh;
        return bytes;
    }
    void hostFault(const QString& message) override { link_.abandonLine(message); }
    void send(const QByteArray& bytes) override { SendLine(link_, bytes); }
    void setTransferInProgress(bool on) override { link_.setTransferInProgress(on); }
    // The pending bytes go back ahead of the given ones, which keeps the order in which they
    // arrived.
    void putBack(const QByteArray& bytes) override { link_.receiveBuffer().putBack(pending_ + bytes); pending_.clear(); }

private:
    HostLink& link_;
    QByteArray pending_;
};

bool receiveOver(ObxferChannel& channel, HostLink& link, const ObxferTarget& target, bool internet,
                 QString& fileName)
{
    ObxferReceiver::Options options;
    options.downloadDirectory = target.downloadDirectory;
    options.acceptedNames = target.acceptedNames;
    options.internet = internet;
    options.silenceMs = target.silenceMs;
    ObxferReceiver receiver(channel, options);
    // The receiver's silence timing uses the same clock that waitOnLink waits on.
    receiver.setClock([&link] { return link.clock().nowMs(); });
    receiver.setStatus(target.status);
    return receiver.receive(fileName);
}

} // namespace

bool ReceiveFileTcp(HostLink& link, const ObxferTarget& target, QString& fileName)
{
    TcpChannel channel(link);
    // Passing true makes the header status text name the protocol; the serial form passes false.
    return receiveOver(channel, link, target, true, fileName);
}

bool ReceiveFile(HostLink& link, const ObxferTarget& target, QString& fileName)
{
    SerialChannel channel(link);
    return receiveOver(channel, link, target, false, fileName);
}

} // namespace vandrel
