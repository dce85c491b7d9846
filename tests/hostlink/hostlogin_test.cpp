// Connect and log in against the simulated host: over the internet (mode 3) and through
// a Hayes modem on a pseudo-terminal (mode 1).
#include "hostsimfixture.h"

#include "hostlink/hayesmodem.h"
#include "hostlink/linkhelpers.h"
#include "hostlink/serialtransport.h"

#include <QSocketNotifier>

#include <pty.h>
#include <unistd.h>

#include <memory>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// The failure text for logins through the modem. The internet path shows "Login Failed" instead.
const QString loginFailed =
    QStringLiteral("FOUT: Kan niet inloggen op de host. Controleer toegangscode en privecode!");

using InternetLogin = HostSimFixture;

TEST_F(InternetLogin, LogsInAndExchangesLines)
{
    startHost();
    // Mode 3 logs in over TCP and sends the access code and private code, each ending in CRLF. The
    // carrier lamp shows green while connected and goes off after HangUp.
    ASSERT_TRUE(link->Connect(3));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join('|').toStdString();
    EXPECT_TRUE(IsConnected(*link));
    EXPECT_EQ(link->lamp(HostLink::Carrier), HostLink::LampGreen);
    EXPECT_EQ(fromProgram("tcp"), "1234567\r\ngeheim\r\n");
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("verbinden met 127.0.0.1...")));

    SendLine(*link, "BYE\r\n");
    QByteArray line;
    ReadLine(*link, line, 5);
    EXPECT_EQ(line, "BYE");
    HangUp(*link);
    EXPECT_FALSE(IsConnected(*link));
    EXPECT_EQ(link->lamp(HostLink::Carrier), HostLink::LampOff);
}

// Each status makes the host refuse the account. The link then shows two boxes: the status text as
// a critical message with its title, then "Login Failed" with no icon.
TEST_F(InternetLogin, RefusedAccountsShowTheirMessageThenLoginFailed)
{
    const struct {
        QByteArray status;
        const char* message;
    } cases[] = {
        {"ACEXP", "Het wachtwoord voor deze account is verlopen. Neem kontakt op met de supportdesk van Brisant Design."},
        {"ACPRE", "Uw Account is nog niet geactiveerd. Neem kontakt op met de supportdesk van Brisant Design."},
        {"AXCLU", "Uw Account is (tijdelijk) afgesloten. Neem kontakt op met de supportdesk van Brisant Design."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        // startHost is called for each row, so each host starts with only this account and its
        // status.
        config.accounts = {hostsim::Account{"1234567", "geheim", c.status}};
        startHost();
        ui.clearRecorded();
        ui.expectMessage(MsgAnswer::Ok);
        ui.expectMessage(MsgAnswer::Ok);
        EXPECT_FALSE(link->Connect(3));
        ASSERT_EQ(ui.messages().size(), 2);
        EXPECT_EQ(ui.messages()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(ui.messages()[0].title, QStringLiteral("Internet verbinding"));
        EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Critical);
        EXPECT_EQ(ui.messages()[1].text, QStringLiteral("Login Failed"));
        EXPECT_EQ(ui.messages()[1].icon, MsgIcon::None);
        EXPECT_FALSE(IsConnected(*link));
    }
}

// In both parts the dialogue stops before a login is made. Only "Login Failed" is shown, with no
// account message.
TEST_F(InternetLogin, WrongGreetingOrCodesFailWithoutAnAccountMessage)
{
    // "HELLO" then "READY": the dialogue ends at the missing "LOGIN".
    ASSERT_TRUE(hostsim::applyFault(config, "tcp-hello-ready", nullptr));
    startHost();
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(link->Connect(3));
    EXPECT_EQ(ui.messageTexts(), QStringList{"Login Failed"});
    EXPECT_EQ(fromProgram("tcp"), ""); // no code was sent

    config = {};
    // A "READY" account with a wrong private code gives the same single message as a wrong
    // greeting.
    config.accounts << hostsim::Account{"1234567", "geheim", "READY"};
    startHost();
    setCodes("1234567", "fout");
    ui.clearRecorded();
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(link->Connect(3));
    EXPECT_EQ(ui.messageTexts(), QStringList{"Login Failed"});
}

// When the trace page cannot be fetched, the link makes six HTTP attempts and then shows the
// website message. Nothing is ever sent over TCP.
TEST_F(InternetLogin, UnreachablePageGivesTheWebsiteMessage)
{
    ASSERT_TRUE(hostsim::applyFault(config, "no-traceip", nullptr));
    startHost();
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(link->Connect(3));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Er kon geen verbinding met de website van 127.0.0.1, "
                                                    "controleer uw internet instellingen."));
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Critical);
    // Six attempts, then nothing was connected.
    int requests = 0;
    for (const auto& e : sim->transcript().entries())
        requests += e.channel.startsWith("http") && e.direction == hostsim::Transcript::FromClient;
    EXPECT_EQ(requests, 6);
    EXPECT_EQ(fromProgram("tcp"), "");
}

