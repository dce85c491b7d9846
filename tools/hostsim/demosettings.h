#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace vandrel::hostsim {

class HostSimulator;

// Points the demo installation whose Windows directory is windowsDir at a running
// simulator: the "Orbisnet" section of VANDREL4.INI gets the trace page and port
// (every start: the ports are new each time), the customer number when none is set,
// and VANDREL4.SET (internet, the first account's codes, OB-XFER) when there is none,
// so settings the user changed are kept. False with a reason when a file cannot be
// written.
bool writeDemoSettings(HostSimulator& simulator, const QString& windowsDir, QString* error);

// The demo's settings without taking the program's first start away: VANDREL4.SET is
// written at once (the program reads it after its first start), but VANDREL4.INI only
// once it is there, written whole by the program (its first start ends with the ISAM
// block). An installation that already has the file gets the values at once. Afterwards
// the file is looked at every second and the trace page and port are written again when
// they are missing or changed: the program rewrites the file now and then (window
// positions, missing host values) and may have read it just before ours went in.
class DemoSettingsWriter : public QObject {
public:
    DemoSettingsWriter(HostSimulator& simulator, QString windowsDir, QObject* parent = nullptr);

    // Writes VANDREL4.SET, and VANDREL4.INI when it is complete; then keeps watching.
    // False with a reason when a file cannot be written.
    bool start(QString* error = nullptr);
    // True once the "Orbisnet" values are in VANDREL4.INI.
    bool settingsWritten() const { return written_; }
    void setInterval(int ms) { timer_.setInterval(ms); }
    // One look at the file (the timer's work, callable by tests).
    bool poll(QString* error = nullptr);

private:
    HostSimulator& simulator_;
    QString windowsDir_;
    QTimer timer_;
    bool written_ = false;
};

} // namespace vandrel::hostsim
