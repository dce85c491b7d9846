// What the host may write, against the simulated host: only the update archive it is
// asked for, unpacked into a folder of its own and put in place only when whole; every
// X/Y/ZMODEM download reaches the import; an order file that cannot be read stays.
#include "hostsimfixture.h"
#include "pgcluster.h"

#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "documents/officelock.h"
#include "exchange/officevalues.h"
#include "exchange/updatefiles.h"
#include "exchange/updatelock.h"
#include "hostlink/catalogupdate.h"
#include "hostlink/catalogupdatehold.h"
#include "hostlink/orderupload.h"
#include "hostlink/sessionwindow.h"
#include "tools/demodata/updatearchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <zip.h>

#include <functional>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// Records each main-window enable call. unloadHostLink forwards to the link only when one is set.
struct RecordingWindow final : SessionWindow {
    HostLink* link = nullptr;
    QList<bool> enabled;
    void setMainWindowEnabled(bool on) override { enabled << on; }
    void setStatusCaption(const QString&) override {}
    void unloadHostLink() override
    {
        if (link)
            link->unload();
    }
};




// Limits with only the per-entry size cap set.
UnpackLimits entryLimit(qint64 bytes)
{
    UnpackLimits limits;
    limits.maxEntryBytes = bytes;
    return limits;
}

// Limits whose free-space query reports the given amount for any folder.
UnpackLimits freeSpace(qint64 bytes)
{
    UnpackLimits limits;
    limits.freeBytes = [bytes](const QString&) { return bytes; };
    return limits;
}

// The four files an update puts in place. The tests write old copies of them first, to see whether
// they are replaced or kept.
const char* const updateFiles[] = {"VDCDINFO", "GRPINFO.TXT", "ADDIINFO.TXT", "ALTEINFO.TXT"};

// The files a folder holds after an update ran there: the update lock's file stays.
QStringList withLockFile(QStringList files)
{
    // Sorted so the result compares directly with the sorted listings expected from filesUnder.
    files << QStringLiteral("VDCDINFO.LCK");
    files.sort();
    return files;
}

struct HostFiles : HostSimFixture {
    RecordingWindow window;
    QString data; // the download folder
    QString zip;  // what the host sends
    // One entry per folder handed to the import callback; nothing is really imported.
    QStringList imported;
    // Handed to each session, and changed per case by the limit tests.
    UnpackLimits limits;
    Database* officeDb = nullptr; // the catalog on the office server, when a test puts it there

    HostFiles()
    {
        data = dir.file("data") + QLatin1Char('/');
        QDir().mkpath(data);
        zip = dir.file("host/VDCDINFO.ZIP");
        demodata::Options options;
        options.articles = 40;
        options.date = QDate(2026, 11, 1);
        EXPECT_TRUE(demodata::writeUpdateArchive(zip, options));
        config.zipFile = zip;
        config.ordersDir = dir.file("host-orders");
    }
    // Over the internet, or over the simulator's modem with an X/Y/ZMODEM transfer.
    void start(const QString& transfer = QString())
    {
        // An empty transfer means over the internet. Otherwise the link uses the simulator's
        // pseudo-terminal and the named transfer program.
        startHost(transfer.isEmpty() ? QString() : QStringLiteral("modem"));
        if (!transfer.isEmpty()) {
            CommSettings s = link->settings();
            s.setModemName(sim->ptyPath());
            s.setFileTransfer(transfer);
            link->setSettings(s);
        }
        window.link = link.get();
    }
    // Clears recorded messages and imports, empties the download folder and starts the simulator
    // again, so loop iterations do not see each other's files.
    void restart(const QString& transfer = QString())
    {
        ui.clearRecorded();
        imported.clear();
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        start(transfer);
    }
    // The import callback only records the folder. officeDb stays null unless a test puts the
    // catalog on the office server.
    bool runUpdate()
    {
        CatalogUpdateSession::Options o;
        o.downloadDirectory = data;
        o.settingsFile = dir.file("VANDREL4.INI");
        o.customerNumber = "0012345";
        o.version = "4.0.12";
        o.obxferSilenceMs = 2000;
        o.serialPauseMs = 200;
        o.unpackLimits = limits;
        CatalogUpdateSession session(*link, window, o);
        // Called with the folder that was updated.
        session.setImport([this](const QString& d) { imported << d; });
        session.setOfficeDatabase(officeDb);
        return session.run();
    }
    // Writes the old copies that expectOldFiles checks for.
    void writeOldFiles()
    {
        for (const char* name : updateFiles)
            writeFile(data + name, "oud");
    }
    void expectOldFiles()
    {
        for (const char* name : updateFiles)
            EXPECT_EQ(readFile(data + name), "oud") << name;
    }
};