// Up to fifteen characters after "TraceRoute:" are read. Surrounding spaces are trimmed, so in the
// first case the "y" falls outside the window. Trailing markup is dropped, and a name with letters
// or an empty rest gives an empty result.
TEST(TraceAddress, TakesTheFifteenCharactersAfterTheMarker)
{
    EXPECT_EQ(HostLink::traceAddressFromPage("x TraceRoute: 10.1.2.3      y"), "10.1.2.3");
    EXPECT_EQ(HostLink::traceAddressFromPage("TraceRoute:192.168.100.200"), "192.168.100.200");
    EXPECT_EQ(HostLink::traceAddressFromPage("<p>TraceRoute:127.0.0.1</p>"), "127.0.0.1");
    EXPECT_EQ(HostLink::traceAddressFromPage("TraceRoute:"), "");
    EXPECT_EQ(HostLink::traceAddressFromPage("TraceRoute:host.example"), "");
    EXPECT_EQ(HostLink::traceAddressFromPage("nothing here"), "");
}

// startModem calls this startHost, which hides the fixture's version. It starts the host through
// the base fixture, then sets the link's modem name to the simulator's pseudo-terminal, so that
// Connect(1) dials through it.
struct ModemLogin : HostSimFixture {
    void startModem() { startHost(QStringLiteral("pty")); }
    void startHost(const QString&)
    {
        HostSimFixture::startHost(QStringLiteral("placeholder"));
        CommSettings s = link->settings();
        s.setModemName(sim->ptyPath());
        link->setSettings(s);
    }
};

TEST_F(ModemLogin, AnswersARepeatedCommandPromptUntilReady)
{
    // The host repeats its command prompt twice, so the link answers three prompts with one "C"
    // each.
    ASSERT_TRUE(hostsim::applyFault(config, "repeat-command=2", nullptr));
    startModem();
    ASSERT_TRUE(link->Connect(1)) << ui.messageTexts().join('|').toStdString();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(IsConnected(*link));
    EXPECT_EQ(link->lamp(HostLink::Ready), HostLink::LampGreen);
    // In modem mode the carrier lamp stays yellow once connected, while the ready lamp turns
    // green.
    EXPECT_EQ(link->lamp(HostLink::Carrier), HostLink::LampYellow);
    // AT check, dial, then the codes and one "C" per prompt.
    const QByteArray sent = fromProgram("modem");
    EXPECT_TRUE(sent.startsWith("AT\rATDT0201234567\r1234567\rgeheim\rCCC")) << sent.toStdString();
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Opbellen Orbisnet...")));
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Verbinding gereed...")));
    EXPECT_TRUE(statusTexts.contains(QStringLiteral("Bezig met inloggen... (3)")));

    // A line of the session, then the hang-up through the modem's escape.
    SendLine(*link, "BYE\r");
    QByteArray line;
    // Lines of a single space are skipped until the echoed "BYE" arrives.
    do
        ReadLine(*link, line, 5);
    while (line == " ");
    EXPECT_EQ(line, "BYE");
    // unload() ends the call and closes the port.
    link->unload();
    EXPECT_FALSE(IsConnected(*link));
    EXPECT_FALSE(link->comm().isOpen());
}

