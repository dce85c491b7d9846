// The order upload and the catalog update against the simulated host: over the internet
// and through the modem on a pseudo-terminal.
#include "hostsimfixture.h"

#include "app/core/privateprofile.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/recordset.h"
#include "catalogdb/field.h"
#include "catalogdb/scanfile.h"
#include "catalogdb/tabledef.h"
#include "exchange/catalogimport.h"
#include "hostlink/catalogupdate.h"
#include "hostlink/linkhelpers.h"
#include "hostlink/obxfer.h"
#include "hostlink/orderreceipt.h"
#include "hostlink/orderupload.h"
#include "hostlink/serialfiletransfer.h"
#include "hostlink/serialtransport.h"
#include "hostlink/sessionwindow.h"
#include "printing/recordingprintdevice.h"
#include "tools/demodata/catalogfiles.h"
#include "tools/demodata/updatearchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <pty.h>
#include <unistd.h>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// Records each window call a session makes, so tests can check the order of enabling and
// disabling. The link pointer is filled in by start() once the link exists.
struct RecordingWindow final : SessionWindow {
    QList<bool> enabled;
    QStringList captions;
    int unloads = 0;
    HostLink* link = nullptr;
    // Appends every state in call order, so a session that disables the window and later enables
    // it again leaves {false, true}.
    void setMainWindowEnabled(bool on) override { enabled << on; }
    void setStatusCaption(const QString& text) override { captions << text; }
    // Counts every unload request, including ones made before start() has stored a link; it only
    // forwards to the link when that pointer is set.
    void unloadHostLink() override
    {
        ++unloads;
        if (link)
            link->unload();
    }
};

// Returns the literal "<missing>" when the file cannot be opened, so comparing a missing file with
// an empty expected value fails instead of passing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, because order files go into an "orders" subfolder that does
// not exist yet. ASSERT_TRUE in this void helper only leaves the helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Two order files as the order window saves them.
const QByteArray orderA = "Project Dorpsstraat\r\n10-12-2026\r\nDorpsstraat 1\r\n1234 AB Ergens\r\nFalse"
                          "\r\n2\r\n1000010\r\nKogelkraan 15 mm\r\n7,50\r\n5,10"
                          "\r\n1\r\n9999999\r\nVrije regel\r\n12,00\r\n9,00\r\x1a";
// Uses the same line layout and trailing CR plus Ctrl-Z (0x1A) as orderA. The single empty line
// stands where orderA has its two address lines, and "True" makes the receipt print "Ja" for
// pickup with no Leveradres row.
const QByteArray orderB = "Afhalen\r\n11-12-2026\r\n\r\nTrue\r\n3\r\n1000012\r\nKnie 22 mm\r\n4,20\r\n3,00\r\x1a";

// The constructor prepares the download folder and the host's order folder before anything starts.
// start() may be called again within one test, and each call points window.link at the current
// link.
struct Sessions : HostSimFixture {
    RecordingWindow window;
    QString data; // the download folder

    // What the host received, once the program's last bytes have reached it.
    QByteArray hostGot(const QString& channel, const QByteArray& ending)
    {
        // Waits for at most 2000 on the fixture clock. The bytes are returned even if the wait
        // runs out, so the caller's endsWith check is what reports a short transcript.
        clock.waitUntil([&] { return fromProgram(channel).endsWith(ending); }, 2000);
        return fromProgram(channel);
    }

    Sessions()
    {
        // Ends with a slash because the tests build paths by plain concatenation, for example data
        // + "VDCDINFO.ZIP".
        data = dir.file("data") + QLatin1Char('/');
        QDir().mkpath(data);
        // This must be set before the host starts. The first upload test reads ORDER-1.VDB from
        // this folder to see what the host stored.
        config.ordersDir = dir.file("host-orders");
    }
    void start(const QString& modemName = QString())
    {
        startHost(modemName);
        // Refreshed on every start so that unloadHostLink forwards to the link now in use, not to
        // one from an earlier pass.
        window.link = link.get();
    }
    void startModem()
    {
        // Starts with a placeholder modem name, then replaces it with the pseudo-terminal path
        // that sim reports once it is running.
        start(QStringLiteral("placeholder"));
        // s is a value copy, so the new modem name only reaches the link through the setSettings
        // call that follows.
        CommSettings s = link->settings();
        s.setModemName(sim->ptyPath());
        link->setSettings(s);
    }
};

// ---------------------------------------------------------------------------------------
// Order upload
// ---------------------------------------------------------------------------------------