// Whatever other name the host puts in its header, the session refuses it. A file of that name
// already in the folder keeps its content, and nothing else is written or imported.
TEST_F(HostFiles, AHeaderNamingAnyOtherFileIsRefused)
{
    const char* const names[] = {"VD-CLNT4.MDB", "vd-clnt4.mdb", "VD-ORDR4.MDB", "VD-CLNT4.SCN",  "VDCDROM4.MDB",
                                 "libgenlib40.so", "LIBGENLIB40.SO", "GENLIB40.dll", "vandrel-catalogus",
                                 "VANDREL4.INI", "vandrel4.set", "GRPINFO.TXT", "VDCDINFO", "VDCDINFO.ZIP.tmp"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The session config is reset before the name is set, so only this name differs between
        // iterations.
        config.sessions = {};
        config.sessions.fileName = name;
        restart();
        writeFile(data + name, "eigen");
        // The refusal is answered with OK and the following transfer-error question with No.
        ui.expectMessage(MsgAnswer::Ok);
        ui.expectMessage(MsgAnswer::No);
        EXPECT_FALSE(runUpdate());
        EXPECT_EQ(ui.messageTexts().value(0), "Het te downloaden bestand kan niet worden aangemaakt of overschreven!");
        EXPECT_TRUE(ui.messageTexts().value(1).startsWith("Er is een fout opgetreden tijdens de bestandsoverdracht:"));
        // The program must have sent this sequence to the host after the refusal.
        EXPECT_TRUE(fromProgram("tcp").contains("\x1b\x1b$$CD"));
        EXPECT_EQ(readFile(data + name), "eigen");
        // Only the own file and the lock file remain, so no temporary file or receiving folder is
        // left behind.
        EXPECT_EQ(filesUnder(data), withLockFile({QString::fromLatin1(name)}));
        EXPECT_TRUE(imported.isEmpty());
        EXPECT_EQ(window.enabled.last(), true);
    }
}

// A lower-case name in the header still counts as the update archive. It replaces the previous
// archive with the served bytes and replaces the old files.
TEST_F(HostFiles, TheArchiveNamedInAnotherLetterCaseIsThisUpdates)
{
    config.sessions.fileName = "vdcdinfo.zip";
    start();
    writeFile(data + "VDCDINFO.ZIP", "het archief van de vorige update");
    writeOldFiles();
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(runUpdate()) << ui.messageTexts().join('|').toStdString();
    EXPECT_EQ(readFile(data + "VDCDINFO.ZIP"), readFile(zip));
    EXPECT_EQ(imported, QStringList{data});
    EXPECT_EQ(filesUnder(data), withLockFile({"ADDIINFO.TXT", "ALTEINFO.TXT", "GRPINFO.TXT", "VDCDINFO", "VDCDINFO.ZIP"}));
    for (const char* name : updateFiles)
        EXPECT_NE(readFile(data + name), "oud") << name;
}

