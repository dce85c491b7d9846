#pragma once

#include "exchange/ziparchive.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vandrel {

class Database;
class HostLink;
class SessionWindow;

// The catalog update over the host link: log in, ask the host to prepare the changes
// since the last product update, download "VDCDINFO.ZIP" (OB-XFER, or X/Y/ZMODEM over
// the modem), unpack it into the download folder and hand that folder to the import.
//
// Rules of this program where the dialogue leaves room:
// - over the internet the download always uses OB-XFER ("DL OB"): X/Y/ZMODEM need the
//   modem's serial line;
// - XMODEM carries no file name: the archive is received straight as "VDCDINFO.ZIP", the
//   name the unpacking looks for;
// - a connection lost during the download ends the session like a loss after the
//   preparation ("SysteemMelding: Verbinding werd onverwacht verbroken"), and nothing is
//   unpacked or imported;
// - only "VDCDINFO.ZIP" is taken from the host (letter case ignored): an OB-XFER header
//   or a YMODEM/ZMODEM sender naming anything else is refused, and X/Y/ZMODEM receive into
//   a folder of their own, so a host cannot replace any other file;
// - an archive is unpacked only when this session received it whole; the new update files
//   replace the old ones only once all of them unpacked whole (UpdateFiles), otherwise the
//   old ones stay and the user is told;
// - the import runs only when the unpacking reported no error;
// - the download phase waits for the host's closing line and for an X/Y/ZMODEM transfer
//   only while the host sends something: two minutes without a byte from it end the
//   session with stalledMessage (hung up, nothing unpacked);
// - one update at a time per download folder (UpdateLock, held from before the connect
//   until the import has run): a second copy waits lockWaitMs, then says another copy is
//   updating and changes nothing. X/Y/ZMODEM receive folders a copy left when it was
//   ended during a transfer are removed under that lock at the next update;
// - the received archive is on the disk before it is renamed into place (OB-XFER writes
//   it through the sound save, X/Y/ZMODEM's file is synced before its rename).
class CatalogUpdateSession {
public:
    struct Options {
        QString downloadDirectory; // ProductFile, ending in a separator
        QString settingsFile;      // VANDREL4.INI, for LastProducts
        QString customerNumber = QStringLiteral("0000000");
        QString version;           // "major.minor.revision"; empty: the program's own
        int obxferSilenceMs = 30000;
        int serialPauseMs = 2000;  // the pause between looks at a running X/Y/ZMODEM transfer
        int stallMs = 120000;      // the download phase ends after this long without a byte from the host
        int lockWaitMs = 5000;     // how long a second copy waits for another's update to end
        UnpackLimits unpackLimits;
    };

    CatalogUpdateSession(HostLink& link, SessionWindow& window, Options options);

    // Step 11: the ASCII import in update mode on the download folder.
    void setImport(std::function<void(const QString& directory)> import) { import_ = std::move(import); }

    // The catalog database: on the office server the update is held for the whole office
    // (a second seat is told anotherSeatUpdatingMessage and nothing changes) and the date
    // of the last update is the office's (OfficeValues). Must outlive the session.
    void setOfficeDatabase(Database* catalog) { officeDb_ = catalog; }

    // Runs the whole session. True when the import was started.
    bool run();

    static const QString messageTitle; // "Orbisnet Update"
    static const QString stalledMessage;
    static const QString& anotherSeatUpdatingMessage;
    // The message when the X/Y/ZMODEM program cannot be started.
    static QString transferProgramMissing(const QString& program);
    // The RUN command without its line end.
    static QByteArray runCommand(const QString& lastProducts, const QString& customerNumber,
                                 const QString& version);
    static QString programVersion();

private:
    bool end(const QString& message);
    bool download(int mode, const QString& type);
    void removeLeftoverReceiveFolders();
    // Moves the archive out of an X/Y/ZMODEM folder; other names go to refused.
    bool takeArchive(const QString& incoming, QStringList& refused);

    HostLink& link_;
    SessionWindow& window_;
    Options options_;
    std::function<void(const QString&)> import_;
    Database* officeDb_ = nullptr;
};

} // namespace vandrel