struct OrderUpload : Sessions {
    // Holds one list of markup rows per printed receipt, in the order the session hands files to
    // the printer callback.
    QList<QStringList> receipts;
    QStringList orders;

    OrderUpload()
    {
        // The files are written once per fixture. Any test that runs a second upload after the
        // files were deleted must write them again.
        orders << dir.file("orders/a.vdb") << dir.file("orders/b.vdb");
        writeFile(orders[0], orderA);
        writeFile(orders[1], orderB);
    }
    void run(const QStringList& list)
    {
        // The expected transcripts show the intake number after "TM TO" for each order, the
        // restart number after a refusal, and the customer number after "%VANDRELACCOUNT:".
        OrderUploadSession::Options o;
        o.customerNumber = "0012345";
        o.orderIntake = "5388100";
        o.orderRestart = "5388101";
        OrderUploadSession session(*link, window, o);
        session.setReceiptPrinter([this](const QString& path) {
            RecordingPrintDevice device;
            // The lookup maps only 1000010 to 1 and every other article to no value. That gives
            // "Levertijd ca. 1 week" on the first receipt, while 9999999 gets no delivery-time
            // row.
            receipts << OrderReceipt::print(device, readFile(path), [](qint32 n) -> std::optional<int> {
                if (n == 1000010)
                    return 1;
                return std::nullopt;
            });
        });
        session.run(list);
    }
};

// Covers the normal path: both orders go up, one final Ok message appears, both files are deleted
// and one receipt is printed per order.
TEST_F(OrderUpload, SendsBothOrdersPrintsReceiptsAndDeletesTheFiles)
{
    start();
    ui.expectMessage(MsgAnswer::Ok);
    run(orders);

    EXPECT_EQ(ui.messageTexts(), QStringList{"De bestelde artikelen zijn verwerkt in Orbisnet"});
    EXPECT_EQ(ui.messages()[0].title, "Verzenden bestelling");
    EXPECT_FALSE(QFile::exists(orders[0]));
    EXPECT_FALSE(QFile::exists(orders[1]));
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_TRUE(receipts[0].contains("{ftab:5}{itaon}Referentie: {itaoff}{faton}Project Dorpsstraat{fatoff}{crlf}"));
    EXPECT_TRUE(receipts[0].contains("{ftab:5}{itaon}Leveradres: {itaoff}{faton}{memo:50,2,Dorpsstraat 1\r\n1234 AB "
                                     "Ergens}{fatoff}{crlf}{crlf}"));
    EXPECT_TRUE(receipts[0].contains("{fatoff}{itaon}   Levertijd ca. 1 week{itaoff}"));
    EXPECT_TRUE(receipts[1].contains("{itaon} Goederen afhalen: {itaoff}{faton}Ja{fatoff}{crlf}"));
    EXPECT_TRUE(receipts[1].filter("Leveradres").isEmpty());

    // The exact bytes the host received, internet form: CR LF on every command.
    const QByteArray body = "Project Dorpsstraat\r\n10-12-2026\r\nDorpsstraat 1\r\n1234 AB Ergens\r\nFalse\r\n2\r\n"
                            "1000010\r\nKogelkraan 15 mm\r\n7,50\r\n5,10\r\n1\r\n9999999\r\nVrije regel\r\n12,00\r\n"
                            "9,00\r\n";
    // Waits for the closing BYE so the transcript is complete before it is compared.
    const QByteArray sent = hostGot("tcp", "BYE\r\n");
    // Each order is framed by its own "TM TO" and account lines. The file's trailing "\r\x1a"
    // becomes a CR LF line followed by Ctrl-Z on a line of its own: orderA's "9,00\r\x1a" goes out
    // as "9,00\r\n" then "\x1a\r\n". The account 1234567 is padded with spaces before the customer
    // number.
    const QByteArray expected = "TM TO 5388100\r\n%VANDRELACCOUNT:0012345\r\n" + body + "\x1a\r\n"
        + "TM TO 5388100\r\n%VANDRELACCOUNT:0012345\r\nAfhalen\r\n11-12-2026\r\n\r\nTrue\r\n3\r\n1000012\r\n"
          "Knie 22 mm\r\n4,20\r\n3,00\r\n\x1a\r\n"
        + "RUN VDORDERS 1234567              0012345 SYNC\r\nBYE\r\n";
    // The check is endsWith rather than equality because the login exchange comes before these
    // commands.
    EXPECT_TRUE(sent.endsWith(expected)) << hostsim::Transcript::escaped(sent).toStdString();
    // The host keeps only the order body, ending at "9,00\r\n", without the Ctrl-Z line.
    EXPECT_EQ(readFile(config.ordersDir + "/ORDER-1.VDB"), body);
    // The window is disabled once when the session starts and enabled once when it ends, with
    // nothing in between.
    EXPECT_EQ(window.enabled, (QList<bool>{false, true}));
    EXPECT_TRUE(statusTexts.contains("Verzenden bestelling \"" + orders[1] + "\"..."));
    EXPECT_TRUE(statusTexts.contains("Uw bestelling is verwerkt..."));
}