// While online, a hang-up sends the "+++" escape and then "ATH0". After that the session state is
// 0 and the final status text is shown.
TEST_F(ModemLogin, HangUpWhileOnlineEscapesAndHangsUp)
{
    startModem();
    ASSERT_TRUE(link->Connect(1));
    HangUp(*link);
    EXPECT_FALSE(IsConnected(*link));
    EXPECT_EQ(link->sessionState(), 0);
    EXPECT_EQ(statusTexts.last(), QStringLiteral("Modemsessie is afgesloten"));
    EXPECT_TRUE(fromProgram("modem").endsWith("+++ATH0\r"));
    EXPECT_TRUE(ui.messages().isEmpty());
}

// Without the private code prompt, the private code is never sent and the port is closed. A
// critical login failure message is shown.
TEST_F(ModemLogin, MissingPrivecodePromptFailsTheLogin)
{
    ASSERT_TRUE(hostsim::applyFault(config, "no-privecode", nullptr));
    startModem();
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(link->Connect(1));
    EXPECT_EQ(ui.messageTexts(), QStringList{loginFailed});
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Critical);
    EXPECT_FALSE(link->comm().isOpen());
    EXPECT_FALSE(fromProgram("modem").contains("geheim"));
}

// The login gives up between 15 and 30 seconds of the fixture clock's time. By then it has
// answered more than two prompts.
TEST_F(ModemLogin, EndlessCommandPromptEndsAfterFifteenSeconds)
{
    ASSERT_TRUE(hostsim::applyFault(config, "repeat-command", nullptr));
    startModem();
    ui.expectMessage(MsgAnswer::Ok);
    const qint64 start = clock.nowMs();
    EXPECT_FALSE(link->Connect(1));
    EXPECT_EQ(ui.messageTexts(), QStringList{loginFailed});
    const qint64 took = clock.nowMs() - start;
    EXPECT_GE(took, 15000);
    EXPECT_LT(took, 30000);
    EXPECT_GT(fromProgram("modem").count('C'), 2);
}

// Busy and no carrier only set a status text. No dial tone also shows a box with an empty title.
// config is cleared for each row so that faults do not pile up.
TEST_F(ModemLogin, DialFailuresShowTheirStatusAndFail)
{
    const struct {
        const char* fault;
        const char* status;
        const char* message;
    } cases[] = {
        {"dial=BUSY", "In gesprek...", nullptr},
        {"dial=NO CARRIER", "Verbinding is beëindigd...", nullptr},
        {"dial=NO DIALTONE", "Geen verbinding mogelijk",
         "Er kan geen verbinding worden gemaakt. Controleer alle instellingen en aansluitingen, Code: 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        config = {};
        ASSERT_TRUE(hostsim::applyFault(config, c.fault, nullptr));
        startModem();
        statusTexts.clear();
        ui.clearRecorded();
        if (c.message)
            ui.expectMessage(MsgAnswer::Ok);
        EXPECT_FALSE(link->Connect(1));
        EXPECT_TRUE(statusTexts.contains(QString::fromUtf8(c.status))) << statusTexts.join('|').toStdString();
        EXPECT_EQ(ui.messageTexts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        if (c.message) {
            EXPECT_TRUE(ui.messages()[0].untitled) << "the box keeps an empty title";
        }
        EXPECT_FALSE(IsConnected(*link));
    }
}

// A modem that gives no answer to AT produces an error that names the port path.
TEST_F(ModemLogin, ModemThatDoesNotAnswerCannotBeActivated)
{
    ASSERT_TRUE(hostsim::applyFault(config, "silent-modem", nullptr));
    startModem();
    ui.expectMessage(MsgAnswer::Ok);
    EXPECT_FALSE(link->Connect(1));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].text.startsWith(QStringLiteral("FOUT: Kan modem ") + sim->ptyPath() +
                                                 QStringLiteral(" niet activeren.")));
}

// After the hang-up, SendOut writes nothing and queues nothing, even after half a second.
TEST_F(ModemLogin, SendOutWhileDownDropsTheText)
{
    startModem();
    ASSERT_TRUE(link->Connect(1));
    HangUp(*link);
    const QByteArray before = fromProgram("modem");
    link->SendOut("TM TO 5388100\r");
    clock.pause(500);
    EXPECT_EQ(fromProgram("modem"), before);
    EXPECT_EQ(link->comm().bytesToWrite(), 0);
}

} // namespace

