#pragma once

#include "hostlink/obxfer.h"

#include "app/core/soundsave.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vandrel {

// The connection as the OB-XFER receiver sees it. The modem and internet links adapt
// themselves to it (the modem one reads the serial port, the internet one takes the
// host link's receive buffer).
class ObxferChannel {
public:
    virtual ~ObxferChannel() = default;
    virtual bool isConnected() = 0;
    // Lets pending window events run, waiting at most maxWaitMs for data, and hands back
    // at most maxBytes of what was received since the last call (the first call: what was
    // already waiting); the rest stays for the next call.
    virtual QByteArray receive(int maxWaitMs, qsizetype maxBytes) = 0;
    virtual void send(const QByteArray& bytes) = 0;
    // While true the link leaves the line to the receiver.
    virtual void setTransferInProgress(bool) {}
    // Bytes received after the transfer's last frame (the host's next line), handed back
    // to the link when the receiver ends.
    virtual void putBack(const QByteArray&) {}
    // The host broke the protocol (a frame that never closes, no frames at all): the
    // link ends the call and keeps the message for the session.
    virtual void hostFault(const QString&) {}
};

// Receives one file over OB-XFER into the download directory: one loop for both links.
//
// Rules of this program where the protocol leaves room:
// - a file name from the host that is empty, holds a path separator, a drive colon, a
//   control character, or is "." or "..", is refused like a file that cannot be created:
//   nothing is ever written outside the download directory;
// - with accepted names given (a session always gives the file it expects), any other
//   name is refused the same way, so a host can never name one of the program's own
//   files; letter case is ignored and the file is written under the accepted spelling;
// - the file is written beside the previous one of its name (the sound save) and put in
//   its place, flushed to the disk, only when the transfer ended well: a cancelled, cut
//   or failed transfer leaves the previous file as it was and nothing partial behind;
// - a header announcing size 0 shows 100 % at once;
// - what arrived after the last frame is handed back to the link, so a host line that
//   came in the same read as the end block is not lost;
// - bytes that cannot begin a frame are dropped as they arrive, and the 30 seconds of
//   silence count whenever no header or data block arrives (also after such noise, and
//   under a stream of frames that bring nothing);
// - what is held between the channel and the frames is bounded (receiveLimit): each
//   pass takes only what fits and handles every complete frame it holds, so a host
//   sending frames faster than they are handled waits on the connection instead of
//   filling memory.
class ObxferReceiver {
public:
    struct Options {
        QString downloadDirectory; // ends in a separator
        QStringList acceptedNames; // empty: any plain name
        bool internet = true;      // the header text names the protocol on the internet link
        int silenceMs = 30000;
        int maxBadBlocks = 50;     // the next bad block cancels
        int pollMs = 100;          // longest single wait for data
        int maxSilentAsks = 4;     // asking again after this many silences ends the call
    };

    // The most bytes held for cutting into frames: the largest frame and room for more.
    static constexpr qsizetype receiveLimit = 1024 * 1024;

    ObxferReceiver(ObxferChannel& channel, Options options);
    ~ObxferReceiver();

    // Monotonic milliseconds; tests install a clock they move themselves.
    void setClock(std::function<qint64()> nowMs) { now_ = std::move(nowMs); }
    // Where the progress and status texts go.
    void setStatus(std::function<void(const QString&)> status) { status_ = std::move(status); }

    // True when the file arrived whole; fileName receives the header's name.
    bool receive(QString& fileName);

    // Title of the receiver's messages.
    static const QString messageTitle;

private:
    bool receiveFrames(QString& fileName);
    // 1: file done, 0: go on, -1: ended; progress is set when the frame moved the transfer on.
    int handleFrame(const QByteArray& payload, QString& fileName, bool& progress);
    bool handleHeader(const QByteArray& rest, QString& fileName);
    // 1: file done, 0: go on, -1: cancelled.
    int handleData(QByteArrayView rest);
    bool cancel(const QString& message, const QString& status);
    bool hostFault(const QString& message);
    void showStatus(const QString& text);
    void closeFile();

    ObxferChannel& channel_;
    Options options_;
    std::function<qint64()> now_;
    std::function<void(const QString&)> status_;

    obxfer::FrameAccumulator accumulator_;
    QByteArray blockNumber_ = "00";
    QByteArray acknowledgement_;
    std::unique_ptr<soundsave::StreamedFile> file_;
    QString name_;
    qint64 fileSize_ = 0;
    qint64 bytesWritten_ = 0;
    int errorCount_ = 0;
    int silentAsks_ = 0;
    qint64 silenceSince_ = 0;
};

// A file name from a host header is acceptable as a plain name inside the download
// directory.
bool isPlainFileName(const QString& name);

// The spelling in accepted of a name from the host, letter case ignored; empty when the
// name is not plain or not accepted. An empty list accepts every plain name as given.
QString acceptedFileName(const QString& name, const QStringList& accepted);

} // namespace vandrel
