/*
 * Records each chunk of traffic as an in-memory entry and, once openLog has succeeded, as one
 * timestamped line in the log file. received and sent later join the kept entries back into one
 * byte stream per direction.
 */
#include "tools/hostsim/transcript.h"

#include <QDateTime>

namespace vandrel::hostsim {

bool Transcript::openLog(const QString& fileName)
{
    log_.setFileName(fileName);
    // Append keeps earlier lines in the file. On failure log_ stays closed, and record and note
    // then skip the file.
    return log_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void Transcript::record(const QString& channel, Direction direction, const QByteArray& bytes)
{
    // Empty chunks leave neither an entry nor a log line.
    if (bytes.isEmpty())
        return;
    if (keepEntries_)
        entries_.append({channel, direction, bytes});
    if (log_.isOpen()) {
        log_.write(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + ' ' +
                   channel.toLatin1() + (direction == FromClient ? " < " : " > ") + escaped(bytes) + '\n');
        // Flushing each line keeps the file complete up to the last chunk if the process is
        // killed.
        log_.flush();
    }
}

void Transcript::note(const QString& channel, const QString& text)
{
    if (log_.isOpen()) {
        log_.write(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + ' ' +
                   channel.toLatin1() + " * " + text.toUtf8() + '\n');
        log_.flush();
    }
}

QByteArray Transcript::joined(Direction direction, const QString& prefix) const
{
    QByteArray all;
    for (const Entry& e : entries_)
        if (e.direction == direction && e.channel.startsWith(prefix))
            all += e.bytes;
    return all;
}

QByteArray Transcript::received(const QString& channelPrefix) const
{
    return joined(FromClient, channelPrefix);
}

QByteArray Transcript::sent(const QString& channelPrefix) const
{
    return joined(ToClient, channelPrefix);
}

QByteArray Transcript::escaped(const QByteArray& bytes)
{
    QByteArray out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 32 || c > 126)
                out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
            else
                out += ch;
        }
    }
    return out;
}

} // namespace vandrel::hostsim