// The first message must be the Yes/No restart question with a warning icon, and the final notice
// comes second.
TEST_F(OrderUpload, RefusedOrderIsRestartedOrStopsTheRest)
{
    // Yes: "TM TO" + the restart number + CR alone, and the order goes through.
    {
        ASSERT_TRUE(hostsim::applyFault(config, "order-error=1", nullptr));
        start();
        ui.expectMessage(MsgAnswer::Yes);
        ui.expectMessage(MsgAnswer::Ok);
        run(orders);
        ASSERT_EQ(ui.messages().size(), 2);
        EXPECT_EQ(ui.messages()[0].text, "Er is een fout opgetreden tijdens de orderverzending:\n"
                                         "* ERROR: artikelnummer onbekend in regel 2\n\nWilt u de verzending herstarten?");
        EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Warning);
        EXPECT_EQ(ui.messages()[0].buttons, MsgButtons::YesNo);
        // The restart command ends in CR alone, where the normal "TM TO" commands end in CR LF.
        EXPECT_TRUE(fromProgram("tcp").contains("TM TO 5388101\r%VANDRELACCOUNT:"));
        EXPECT_FALSE(QFile::exists(orders[0]));
        EXPECT_FALSE(QFile::exists(orders[1]));
        // Both receipts are printed because, after the restart, both orders went through.
        EXPECT_EQ(receipts.size(), 2);
    }
    // No: nothing more is sent, but the processing still runs; both files stay.
    {
        // The first half deleted the files and recorded messages and receipts, so all of them are
        // restored or cleared before the "No" run.
        writeFile(orders[0], orderA);
        writeFile(orders[1], orderB);
        receipts.clear();
        ui.clearRecorded();
        start();
        ui.expectMessage(MsgAnswer::No);
        ui.expectMessage(MsgAnswer::Ok);
        run(orders);
        EXPECT_EQ(ui.messageTexts().last(), "De bestelde artikelen zijn verwerkt in Orbisnet");
        const QByteArray sent = fromProgram("tcp");
        // Only the refused first order was sent; after "No", no further "TM TO" appears.
        EXPECT_EQ(sent.count("TM TO "), 1);
        // The processing command is still sent and the final message still appears, yet neither
        // file is deleted and no receipt is printed.
        EXPECT_TRUE(sent.contains("RUN VDORDERS"));
        EXPECT_TRUE(QFile::exists(orders[0]));
        EXPECT_TRUE(QFile::exists(orders[1]));
        EXPECT_TRUE(receipts.isEmpty());
    }
}

