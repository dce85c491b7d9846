// Host sessions that survive the user and the host: the "Modemcommunicatie" window closed
// in every phase of the real sessions the main window starts, a lost call on a port
// without a carrier line, and a host that sends without end.
#include "hostsimfixture.h"
#include "peakmemory.h"

#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "app/hostsessions.h"
#include "browser/datacontrol.h"
#include "browser/frmartinfo.h"
#include "hostlink/bbs.h"
#include "hostlink/catalogupdate.h"
#include "hostlink/hostvalues.h"
#include "hostlink/linkhelpers.h"
#include "hostlink/obxfer.h"
#include "hostlink/orderupload.h"
#include "hostlink/sessionwindow.h"
#include "tools/demodata/updatearchive.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <functional>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// Makes the parent folders first, so a path such as orders/b.vdb under the test folder works
// before that folder exists. The ASSERT inside a void helper ends only this helper, not the
// calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A small order file with one order line: CRLF-separated fields closed by a lone CR and Ctrl-Z
// (0x1a). The tests that upload an order write it to disk and pass its path.
const QByteArray order = "Afhalen\r\n11-12-2026\r\n\r\nTrue\r\n3\r\n1000012\r\nKnie 22 mm\r\n4,20\r\n3,00\r\x1a";

// Finds the session window by casting each top-level widget. It returns the first BBS found, or
// nullptr when there is none, which is how the end checks see that the window was destroyed.
BBS* hostLinkWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* bbs = qobject_cast<BBS*>(w))
            return bbs;
    return nullptr;
}

// The main window with its sessions as the program starts them, against the simulator.
struct ClosingTheWindow : HostSimFixture {
    // Owned here, created in start() and destroyed with the fixture.
    std::unique_ptr<FrmArtinfo> mainWindow;
    // A QPointer turns null when its widget is deleted, so the end check can tell whether closing
    // the session window took this window down with it.
    QPointer<QWidget> orderWindow; // another document window that must outlive the session
    // The download folder with a trailing slash. It is also set as the product file location, and
    // the tests look for a leftover archive there.
    QString data;
    QString zip;
    // With interval 0 it fires each time the event loop has no pending events. This samples the
    // status line between events, but only while the running session spins the loop.
    QTimer watcher;
    // When the window is to be closed: true for the status text (or, with an empty text,
    // for a look between two events) that marks the phase.
    std::function<bool(const QString& status)> closeWhen;
    // The wait between seeing the phase and closing. The modem download tests use 200 ms so the
    // transfer is partly done when the window goes.
    int closeDelayMs = 0;
    // Set once, so only one close is scheduled even though the watcher keeps firing after the
    // phase is seen.
    bool closed = false;
    // Both flags are taken in the instant before the close, not when the phase is first seen.
    bool windowEnabledWhenClosed = false;
    bool mainWindowDisabledWhenClosed = false;
    // Snapshots of the process-wide settings. start() and the constructor overwrite them, and the
    // destructor puts them back for the next test.
    const CommSettings savedSettings = commSettings();
    const QString savedProductFile = programState().productFile;

    // Builds a 40-article update archive for the simulator to serve and sends prints into the test
    // folder.
    ClosingTheWindow()
    {
        data = dir.file("data") + QLatin1Char('/');
        QDir().mkpath(data);
        // Set before the main window exists, so its sessions use this folder.
        programState().productFile = data;
        zip = dir.file("host/VDCDINFO.ZIP");
        demodata::Options options;
        options.articles = 40;
        options.date = QDate(2026, 11, 1);
        EXPECT_TRUE(demodata::writeUpdateArchive(zip, options));
        config.zipFile = zip;
        config.ordersDir = dir.file("host-orders");
        // Small blocks give the download several blocks, so a fault after block 2 lands
        // mid-transfer.
        config.sessions.blockSize = 1000;
        // Prints go into the test folder, where the receipt test finds the PDF named in its
        // message.
        qputenv("VANDREL_PRINT_DIR", dir.file("prints").toLocal8Bit());
        // OK-answered messages need not be announced one by one, since each phase ends with its
        // own message, checked afterwards.
        ui.allowUnexpectedOkMessages(true);
    }
    // Clears the print variable and restores the snapshots, whatever the test did.
    ~ClosingTheWindow() override
    {
        qunsetenv("VANDREL_PRINT_DIR");
        commSettings() = savedSettings;
        programState().productFile = savedProductFile;
    }

