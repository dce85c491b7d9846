#pragma once

#include <QByteArray>

#include <algorithm>

namespace vandrel {

// Received host data not yet consumed: 8-bit bytes, appended at the end by the link,
// consumed at the front by the line helpers and the block download. Every byte value
// passes unchanged.
//
// The buffer holds at most `limit` bytes: a host that sends faster than the dialogue
// consumes (or never ends a line) cannot make it grow without end. Bytes beyond the
// limit are dropped and the buffer reports the overflow; the link then ends the call.
class ReceiveBuffer {
public:
    static constexpr qsizetype defaultLimit = 1024 * 1024;

    // False when bytes had to be dropped because the limit was reached.
    bool append(const QByteArray& bytes);
    void setLimit(qsizetype limit) { limit_ = limit; }
    qsizetype limit() const { return limit_; }
    // What may still be appended before the limit is reached.
    qsizetype room() const { return std::max<qsizetype>(limit_ - data_.size(), 0); }
    // At most count bytes from the front, removed from the buffer.
    QByteArray takeFront(qsizetype count);
    // Everything, leaving the buffer empty.
    QByteArray takeAll();
    // Puts text back in front of what is there (a line reader read too far). Not counted
    // against the limit: it was taken from the buffer, so it is at most as much again.
    void putBack(const QByteArray& front) { data_.prepend(front); }
    void removeFront(qsizetype count) { data_.remove(0, count); }
    void clear() { data_.clear(); }
    bool isEmpty() const { return data_.isEmpty(); }
    qsizetype size() const { return data_.size(); }
    const QByteArray& bytes() const { return data_; }
    // Position (0-based) of text ignoring the case of ASCII letters; -1 when absent.
    qsizetype indexOfCaseBlind(const QByteArray& text) const;

private:
    QByteArray data_;
    qsizetype limit_ = defaultLimit;
};

// Case-blind (ASCII letters) search used by every prompt test of the host dialogue.
qsizetype indexOfCaseBlind(const QByteArray& haystack, const QByteArray& needle, qsizetype from = 0);
bool containsCaseBlind(const QByteArray& haystack, const QByteArray& needle);

} // namespace vandrel