// Each serial transfer must deliver an archive that unpacks and reaches the import.
TEST_F(HostFiles, XmodemYmodemAndZmodemUpdatesReachTheImport)
{
    for (const char* transfer : {"XMODEM", "YMODEM", "ZMODEM"}) {
        SCOPED_TRACE(transfer);
        restart(transfer);
        writeOldFiles();
        // What a copy ended during an earlier transfer left behind goes with this update.
        writeFile(data + "VDCDINFO.ONTVANGST-a1b2c3/VDCDINFO.ZIP", "half");
        ui.expectMessage(MsgAnswer::Ok);
        ASSERT_TRUE(runUpdate()) << ui.messageTexts().join('|').toStdString();
        EXPECT_EQ(ui.messageTexts(), QStringList{"SysteemMelding: * DOWNLOAD OK: VDCDINFO.ZIP"});
        const QByteArray got = readFile(data + "VDCDINFO.ZIP");
        const QByteArray sent = readFile(zip);
        // The received file begins with the served bytes; anything after them must be Ctrl-Z (26).
        ASSERT_TRUE(got.startsWith(sent));
        // XMODEM fills its last block with Ctrl-Z; the unpacking reads past it.
        EXPECT_EQ(got.mid(sent.size()), QByteArray(got.size() - sent.size(), 26));
        // For XMODEM the padding must actually be there, or the check above would prove nothing.
        if (QByteArray(transfer) == "XMODEM") {
            EXPECT_GT(got.size(), sent.size()) << "the padding this test is about";
        }
        EXPECT_EQ(imported, QStringList{data});
        EXPECT_EQ(filesUnder(data), withLockFile({"ADDIINFO.TXT", "ALTEINFO.TXT", "GRPINFO.TXT", "VDCDINFO", "VDCDINFO.ZIP"}));
        for (const char* name : updateFiles)
            EXPECT_NE(readFile(data + name), "oud") << name;
    }
}

// YMODEM and ZMODEM carry the sender's file name. A name other than the update archive is refused,
// and an existing file of that name is not touched.
TEST_F(HostFiles, ASenderNamingAnotherFileIsRefused)
{
    for (const char* transfer : {"YMODEM", "ZMODEM"}) {
        for (const char* name : {"VD-CLNT4.MDB", "libgenlib40.so"}) {
            SCOPED_TRACE(std::string(transfer) + " " + name);
            config.sessions = {};
            config.sessions.fileName = name;
            restart(transfer);
            writeFile(data + name, "eigen");
            // One OK answer for the download message and one for the refusal.
            ui.expectMessage(MsgAnswer::Ok);
            ui.expectMessage(MsgAnswer::Ok);
            EXPECT_FALSE(runUpdate());
            ASSERT_EQ(ui.messageTexts().size(), 2);
            EXPECT_EQ(ui.messageTexts()[1], QStringLiteral("Het ontvangen bestand \"%1\" is niet het update-archief VDCDINFO.ZIP en "
                                                           "is niet gebruikt.\n\n")
                                                    .arg(name)
                                                + UpdateFiles::keptMessage);
            EXPECT_EQ(readFile(data + name), "eigen");
            EXPECT_EQ(filesUnder(data), withLockFile({QString::fromLatin1(name)})) << "the receiving folder is gone";
            EXPECT_TRUE(imported.isEmpty());
        }
    }
}