    // The simulator, the installation's host values and communication settings for it,
    // the main window and an order window beside it.
    void start(bool modem, const QString& transfer = QStringLiteral("OBxfer"))
    {
        startHost();
        // The host values are read from the settings file. The customer number written here is
        // checked later, padded, in what the program sent.
        const QString ini = settingsFileName();
        PrivateProfile::writeString("Orbisnet", "TraceAddress", sim->traceAddress(), ini);
        PrivateProfile::writeString("Orbisnet", "HostPort", QString::number(sim->tcpPort()), ini);
        PrivateProfile::writeString("Orbisnet", "CustomerNumber", "12345", ini);
        // Starts from the link's settings, which startHost made, and changes only the line and the
        // transfer program. Storing them as the global settings lets the main window's own
        // sessions use them.
        CommSettings s = link->settings();
        s.setModemName(modem ? sim->ptyPath() : CommSettings::ViaInternet);
        s.setFileTransfer(transfer);
        commSettings() = s;
        // Shown so it can be disabled and enabled again during a session.
        mainWindow = std::make_unique<FrmArtinfo>(MainWindowServices{});
        mainWindow->show();
        // Has no parent and is deleted on close. The end check expects it still visible, then
        // deletes it itself.
        orderWindow = new QWidget;
        orderWindow->setAttribute(Qt::WA_DeleteOnClose);
        orderWindow->setObjectName("FrmBestel");
        orderWindow->show();

        // The user's hand: looks at the window between events, closes it in the phase.
        watcher.setInterval(0);
        // Does nothing until a session window exists and closeWhen accepts its current status
        // text. closeWhen may also ignore the text and look at other state.
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            BBS* bbs = hostLinkWindow();
            if (closed || !bbs || !closeWhen || !closeWhen(bbs->statusLine()->text()))
                return;
            closed = true;
            // With the BBS as context object, the delayed close is dropped if that window is
            // destroyed before the delay runs out.
            QTimer::singleShot(closeDelayMs, bbs, [this, bbs] {
                // The session window must still be usable while the main window is disabled during
                // the session.
                windowEnabledWhenClosed = bbs->isEnabled();
                mainWindowDisabledWhenClosed = !mainWindow->isEnabled();
                bbs->close();
            });
        });
        // Started here but fires only once a session spins the event loop.
        watcher.start();
    }

    // Common checks after a close: the phase was reached, the enable states were right at close
    // time and again afterwards, the expected last message was shown, and only the session window
    // is gone.
    void expectSessionEndedWell(const QString& lastMessage)
    {
        // Stopped first so no second close can be scheduled during the checks.
        watcher.stop();
        EXPECT_TRUE(closed) << "the phase was never reached";
        EXPECT_TRUE(windowEnabledWhenClosed) << "the window is not greyed while the session runs";
        EXPECT_TRUE(mainWindowDisabledWhenClosed);
        EXPECT_TRUE(mainWindow->isEnabled());
        ASSERT_FALSE(ui.messageTexts().isEmpty());
        // On failure it prints every message joined by '|', to show which path the session took.
        EXPECT_EQ(ui.messageTexts().last(), lastMessage) << ui.messageTexts().join('|').toStdString();
        // Closing the window must never surface as a line-device error message.
        for (const Message& m : ui.messages())
            EXPECT_NE(m.title, "TAPI foutmelding:") << m.text.toStdString();
        // The session window is deleted with deleteLater, so pending deferred deletes are run
        // before checking that it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(hostLinkWindow(), nullptr);
        ASSERT_FALSE(orderWindow.isNull()) << "other windows stay";
        EXPECT_TRUE(orderWindow->isVisible());
        // Deleted by hand because it has no parent and was never closed.
        delete orderWindow.data();
    }
};

