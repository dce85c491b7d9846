/*
 * Holds received host data in a buffer bounded by limit_, taken from the front. It also provides
 * the case-blind search used by the prompt tests.
 */
#include "hostlink/receivebuffer.h"

namespace vandrel {

bool ReceiveBuffer::append(const QByteArray& bytes)
{
    const qsizetype room = limit_ - data_.size();
    if (bytes.size() <= room) {
        data_.append(bytes);
        return true;
    }
    // Keeps what fits and reports false. For example, with limit 10, 8 bytes held and 5 offered, 2
    // are appended and 3 dropped.
    if (room > 0)
        data_.append(bytes.left(room));
    return false;
}

QByteArray ReceiveBuffer::takeAll()
{
    QByteArray all;
    all.swap(data_);
    return all;
}

QByteArray ReceiveBuffer::takeFront(qsizetype count)
{
    // A count at or beyond the size empties the buffer and returns all of it.
    if (count >= data_.size())
        return takeAll();
    QByteArray front = data_.left(count);
    data_.remove(0, count);
    return front;
}

qsizetype ReceiveBuffer::indexOfCaseBlind(const QByteArray& text) const
{
    return vandrel::indexOfCaseBlind(data_, text);
}

qsizetype indexOfCaseBlind(const QByteArray& haystack, const QByteArray& needle, qsizetype from)
{
    // Host prompts are ASCII; only A-Z/a-z fold, other bytes must match exactly.
    return haystack.toLower().indexOf(needle.toLower(), from);
}

bool containsCaseBlind(const QByteArray& haystack, const QByteArray& needle)
{
    return indexOfCaseBlind(haystack, needle) >= 0;
}

} // namespace vandrel