// A damaged archive, a missing article file, or a crossed unpack limit must each leave the old
// files and the archive in place and import nothing.
TEST_F(HostFiles, ABadArchiveOrAPassedLimitKeepsTheOldFiles)
{
    const QByteArray whole = readFile(zip);
    const QString hostCopy = dir.file("host/served.zip");
    // The simulator serves this copy, rewritten in each case.
    config.zipFile = hostCopy;
    const struct {
        const char* what;
        QByteArray served; // empty: the whole update
        UnpackLimits limits;
        const char* unpackError; // start of the archive message, or empty
        const char* problem;
    } cases[] = {
        {"truncated", whole.left(whole.size() - 30), {}, "Er is een fout opgetreden tijdens de bestands (de)compressie, code ",
         "Het update-archief kan niet worden uitgepakt."},
        {"no article file", {}, {}, "", "Het update-archief is onvolledig: het artikelbestand VDCDINFO ontbreekt."},
        {"entry limit", {}, entryLimit(100),
         "Er is een fout opgetreden tijdens de bestands (de)compressie, code 1001: Bestand te groot om uit te pakken: ",
         "Het update-archief kan niet worden uitgepakt."},
        {"disk limit", {}, freeSpace(qint64(1) << 20),
         "Er is een fout opgetreden tijdens de bestands (de)compressie, code 1002: Onvoldoende vrije schijfruimte: "
         "het uitpakken vraagt ",
         "Het update-archief kan niet worden uitgepakt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds with libzip an archive holding only the group file.
        if (QByteArray(c.what) == "no article file") {
            QFile::remove(hostCopy);
            int err = 0;
            zip_t* z = zip_open(QFile::encodeName(hostCopy).constData(), ZIP_CREATE, &err);
            ASSERT_NE(z, nullptr);
            // Static, because libzip reads a buffer source when the archive is closed, not when it
            // is added. sizeof - 1 leaves out the terminating NUL.
            static const char groups[] = "nieuwe groepen";
            zip_file_add(z, "GRPINFO.TXT", zip_source_buffer(z, groups, sizeof groups - 1, 0), 0);
            ASSERT_EQ(zip_close(z), 0);
        } else {
            writeFile(hostCopy, c.served.isEmpty() ? whole : c.served);
        }
        // Set before restart; each session takes the limits at the time it runs.
        limits = c.limits;
        restart();
        writeOldFiles();
        ui.allowUnexpectedOkMessages(true);
        EXPECT_FALSE(runUpdate());
        const QStringList texts = ui.messageTexts();
        ASSERT_GE(texts.size(), 2) << texts.join('|').toStdString();
        // The download itself succeeds in every case; only what follows fails.
        EXPECT_EQ(texts.first(), "SysteemMelding: * DOWNLOAD OK: VDCDINFO.ZIP");
        // With an unpack error there are exactly three messages: download OK, the unpack error,
        // and the problem.
        if (*c.unpackError) {
            ASSERT_EQ(texts.size(), 3) << texts.join('|').toStdString();
            EXPECT_TRUE(texts[1].startsWith(QString::fromUtf8(c.unpackError))) << texts[1].toStdString();
        }
        // The closing message joins the problem, a blank line and the kept-files text.
        EXPECT_EQ(texts.last(), QString::fromUtf8(c.problem) + "\n\n" + UpdateFiles::keptMessage);
        expectOldFiles();
        EXPECT_EQ(filesUnder(data), withLockFile({"ADDIINFO.TXT", "ALTEINFO.TXT", "GRPINFO.TXT", "VDCDINFO", "VDCDINFO.ZIP"}));
        EXPECT_TRUE(imported.isEmpty());
        EXPECT_EQ(window.enabled.last(), true);
    }
}

namespace {
// Holds the test's capturing lambda, so the captureless hook set on UpdateFiles can call it.
std::function<void(int)> duringSwap;
}

// A second copy starting an update of the same folder while the first one swaps its files
// in: it changes nothing and says so; the first finishes with its files whole.
TEST_F(HostFiles, TwoUpdatesOfOneFolderTakeTurns)
{
    start();
    writeOldFiles();
    RecordingWindow secondWindow;
    QStringList secondMessages;
    bool secondRan = true;
    // At swap step 1 only, a second session on its own link runs an update of the same folder. Its
    // lock wait of 300 ms lets it give up quickly.
    duringSwap = [&](int step) {
        if (step != 1)
            return;
        HostLink second(clock);
        second.setHostValues(link->hostValues());
        second.setSettings(link->settings());
        secondWindow.link = &second;
        CatalogUpdateSession::Options o;
        o.downloadDirectory = data;
        o.settingsFile = dir.file("VANDREL4.INI");
        o.lockWaitMs = 300;
        CatalogUpdateSession session(second, secondWindow, o);
        session.setImport([this](const QString& d) { imported << "tweede " + d; });
        // Only the messages shown during the second run are kept for it.
        const qsizetype before = ui.messageTexts().size();
        secondRan = session.run();
        secondMessages = ui.messageTexts().mid(before);
        // The second link dies when this lambda returns, so the window must not keep pointing at
        // it.
        secondWindow.link = nullptr;
    };
    UpdateFiles::afterSwapStep = [](int step) { duringSwap(step); };
    ui.allowUnexpectedOkMessages(true);
    const bool firstRan = runUpdate();
    // Both hooks are cleared before any check, so no later test calls into this test's captures.
    UpdateFiles::afterSwapStep = nullptr;
    duringSwap = nullptr;

    // The second copy is refused with the busy message and never touched its window. The first
    // copy imports its own folder once.
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(secondMessages, QStringList{UpdateLock::busyMessage(data)});
    EXPECT_TRUE(secondWindow.enabled.isEmpty()) << "the second copy never started a session";
    EXPECT_TRUE(firstRan);
    EXPECT_EQ(imported, QStringList{data});
    EXPECT_EQ(ui.messageTexts(), (QStringList{"SysteemMelding: * DOWNLOAD OK: VDCDINFO.ZIP", UpdateLock::busyMessage(data)}));
    for (const char* name : updateFiles)
        EXPECT_NE(readFile(data + name), "oud") << name;
    EXPECT_EQ(filesUnder(data), (QStringList{"ADDIINFO.TXT", "ALTEINFO.TXT", "GRPINFO.TXT", "VDCDINFO", "VDCDINFO.LCK",
                                             "VDCDINFO.ZIP"}));

    // Once the first is done the folder is free again.
    UpdateLock lock;
    // After the first run the lock can be taken again, so it was released.
    EXPECT_EQ(lock.tryLock(data), UpdateLock::Result::Taken);
}

// Missing, empty and folder paths cannot be read. The three files after them read well but hold no
// order line. None of the six is sent or deleted; only the last, good order goes to the host.
TEST_F(HostFiles, AnOrderFileThatCannotBeReadIsNeitherSentNorDeleted)
{
    const QString missing = dir.file("orders/weg.vdb");
    const QString empty = dir.file("orders/leeg.vdb");
    const QString folder = dir.file("orders/map.vdb");
    const QString good = dir.file("orders/goed.vdb");
    // Files that read well but hold no order line are not sent either.
    const QString ctrlZ = dir.file("orders/ctrlz.vdb");
    const QString blank = dir.file("orders/blank.vdb");
    const QString headerOnly = dir.file("orders/kop.vdb");
    writeFile(ctrlZ, "\x1a");
    writeFile(blank, "\r\n\r\n  \r\n\r\n");
    writeFile(headerOnly, "Afhalen\r\n11-12-2026\r\n\r\nTrue\r\n0\r\n1000012\r\nKnie\r\n0,00\r\n0,00\r\r\x1a");
    writeFile(empty, {});
    QDir().mkpath(folder);
    writeFile(good, "Afhalen\r\n11-12-2026\r\n\r\nTrue\r\n3\r\n1000012\r\nKnie 22 mm\r\n4,20\r\n3,00\r\x1a");
    start();
    ui.allowUnexpectedOkMessages(true);
    OrderUploadSession::Options o;
    o.customerNumber = "0012345";
    o.orderIntake = "5388100";
    o.orderRestart = "5388101";
    OrderUploadSession session(*link, window, o);
    // Passed in this order, so the messages follow it with the good order last.
    session.run({missing, empty, folder, ctrlZ, blank, headerOnly, good});

    const QStringList texts = ui.messageTexts();
    ASSERT_EQ(texts.size(), 7) << texts.join('|').toStdString();
    // The first three messages say the file cannot be read, and the next three say it holds no
    // order lines. All six end with the not-sent text under the same title.
    for (int i = 0; i < 6; ++i) {
        const QString path = QDir::toNativeSeparators(QStringList{missing, empty, folder, ctrlZ, blank, headerOnly}[i]);
        const QString start = i < 3 ? "Het orderbestand \"" + path + "\" kan niet worden gelezen: "
                                    : "Het orderbestand \"" + path + "\" bevat geen bestelregels.";
        EXPECT_TRUE(texts[i].startsWith(start)) << texts[i].toStdString();
        EXPECT_TRUE(texts[i].endsWith("\n\nDeze order is niet verzonden; het bestand blijft bewaard."));
        EXPECT_EQ(ui.messages()[i].title, "Verzenden bestelling");
    }
    EXPECT_TRUE(texts[1].contains("het bestand is leeg"));
    EXPECT_EQ(texts[6], "De bestelde artikelen zijn verwerkt in Orbisnet");
    for (const QString& kept : {ctrlZ, blank, headerOnly})
        EXPECT_TRUE(QFile::exists(kept)) << kept.toStdString();
    const QByteArray sent = fromProgram("tcp");
    // Only the good order was sent, with one account line.
    EXPECT_EQ(sent.count("TM TO 5388100"), 1);
    EXPECT_EQ(sent.count("%VANDRELACCOUNT:"), 1);
    EXPECT_TRUE(sent.contains("Knie 22 mm\r\n"));
    EXPECT_TRUE(QFile::exists(empty));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Deleted only because the host stored it.
    EXPECT_FALSE(QFile::exists(good)) << "the order the host stored is deleted";
}

} // namespace