// The last message for a close before the login completes.
const QString noConnection = QStringLiteral("Er kon geen verbinding worden gemaakt, controleer uw instellingen");
// The last message for a close after login, while a command or an order is in progress.
const QString lost = QStringLiteral("SysteemMelding: De verbinding werd verbroken");
// The last message for a close during a file transfer.
const QString lostLater = QStringLiteral("SysteemMelding: Verbinding werd onverwacht verbroken");

// Modem line: the close happens while the number is being dialled.
TEST_F(ClosingTheWindow, WhileDialling)
{
    start(true);
    closeWhen = [](const QString& s) { return s == "Opbellen Orbisnet..."; };
    runCatalogUpdate(*mainWindow, clock);
    expectSessionEndedWell(noConnection);
}

// Over the internet no separate login failure may follow the close.
TEST_F(ClosingTheWindow, WhileLoggingInOverTheInternet)
{
    start(false);
    closeWhen = [](const QString& s) { return s == "Bezig met inloggen..."; };
    runCatalogUpdate(*mainWindow, clock);
    expectSessionEndedWell(noConnection);
    EXPECT_EQ(ui.messageTexts().filter("Login Failed").size(), 0);
}

// Matches by prefix because the login status can carry more text. The order upload runs with no
// files, so only the login is exercised.
TEST_F(ClosingTheWindow, WhileLoggingInOverTheModem)
{
    start(true);
    closeWhen = [](const QString& s) { return s.startsWith("Bezig met inloggen"); };
    runOrderUpload(*mainWindow, {}, clock);
    expectSessionEndedWell(noConnection);
}

// Closed after login, while the update is being requested.
TEST_F(ClosingTheWindow, WhilePreparingTheUpdate)
{
    start(false);
    closeWhen = [](const QString& s) { return s == "Aanvragen update..."; };
    runCatalogUpdate(*mainWindow, clock);
    expectSessionEndedWell(lost);
}

// Over the internet the close comes at the first progress text of the download.
TEST_F(ClosingTheWindow, DuringAnObxferDownloadOverTheInternet)
{
    start(false);
    // The prefix names the archive and the transfer; the rest of the text changes with progress.
    closeWhen = [](const QString& s) { return s.startsWith("Ontvangen VDCDINFO.ZIP via OB-XFER, "); };
    runCatalogUpdate(*mainWindow, clock);
    expectSessionEndedWell(lostLater);
    EXPECT_FALSE(QFile::exists(data + "VDCDINFO.ZIP")) << "the partial download is deleted";
}

TEST_F(ClosingTheWindow, DuringAnObxferDownloadOverTheModem)
{
    // The host waits after block 2 until the program asks again: the window closes while
    // the download is half done.
    ASSERT_TRUE(hostsim::applyFault(config, "silence-after-block=2", nullptr));
    // Over the modem the host goes quiet after block 2, and the window is closed 200 ms after the
    // download status appears.
    start(true);
    closeWhen = [](const QString& s) { return s == "Bezig met download..."; };
    closeDelayMs = 200;
    // Taken before the run, to show the list caption is the same afterwards.
    const QString listCaption = mainWindow->data3()->caption();
    runCatalogUpdate(*mainWindow, clock);
    expectSessionEndedWell(lostLater);
    EXPECT_FALSE(QFile::exists(data + "VDCDINFO.ZIP"));
    // The download's progress went to the status line; it names the list again.
    EXPECT_EQ(mainWindow->data3()->caption(), listCaption);
}

// The simulator's serial side stays silent, so the ZMODEM transfer stalls in its download phase
// until the close ends it.
TEST_F(ClosingTheWindow, DuringAZmodemTransfer)
{
    ASSERT_TRUE(hostsim::applyFault(config, "serial-silence", nullptr));
    start(true, "ZMODEM");
    closeWhen = [](const QString& s) { return s == "Bezig met download..."; };
    closeDelayMs = 200;
    runCatalogUpdate(*mainWindow, clock);
    expectSessionEndedWell(lostLater);
}

