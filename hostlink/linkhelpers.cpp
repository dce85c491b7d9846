/*
 * Gives sessions their line operations over a HostLink. ReadLine, WaitForData and WaitForText each
 * move socket or port bytes into the receive buffer, end early once the link is stopped(), and
 * pump the link's clock, so their time-outs follow that clock.
 */
#include "hostlink/linkhelpers.h"

#include "hostlink/hostlink.h"

#include <cmath>

namespace vandrel {

void HangUp(HostLink& link)
{
    link.Disconnect();
}

void SendLine(HostLink& link, const QByteArray& text)
{
    link.SendOut(text);
}

void PollReceive(HostLink& link)
{
    link.ReadOut();
}

void ReadLine(HostLink& link, QByteArray& line, int timeoutSeconds)
{
    LinkClock& clock = link.clock();
    ReceiveBuffer& buffer = link.receiveBuffer();
    line.clear();
    // Whole seconds counted as ticks of the rounded time: a time-out of n gives up after
    // n + 1 to n + 2 seconds of silence.
    const auto roundedSecond = [&clock] { return (clock.nowMs() + 500) / 1000; };
    // Example: with timeoutSeconds 2 and a start at 0.6 s, ticks come at 1.5, 2.5, 3.5 and 4.5 s,
    // so it gives up after 3.9 s.
    qint64 lastSecond = roundedSecond();
    qint64 ticks = 0;
    qsizetype cr = -1;
    for (;;) {
        PollReceive(link);
        // A window closed or a host that broke the dialogue: nothing more will come.
        if (link.stopped()) {
            line.clear();
            return;
        }
        const qint64 nowSecond = roundedSecond();
        if (nowSecond != lastSecond) {
            ++ticks;
            lastSecond = nowSecond;
        }
        if (ticks >= qint64(timeoutSeconds) + 2) {
            line.clear();
            return;
        }
        if (!buffer.isEmpty())
            line += buffer.takeAll();
        cr = line.indexOf('\r');
        const qsizetype esc = line.indexOf('\x1b');
        // A line that already holds a CR is taken whatever its length.
        if (cr < 0 && esc < 0 && line.size() > HostLink::lineLimit) {
            link.abandonLine(QStringLiteral("SysteemMelding: Orbisnet stuurt een regel van meer dan %1 tekens. "
                                            "De verbinding is verbroken.")
                                 .arg(HostLink::lineLimit));
            line.clear();
            return;
        }
        clock.pump();
        if (cr >= 0)
            break;
        // The ESC case returns the whole collected text, and the buffer stays empty. When both a
        // CR and an ESC are present, the CR wins.
        if (esc >= 0)
            return; // raw: the caller is looking at a frame
    }
    // Bytes after the CR go back to the front of the buffer for the next read. A blank line
    // becomes " " because time-outs and stops return empty.
    buffer.putBack(line.mid(cr + 1));
    line.truncate(cr);
    line.replace('\n', QByteArray());
    if (line.isEmpty())
        line = " ";
}

void WaitForData(HostLink& link, float seconds)
{
    LinkClock& clock = link.clock();
    const qint64 limitMs = qint64(std::llround(std::fabs(double(seconds)) * 1000.0));
    // A non-positive value is a fixed pause: for example, -1.5 pumps for 1500 ms whatever arrives.
    // Received bytes are never consumed here.
    if (seconds <= 0) {
        clock.pause(limitMs);
        return;
    }
    const qint64 start = clock.nowMs();
    while (link.receiveBuffer().isEmpty() && clock.nowMs() - start <= limitMs && !link.stopped()) {
        PollReceive(link);
        if (!link.receiveBuffer().isEmpty())
            break;
        clock.pump();
    }
}

bool WaitForText(HostLink& link, const QByteArray& text, float timeoutSeconds)
{
    LinkClock& clock = link.clock();
    ReceiveBuffer& buffer = link.receiveBuffer();
    // A zero or negative time-out returns false before any poll.
    const qint64 limitMs = qint64(std::llround(double(timeoutSeconds) * 1000.0));
    const qint64 start = clock.nowMs();
    qsizetype at = -1;
    for (;;) {
        if (clock.nowMs() - start >= limitMs || link.stopped())
            return false;
        PollReceive(link);
        at = buffer.indexOfCaseBlind(text);
        if (at >= 0)
            break;
        clock.pump();
    }
    // The case-blind match, everything before it and one byte after it (usually the line end) are
    // removed, bounded by what the buffer holds.
    buffer.removeFront(qMin(buffer.size(), at + text.size() + 1));
    return true;
}

bool IsConnected(HostLink& link)
{
    return link.CDHolding();
}

} // namespace vandrel