namespace {

// A test that puts the databases on the server leaves the next test the local files.
struct BackToFiles {
    // As a destructor it also runs when an ASSERT leaves the test early.
    ~BackToFiles()
    {
        Database::closeAll();
        selectFileEngine();
    }
};

// While another seat holds the office's catalog-update lock, this seat refuses before connecting.
// Once the lock is released, it asks for changes since the office's date.
TEST_F(HostFiles, OnTheOfficeServerASecondUpdaterChangesNothingAndTheDateIsTheOffices)
{
    VANDREL_REQUIRE_PG(pg);
    BackToFiles backToFiles;
    // Each test gets a freshly created database on the server.
    selectEngine(pg->settings(pg->createDatabase()));
    BuildOrdersDatabase(dir.path()); // any database of the office holds its locks and values
    // Two connections to one office database stand for two seats.
    auto otherSeat = Database::open(dir.file("VD-ORDR4.MDB"));
    auto thisSeat = Database::open(dir.file("VD-ORDR4.MDB"));
    ASSERT_TRUE(otherSeat && thisSeat);
    officeDb = thisSeat.get();
    OfficeLock otherUpdate;
    // The other seat's catalog-update hold is taken before this seat starts.
    ASSERT_EQ(otherUpdate.tryTake(otherSeat.get(), OfficeLock::Kind::CatalogUpdate, "catalogus"), OfficeLock::Outcome::Taken);
    start();
    writeOldFiles();
    // The settings file holds a date of its own, which must not be sent once the office has a
    // date.
    writeFile(dir.file("VANDREL4.INI"), "[Updates]\r\nLastProducts=19990101\r\n");
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(runUpdate());
    EXPECT_EQ(ui.messageTexts(), QStringList{CatalogUpdateSession::anotherSeatUpdatingMessage});
    // Nothing at all went to the host.
    EXPECT_TRUE(fromProgram("tcp").isEmpty()) << "not even connected";
    expectOldFiles();
    EXPECT_TRUE(imported.isEmpty());

    // The other seat's update is done and has noted the office's date: this seat asks for
    // the changes since then, not since its own settings file's date.
    ASSERT_TRUE(OfficeValues(otherSeat.get()).write(OfficeValues::lastProducts, "20261115"));
    otherUpdate.release();
    ui.clearRecorded();
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(runUpdate()) << ui.messageTexts().join('|').toStdString();
    // The office's date was sent and the settings file's date was not.
    EXPECT_TRUE(fromProgram("tcp").contains("20261115"));
    EXPECT_FALSE(fromProgram("tcp").contains("19990101"));
    EXPECT_EQ(imported, QStringList{data});
    // Held only while it ran.
    EXPECT_EQ(otherUpdate.tryTake(otherSeat.get(), OfficeLock::Kind::CatalogUpdate, "catalogus"), OfficeLock::Outcome::Taken);
}

// The other seat's lock names the order by a different folder and letter case, yet still blocks
// this seat's file. The free order is sent and deleted.
TEST_F(HostFiles, AnOrderOpenOnAnotherSeatIsNeitherSentNorDeleted)
{
    VANDREL_REQUIRE_PG(pg);
    BackToFiles backToFiles;
    selectEngine(pg->settings(pg->createDatabase()));
    BuildOrdersDatabase(dir.path());
    auto otherSeat = Database::open(dir.file("VD-ORDR4.MDB"));
    auto thisSeat = Database::open(dir.file("VD-ORDR4.MDB"));
    ASSERT_TRUE(otherSeat && thisSeat);
    const QString held = dir.file("orders/jansen.vdb");
    const QString free = dir.file("orders/goed.vdb");
    const QByteArray order = "Afhalen\r\n11-12-2026\r\n\r\nTrue\r\n3\r\n1000012\r\nKnie 22 mm\r\n4,20\r\n3,00\r\x1a";
    writeFile(held, order);
    writeFile(free, order);
    OfficeLock otherWindow;
    ASSERT_EQ(otherWindow.tryTake(otherSeat.get(), OfficeLock::Kind::OrderFile, "/mnt/k/orders/JANSEN.vdb"),
              OfficeLock::Outcome::Taken);
    start();
    ui.allowUnexpectedOkMessages(true);
    OrderUploadSession::Options o;
    o.customerNumber = "0012345";
    o.orderIntake = "5388100";
    o.orderRestart = "5388101";
    OrderUploadSession session(*link, window, o);
    // Without the office database the session would not see the other seat's lock.
    session.setOfficeDatabase(thisSeat.get());
    session.run({held, free});

    const QStringList texts = ui.messageTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], "Het orderbestand \"" + QDir::toNativeSeparators(held)
                            + "\" is in gebruik op een andere werkplek of in een ordervenster.\n\n"
                              "Deze order is niet verzonden; het bestand blijft bewaard.");
    // Only the free order reached the host.
    EXPECT_EQ(fromProgram("tcp").count("TM TO 5388100"), 1);
    EXPECT_TRUE(QFile::exists(held));
    EXPECT_FALSE(QFile::exists(free));
    // The upload let go of what it held: the order sent is free for the other seat.
    OfficeLock again;
    // The lock on the sent order can be taken again, so the upload released it.
    EXPECT_EQ(again.tryTake(otherSeat.get(), OfficeLock::Kind::OrderFile, free), OfficeLock::Outcome::Taken);
}

} // namespace

