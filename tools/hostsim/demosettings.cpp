/*
 * Points a demo installation's settings files at a running HostSimulator: the INI section gets the
 * trace address and TCP port, plus a default customer number if it has none, and the SET file gets
 * communication settings from the first account. writeDemoSettings does this once.
 * DemoSettingsWriter does the same, but it holds back the INI values until the program's first
 * start has finished the file. A QTimer then calls poll(), which writes the values again whenever
 * they no longer match the simulator. written_ is the state shared between start() and poll().
 */
#include "tools/hostsim/demosettings.h"

#include "app/core/privateprofile.h"
#include "hostlink/commsettings.h"
#include "tools/hostsim/hostsimulator.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vandrel::hostsim {

namespace {

// Every key read and written in the INI file lives under this one section.
const QString section = QStringLiteral("Orbisnet");

QString iniFile(const QString& windowsDir) { return QDir(windowsDir).filePath(QStringLiteral("VANDREL4.INI")); }

// The program's first start writes PathNames and Updates, then appends the ISAM block
// as its last step: with the block there the file is whole.
bool firstStartDone(const QString& ini)
{
    QFile f(ini);
    // A file that is missing or cannot be opened counts as not done, so poll() keeps waiting.
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("[ISAM]");
}

bool hostValuesPresent(HostSimulator& simulator, const QString& ini)
{
    // Both values must match the running simulator; an absent key reads as an empty string and so
    // never matches.
    return PrivateProfile::getString(section, QStringLiteral("TraceAddress"), QString(), ini, 512) ==
               simulator.traceAddress() &&
           PrivateProfile::getString(section, QStringLiteral("HostPort"), QString(), ini, 64) ==
               QString::number(simulator.tcpPort());
}

bool writeHostValues(HostSimulator& simulator, const QString& ini, QString* error)
{
    bool ok = PrivateProfile::writeString(section, QStringLiteral("TraceAddress"), simulator.traceAddress(), ini)
        && PrivateProfile::writeString(section, QStringLiteral("HostPort"), QString::number(simulator.tcpPort()), ini);
    // The customer number is only filled in when empty, so a number the user entered survives
    // every rewrite.
    if (ok && PrivateProfile::getString(section, QStringLiteral("CustomerNumber"), QString(), ini, 64).isEmpty())
        ok = PrivateProfile::writeString(section, QStringLiteral("CustomerNumber"), QStringLiteral("0012345"), ini);
    if (!ok && error)
        *error = QStringLiteral("cannot write ") + ini;
    return ok;
}

bool writeCommSettings(HostSimulator& simulator, const QString& windowsDir, QString* error)
{
    const QString set = QDir(windowsDir).filePath(QStringLiteral("VANDREL4.SET"));
    const SimConfig& config = simulator.config();
    // An existing SET file is left alone, and with no accounts there are no codes to write; both
    // cases count as success.
    if (QFile::exists(set) || config.accounts.isEmpty())
        return true;
    CommSettings settings;
    settings.setModemName(CommSettings::ViaInternet);
    settings.setTelephoneNumber(QStringLiteral("0201234567"));
    settings.setAccessCode(config.accounts.first().code);
    settings.setPrivateCode(config.accounts.first().privateCode);
    settings.setFileTransfer(QStringLiteral("OBXFER"));
    // QSaveFile only replaces the file on commit(), so a failed write leaves no half-written SET
    // file behind.
    QSaveFile file(set);
    if (!file.open(QIODevice::WriteOnly) || file.write(commsettingsfile::serialize(settings)) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write ") + set;
        return false;
    }
    return true;
}

} // namespace

bool writeDemoSettings(HostSimulator& simulator, const QString& windowsDir, QString* error)
{
    QDir().mkpath(windowsDir);
    // The INI values go in first; if they fail, the SET file is not attempted and the INI error is
    // the one reported.
    return writeHostValues(simulator, iniFile(windowsDir), error) && writeCommSettings(simulator, windowsDir, error);
}

DemoSettingsWriter::DemoSettingsWriter(HostSimulator& simulator, QString windowsDir, QObject* parent)
    : QObject(parent), simulator_(simulator), windowsDir_(std::move(windowsDir))
{
    // One second between looks; setInterval can change this, for example in tests.
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
}

bool DemoSettingsWriter::start(QString* error)
{
    QDir().mkpath(windowsDir_);
    // A file that is there already is the program's, even without the ISAM block (an
    // installation from before it was written).
    const QString ini = iniFile(windowsDir_);
    // An existing file gets the values at once, even without the ISAM block; a missing file is
    // left for poll() to wait on.
    if (QFile::exists(ini)) {
        if (!writeHostValues(simulator_, ini, error))
            return false;
        written_ = true;
    }
    if (!writeCommSettings(simulator_, windowsDir_, error))
        return false;
    // The timer only starts after both writes succeed, so a failing start() leaves nothing
    // polling.
    timer_.start();
    return true;
}

bool DemoSettingsWriter::poll(QString* error)
{
    const QString ini = iniFile(windowsDir_);
    // Three cases: not yet written and the first start is unfinished, so wait; written and both
    // values still match, so nothing to do; otherwise write. For example, after the program
    // rewrites the file without the port, the second check fails and the values go in again.
    if (!written_ && !firstStartDone(ini))
        return true;
    if (written_ && hostValuesPresent(simulator_, ini))
        return true;
    if (!writeHostValues(simulator_, ini, error))
        return false;
    written_ = true;
    return true;
}

} // namespace vandrel::hostsim
