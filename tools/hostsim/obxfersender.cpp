/*
 * Plays the host side of a file download: start() sends the header frame with the content size and
 * file name, and onInput() reads frames from the program. Each NU acknowledgement moves to the
 * next block, RU repeats the current one, and CD cancels. The SessionScript can split frames into
 * pieces, corrupt a block's check digit, ignore one acknowledgement or hang up after a given
 * block, for testing the receiver.
 */
#include "tools/hostsim/obxfersender.h"

namespace vandrel::hostsim {

using namespace obxfer;

namespace {

QByteArray number(int n)
{
    // Only the last two digits are kept: 7 gives "07" and 123 gives "23".
    return QByteArray::number(n % 100).rightJustified(2, '0');
}

} // namespace

ObxferSender::ObxferSender(QByteArray content, const SessionScript& script, Send send, std::function<void()> hangUp)
    : content_(std::move(content)), script_(script), send_(std::move(send)), hangUp_(std::move(hangUp))
{
}

void ObxferSender::sendFrame(const QByteArray& frame)
{
    if (script_.splitFrames <= 0) {
        send_(frame);
        return;
    }
    // With splitFrames 4, a 10-byte frame goes out as pieces of 4, 4 and 2 bytes.
    for (qsizetype i = 0; i < frame.size(); i += script_.splitFrames)
        send_(frame.mid(i, script_.splitFrames));
}

void ObxferSender::start()
{
    // The size is zero-padded to eight digits: 1500 bytes gives 00001500.
    sendFrame(BuildFrame("IU01" + QByteArray::number(content_.size()).rightJustified(8, '0') + script_.fileName));
}

void ObxferSender::sendBlock()
{
    const qsizetype size = std::max(1, script_.blockSize);
    // A view into the archive, framed straight into one buffer: a block is copied once.
    const QByteArrayView data = offset_ < content_.size()
        ? QByteArrayView(content_).sliced(offset_, std::min(size, content_.size() - offset_))
        : QByteArrayView();
    // A block past the end of the content is empty, and that empty block marks the end of the
    // transfer.
    endSent_ = data.isEmpty();
    int check = CheckDigit(data);
    // badCheckAlways corrupts every block. badCheckBlock corrupts only its first sending, so a
    // repeat after RU goes out correct.
    const bool bad = script_.badCheckAlways || (index_ == script_.badCheckBlock && !badSent_);
    if (bad) {
        check = (check + 1) % 10;
        badSent_ = badSent_ || index_ == script_.badCheckBlock;
    }
    QByteArray frame;
    frame.reserve(frameStart.size() + 5 + data.size() + frameEnd.size());
    frame.append(frameStart).append("UB").append(number(index_ + 1)).append(char('0' + check));
    frame.append(data).append(frameEnd);
    sendFrame(frame);
    ++blocksSent_;
    // A corrupted end block does not complete the transfer; it has to be asked for again and sent
    // correctly.
    if (endSent_ && !bad)
        completed_ = true;
    // The hang-up comes after that block has been handed over, so the program receives the block
    // and then loses the line.
    if (script_.dropAfterBlock > 0 && index_ == script_.dropAfterBlock && hangUp_)
        hangUp_();
}

bool ObxferSender::onInput(QByteArray& input)
{
    // All input is taken into the frame buffer at once, so a capture always sees progress and
    // takes incomplete frames the next time.
    frames_.append(input);
    input.clear();
    QByteArray payload;
    while (!completed_ && !cancelled_ && frames_.takeFrame(payload)) {
        switch (FrameType(payload)) {
        case TypeNU:
            if (index_ > 0 && index_ == script_.silenceAfterBlock && !silenced_) {
                silenced_ = true; // the program's acknowledgement goes unanswered
                break;
            }
            // The first NU starts block 1 at offset 0, and each later NU advances by one block.
            // For example, with block size 1000 and 2500 bytes, blocks 1 to 3 start at 0, 1000 and
            // 2000, and block 4 is the empty end block.
            offset_ += index_ > 0 ? std::max(1, script_.blockSize) : 0;
            ++index_;
            sendBlock();
            break;
        case TypeRU:
            // RU before any block has been sent has nothing to repeat and is ignored.
            if (index_ > 0)
                sendBlock();
            break;
        case TypeCD:
            cancelled_ = true;
            break;
        default:
            break;
        }
    }
    // True ends the capture, so the session goes back to reading command lines.
    return completed_ || cancelled_;
}

} // namespace vandrel::hostsim