TEST_F(OrderUpload, HostFailuresEndTheSessionWithTheirMessage)
{
    const struct {
        const char* fault;
        const char* message;
    } cases[] = {
        {"drop-after-order=1", "SysteemMelding: De verbinding werd verbroken"},
        {"processing-error", "SysteemMelding: ERROR: verwerking van de bestellingen mislukt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        writeFile(orders[0], orderA);
        writeFile(orders[1], orderB);
        // Resetting the sessions config keeps a fault from the previous pass from carrying into
        // this one.
        config.sessions = {};
        ASSERT_TRUE(hostsim::applyFault(config, c.fault, nullptr));
        ui.clearRecorded();
        window.enabled.clear();
        start();
        ui.expectMessage(MsgAnswer::Ok);
        run(orders);
        EXPECT_EQ(ui.messageTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Critical);
        // Even though the session fails, the first order file is gone in both cases.
        EXPECT_FALSE(QFile::exists(orders[0])) << "the stored order is gone";
        // After a failure the window must end up enabled and the link disconnected.
        EXPECT_EQ(window.enabled.last(), true);
        EXPECT_FALSE(IsConnected(*link));
    }
}

TEST_F(OrderUpload, NoConnectionAndAnEmptyList)
{
    // This password differs from the one used in the second half, so the first start cannot log
    // in.
    config.accounts = {hostsim::Account{"1234567", "anders", "READY"}};
    start();
    ui.allowUnexpectedOkMessages(true); // the link's own login messages
    run(orders);
    // Only the last message is checked, because the link's own login messages come before it.
    EXPECT_EQ(ui.messageTexts().last(), "Er kon geen verbinding worden gemaakt, controleer uw instellingen");
    EXPECT_EQ(ui.messages().last().title, "Vandrel Catalogus");
    EXPECT_TRUE(QFile::exists(orders[0]));

    // An empty list still asks the host to process.
    config.accounts = {hostsim::Account{"1234567", "geheim", "READY"}};
    ui.clearRecorded();
    start();
    ui.expectMessage(MsgAnswer::Ok);
    run({});
    // An empty run ends with the same processing trailer as a full upload.
    EXPECT_TRUE(hostGot("tcp", "BYE\r\n").endsWith("RUN VDORDERS 1234567              0012345 SYNC\r\nBYE\r\n"));
}

// Over the modem, commands end in CR alone while the order body keeps its CR LF lines.
TEST_F(OrderUpload, OverTheModemCtrlZStandsAlone)
{
    startModem();
    ui.expectMessage(MsgAnswer::Ok);
    run({orders[1]});
    EXPECT_EQ(ui.messageTexts(), QStringList{"De bestelde artikelen zijn verwerkt in Orbisnet"});
    // The modem transcript ends in "BYE\r", not CR LF as over TCP.
    const QByteArray sent = hostGot("modem", "BYE\r");
    EXPECT_TRUE(sent.contains("TM TO 5388100\r%VANDRELACCOUNT:0012345\r\nAfhalen\r\n"));
    // Ctrl-Z follows the last body line directly and the next command follows it with no line end,
    // as in "3,00\r\n\x1aRUN VDORDERS".
    EXPECT_TRUE(sent.contains("3,00\r\n\x1aRUN VDORDERS 1234567              0012345 SYNC\rBYE\r"))
        << hostsim::Transcript::escaped(sent).toStdString();
    EXPECT_FALSE(QFile::exists(orders[1]));
}

// A fixed date and the Dutch locale make the header deterministic: 11 December 2026 prints as
// "vrijdag 11 december 2026".
TEST(OrderReceipt, MarkupOfTheOrderFile)
{
    RecordingPrintDevice device;
    const QStringList rows = OrderReceipt::print(
        device, orderA, [](qint32 n) -> std::optional<int> { return n == 1000010 ? std::optional<int>(3) : std::nullopt; },
        QDate(2026, 12, 11), QLocale(QLocale::Dutch, QLocale::Netherlands));
    EXPECT_EQ(rows.value(1), "{ftab:5}{widon}Vandrel bestelling, verzonden op:vrijdag 11 december 2026{widoff}{crlf}");
    EXPECT_TRUE(rows.contains("{ftab:5}{itaon}Leverdatum: {itaoff}{faton}10-12-2026{fatoff}"));
    EXPECT_TRUE(rows.contains("{itaon} Goederen afhalen: {itaoff}{faton}Nee{fatoff}{crlf}"));
    EXPECT_TRUE(rows.contains("{cndon}Kogelkraan 15 mm"));
    EXPECT_TRUE(rows.contains("{fatoff}{itaon}   Levertijd ca. 3 weken{itaoff}"));
    // Only one availability row appears, because 9999999 gets no value from the lookup.
    EXPECT_EQ(rows.filter("Levertijd").size() + rows.filter("voorradig").size(), 1) << "9999999 has no catalog row";
    // The row for 9999999 with quantity 1 ends right after {ftab:15}, with no delivery-time text
    // after it.
    EXPECT_TRUE(rows.filter(QRegularExpression("^\\{ftab:5\\} *1\\{ftab:9\\}9999999\\{ftab:15\\}$")).size() == 1);
    // Totals as money: 7,50 + 12,00 and 5,10 + 9,00.
    EXPECT_TRUE(rows.last().contains("19,50") && rows.last().contains("14,10")) << rows.last().toStdString();
    // The whole receipt is one print job.
    EXPECT_EQ(device.jobsEnded(), 1);
    EXPECT_TRUE(device.texts().contains("Referentie: "));
}

// Braces and backslashes typed into order fields must come out as plain text, not be read as
// receipt markup.
TEST(OrderReceipt, TextOfTheOrderFilePrintsLiterally)
{
    const QByteArray order = "Project {ff} Noord\r\nz.s.m. }\r\nStraat {1}\r\n{eod} \\ Ergens\r\nFalse"
                             "\r\n2\r\n1000010\r\nKraan {eod} rest\r\n7,50\r\n5,10\r\n{\r\n9999999\r\n}\r\n1,00\r\n1,00\r\x1a";
    RecordingPrintDevice device;
    // An empty lookup is passed here, so no line gets delivery-time text.
    OrderReceipt::print(device, order, {}, QDate(2026, 12, 11), QLocale(QLocale::Dutch, QLocale::Netherlands));
    // The markup-like text still yields a single page in a single job.
    EXPECT_EQ(device.pageCount(), 1);
    EXPECT_EQ(device.jobsEnded(), 1);
    const QStringList texts = device.texts();
    // Each typed fragment must appear verbatim as one of the texts the device received.
    for (const char* typed : {"Project {ff} Noord", "z.s.m. }", "Straat {1}", "{eod} \\ Ergens", "Kraan {eod} rest", "}"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(typed))) << typed << "\n" << texts.join('|').toStdString();
    // The quantity "{" of the second line is text, padded in front.
    EXPECT_EQ(texts.filter(QRegularExpression("^ *\\{$")).size(), 1) << texts.join('|').toStdString();
}

// ---------------------------------------------------------------------------------------
// Catalog update
// ---------------------------------------------------------------------------------------

struct CatalogUpdate : Sessions {
    QString zip;
    QStringList imported;
    demodata::UpdateSummary summary;
    // The default is replaced by the silent-host test before it calls run(), because run() copies
    // this field into the options at call time.
    int stallMs = 120000;

    CatalogUpdate()
    {
        // The archive is written with 40 articles dated 1 November 2026. summary records which
        // articles were repriced and added, and the catalog-update test uses that.
        zip = dir.file("host/VDCDINFO.ZIP");
        demodata::Options options;
        options.articles = 40;
        options.date = QDate(2026, 11, 1);
        EXPECT_TRUE(demodata::writeUpdateArchive(zip, options, nullptr, &summary));
        config.zipFile = zip;
        // Sets the host's transfer block size; tests that reset config.sessions must set it again.
        config.sessions.blockSize = 1000;
    }
    // The default version appears unpadded in the "RUN VDCDCLNT" command the tests expect.
    bool run(const QString& version = "4.0.12")
    {
        CatalogUpdateSession::Options o;
        o.downloadDirectory = data;
        o.settingsFile = dir.file("VANDREL4.INI");
        o.customerNumber = "0012345";
        o.version = version;
        // These shorter waits keep the fault tests fast.
        o.obxferSilenceMs = 2000;
        o.serialPauseMs = 200;
        o.stallMs = stallMs;
        CatalogUpdateSession session(*link, window, o);
        // The import step only records the folder it receives. The full catalog test replaces it
        // with a real CatalogImport.
        session.setImport([this](const QString& d) { imported << d; });
        return session.run();
    }
};

TEST_F(CatalogUpdate, DownloadsOverObxferUnpacksAndHandsOverTheFolder)
{
    // This stale file must be overwritten by the unpacked archive, which the inequality check
    // below confirms.
    writeFile(data + "VDCDINFO", "oud");
    start();
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(run());
    EXPECT_EQ(ui.messageTexts(), QStringList{"SysteemMelding: * DOWNLOAD OK: VDCDINFO.ZIP"});
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Information);
    EXPECT_EQ(ui.messages()[0].title, "Orbisnet Update");
    // The downloaded archive must match the host's archive byte for byte.
    EXPECT_EQ(readFile(data + "VDCDINFO.ZIP"), readFile(zip));
    EXPECT_NE(readFile(data + "VDCDINFO"), "oud");
    EXPECT_TRUE(QFile::exists(data + "GRPINFO.TXT"));
    EXPECT_EQ(imported, QStringList{data});
    // First update: no LastProducts yet; the version without padding; CR LF in mode 3.
    const QByteArray sent = fromProgram("tcp");
    // Over TCP the client command ends in CR LF.
    EXPECT_TRUE(sent.contains("RUN VDCDCLNT 19010101 0012345 4.0.12 SYNC\r\n"));
    EXPECT_TRUE(sent.contains("DL OB VDCDINFO.ZIP\r\n"));
    // The logout here ends in CR alone, so an ending of "BYE\r\n" would not satisfy this wait.
    EXPECT_TRUE(hostGot("tcp", "BYE\r").endsWith("BYE\r"));
    EXPECT_TRUE(statusTexts.contains("Bestand is succesvol gedownload"));
    EXPECT_TRUE(statusTexts.contains("Ontvangen VDCDINFO.ZIP via OB-XFER, 100% gereed..."));
    // Disabled during the update and enabled again at the end, once each.
    EXPECT_EQ(window.enabled, (QList<bool>{false, true}));
}

