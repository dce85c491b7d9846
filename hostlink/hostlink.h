#pragma once

#include "hostlink/commsettings.h"
#include "hostlink/hayesmodem.h"
#include "hostlink/hostvalues.h"
#include "hostlink/linkclock.h"
#include "hostlink/receivebuffer.h"
#include "hostlink/serialtransport.h"
#include "hostlink/tcptransport.h"

#include <QObject>

namespace vandrel {

// The one connection to the host service Orbisnet, without its window: connect by modem
// (mode 1) or over the internet (mode 3), log in, send, collect received bytes, tell
// whether the line is up, disconnect. The window BBS shows its status line and lamps;
// sessions use it through the line helpers (linkhelpers.h). Every wait pumps events on
// the link's clock.
class HostLink : public QObject {
    Q_OBJECT
public:
    enum Lamp { Carrier, Ready, Transmit, Receive };
    // Lamp colours as 0x00BBGGRR values; LampOff is the system button face.
    static constexpr quint32 LampYellow = 0x00FFFF;
    static constexpr quint32 LampGreen = 0x00FF00;
    static constexpr quint32 LampRed = 0x0000FF;
    static constexpr quint32 LampGrey = 0xC0C0C0;
    static constexpr quint32 LampOff = 0x8000000F;

    // Bound on the attempts to hang up after the modem reported an error.
    static constexpr int hangUpAttempts = 3;
    // The longest host line the dialogue reads; a longer one ends the call.
    static constexpr qsizetype lineLimit = 8192;
    // What the socket and the serial port keep before they stop reading (the rest waits
    // with the host), and what may wait to go out to a host that does not read.
    static constexpr qint64 tcpReadLimit = ReceiveBuffer::defaultLimit;
    static constexpr qint64 serialReadLimit = 64 * 1024;
    static constexpr qint64 sendLimit = 1024 * 1024;

    explicit HostLink(LinkClock& clock = LinkClock::system(), QObject* parent = nullptr);
    ~HostLink() override;

    // What the link connects with: by default the program's record and the default host
    // values (BBS sets the installation's from VANDREL4.INI).
    void setSettings(const CommSettings& settings) { settings_ = settings; }
    void setHostValues(const HostValues& values) { values_ = values; }
    const CommSettings& settings() const { return settings_; }
    const HostValues& hostValues() const { return values_; }

    bool Connect(int mode);
    void Disconnect();
    void SendOut(const QByteArray& text);
    // Moves received bytes from the socket or the port into the receive buffer, as far as
    // it has room; a host that overfills both ends the call (faultText says so).
    void ReadOut();
    bool TCPlineinput(QByteArray& line);
    bool CDHolding() const;
    QString ModemMsg() const { return modemMsg_; }
    void setModemMsg(const QString& text);
    QString TraceHostIP();
    bool ZtLoginTCP(const QString& accessCode, const QString& privateCode);
    // What unloading the window does for the link: hang up when the serial port is open
    // (or the socket connected). From then on every wait of the dialogue ends at once, so
    // a session still running sees the line down and ends.
    void unload();
    bool unloaded() const { return unloaded_; }

    // The host broke the dialogue (a line without end, more data than is consumed, a block
    // that never closes): the call ends at once, without the waits of a hang-up, and the
    // message is kept for the session to show. The first reason counts.
    void abandonLine(const QString& message);
    QString faultText() const { return faultText_; }
    // True once the dialogue can bring nothing more: the window closed or the host broke it.
    bool stopped() const { return unloaded_ || !faultText_.isEmpty(); }

    // Bytes a reader took from the serial port itself (the modem block download): the
    // Receive lamp, and the modem's own "NO CARRIER" on a port without a carrier line.
    void watchSerialInput(const QByteArray& bytes);

    int mode() const { return mode_; }
    ReceiveBuffer& receiveBuffer() { return buffer_; }
    LinkClock& clock() { return clock_; }
    bool transferInProgress() const { return transferInProgress_; }
    void setTransferInProgress(bool on) { transferInProgress_ = on; }
    quint32 lamp(Lamp which) const { return lamps_[which]; }
    int callResult() const { return callResult_; }
    int sessionState() const { return sessionState_; }

    // The controls, for the block download and the file transfers of the sessions.
    TcpTransport& tcp() { return tcp_; }
    SerialTransport& comm() { return comm_; }
    HayesModem& tapi() { return tapi_; }

    // The 15 characters after "TraceRoute:" in the page, trimmed; only a numeric IPv4
    // address counts (markup after a short address is not part of it). Empty otherwise.
    static QString traceAddressFromPage(const QByteArray& page);

signals:
    void modemMsgChanged(const QString& text);
    void lampChanged(int lamp, quint32 colour);
    // The window is to be shown (not modal).
    void showRequested();
    // The window is to be enabled again with its normal pointer.
    void releaseRequested();
    // The window is to be disabled with the hourglass while it hangs up.
    void busyRequested();
    // A modem hang-up begins: whatever else reads the port (a file transfer) must stop,
    // or it takes the modem's answers.
    void hangUpStarting();

private:
    bool connectModem();
    bool connectInternet();
    bool loginFailed(bool releaseWindow);
    void setLamp(Lamp which, quint32 colour);
    void onSerialData();
    void onCallState(int state);
    void onReply(qint32 requestId, qint32 code);
    void onTcpConnected();
    void onTcpClosed();
    void onTcpError(int number, const QString& description);
    void onTcpSendComplete();
    void receive(const QByteArray& bytes);
    void pullReceived();
    static QString overflowText();
    static QString notTakingText();

    LinkClock& clock_;
    CommSettings settings_;
    HostValues values_;
    SerialTransport comm_;
    HayesModem tapi_;
    TcpTransport tcp_;
    ReceiveBuffer buffer_;
    QString modemMsg_;
    quint32 lamps_[4] = {LampOff, LampOff, LampOff, LampOff};
    int mode_ = 0;
    bool sendBusy_ = false;
    bool sendPending_ = false;
    qint64 pendingSince_ = 0; // when the socket last went from drained to pending
    bool connecting_ = false;
    int callResult_ = -1;
    qint32 requestId_ = 0;
    bool hangUpDone_ = true;
    int sessionState_ = 0;
    bool transferInProgress_ = false;
    bool disconnecting_ = false;
    bool unloaded_ = false;
    QString faultText_;
};

} // namespace vandrel