// Closed while the order is being sent; the status names the file after the opening quote.
TEST_F(ClosingTheWindow, WhileSendingAnOrder)
{
    const QString file = dir.file("orders/b.vdb");
    writeFile(file, order);
    start(false);
    // The prefix ends at the quote that opens the order's name.
    closeWhen = [](const QString& s) { return s.startsWith("Verzenden bestelling \""); };
    runOrderUpload(*mainWindow, {file}, clock);
    expectSessionEndedWell(lost);
}

// Closed right after the order went through, so the session must still end well and announce the
// printed receipt.
TEST_F(ClosingTheWindow, AfterTheReceiptPrint)
{
    const QString file = dir.file("orders/b.vdb");
    writeFile(file, order);
    start(false);
    // The order is stored, its receipt printed and its file deleted: close right then.
    closeWhen = [file](const QString&) { return !QFile::exists(file); };
    runOrderUpload(*mainWindow, {file}, clock);
    // Checked by hand because this path ends with two messages, not one last message.
    watcher.stop();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(mainWindow->isEnabled());
    // Without a printer the receipt is a PDF, announced once the host is done with.
    const QStringList texts = ui.messageTexts();
    // Exactly two: the lost connection, then the PDF notice, in that order.
    ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], lost);
    EXPECT_TRUE(texts[1].startsWith("De afdruk is opgeslagen als PDF-bestand: ")) << texts[1].toStdString();
    // The PDF's path is the text after ": ", and the file must exist there.
    EXPECT_TRUE(QFile::exists(texts[1].mid(texts[1].indexOf(": ") + 2)));
    // The customer number of the installation went padded to seven digits.
    EXPECT_TRUE(fromProgram("tcp").contains("%VANDRELACCOUNT:0012345\r\n"));
}

// ---------------------------------------------------------------------------------------
// A lost call and a host that sends without end, on the session classes
// ---------------------------------------------------------------------------------------

struct RecordingWindow final : SessionWindow {
    // One entry per setMainWindowEnabled call. The tests check that the last entry is true,
    // meaning the main window was enabled again at the end.
    QList<bool> enabled;
    HostLink* link = nullptr;
    void setMainWindowEnabled(bool on) override { enabled << on; }
    void setStatusCaption(const QString&) override {}
    // Forwards to the link only when a test has set one; with none, unloading does nothing.
    void unloadHostLink() override
    {
        if (link)
            link->unload();
    }
};

// Runs the catalog update session directly against the simulator, with no main window, so faults
// on the line can be checked on their own.
struct HostFaults : HostSimFixture {
    RecordingWindow window;
    QString data;
    QList<quint32> receiveLamp;

    HostFaults()
    {
        data = dir.file("data") + QLatin1Char('/');
        QDir().mkpath(data);
        const QString zip = dir.file("host/VDCDINFO.ZIP");
        demodata::Options options;
        options.articles = 40;
        EXPECT_TRUE(demodata::writeUpdateArchive(zip, options));
        config.zipFile = zip;
        config.ordersDir = dir.file("host-orders");
        // Smaller blocks than the window tests use, so a drop after block 3 still lands
        // mid-download.
        config.sessions.blockSize = 500;
    }
    void start(bool modem)
    {
        // The modem case starts the simulator with its modem and then points the link at the
        // simulator's pseudo-terminal.
        startHost(modem ? QStringLiteral("modem") : QString());
        if (modem) {
            CommSettings s = link->settings();
            s.setModemName(sim->ptyPath());
            link->setSettings(s);
        }
        window.link = link.get();
        // Records every colour the receive lamp takes, in order, for the lamp checks.
        QObject::connect(link.get(), &HostLink::lampChanged, [this](int lamp, quint32 colour) {
            if (lamp == HostLink::Receive)
                receiveLamp << colour;
        });
    }
    // Each call builds a fresh session on the stack, so no state is carried from one run to the
    // next. obxferSilenceMs is the silence after which a block download gives up.
    bool runUpdate()
    {
        CatalogUpdateSession::Options o;
        o.downloadDirectory = data;
        o.settingsFile = dir.file("VANDREL4.INI");
        o.obxferSilenceMs = 2000;
        CatalogUpdateSession session(*link, window, o);
        return session.run();
    }
};

