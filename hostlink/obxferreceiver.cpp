/*
 * Receives one file over OB-XFER. receive resets every field, marks the transfer as in progress,
 * runs receiveFrames and then hands unconsumed bytes back to the channel. receiveFrames polls the
 * channel into the FrameAccumulator and passes each complete payload to handleFrame. handleFrame
 * sends headers to handleHeader, which opens the StreamedFile and acknowledges, and data blocks to
 * handleData, which checks, writes, acknowledges and commits on an empty block. After silenceMs
 * without progress the loop asks again with NU or RU, and once it has asked maxSilentAsks times it
 * ends the call through hostFault. cancel and hostFault both send CD with the current block
 * number, drop the uncommitted file and clear the transfer flag.
 */
#include "hostlink/obxferreceiver.h"

#include "app/core/cp1252.h"
#include "app/core/helpers.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"

#include <QDir>
#include <QElapsedTimer>

#include <cctype>
#include <cmath>

namespace vandrel {

using namespace obxfer;

const QString ObxferReceiver::messageTitle = QStringLiteral("OB-XFER download");

namespace {

QByteArray twoDigits(QByteArrayView field)
{
    // The usual case, two digits, is its own answer.
    if (field.size() == 2 && std::isdigit(static_cast<unsigned char>(field[0]))
        && std::isdigit(static_cast<unsigned char>(field[1])))
        return field.toByteArray();
    // Any other field is read as a number, clamped to 0..99 and padded with a leading zero: 7
    // becomes "07" and 150 becomes "99".
    const int n = int(Val(QString::fromLatin1(field)));
    return QByteArray::number(std::clamp(n, 0, 99)).rightJustified(2, '0');
}

qint64 monotonicMs()
{
    // The static timer starts on the first call, so times are monotonic milliseconds counted from
    // then.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Every character is checked, so a slash, backslash, colon, control character or DEL anywhere
    // in the name refuses it.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32
            || c.unicode() == 127)
            return false;
    return true;
}

QString acceptedFileName(const QString& name, const QStringList& accepted)
{
    if (!isPlainFileName(name))
        return {};
    if (accepted.isEmpty())
        return name;
    // The first case-insensitive match wins, and the list's own spelling is what gets returned.
    for (const QString& own : accepted)
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return own;
    return {};
}

// now_ uses monotonicMs until setClock replaces it.
ObxferReceiver::ObxferReceiver(ObxferChannel& channel, Options options)
    : channel_(channel), options_(std::move(options)), now_(monotonicMs)
{
}

ObxferReceiver::~ObxferReceiver() = default;

void ObxferReceiver::showStatus(const QString& text)
{
    if (status_)
        status_(text);
}

void ObxferReceiver::closeFile()
{
    file_.reset(); // a transfer not committed leaves the previous file as it was
}

bool ObxferReceiver::cancel(const QString& message, const QString& status)
{
    // The CD frame goes out before the message box. The method always returns false, so callers
    // can return its result directly.
    channel_.send(BuildFrame("CD" + blockNumber_));
    msgBox(message, MsgIcon::Critical, MsgButtons::Ok, messageTitle);
    showStatus(status);
    closeFile();
    blockNumber_ = "00";
    channel_.setTransferInProgress(false);
    return false;
}

// Like cancel but with no message box: the channel's hostFault lets the link end the call and keep
// the message.
bool ObxferReceiver::hostFault(const QString& message)
{
    channel_.send(BuildFrame("CD" + blockNumber_));
    channel_.hostFault(message);
    closeFile();
    blockNumber_ = "00";
    channel_.setTransferInProgress(false);
    return false;
}

bool ObxferReceiver::receive(QString& fileName)
{
    accumulator_.clear();
    blockNumber_ = "00";
    closeFile();
    bytesWritten_ = 0;
    errorCount_ = 0;
    silentAsks_ = 0;
    // Silence is counted from the start, so a host that never sends a header also runs into the
    // silence limit.
    silenceSince_ = now_();
    channel_.setTransferInProgress(true);
    const bool ok = receiveFrames(fileName);
    // The remaining bytes are handed back whether the transfer succeeded or not.
    const QByteArray rest = accumulator_.takeRemaining();
    if (!rest.isEmpty())
        channel_.putBack(rest);
    return ok;
}

bool ObxferReceiver::receiveFrames(QString& fileName)
{
    bool tookFrame = false;
    for (;;) {
        // A lost connection ends the transfer without sending a CD frame.
        if (!channel_.isConnected()) {
            closeFile();
            channel_.setTransferInProgress(false);
            return false;
        }
        // Frames already waiting are taken without waiting for more; never more than fits.
        accumulator_.append(channel_.receive(tookFrame ? 0 : options_.pollMs, receiveLimit - accumulator_.pending()));

        // Every complete frame held is handled in this pass: what stays is at most one
        // frame still coming in.
        tookFrame = false;
        bool progress = false;
        QByteArray payload;
        while (accumulator_.takeFrame(payload)) {
            tookFrame = true;
            const int outcome = handleFrame(payload, fileName, progress);
            // An outcome of 1 returns true (file done) and -1 returns false.
            if (outcome != 0)
                return outcome > 0;
        }
        // Overflow is checked after the loop, so complete frames that came before the runaway one
        // are still handled.
        if (accumulator_.overflowed())
            return hostFault(QStringLiteral("SysteemMelding: Orbisnet stuurt een blok van meer dan %1 kB. "
                                            "De download is afgebroken en de verbinding verbroken.")
                                 .arg(FrameAccumulator::frameLimit / 1024));
        if (progress) {
            silenceSince_ = now_();
            silentAsks_ = 0;
        } else if (now_() - silenceSince_ > options_.silenceMs) {
            // Asking again for ever would hold the program on a host that is gone.
            if (++silentAsks_ > options_.maxSilentAsks)
                return hostFault(QStringLiteral("SysteemMelding: Orbisnet stuurt geen blokken meer. "
                                                "De download is afgebroken en de verbinding verbroken."));
            // NU is sent when the last block was good and RU after a bad one, both with the
            // current block number.
            channel_.send(BuildFrame((errorCount_ == 0 ? "NU" : "RU") + blockNumber_));
            silenceSince_ = now_();
        }
    }
}

int ObxferReceiver::handleFrame(const QByteArray& payload, QString& fileName, bool& progress)
{
    // An empty payload, like an ignored frame, leaves progress unset and so does not reset the
    // silence timer.
    if (payload.isEmpty())
        return 0;
    // rest starts after the two type letters; a one-byte payload gives an empty rest.
    const QByteArrayView rest = QByteArrayView(payload).sliced(std::min<qsizetype>(2, payload.size()));
    switch (FrameType(payload)) {
    case TypeIU:
        // A header while a file is open, or a data block before any header, is ignored and counts
        // as no progress.
        if (file_)
            return 0;
        progress = true;
        return handleHeader(rest.toByteArray(), fileName) ? 0 : -1;
    case TypeUB:
        if (!file_)
            return 0;
        progress = true;
        return handleData(rest);
    default:
        return 0;
    }
}

namespace {
constexpr qint64 maxAnnouncedSize = 99999999;
} // namespace

bool ObxferReceiver::handleHeader(const QByteArray& rest, QString& fileName)
{
    blockNumber_ = twoDigits(rest.left(2));
    // The acknowledgement is built once here and resent unchanged after each good data block.
    acknowledgement_ = BuildFrame("NU" + blockNumber_);
    // The size is the eight characters after the block number and the name is everything after
    // them; a negative size becomes 0.
    fileSize_ = qint64(Val(QString::fromLatin1(rest.mid(2, 8))));
    if (fileSize_ < 0)
        fileSize_ = 0;
    name_ = cp1252::toUnicode(rest.mid(10));
    // fileName is set before the checks, so the caller gets the host's name even when the file is
    // refused.
    fileName = name_;
    showStatus(QStringLiteral("Ontvangen ") + name_
               + (options_.internet ? QStringLiteral(" via OB-XFER") : QString())
               + QStringLiteral(", totaal ") + QString::number(fileSize_) + QStringLiteral(" Bytes"));

    const QString fileMessage =
        QStringLiteral("Het te downloaden bestand kan niet worden aangemaakt of overschreven!");
    const QString fileStatus = QStringLiteral("Bestandsfout tijdens download, update afgebroken");
    const QString localName = acceptedFileName(name_, options_.acceptedNames);
    if (localName.isEmpty())
        return cancel(fileMessage, fileStatus);
    // Written beside the previous file and put in its place only once whole and on the disk.
    auto file = std::make_unique<soundsave::StreamedFile>(AddBackslash(options_.downloadDirectory) + localName);
    if (file->open() != 0)
        return cancel(fileMessage, fileStatus);
    // file_ is set only once the open succeeded; a refused name or failed open ends the transfer
    // through cancel.
    file_ = std::move(file);
    bytesWritten_ = 0;
    channel_.send(acknowledgement_);
    return true;
}

int ObxferReceiver::handleData(QByteArrayView rest)
{
    // Views into the payload: a block is only copied once, into the file.
    const qsizetype size = rest.size();
    blockNumber_ = twoDigits(rest.first(std::min<qsizetype>(2, size)));
    const QByteArrayView data = size > 3 ? rest.sliced(3) : QByteArrayView();
    // Example: data "AB" sums to 65 + 66 = 131, so its check digit is 1 and rest[2] must be '1'. A
    // block shorter than three bytes counts as bad.
    if (size < 3 || rest[2] != char('0' + CheckDigit(data))) {
        // With maxBadBlocks 50, fifty consecutive bad blocks are answered with RU and the next one
        // cancels; a good block resets the count.
        if (errorCount_ >= options_.maxBadBlocks) {
            cancel(QStringLiteral("Er zijn teveel fouten tijdens de download ontstaan!"),
                   QStringLiteral("Te veel fouten tijdens download opgetreden, update afgebroken"));
            return -1;
        }
        channel_.send(BuildFrame("RU" + blockNumber_));
        ++errorCount_;
        return 0;
    }
    errorCount_ = 0;

    // A good block with no data ends the file: the commit puts it in place, and a failed commit
    // cancels.
    if (data.isEmpty()) {
        const bool committed = file_->commit() == 0;
        closeFile();
        silenceSince_ = 0;
        if (!committed) {
            cancel(QStringLiteral("Er is een schrijffout tijdens de download ontstaan!"),
                   QStringLiteral("schrijffout tijdens download opgetreden, update afgebroken"));
            return -1;
        }
        showStatus(QStringLiteral("Bestand is succesvol gedownload"));
        channel_.setTransferInProgress(false);
        return 1;
    }

    // The header's size is the most the file may hold (without one, the most its eight
    // digits can say): a host sending more is stopped before it fills the disk.
    const qint64 most = fileSize_ > 0 ? fileSize_ : maxAnnouncedSize;
    // Example: announced 1000, written 900, a 200-byte block gives 1100 > 1000 and cancels before
    // anything is written.
    if (bytesWritten_ + data.size() > most) {
        cancel(QStringLiteral("Het ontvangen bestand is groter dan aangekondigd!"),
               QStringLiteral("Bestand groter dan aangekondigd, update afgebroken"));
        return -1;
    }
    // fromRawData wraps the view without copying; the payload outlives the write call.
    if (file_->write(QByteArray::fromRawData(data.data(), data.size())) != 0) {
        cancel(QStringLiteral("Er is een schrijffout tijdens de download ontstaan!"),
               QStringLiteral("schrijffout tijdens download opgetreden, update afgebroken"));
        return -1;
    }
    bytesWritten_ += data.size();
    // Example: 2048 of 4096 bytes rounds to 50 %; an announced size of 0 always shows 100 %.
    const int percent = fileSize_ > 0
        ? int(std::clamp<double>(std::round(double(bytesWritten_) / double(fileSize_) * 100.0), 0, 100))
        : 100;
    showStatus(QStringLiteral("Ontvangen ") + name_ + QStringLiteral(" via OB-XFER, ")
               + QString::number(percent) + QStringLiteral("% gereed..."));
    channel_.send(acknowledgement_);
    return 0;
}

} // namespace vandrel