// When the hold is dropped during the download, the session takes it again if nobody else did. If
// another seat took it meanwhile, the update is not imported.
TEST_F(HostFiles, OnTheOfficeServerAHoldLostDuringTheDownloadIsTakenAgainOrTheUpdateIsNotImported)
{
    VANDREL_REQUIRE_PG(pg);
    BackToFiles backToFiles;
    const QString database = pg->createDatabase();
    selectEngine(pg->settings(database));
    BuildOrdersDatabase(dir.path());
    auto otherSeat = Database::open(dir.file("VD-ORDR4.MDB"));
    auto thisSeat = Database::open(dir.file("VD-ORDR4.MDB"));
    ASSERT_TRUE(otherSeat && thisSeat);
    officeDb = thisSeat.get();
    // One round where nobody interferes and one where the other seat takes the hold.
    for (const bool otherSeatTakesIt : {false, true}) {
        SCOPED_TRACE(otherSeatTakesIt ? "another seat began meanwhile" : "nobody else");
        restart();
        writeOldFiles();
        OfficeLock otherUpdate;
        // While the download's closing message is shown, this seat's connection to the
        // server drops (and with it the hold); its next statement reconnects.
        ui.onMessage([&](const Message& m) {
            if (!m.text.contains(QLatin1String("DOWNLOAD OK")))
                return;
            ASSERT_TRUE(pg->execute(QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_locks "
                                                   "WHERE locktype = 'advisory' AND granted"),
                                    database));
            if (otherSeatTakesIt) {
                ASSERT_EQ(otherUpdate.tryTake(otherSeat.get(), OfficeLock::Kind::CatalogUpdate, "catalogus"),
                          OfficeLock::Outcome::Taken);
            }
        });
        // A second OK answer is needed for the lost-hold message when the other seat takes over.
        ui.expectMessage(MsgAnswer::Ok);
        if (otherSeatTakesIt)
            ui.expectMessage(MsgAnswer::Ok);
        const bool done = runUpdate();
        // The hook is cleared so the next round does not run it.
        ui.onMessage({});
        // The run succeeds only when nobody else took the hold.
        EXPECT_EQ(done, !otherSeatTakesIt) << ui.messageTexts().join('|').toStdString();
        if (otherSeatTakesIt) {
            EXPECT_TRUE(imported.isEmpty());
            EXPECT_EQ(ui.messageTexts().last(), CatalogUpdateHold::lostMessage);
        } else {
            EXPECT_EQ(imported, QStringList{data});
        }
    }
}