// The simulator drops the call after block 3; without a carrier line the session must still see
// the loss and delete the partial archive.
TEST_F(HostFaults, ACallLostDuringAModemObxferDownloadIsNoticed)
{
    // A pseudo-terminal has no carrier line: only the modem's "NO CARRIER" tells.
    ASSERT_TRUE(hostsim::applyFault(config, "drop-after-block=3", nullptr));
    start(true);
    // Guards the premise: if the port reported carrier, the test would not exercise the modem-text
    // path.
    ASSERT_FALSE(link->comm().reportsCarrier());
    // Exactly one OK-answered message is expected.
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(runUpdate());
    EXPECT_EQ(ui.messageTexts(), QStringList{"SysteemMelding: Verbinding werd onverwacht verbroken"});
    EXPECT_FALSE(QFile::exists(data + "VDCDINFO.ZIP"));
    EXPECT_FALSE(IsConnected(*link));
    // The header's and the blocks' acknowledgements, and no asking again after the loss.
    EXPECT_LE(fromProgram("modem").count(obxfer::BuildFrame("NU01")), 4);
    EXPECT_EQ(fromProgram("modem").count(obxfer::BuildFrame("NU03")), 0);
    EXPECT_EQ(window.enabled.last(), true);
    // The block download read the port itself: yellow while reading, light grey after.
    EXPECT_TRUE(receiveLamp.contains(HostLink::LampYellow));
    EXPECT_TRUE(receiveLamp.contains(HostLink::LampGrey));
}

// Each flood fault must end the session with the message for the limit it crosses. The receive
// buffer must stay bounded, and no archive may be left.
TEST_F(HostFaults, AHostThatSendsWithoutEndEndsTheSessionWithItsReason)
{
    const QString tooLong = QStringLiteral("SysteemMelding: Orbisnet stuurt een regel van meer dan 8192 tekens. "
                                           "De verbinding is verbroken.");
    const struct {
        const char* fault;
        QString message;
    } cases[] = {
        {"login-endless-line", tooLong},
        {"endless-line", tooLong},
        {"flood-lines", QStringLiteral("SysteemMelding: Orbisnet stuurt meer gegevens dan verwerkt kunnen worden "
                                       "(meer dan 1 MB). De verbinding is verbroken.")},
        {"endless-frame", QStringLiteral("SysteemMelding: Orbisnet stuurt een blok van meer dan 256 kB. "
                                         "De download is afgebroken en de verbinding verbroken.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Resetting the session config keeps one case's fault from carrying into the next.
        config.sessions = {};
        ASSERT_TRUE(hostsim::applyFault(config, c.fault, nullptr));
        // Recorded messages and enable calls are cleared, and start() brings up a fresh simulator
        // for each case.
        ui.clearRecorded();
        window.enabled.clear();
        start(false);
        ui.expectMessage(MsgAnswer::Ok);
        EXPECT_FALSE(runUpdate());
        EXPECT_EQ(ui.messageTexts(), QStringList{c.message});
        // value(0) yields an empty message when none was shown, so this fails cleanly instead of
        // crashing.
        EXPECT_EQ(ui.messages().value(0).title, CatalogUpdateSession::messageTitle);
        EXPECT_FALSE(IsConnected(*link));
        // What arrives is bounded by the limit; a line reader may put back as much again.
        EXPECT_LE(link->receiveBuffer().size(), 2 * ReceiveBuffer::defaultLimit);
        EXPECT_FALSE(QFile::exists(data + "VDCDINFO.ZIP"));
        EXPECT_EQ(window.enabled.last(), true);
    }
}

// ZMODEM on the serial line needs an external rz program found through PATH. Pointing PATH at an
// empty folder makes it missing.
TEST_F(HostFaults, WithoutLrzszTheSerialTransferSaysSo)
{
    start(true);
    CommSettings s = link->settings();
    s.setFileTransfer("ZMODEM");
    link->setSettings(s);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.file("empty").toLocal8Bit());
    ui.expectMessage(MsgAnswer::Ok);
    const bool ran = runUpdate();
    // Restored before any check, so the environment is back whatever the result.
    qputenv("PATH", path);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ui.messageTexts(), QStringList{CatalogUpdateSession::transferProgramMissing("rz")});
    EXPECT_FALSE(IsConnected(*link));
}

