/*
 * Builds the session part of the fault table. Each entry pairs a name and help text with an apply
 * function that checks the value after the name, writes it into config.sessions and returns false
 * to reject it. The number and flag helpers cover the two common shapes by binding a pointer to a
 * SessionScript member. The flood-mb and obxfer-name entries need their own checks and are written
 * inline.
 */
#include "tools/hostsim/sessionfaults.h"

namespace vandrel::hostsim {

namespace {

// A fault that sets a whole number of at least min.
Fault number(const char* name, const char* help, int SessionScript::*field, int min = 1)
{
    // The member pointer and minimum are captured by value, so the lambda stays valid after number
    // returns. c.sessions.*field then writes whichever field was bound, e.g.
    // &SessionScript::blockSize.
    return {QString::fromLatin1(name), QString::fromLatin1(help), [field, min](SimConfig& c, const QString& value) {
                bool ok = false;
                const int n = value.toInt(&ok);
                // toInt fails on empty or non-numeric text, so "block-size=abc" is refused, as is
                // "block-size=0" under the default minimum of 1. A refused value leaves the field
                // as it was.
                if (!ok || n < min)
                    return false;
                c.sessions.*field = n;
                return true;
            }};
}

Fault flag(const char* name, const char* help, bool SessionScript::*field)
{
    return {QString::fromLatin1(name), QString::fromLatin1(help), [field](SimConfig& c, const QString& value) {
                // A flag takes no value: "serial-silence" sets it, while "serial-silence=1" is
                // refused rather than read as true. This apply only ever sets true.
                if (!value.isEmpty())
                    return false;
                c.sessions.*field = true;
                return true;
            }};
}

} // namespace

QList<Fault> sessionFaults()
{
    // Every number entry keeps the default minimum of 1, so the zero that the SessionScript fields
    // use for off cannot be given through these faults.
    return {
        number("order-error", "order-error=N: refuse the Nth order once with \"* ERROR:\"", &SessionScript::orderErrorAt),
        flag("processing-error", "answer \"ERROR\" while processing the orders", &SessionScript::processingError),
        number("drop-after-order", "drop-after-order=N: hang up after storing the Nth order", &SessionScript::dropAfterOrder),
        flag("prepare-error", "answer \"ERROR\" while preparing the update", &SessionScript::prepareError),
        number("download-error", "download-error=N: refuse the first N download requests", &SessionScript::downloadErrors),
        flag("serial-silence", "announce an X/Y/ZMODEM download, then send nothing", &SessionScript::serialSilence),
        number("block-size", "block-size=N: OB-XFER data blocks of N bytes (default 4096)", &SessionScript::blockSize),
        number("bad-check", "bad-check=N: send OB-XFER data block N once with a wrong check digit", &SessionScript::badCheckBlock),
        flag("bad-check-always", "send every OB-XFER data block with a wrong check digit", &SessionScript::badCheckAlways),
        number("split-frames", "split-frames=N: send OB-XFER frames in pieces of N bytes", &SessionScript::splitFrames),
        number("silence-after-block", "silence-after-block=N: leave the acknowledgement of block N unanswered",
               &SessionScript::silenceAfterBlock),
        number("drop-after-block", "drop-after-block=N: hang up after OB-XFER data block N", &SessionScript::dropAfterBlock),
        flag("login-endless-line", "at connect send one line that never ends, in place of the login",
             &SessionScript::loginEndlessLine),
        flag("endless-line", "answer the first command with one line that never ends", &SessionScript::endlessLine),
        flag("flood-lines", "answer the first command with short lines without pause", &SessionScript::floodLines),
        flag("endless-frame", "answer \"DL OB\" with an OB-XFER frame that never closes", &SessionScript::endlessFrame),
        flag("flood-frames", "answer \"DL OB\" with a header, then small complete frames that bring nothing",
             &SessionScript::floodFrames),
        flag("flood-blocks", "answer \"DL OB\" with a header, then small data blocks without waiting for the "
             "acknowledgements", &SessionScript::floodBlocks),
        {QStringLiteral("flood-mb"), QStringLiteral("flood-mb=N: the floods send N MB in all (default 8)"),
         [](SimConfig& c, const QString& value) {
             bool ok = false;
             const int n = value.toInt(&ok);
             // The cap of 64 * 1024 keeps the product at most 64 GiB. The cast comes before
             // multiplying because in int, 2048 * 1024 * 1024 would already overflow.
             if (!ok || n < 1 || n > 64 * 1024)
                 return false;
             c.sessions.floodBytes = qsizetype(n) * 1024 * 1024;
             return true;
         }},
        {QStringLiteral("obxfer-name"), QStringLiteral("obxfer-name=NAME: the file name in the OB-XFER header and of a YMODEM/ZMODEM sender"),
         [](SimConfig& c, const QString& value) {
             // Any value is taken unchecked, including an empty one. The YMODEM/ZMODEM path falls
             // back to VDCDINFO.ZIP when the name reduces to nothing.
             c.sessions.fileName = value.toLatin1();
             return true;
         }},
    };
}

} // namespace vandrel::hostsim
