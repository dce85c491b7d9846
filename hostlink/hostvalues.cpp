/*
 * Reads the host-service values from the "Orbisnet" section of a settings file. Each absent key
 * gets its default, and all of these are written back in one write at the end; if that write fails
 * the user sees a warning. The file also turns a customer number into the form the host wants,
 * takes the web host from the trace page's URL, and saves the user number.
 */
#include "hostlink/hostvalues.h"

#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"

#include <QUrl>

namespace vandrel {
namespace {

const QString section = QStringLiteral("Orbisnet");

// Reads a key; a missing one gets its default, written with the others in one write.
QString readOrCreate(const QString& key, const QString& fallback, const QString& file,
                     QList<PrivateProfile::Entry>& missingKeys)
{
    // A marker no user types tells "missing" from "empty on purpose".
    static const QString missing = QStringLiteral("\x01missing\x01");
    const QString value = PrivateProfile::getString(section, key, missing, file);
    if (value != missing)
        return value;
    missingKeys.append(PrivateProfile::Entry{section, key, fallback});
    return fallback;
}

} // namespace

QString HostValues::hostCustomerNumber(const QString& number)
{
    const QString trimmed = number.trimmed();
    // QChar::isDigit also accepts non-ASCII decimal digits; the check against '9' sends any such
    // number as entered. For example, " 42 " gives "0000042", empty gives "0000000", "12a" stays
    // "12a", and a nine-digit number is returned unpadded.
    for (const QChar c : trimmed)
        if (!c.isDigit() || c.unicode() > '9')
            return trimmed;
    return trimmed.rightJustified(7, QLatin1Char('0'));
}

QString HostValues::webHost() const
{
    const QUrl url(traceAddress);
    // When the text yields no host, the text itself is returned.
    return url.host().isEmpty() ? traceAddress : url.host();
}

HostValues HostValues::load(const QString& iniFile)
{
    const QString file = iniFile.isEmpty() ? settingsFileName() : iniFile;
    HostValues v;
    QList<PrivateProfile::Entry> missing;
    v.traceAddress = readOrCreate(QStringLiteral("TraceAddress"), v.traceAddress, file, missing);
    bool ok = false;
    const uint port = readOrCreate(QStringLiteral("HostPort"), QString::number(v.hostPort), file, missing).toUInt(&ok);
    // A non-numeric port, "0" or "70000" keeps the default 5388 for this run, and the file keeps
    // its bad value.
    if (ok && port > 0 && port < 65536)
        v.hostPort = quint16(port);
    v.customerNumber = readOrCreate(QStringLiteral("CustomerNumber"), v.customerNumber, file, missing);
    v.userNumber = readOrCreate(QStringLiteral("UserNumber"), v.userNumber, file, missing);
    v.orderIntake = readOrCreate(QStringLiteral("OrderIntake"), v.orderIntake, file, missing);
    v.orderRestart = readOrCreate(QStringLiteral("OrderRestart"), v.orderRestart, file, missing);
    v.supportAddress = readOrCreate(QStringLiteral("SupportAddress"), v.supportAddress, file, missing);
    // The values read are returned even when writing the missing keys failed.
    if (!missing.isEmpty() && !PrivateProfile::writeStrings(missing, file))
        msgBox(soundsave::failureMessage(file, PrivateProfile::lastWriteError()), MsgIcon::Warning);
    return v;
}

bool HostValues::saveUserNumber(const QString& userNumber, const QString& iniFile)
{
    const QString file = iniFile.isEmpty() ? settingsFileName() : iniFile;
    return PrivateProfile::writeString(section, QStringLiteral("UserNumber"), userNumber, file);
}

} // namespace vandrel