// A host that floods complete OB-XFER frames, run as a program of its own so that only
// the session's memory is measured: it stays bounded over the internet and the modem, and
// the call ends with the session's reason.
TEST(HostFlood, CompleteFramesKeepTheSessionsMemoryBounded)
{
    // Any one of these is accepted as the first message, because which limit trips first depends
    // on timing.
    const QStringList reasons = {
        QStringLiteral("SysteemMelding: Orbisnet stuurt meer gegevens dan verwerkt kunnen worden (meer dan 1 MB). "
                       "De verbinding is verbroken."),
        QStringLiteral("SysteemMelding: Orbisnet stuurt geen blokken meer. De download is afgebroken en de "
                       "verbinding verbroken."),
        QStringLiteral("Het ontvangen bestand is groter dan aangekondigd!"),
        // A host this busy sending may also stop taking our acknowledgements.
        QStringLiteral("SysteemMelding: Orbisnet neemt de verzonden gegevens niet af. De verbinding is verbroken."),
    };
    const struct {
        const char* fault;
        bool modem;
    } cases[] = {{"flood-blocks", false}, {"flood-frames", false}, {"flood-frames", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.modem ? " modem" : " internet"));
        // Everything per case is local, so each case starts from a clean folder, user interface
        // and simulator.
        TestDir dir;
        ScriptedUi ui;
        QProcess sim;
        // Port 0 lets the simulator choose free ports, which it prints. --max-seconds ends it even
        // if the kill below is never reached. flood-mb sets how much it sends.
        sim.start(QCoreApplication::applicationDirPath() + "/vandrel-hostsim",
                  {"--port", "0", "--http-port", "0", "--account", "1234567:geheim", "--max-seconds", "120",
                   "--fault", c.fault, "--fault", "flood-mb=512"});
        ASSERT_TRUE(sim.waitForStarted(10000));
        QMap<QString, QString> printed;
        // Reads "name value" lines until three names have arrived, or until 10 s pass with no
        // output.
        while (printed.size() < 3 && sim.waitForReadyRead(10000))
            while (sim.canReadLine()) {
                const QStringList parts = QString::fromLatin1(sim.readLine()).trimmed().split(' ');
                if (parts.size() == 2)
                    printed[parts[0]] = parts[1];
            }
        // The http, tcp and pty values read below must all have been printed.
        ASSERT_EQ(printed.size(), 3);

        ScaledClock clock(20);
        HostLink link(clock);
        HostValues values;
        // Points the link's trace address at the simulator's own HTTP port on the loopback
        // address.
        values.traceAddress = QStringLiteral("http://127.0.0.1:%1/traceip.html").arg(printed["http"]);
        values.hostPort = quint16(printed["tcp"].toUInt());
        link.setHostValues(values);
        CommSettings settings;
        settings.setModemName(c.modem ? printed["pty"] : CommSettings::ViaInternet);
        // The access and private codes match the account the simulator was started with.
        settings.setTelephoneNumber("0201234567");
        settings.setAccessCode("1234567");
        settings.setPrivateCode("geheim");
        settings.setFileTransfer("OBxfer");
        link.setSettings(settings);
        RecordingWindow window;
        window.link = &link;
        CatalogUpdateSession::Options options;
        options.downloadDirectory = dir.path();
        options.settingsFile = dir.file("VANDREL4.INI");
        CatalogUpdateSession session(link, window, options);
        // Two OK answers are ready, because a flood can be followed by a second message.
        ui.expectMessage(MsgAnswer::Ok);
        ui.expectMessage(MsgAnswer::Ok);

        // Created just before run(), so the growth measured is the session's own.
        PeakMemory memory;
        EXPECT_FALSE(session.run());
        // The limit is checked only where peak memory can be read on this platform.
        if (memory.available()) {
            // The host offers 512 MB, and the session must grow by less than 48 MB.
            EXPECT_LT(memory.growthMb(), 48.0);
        }
        ASSERT_FALSE(ui.messageTexts().isEmpty());
        EXPECT_TRUE(reasons.contains(ui.messageTexts().constFirst())) << ui.messageTexts().join('|').toStdString();
        EXPECT_FALSE(IsConnected(link));
        EXPECT_FALSE(QFile::exists(dir.file("VDCDINFO.ZIP")));
        EXPECT_EQ(window.enabled.last(), true);
        // Killed and awaited each case, so no simulator outlives its iteration.
        sim.kill();
        sim.waitForFinished(10000);
    }
}