TEST_F(CatalogUpdate, BlockFaultsStillDeliverTheSameBytes)
{
    for (const char* fault : {"bad-check=2", "split-frames=7", "silence-after-block=3", "block-size=1"}) {
        SCOPED_TRACE(fault);
        // Resetting the sessions config also resets the block size, so it is set again before each
        // fault is applied.
        config.sessions = {};
        config.sessions.blockSize = 1000;
        ASSERT_TRUE(hostsim::applyFault(config, fault, nullptr));
        // The previous pass's download is removed, so a match proves this pass wrote the file.
        QFile::remove(data + "VDCDINFO.ZIP");
        ui.clearRecorded();
        start();
        ui.expectMessage(MsgAnswer::Ok);
        ASSERT_TRUE(run());
        EXPECT_EQ(readFile(data + "VDCDINFO.ZIP"), readFile(zip));
        if (QByteArray(fault).startsWith("bad-check")) {
            // Each fault must still deliver identical bytes. The two checks below expect the
            // specific frames the program sends in reply to the bad-check and silence faults.
            EXPECT_TRUE(fromProgram("tcp").contains(obxfer::BuildFrame("RU03")));
        }
        if (QByteArray(fault).startsWith("silence")) {
            EXPECT_TRUE(fromProgram("tcp").contains(obxfer::BuildFrame("NU04")));
        }
    }
}