namespace {

// A modem played on a pseudo-terminal: "OK" to AT, nothing to the dial, and "CONNECT"
// to the character that ends a dial, as a modem does whose call just came through.
struct ConnectingModem {
    // The descriptors stay at -1 when openpty fails, which the test checks. name receives the
    // slave device path. heard holds bytes until a CR ends a line.
    int master = -1, slave = -1;
    char name[128] = {};
    QByteArray heard;
    std::unique_ptr<QSocketNotifier> notifier;

    ConnectingModem()
    {
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        notifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
            char bytes[256];
            const ssize_t n = ::read(master, bytes, sizeof bytes);
            if (n <= 0)
                return;
            heard += QByteArray(bytes, int(n));
            // Each line is removed together with its CR. "AT" gets "OK" and an empty line (a lone
            // CR) gets "CONNECT 2400". Anything else, such as the dial command, gets no reply. The
            // reply is framed in CRLF on both sides, which adds 4 to its length.
            for (qsizetype end; (end = heard.indexOf('\r')) >= 0; heard.remove(0, end + 1)) {
                const QByteArray line = heard.left(end);
                const QByteArray answer = line == "AT" ? "OK" : line.isEmpty() ? "CONNECT 2400" : QByteArray();
                if (!answer.isEmpty())
                    (void)!::write(master, "\r\n" + answer + "\r\n", size_t(answer.size() + 4));
            }
        });
    }
    ~ConnectingModem()
    {
        // The notifier is destroyed before the descriptor it watches is closed.
        notifier.reset();
        ::close(master);
        ::close(slave);
    }
};

} // namespace

TEST(HayesModem, ADialThatConnectsWhileItIsEndedIsPutOnHook)
{
    ConnectingModem modem;
    ASSERT_GE(modem.master, 0);
    ScaledClock clock(20);
    SerialTransport port;
    HayesModem tapi(port, clock);
    QList<int> states;
    QObject::connect(&tapi, &HayesModem::callStateChanged, [&states](int s) { states << s; });
    ASSERT_TRUE(tapi.openLine(QString::fromLatin1(modem.name)));
    tapi.dial("0201234567");
    ASSERT_TRUE(tapi.dialing());
    // The abort sends the CR that ends the dial, and the modem answers it with CONNECT. The test
    // expects the port closed, the line not online, and Idle as the last call state.
    tapi.abortDial();
    EXPECT_FALSE(tapi.online());
    EXPECT_FALSE(port.isOpen()) << "the call that came through is ended by dropping DTR";
    EXPECT_EQ(states.last(), callstate::Idle);
}

// The host ends the call and the modem's "NO CARRIER" is read with the last data; the
// call is only ended once the reader is done. A hang-up asked for in between must not
// send "+++" to a modem that is back in command mode and will not answer it.
TEST_F(ModemLogin, HangUpRightAfterNoCarrierInTheDataEndsTheCallQuietly)
{
    startModem();
    SerialTransport port;
    HayesModem tapi(port, clock);
    QList<int> states;
    QObject::connect(&tapi, &HayesModem::callStateChanged, [&states](int s) { states << s; });
    ASSERT_TRUE(tapi.openLine(sim->ptyPath()));
    tapi.dial("0201234567");
    ASSERT_TRUE(clock.waitUntil([&tapi] { return tapi.online(); }, 5000));
    // Unknown codes: the host refuses them and hangs up.
    port.write("0000000\rfout\r");
    QByteArray data;
    ASSERT_TRUE(clock.waitUntil(
        [&] {
            data += port.readAll();
            return data.endsWith("NO CARRIER\r\n");
        },
        5000))
        << data.toStdString();
    // As the host link reads: the bytes are watched, then the user hangs up at once.
    tapi.watchOnlineData(data);
    EXPECT_EQ(tapi.hangUp(), 0) << tapi.hangUpErrorText().toStdString();
    EXPECT_FALSE(tapi.online());
    EXPECT_EQ(states.mid(states.size() - 2), (QList<int>{callstate::Disconnected, callstate::Idle}));
    EXPECT_FALSE(fromProgram("modem").contains("+++"));
}