// ---------------------------------------------------------------------------------------
// The limits and small rules on their own
// ---------------------------------------------------------------------------------------

TEST(ReceiveLimits, TheBufferAndAFrameStayBounded)
{
    // With a limit of 10, eight bytes fit. Of "abcd" only "ab" is kept, and append reports false.
    ReceiveBuffer buffer;
    buffer.setLimit(10);
    EXPECT_TRUE(buffer.append("12345678"));
    EXPECT_FALSE(buffer.append("abcd"));
    EXPECT_EQ(buffer.bytes(), "12345678ab");

    // A frame exactly at frameLimit is accepted.
    obxfer::FrameAccumulator frames;
    const QByteArray whole(obxfer::FrameAccumulator::frameLimit, 'x');
    frames.append(obxfer::BuildFrame(whole));
    QByteArray payload;
    ASSERT_TRUE(frames.takeFrame(payload)) << "a frame of the limit itself passes";
    EXPECT_EQ(payload.size(), whole.size());

    // A frame start with no end, followed by 16 KiB chunks, at most 40 of them or 640 KiB. Each
    // chunk must yield no frame, and overflow must be reached within the loop.
    frames.append(obxfer::frameStart);
    for (int i = 0; i < 40 && !frames.overflowed(); ++i) {
        frames.append(QByteArray(16 * 1024, 'y'));
        EXPECT_FALSE(frames.takeFrame(payload));
    }
    EXPECT_TRUE(frames.overflowed());
    // After overflow nothing is kept pending.
    EXPECT_EQ(frames.pending(), 0);
    // Even a complete small frame is refused once the stream has overflowed, until clear() resets
    // it.
    frames.append(obxfer::BuildFrame("NU01"));
    EXPECT_FALSE(frames.takeFrame(payload)) << "an overflowed stream takes nothing more";
    frames.clear();
    frames.append(obxfer::BuildFrame("NU01"));
    EXPECT_TRUE(frames.takeFrame(payload));
}

// Empty or blank entries become seven zeros. Shorter numbers are trimmed and padded on the left to
// seven digits. Longer entries, or entries with letters, pass unchanged.
TEST(ReceiveLimits, CustomerNumberForTheHost)
{
    const struct {
        const char* entered;
        const char* sent;
    } cases[] = {{"", "0000000"}, {"  ", "0000000"}, {"12345", "0012345"}, {" 1234567 ", "1234567"},
                 {"12345678", "12345678"}, {"AB12", "AB12"}};
    for (const auto& c : cases)
        EXPECT_EQ(HostValues::hostCustomerNumber(c.entered), c.sent) << c.entered;
}

} // namespace