TEST_F(CatalogUpdate, CancelledOrRefusedDownloadsAskToRestart)
{
    const struct {
        const char* fault;
        const char* first; // the receiver's message before the question
    } cases[] = {
        {"bad-check-always", "Er zijn teveel fouten tijdens de download ontstaan!"},
        {"obxfer-name=../x", "Het te downloaden bestand kan niet worden aangemaakt of overschreven!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        config.sessions = {};
        ASSERT_TRUE(hostsim::applyFault(config, c.fault, nullptr));
        ui.clearRecorded();
        imported.clear();
        start();
        // Two messages must appear: the receiver's own message with Ok, then the restart question,
        // answered No so run() returns false.
        ui.expectMessage(MsgAnswer::Ok);
        ui.expectMessage(MsgAnswer::No);
        EXPECT_FALSE(run());
        ASSERT_EQ(ui.messages().size(), 2);
        EXPECT_EQ(ui.messages()[0].text, QString::fromLatin1(c.first));
        EXPECT_TRUE(ui.messages()[1].text.startsWith("Er is een fout opgetreden tijdens de bestandsoverdracht:\n* DOWNLOAD ERR:"));
        EXPECT_TRUE(ui.messages()[1].text.endsWith("\n\nWilt u de overdracht herstarten?"));
        // This sequence is expected in both cases.
        EXPECT_TRUE(fromProgram("tcp").contains("\x1b\x1b$$CD"));
        EXPECT_TRUE(imported.isEmpty());
        EXPECT_FALSE(QFile::exists(dir.file("x")));
        if (QByteArray(c.fault) == "bad-check-always") {
            // Fifty RU02 frames are followed by CD02: the 51st bad block cancels instead of asking
            // again.
            EXPECT_EQ(fromProgram("tcp").count(obxfer::BuildFrame("RU02")), 50) << "the 51st bad block is cancelled";
            EXPECT_TRUE(fromProgram("tcp").contains(obxfer::BuildFrame("CD02")));
        }
    }

    // A refused request is repeated with CR alone after "Ja".
    config.sessions = {};
    ASSERT_TRUE(hostsim::applyFault(config, "download-error=1", nullptr));
    ui.clearRecorded();
    start();
    ui.expectMessage(MsgAnswer::Yes);
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(run());
    // The first request ends in CR LF and the repeat in CR alone; the next check rules out a
    // repeat ending in CR LF.
    EXPECT_TRUE(fromProgram("tcp").contains("DL OB VDCDINFO.ZIP\r\nDL OB VDCDINFO.ZIP\r"));
    EXPECT_FALSE(fromProgram("tcp").contains("DL OB VDCDINFO.ZIP\r\nDL OB VDCDINFO.ZIP\r\n"));
    EXPECT_EQ(readFile(data + "VDCDINFO.ZIP"), readFile(zip));
}

TEST_F(CatalogUpdate, LostConnectionsAndHostErrors)
{
    const struct {
        const char* fault;
        const char* message;
    } cases[] = {
        {"drop-after-block=3", "SysteemMelding: Verbinding werd onverwacht verbroken"},
        {"prepare-error", "SysteemMelding: ERROR: de update kan nu niet worden voorbereid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        config.sessions = {};
        config.sessions.blockSize = 500;
        ASSERT_TRUE(hostsim::applyFault(config, c.fault, nullptr));
        ui.clearRecorded();
        imported.clear();
        // The old file is removed so that the check for a deleted partial download cannot be
        // satisfied by a file left from the previous pass.
        QFile::remove(data + "VDCDINFO.ZIP");
        start();
        ui.expectMessage(MsgAnswer::Ok);
        EXPECT_FALSE(run());
        EXPECT_EQ(ui.messageTexts(), QStringList{QString::fromLatin1(c.message)});
        // After a dropped connection or a host error, no partial archive may stay behind and
        // nothing is imported.
        EXPECT_FALSE(QFile::exists(data + "VDCDINFO.ZIP")) << "a partial download is deleted";
        EXPECT_TRUE(imported.isEmpty());
        EXPECT_EQ(window.enabled.last(), true);
    }
}

TEST_F(CatalogUpdate, UpdatesTheCatalogFromTheDownloadedArchive)
{
    // The catalog of the delivery, then the update over the internet into it.
    demodata::Options options;
    options.articles = 40;
    options.date = QDate(2026, 11, 1);
    // Built with the same options as the fixture's archive, so the update's repriced and added
    // articles refer to this base catalog.
    const demodata::CatalogWorld world(options);
    {
        QFile f(data + "ARTINFO.TXT");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        demodata::writeArticleFile(world, f);
    }
    BuildCatalogDatabase(data, 0);
    auto db = Database::open(data + catalogDatabaseName);
    ASSERT_TRUE(db);
    {
        // The working column names, as the program's first open gives them.
        auto td = db->tableDef(QStringLiteral("Products"));
        td->field(QStringLiteral("ArtikelNummer"))->setName(QStringLiteral("ArtikelNr"));
        td->field(QStringLiteral("PrijsPer"))->setName(QStringLiteral("Per"));
    }
    // A silent import window: every UI call does nothing, and progress reports go to the object
    // itself.
    struct Window final : ImportWindow, ProgressMeter {
        ProgressMeter& progress() override { return *this; }
        void setStatusCaption(const QString&) override {}
        void setMainWindowEnabled(bool) override {}
        void open(const QString&, const QString&) override {}
        void setLabel(const QString&) override {}
        void setPercent(int) override {}
        void refresh() override {}
        void close() override {}
    } importWindow;
    ui.allowUnexpectedOkMessages(true);
    {
        CatalogImport first(*db, importWindow);
        first.setProductFileDirectory(data);
        first.setSettingsFile(dir.file("VANDREL4.INI"));
        // The base import passes false, the update below passes true.
        ASSERT_TRUE(first.run(data, false));
    }
    // Returns -1 when the article has no row, which is how the added article is shown to be absent
    // before the update.
    auto price = [&](int article) {
        auto rs = db->openRecordset(QStringLiteral("SELECT BrutoPrijs FROM Products WHERE ArtikelNr = %1").arg(article));
        return rs && !rs->eof() ? rs->value(0).toDouble() : -1.0;
    };
    const int repriced = summary.repriced.first();
    const double before = price(repriced);
    ASSERT_GT(before, 0);
    EXPECT_LT(price(summary.added.first()), 0);

    start();
    // Unlike the fixture's run(), this sets neither customer number nor version and wires in the
    // real import.
    CatalogUpdateSession::Options o;
    o.downloadDirectory = data;
    o.settingsFile = dir.file("VANDREL4.INI");
    o.obxferSilenceMs = 2000;
    CatalogUpdateSession session(*link, window, o);
    session.setImport([&](const QString& d) {
        CatalogImport update(*db, importWindow);
        update.setProductFileDirectory(data);
        update.setSettingsFile(dir.file("VANDREL4.INI"));
        update.run(d, true);
    });
    ASSERT_TRUE(session.run());
    // The repriced article must rise by 10% within 0.011, for example 10,00 becoming 11,00.
    EXPECT_NEAR(price(repriced), before * 1.1, 0.011);
    EXPECT_GT(price(summary.added.first()), 0);
    // After the update the settings file holds 20261102, while the archive's option date is
    // 20261101.
    EXPECT_EQ(PrivateProfile::getString("Updates", "LastProducts", "", dir.file("VANDREL4.INI"), 256), "20261102");
}

TEST_F(CatalogUpdate, OverTheModemWithZmodem)
{
    startModem();
    CommSettings s = link->settings();
    // ZMODEM replaces OB-XFER, so the request becomes "DL Z" instead of "DL OB".
    s.setFileTransfer("ZMODEM");
    link->setSettings(s);
    ui.expectMessage(MsgAnswer::Ok);
    ASSERT_TRUE(run()) << ui.messageTexts().join('|').toStdString();
    EXPECT_EQ(ui.messageTexts(), QStringList{"SysteemMelding: * DOWNLOAD OK: VDCDINFO.ZIP"});
    EXPECT_EQ(readFile(data + "VDCDINFO.ZIP"), readFile(zip));
    EXPECT_EQ(imported, QStringList{data});
    const QByteArray sent = fromProgram("modem");
    EXPECT_TRUE(sent.contains("RUN VDCDCLNT 19010101 0012345 4.0.12 SYNC\r"));
    // Over the modem no command ends in CR LF.
    EXPECT_FALSE(sent.contains("SYNC\r\n"));
    EXPECT_TRUE(sent.contains("DL Z VDCDINFO.ZIP\r"));
}

// What the line brought after the transfer program's last answer goes back to the
// dialogue; ZMODEM's closing "OO" is the protocol's, not the host's text.
TEST(SerialFileTransfer, TheZmodemSendersOverAndOutIsNotHostText)
{
    TestDir dir;
    // A stand-in for lrzsz that answers nothing and ends.
    for (const char* program : {"rz", "rb"}) {
        const QString path = dir.file(QString::fromLatin1(program));
        // The script waits one second and exits without answering, so the transfer ends with only
        // the bytes the test writes.
        writeFile(path, "#!/bin/sh\nsleep 1\nexit 0\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // The test folder goes in front of PATH so these scripts are found first; PATH is restored at
    // the end.
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + path);
    for (const auto protocol : {SerialFileTransfer::Protocol::Zmodem, SerialFileTransfer::Protocol::Ymodem}) {
        int master = -1, slave = -1;
        char name[128] = {};
        // The port opens the pseudo-terminal's slave side by name, and the test writes to the
        // master side as the remote end.
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        SerialTransport port;
        ASSERT_TRUE(port.open(QString::fromLatin1(name)));
        SerialFileTransfer transfer(port);
        ASSERT_TRUE(transfer.start(protocol, dir.path(), "VDCDINFO.ZIP"));
        const QByteArray tail = "OO* DOWNLOAD OK: VDCDINFO.ZIP\r\n";
        ASSERT_EQ(::write(master, tail.constData(), size_t(tail.size())), tail.size());
        QElapsedTimer waited;
        waited.start();
        // Events are pumped for up to 10000 ms, because the transfer finishes without blocking the
        // test.
        while (transfer.isRunning() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // For ZMODEM the leading "OO" is dropped as protocol bytes and the rest is returned. For
        // YMODEM the whole tail counts as host text.
        EXPECT_EQ(transfer.takeInputAfterLastAnswer(),
                  protocol == SerialFileTransfer::Protocol::Zmodem ? tail.mid(2) : tail);
        port.close();
        ::close(master);
        ::close(slave);
    }
    // PATH gets back its value from before the test.
    qputenv("PATH", path);
}

TEST_F(CatalogUpdate, ASilentHostEndsTheSerialTransfer)
{
    ASSERT_TRUE(hostsim::applyFault(config, "serial-silence", nullptr));
    startModem();
    CommSettings s = link->settings();
    s.setFileTransfer("ZMODEM");
    link->setSettings(s);
    ui.expectMessage(MsgAnswer::Ok);
    // Lowered before run() so the stall is detected quickly. run() copies the field into the
    // session options.
    stallMs = 1500;
    EXPECT_FALSE(run());
    // With a silent host, only the stall message appears, nothing is imported, no archive is left,
    // and the link ends disconnected.
    EXPECT_EQ(ui.messageTexts(), QStringList{CatalogUpdateSession::stalledMessage});
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_FALSE(QFile::exists(data + "VDCDINFO.ZIP"));
    EXPECT_FALSE(IsConnected(*link));
}

} // namespace
