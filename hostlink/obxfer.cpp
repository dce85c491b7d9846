#include "hostlink/obxfer.h"

#include <algorithm>
#include <cstring>

namespace vandrel::obxfer {

namespace {

// Both markers begin with ESC ESC: memchr skips to each ESC (a vectorised scan), and only
// there are the other three bytes compared. A general substring search cost several
// times the rest of a block's handling.
qsizetype findMarker(const QByteArray& text, const QByteArray& marker, qsizetype from)
{
    const char* const begin = text.constData();
    const qsizetype lastStart = text.size() - marker.size();
    for (qsizetype at = std::max<qsizetype>(from, 0); at <= lastStart; ++at) {
        const void* esc = std::memchr(begin + at, marker[0], size_t(lastStart - at + 1));
        if (!esc)
            return -1;
        at = static_cast<const char*>(esc) - begin;
        if (std::memcmp(begin + at + 1, marker.constData() + 1, size_t(marker.size() - 1)) == 0)
            return at;
    }
    return -1;
}

} // namespace

QByteArray BuildFrame(const QByteArray& payload)
{
    return frameStart + payload + frameEnd;
}

QByteArray TakeFrame(QByteArray& text)
{
    const qsizetype start = findMarker(text, frameStart, 0);
    if (start < 0)
        return {};
    const qsizetype end = findMarker(text, frameEnd, start + frameStart.size());
    if (end < 0)
        return {};
    QByteArray payload = text.mid(start + frameStart.size(), end - start - frameStart.size());
    text.remove(0, end + frameEnd.size());
    return payload;
}

int FrameType(const QByteArray& payload)
{
    const QByteArray type = payload.left(2);
    if (type == "ID")
        return TypeID;
    if (type == "IU")
        return TypeIU;
    if (type == "UB")
        return TypeUB;
    if (type == "CD")
        return TypeCD;
    if (type == "NU")
        return TypeNU;
    if (type == "RU")
        return TypeRU;
    return TypeOther;
}

int CheckDigit(QByteArrayView data)
{
    // Only the last digit matters; a 64-bit total cannot overflow for any block, so the
    // remainder is taken once. The bytes are summed eight at a time in 16-bit lanes (a
    // byte loop, which -O2 does not vectorise, was near a third of a block's
    // instructions); a lane takes at most 2 x 255 per word, so it is emptied every 128
    // words.
    constexpr quint64 low = 0x00FF00FF00FF00FFull;
    const char* p = data.data();
    qsizetype n = data.size();
    quint64 sum = 0;
    while (n >= 8) {
        const qsizetype words = std::min<qsizetype>(n / 8, 128);
        quint64 lanes = 0;
        for (qsizetype i = 0; i < words; ++i, p += 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            lanes += (w & low) + ((w >> 8) & low);
        }
        n -= words * 8;
        sum += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
    for (; n > 0; --n, ++p)
        sum += static_cast<unsigned char>(*p);
    return int(sum % 10);
}

QByteArray TakeField(QByteArray& text, int width)
{
    if (width > 0) {
        QByteArray field = text.left(width);
        text.remove(0, field.size());
        return field;
    }
    static const QByteArray separator = QByteArrayLiteral("%%%%");
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return {};
    QByteArray field = text.left(at);
    text.remove(0, at + separator.size());
    return field;
}

void FrameAccumulator::append(const QByteArray& bytes)
{
    if (overflowed_)
        return;
    buffer_.append(bytes);
}

void FrameAccumulator::clear()
{
    buffer_.clear();
    head_ = 0;
    start_ = -1;
    searchFrom_ = 0;
    overflowed_ = false;
}

QByteArray FrameAccumulator::takeRemaining()
{
    QByteArray rest = buffer_.mid(head_);
    clear();
    return rest;
}

bool FrameAccumulator::takeFrame(QByteArray& payload)
{
    if (start_ < 0) {
        const qsizetype at = findMarker(buffer_, frameStart, std::max(head_, searchFrom_));
        if (at < 0) {
            // Nothing here starts a frame, except perhaps the last few bytes.
            head_ = std::max(head_, buffer_.size() - (frameStart.size() - 1));
            searchFrom_ = head_;
            compact();
            return false;
        }
        head_ = at; // text before a frame is dropped with it
        start_ = at;
        searchFrom_ = at + frameStart.size();
    }
    const qsizetype end = findMarker(buffer_, frameEnd, searchFrom_);
    if (end < 0) {
        if (buffer_.size() - start_ > frameStart.size() + frameLimit + frameEnd.size()) {
            overflowed_ = true;
            buffer_.clear();
            head_ = 0;
            start_ = -1;
            searchFrom_ = 0;
            return false;
        }
        searchFrom_ = std::max(start_ + frameStart.size(), buffer_.size() - (frameEnd.size() - 1));
        compact();
        return false;
    }
    const qsizetype from = start_ + frameStart.size();
    payload = buffer_.mid(from, end - from);
    head_ = end + frameEnd.size();
    start_ = -1;
    searchFrom_ = head_;
    compact();
    return true;
}

void FrameAccumulator::compact()
{
    // Drop consumed bytes once they are the larger part: amortised linear.
    if (head_ == 0 || head_ < buffer_.size() / 2)
        return;
    buffer_.remove(0, head_);
    if (start_ >= 0)
        start_ -= head_;
    searchFrom_ -= head_;
    head_ = 0;
}

} // namespace vandrel::obxfer
