/*
 * Drives the OB-XFER download receiver through fake channels that hand out scripted wire bytes,
 * record every frame it sends and advance a fake clock by each wait, so timeouts pass without real
 * time. Helpers build header and data-block frames, including blocks with deliberately wrong check
 * digits, and a receive() helper wires the options, the clock and status capture into one run. The
 * frame tests cover BuildFrame, TakeFrame, FrameType, CheckDigit, TakeField and the streaming
 * FrameAccumulator. The receiver tests follow whole transfers through acknowledgements, repeats,
 * silences, floods and cancels, and check which files are left afterwards.
 */
#include "hostlink/obxfer.h"
#include "hostlink/obxferreceiver.h"
#include "peakmemory.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <utility>

using namespace vandrel;
using namespace vandrel::obxfer;

namespace {

// The header payload is IU, the two-digit block number, the announced size padded to eight digits
// and the name: header("01", 10, "A.ZIP") carries "IU0100000010A.ZIP".
QByteArray header(const QByteArray& block, qint64 size, const QByteArray& name)
{
    return BuildFrame("IU" + block + QByteArray::number(size).rightJustified(8, '0') + name);
}

// A checkOffset from 1 to 9 moves the check digit off the true one, so the receiver sees a bad
// block; 0 gives a good one. For "abc" the digit is 4, and an offset of 3 makes it 7.
QByteArray dataBlock(const QByteArray& block, const QByteArray& data, int checkOffset = 0)
{
    return BuildFrame("UB" + block + QByteArray::number((CheckDigit(data) + checkOffset) % 10) + data);
}

// Stepping by the odd 7 passes through all 256 byte values in each run of 256 positions, ESC
// included, and i / 256 shifts each later run so the runs differ.
QByteArray everyByte(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xff);
    return bytes;
}

// A file that cannot be opened reads as "<missing>", which matches no expected content, so an
// absent file fails the comparison instead of passing as empty data.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The line as the receiver sees it: chunks handed out one per wait, the bytes it sends,
// and a clock that moves by the time each wait would take.
struct FakeChannel final : ObxferChannel {
    // One receive call hands out one entry, split further only when it is larger than the
    // receiver's maxBytes.
    QList<QByteArray> incoming;
    QList<QByteArray> sent;
    // Called after the bytes are recorded, so a test can push the host's answer into incoming in
    // reaction to one particular acknowledgement.
    std::function<void(const QByteArray&)> host; // reacts to what we send
    // Fake milliseconds, read by the receiver through setClock: a read that finds data costs 1 ms,
    // an empty read costs the whole wait.
    qint64 clock = 0;
    bool connected = true;
    // When set, the first read that finds nothing disconnects, standing for a dropped line.
    bool dropWhenIdle = false;
    // Each setTransferInProgress call in order, so tests can check that the flag is raised and
    // lowered again.
    QList<bool> transferFlags;

    bool isConnected() override { return connected; }
    QByteArray receive(int maxWaitMs, qsizetype maxBytes) override
    {
        if (incoming.isEmpty()) {
            clock += maxWaitMs;
            if (dropWhenIdle || clock > 10 * 60 * 1000) // a test never hangs
                connected = false;
            return {};
        }
        clock += 1;
        // The receiver takes no more than it has room for; the rest waits on the line.
        if (incoming.first().size() > maxBytes) {
            QByteArray part = incoming.first().left(maxBytes);
            incoming.first().remove(0, maxBytes);
            return part;
        }
        return incoming.takeFirst();
    }
    void send(const QByteArray& bytes) override
    {
        sent << bytes;
        if (host)
            host(bytes);
    }
    void setTransferInProgress(bool on) override { transferFlags << on; }
    // Bytes the receiver handed back to the link, such as host text that arrived in the same read
    // as the end block.
    QByteArray handedBack;
    void putBack(const QByteArray& bytes) override { handedBack += bytes; }
    QString fault;
    void hostFault(const QString& message) override
    {
        fault = message;
        // Reporting a fault also ends the connection, so every later isConnected call returns
        // false.
        connected = false;
    }

    // Splits the wire into chunk-sized pieces so that frames cross read boundaries; with chunk 3,
    // a 20-byte frame arrives in seven pieces.
    void feed(const QByteArray& bytes, int chunk)
    {
        for (qsizetype i = 0; i < bytes.size(); i += chunk)
            incoming << bytes.mid(i, chunk);
    }
};

struct Outcome {
    bool ok = false;
    QString name;
    QStringList statuses;
};

// Runs one receive with a fresh receiver on the channel's fake clock and collects every status
// line in order; the internet flag changes the wording of the first status line.
Outcome receive(FakeChannel& channel, const QString& dir, bool internet = true)
{
    ObxferReceiver::Options options;
    options.downloadDirectory = dir;
    options.internet = internet;
    ObxferReceiver receiver(channel, options);
    receiver.setClock([&channel] { return channel.clock; });
    Outcome run;
    receiver.setStatus([&run](const QString& s) { run.statuses << s; });
    run.ok = receiver.receive(run.name);
    return run;
}

} // namespace

TEST(ObxferFrames, BuildTakeTypeCheckAndField)
{
    // A frame is ESC ESC "$$", the payload, then ESC ESC "@@".
    EXPECT_EQ(BuildFrame("NU07"), QByteArray("\x1b\x1b$$NU07\x1b\x1b@@"));

    QByteArray text = "RUN ECHO\r\n" + BuildFrame("IU01") + BuildFrame("UB") + "\x1b\x1b$$UB02";
    // TakeFrame drops any text before the start marker, removes the whole frame from the text and
    // returns only its payload.
    EXPECT_EQ(TakeFrame(text), "IU01") << "text before the frame goes with it";
    EXPECT_EQ(TakeFrame(text), "UB");
    const QByteArray partial = text;
    // The last frame has a start marker but no end, so the result is empty and the text is kept
    // for a later read.
    EXPECT_EQ(TakeFrame(text), "");
    EXPECT_EQ(text, partial) << "no complete frame leaves the text alone";
    // An end marker with no start before it gives no frame either and is left in place.
    QByteArray noStart = "abc\x1b\x1b@@";
    EXPECT_EQ(TakeFrame(noStart), "");
    EXPECT_EQ(noStart, QByteArray("abc\x1b\x1b@@"));

    const struct {
        const char* payload;
        int type;
    } types[] = {{"ID", TypeID}, {"IU01", TypeIU}, {"UB017x", TypeUB}, {"CD00", TypeCD},
                 {"NU00", TypeNU}, {"RU05", TypeRU}, {"ub01", TypeOther}, {"U", TypeOther}, {"", TypeOther}};
    // Detection is case-sensitive and looks only at the type letters: "ID" alone is TypeID, while
    // "ub01", "U" and "" fall to TypeOther.
    for (const auto& t : types)
        EXPECT_EQ(FrameType(t.payload), t.type) << t.payload;

    EXPECT_EQ(CheckDigit(""), 0);
    EXPECT_EQ(CheckDigit("abc"), 4); // 97 + 98 + 99 = 294
    EXPECT_EQ(CheckDigit(QByteArray(3, char(0xff))), 5) << "bytes count unsigned: 765";
    // 255 × 1000000 = 255000000, which ends in 0.
    EXPECT_EQ(CheckDigit(QByteArray(1000000, char(0xff))), 0);

    // With a length, TakeField takes exactly that many bytes; with 0, it takes up to the "%%%%"
    // separator and drops the separator as well.
    QByteArray fields = "07abc%%%%rest";
    EXPECT_EQ(TakeField(fields, 2), "07");
    EXPECT_EQ(TakeField(fields, 0), "abc");
    EXPECT_EQ(fields, "rest");
    // With no separator left, a 0-length field comes back empty and the text stays as it was.
    EXPECT_EQ(TakeField(fields, 0), "");
    EXPECT_EQ(fields, "rest");
    // A length beyond what is left takes the remainder without failing.
    EXPECT_EQ(TakeField(fields, 10), "rest");
    EXPECT_EQ(fields, "");
}

TEST(ObxferFrames, CheckDigitIsTheLastDigitOfTheByteSumAtAnyLength)
{
    // The sum runs several bytes at a time: every length around the word and lane-flush
    // boundaries, with the largest byte values (lane overflow) and with mixed ones.
    const auto reference = [](const QByteArray& data) {
        // The reference adds one unsigned byte at a time into 64 bits, so its sum cannot wrap for
        // these lengths.
        quint64 sum = 0;
        for (const char c : data)
            sum += static_cast<unsigned char>(c);
        return int(sum % 10);
    };
    QByteArray mixed(70003, Qt::Uninitialized);
    // The fixed seed gives the same mixed bytes on every run, so a failure can be reproduced.
    QRandomGenerator generator(7);
    for (char& c : mixed)
        c = char(generator.bounded(256));
    QList<qsizetype> lengths;
    // Lengths 0 to 40 give every short tail after whole words; the larger lengths sit just below,
    // at and just above powers of two and 65536.
    for (qsizetype n = 0; n <= 40; ++n)
        lengths << n;
    lengths << 1015 << 1023 << 1024 << 1025 << 1031 << 2048 << 2053 << 4096 << 4099 << 65537 << 70000;
    for (const qsizetype n : lengths) {
        // All-0xff input gives the largest sum per byte; for example, 40 such bytes sum to 10200,
        // digit 0.
        const QByteArray high(n, char(0xff));
        EXPECT_EQ(CheckDigit(high), reference(high)) << "0xff x " << n;
        const QByteArray some = mixed.left(n);
        EXPECT_EQ(CheckDigit(some), reference(some)) << "mixed " << n;
        // Not starting on a word boundary.
        const QByteArrayView shifted = QByteArrayView(mixed).sliced(3, n);
        EXPECT_EQ(CheckDigit(shifted), reference(shifted.toByteArray())) << "shifted " << n;
    }
}

TEST(ObxferFrames, AccumulatorCutsAnySplitLikeTakeFrame)
{
    // The stream opens with command text, which both cutters must skip before the first start
    // marker.
    QByteArray stream = "echo DL OB\r\n";
    QList<QByteArray> expected;
    for (int i = 0; i < 40; ++i) {
        // Payloads with ESC, "$$", "@", partial markers: only ESC ESC "@@" ends a frame.
        const QByteArray payload = "UB" + QByteArray::number(i % 100).rightJustified(2, '0') + "0"
            + QByteArray(i, '\x1b') + "$$@\x1b@" + everyByte(i * 37).replace("\x1b\x1b@@", "");
        expected << payload;
        stream += BuildFrame(payload);
        // A lone ESC ESC after every fifth frame is half a marker; it must be dropped without
        // swallowing the next frame's start.
        if (i % 5 == 0)
            stream += "ruis\x1b\x1b";
    }
    {
        QByteArray copy = stream;
        QList<QByteArray> byTakeFrame;
        // TakeFrame over the whole stream is the baseline; the accumulator must cut out the same
        // payloads in the same order.
        for (QByteArray p; !(p = TakeFrame(copy)).isEmpty();)
            byTakeFrame << p;
        ASSERT_EQ(byTakeFrame, expected);
    }
    auto* random = QRandomGenerator::global();
    for (int round = 0; round < 20; ++round) {
        FrameAccumulator acc;
        QList<QByteArray> got;
        for (qsizetype i = 0; i < stream.size();) {
            // Round 0 feeds one byte at a time, so every marker is split at every point; the other
            // rounds use random chunks of 1 to 199 bytes from the global generator, so they differ
            // between runs.
            const int chunk = round == 0 ? 1 : int(random->bounded(1, 200));
            acc.append(stream.mid(i, chunk));
            i += chunk;
            // Every complete frame is drained after each append, because one chunk can finish
            // several frames.
            for (QByteArray p; acc.takeFrame(p);)
                got << p;
        }
        EXPECT_EQ(got, expected) << "round " << round;
    }

    // Noise without a frame does not pile up, and a stray end marker changes nothing.
    FrameAccumulator noise;
    QByteArray p;
    // Each append adds ten bytes of noise and a stray end marker, 14000 bytes over the loop if all
    // of it were kept.
    for (int i = 0; i < 1000; ++i) {
        noise.append("xxxxxxxxxx\x1b\x1b@@");
        EXPECT_FALSE(noise.takeFrame(p));
    }
    // At most three bytes may stay, which is room for a partial four-byte start marker that a
    // later append could complete.
    EXPECT_LE(noise.pending(), 3);
    noise.append(BuildFrame("NU01"));
    ASSERT_TRUE(noise.takeFrame(p));
    EXPECT_EQ(p, "NU01");
}

TEST(ObxferReceiver, KeepsEveryByteWhateverTheBlocksAndReads)
{
    const QByteArray content = everyByte(20000);
    const struct {
        int block;
        int readSize;
    } cases[] = {{4096, 100000}, {1000, 1}, {333, 7}, {1, 4096}, {20000, 123}};
    // Block sizes run from 1 byte to the whole file, against read sizes from 1 byte to more than
    // the whole wire. Block 333, for example, gives 61 data blocks: 60 of 333 bytes and one of 20.
    for (const auto& c : cases) {
        test::TestDir dir;
        FakeChannel channel;
        // The receiver passes over the command text in front of the header.
        QByteArray wire = "RUN VDCDCLNT\r\n* START DOWNLOAD *\r\n" + header("01", content.size(), "VDCDINFO.ZIP");
        int blocks = 0;
        // Block numbers count from 01 and wrap at 100, so with block size 1 they pass through 00
        // many times.
        for (int i = 0; i < content.size(); i += c.block)
            wire += dataBlock(QByteArray::number(++blocks % 100).rightJustified(2, '0'), content.mid(i, c.block));
        // An empty data block ends the transfer and gets no acknowledgement, as the count of
        // blocks + 1 below shows.
        wire += dataBlock("99", "");
        channel.feed(wire, c.readSize);

        const Outcome run = receive(channel, dir.path());
        ASSERT_TRUE(run.ok) << c.block << "/" << c.readSize;
        EXPECT_EQ(run.name, "VDCDINFO.ZIP");
        EXPECT_EQ(readFile(dir.file("VDCDINFO.ZIP")), content) << c.block << "/" << c.readSize;
        // One acknowledgement for the header and each data block, all with the header's number.
        EXPECT_EQ(channel.sent, QList<QByteArray>(blocks + 1, BuildFrame("NU01")));
        // The transfer flag is raised once at the start and lowered once at the end.
        EXPECT_EQ(channel.transferFlags, (QList<bool>{true, false}));
        EXPECT_EQ(run.statuses.first(), "Ontvangen VDCDINFO.ZIP via OB-XFER, totaal 20000 Bytes");
        EXPECT_EQ(run.statuses.last(), "Bestand is succesvol gedownload");
        EXPECT_EQ(run.statuses[run.statuses.size() - 2], "Ontvangen VDCDINFO.ZIP via OB-XFER, 100% gereed...");
    }
}

TEST(ObxferReceiver, ModemHeaderTextAndShortTransfer)
{
    test::TestDir dir;
    FakeChannel channel;
    // The host announces more than it sends: the file holds what came, not zeros.
    // The host's next line came in the same read as the end block: it goes back to the link.
    channel.feed(header("03", 10, "A.ZIP") + dataBlock("04", "abcd"), 5);
    channel.incoming << dataBlock("05", "") + "\r\n* DOWNLOAD OK: A.ZIP\r\n";
    // With internet false, the first status line leaves out "via OB-XFER", while the progress line
    // keeps it.
    const Outcome run = receive(channel, dir.path(), /*internet=*/false);
    EXPECT_EQ(channel.handedBack, "\r\n* DOWNLOAD OK: A.ZIP\r\n");
    ASSERT_TRUE(run.ok);
    // Progress is received bytes over the announced size: 4 of 10 gives 40%.
    EXPECT_EQ(run.statuses, (QStringList{"Ontvangen A.ZIP, totaal 10 Bytes",
                                         "Ontvangen A.ZIP via OB-XFER, 40% gereed...",
                                         "Bestand is succesvol gedownload"}));
    EXPECT_EQ(readFile(dir.file("A.ZIP")), "abcd");
    // Only the header and the one data block are acknowledged, both with the header's number 03.
    EXPECT_EQ(channel.sent, (QList<QByteArray>{BuildFrame("NU03"), BuildFrame("NU03")}));
}

TEST(ObxferReceiver, AHostSendingMoreThanItAnnouncedIsStopped)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    FakeChannel channel;
    // Ten bytes announced; the second block would make sixteen.
    channel.feed(header("01", 10, "Z.ZIP") + dataBlock("02", "abcdefgh") + dataBlock("03", "ijklmnop") +
                     dataBlock("04", ""),
                 1000);
    // The single message box this run raises is answered with Ok.
    ui.expectMessage(MsgAnswer::Ok);
    // A file of the same name from before, which must survive the cancelled download.
    ASSERT_TRUE(test::writeFile(dir.file("Z.ZIP"), "vorige update"));
    const Outcome run = receive(channel, dir.path());
    EXPECT_FALSE(run.ok);
    // The cancel carries 03, the number of the block that went past the announced size.
    EXPECT_EQ(channel.sent.last(), BuildFrame("CD03"));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, "Het ontvangen bestand is groter dan aangekondigd!");
    EXPECT_EQ(run.statuses.last(), "Bestand groter dan aangekondigd, update afgebroken");
    // The previous file of that name stays as it was, and nothing partial is left beside it.
    EXPECT_EQ(readFile(dir.file("Z.ZIP")), "vorige update");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Z.ZIP"});
    EXPECT_EQ(channel.transferFlags.last(), false);
}

TEST(ObxferReceiver, BadCheckDigitsAreRepeatedUntilTheFiftyFirst)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    const QByteArray good = "goede data";

    // One bad block answered with RU and its number; the good repeat resets the count.
    {
        FakeChannel channel;
        // The announced 20 bytes match the two good blocks; the first block 02 arrives with its
        // check digit 3 too high.
        channel.feed(header("01", good.size() * 2, "X.ZIP") + dataBlock("02", good, 3), 1000);
        // In answer to RU02 the host sends the good block 02, then block 03 and the end block.
        channel.host = [&](const QByteArray& sent) {
            if (sent == BuildFrame("RU02"))
                channel.incoming << dataBlock("02", good) << dataBlock("03", good) << dataBlock("04", "");
        };
        const Outcome run = receive(channel, dir.path());
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(channel.sent, (QList<QByteArray>{BuildFrame("NU01"), BuildFrame("RU02"), BuildFrame("NU01"),
                                                   BuildFrame("NU01")}));
        EXPECT_EQ(readFile(dir.file("X.ZIP")), good + good);
    }

    // 50 bad in a row are repeated; a good one in between starts counting again; the
    // 51st in a row cancels with CD, the message and the status; nothing partial is left.
    {
        FakeChannel channel;
        // Block 02 is good; block 07 arrives with a wrong check digit.
        channel.feed(header("01", 100, "Y.ZIP") + dataBlock("02", good) + dataBlock("07", good, 1), 1000);
        int repeats = 0;
        channel.host = [&](const QByteArray& sent) {
            if (sent == BuildFrame("RU07")) {
                ++repeats; // the 39th repeat comes good, all others bad
                channel.incoming << dataBlock("07", good, repeats == 39 ? 0 : 1);
            } else if (sent == BuildFrame("NU01") && repeats == 39) {
                channel.incoming << dataBlock("07", good, 1);
            }
        };
        ui.expectMessage(MsgAnswer::Ok);
        const Outcome run = receive(channel, dir.path());
        EXPECT_FALSE(run.ok);
        // 39 repeats in the first bad streak, then the good block, then 50 more repeats until the
        // 51st bad block in a row is cancelled: 39 + 50 = 89.
        EXPECT_EQ(channel.sent.count(BuildFrame("RU07")), 39 + 50);
        EXPECT_EQ(channel.sent.last(), BuildFrame("CD07"));
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(ui.messages()[0].text, "Er zijn teveel fouten tijdens de download ontstaan!");
        EXPECT_EQ(ui.messages()[0].title, "OB-XFER download");
        EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Critical);
        EXPECT_EQ(run.statuses.last(), "Te veel fouten tijdens download opgetreden, update afgebroken");
        EXPECT_FALSE(QFile::exists(dir.file("Y.ZIP")));
        EXPECT_EQ(channel.transferFlags.last(), false);
    }
}

TEST(ObxferReceiver, SilenceAsksAgainWithTheLastBlockNumber)
{
    test::TestDir dir;
    FakeChannel channel;
    channel.feed(header("01", 8, "S.ZIP") + dataBlock("02", "abcd"), 1000);
    int silences = 0;
    channel.host = [&](const QByteArray& sent) {
        // The third send is the first silence acknowledgement, NU02; the host answers it with a
        // block 03 whose check digit is wrong.
        if (channel.sent.size() == 3) { // after the 30 s NU: a bad block
            ++silences;
            channel.incoming << dataBlock("03", "efgh", 5);
        } else if (channel.sent.size() == 5) { // after the next 30 s RU: the rest
            ++silences;
            channel.incoming << dataBlock("03", "efgh") << dataBlock("04", "");
        }
        (void)sent;
    };
    const Outcome run = receive(channel, dir.path());
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(silences, 2);
    // The regular acknowledgement carries the header's number; the silence ones the last
    // block's, NU while nothing was wrong and RU after a bad block.
    EXPECT_EQ(channel.sent, (QList<QByteArray>{BuildFrame("NU01"), BuildFrame("NU01"), BuildFrame("NU02"),
                                               BuildFrame("RU03"), BuildFrame("RU03"), BuildFrame("NU01")}));
    // Two silent spells passed on the fake clock, together at least 60000 ms.
    EXPECT_GE(channel.clock, 60000);
    EXPECT_EQ(readFile(dir.file("S.ZIP")), "abcdefgh");
}

TEST(ObxferReceiver, AHostThatStaysSilentIsGivenUp)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    FakeChannel channel;
    // Only 4 of the announced 100 bytes arrive before the host stops sending.
    channel.feed(header("01", 100, "Q.ZIP") + dataBlock("02", "half"), 1000);
    const Outcome run = receive(channel, dir.path());
    EXPECT_FALSE(run.ok);
    // Asked again four times, 30 seconds apart; then cancelled and the line ended.
    EXPECT_EQ(channel.sent, (QList<QByteArray>{BuildFrame("NU01"), BuildFrame("NU01"), BuildFrame("NU02"),
                                               BuildFrame("NU02"), BuildFrame("NU02"), BuildFrame("NU02"),
                                               BuildFrame("CD02")}));
    EXPECT_EQ(channel.fault, "SysteemMelding: Orbisnet stuurt geen blokken meer. De download is afgebroken en "
                             "de verbinding verbroken.");
    // Ending below the fake channel's ten-minute cutoff shows the receiver gave up by its own
    // count and was not stopped by the channel.
    EXPECT_LT(channel.clock, 10 * 60 * 1000);
    EXPECT_FALSE(QFile::exists(dir.file("Q.ZIP")));
    EXPECT_TRUE(ui.messages().isEmpty()) << "the session shows the reason";
    EXPECT_EQ(channel.transferFlags.last(), false);
}

// A host sending complete frames as fast as the line takes them, never waiting: the
// receiver holds at most its limit, handles every frame it holds on each pass, and ends
// the download with a reason. Before, one frame was taken per pass and the rest piled up.
TEST(ObxferReceiver, AFloodOfCompleteFramesStaysBoundedAndEnds)
{
    // Sends the header once, then fills every read up to maxBytes with whole copies of unit and
    // moves its clock by one per call, so the line never runs dry and never waits.
    struct Flood final : ObxferChannel {
        QByteArray first, unit;
        qint64 clock = 0, handedOut = 0;
        bool up = true;
        QString fault;
        qint64 sent = 0;
        bool isConnected() override { return up; }
        QByteArray receive(int, qsizetype maxBytes) override
        {
            clock += 1;
            // Only the first chunk carries the header.
            QByteArray chunk = std::exchange(first, QByteArray());
            chunk.reserve(maxBytes);
            while (chunk.size() + unit.size() <= maxBytes)
                chunk += unit;
            handedOut += chunk.size();
            return chunk;
        }
        void send(const QByteArray&) override { ++sent; }
        void hostFault(const QString& message) override
        {
            fault = message;
            up = false;
        }
    };
    const QByteArray data(64, 'X');
    const struct {
        const char* what;
        QByteArray unit;
        qint64 announced;
        QString fault;   // the session's reason, or
        QString message; // the receiver's own message
    } cases[] = {
        {"frames that bring nothing", BuildFrame("ID" + data), 0,
         "SysteemMelding: Orbisnet stuurt geen blokken meer. De download is afgebroken en de verbinding verbroken.", {}},
        {"data blocks without waiting", dataBlock("02", data), 48 << 20, {},
         "Het ontvangen bestand is groter dan aangekondigd!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestDir dir;
        test::ScriptedUi ui;
        if (!c.message.isEmpty())
            ui.expectMessage(MsgAnswer::Ok);
        Flood channel;
        // Case one announces 0 bytes and sends only ID frames; case two announces 48 MiB (50331648
        // bytes) and streams 64-byte data blocks until that size is passed.
        channel.first = header("01", c.announced, "F.ZIP");
        channel.unit = c.unit;
        ObxferReceiver::Options options;
        options.downloadDirectory = dir.path();
        options.silenceMs = 20; // passes of the flood's clock, each a megabyte
        ObxferReceiver receiver(channel, options);
        receiver.setClock([&channel] { return channel.clock; });
        // Measures memory growth during the run; when it cannot be measured, only the other checks
        // apply.
        test::PeakMemory memory;
        QString name;
        EXPECT_FALSE(receiver.receive(name));
        // More than 48 MiB went over the line, so holding all of it would break the 24 MB growth
        // limit below.
        EXPECT_GT(channel.handedOut, qint64(48) << 20);
        if (memory.available()) {
            EXPECT_LT(memory.growthMb(), 24.0) << "held what the host sent instead of handling it";
        }
        EXPECT_EQ(channel.fault, c.fault);
        EXPECT_EQ(ui.messageTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_FALSE(QFile::exists(dir.file("F.ZIP")));
    }
}

TEST(ObxferReceiver, LostConnectionDeletesThePartialFileSilently)
{
    test::TestDir dir;
    test::ScriptedUi ui;
    FakeChannel channel;
    // The line drops at the first empty read after the 3-byte chunks run out, with only 4 of 100
    // bytes received.
    channel.dropWhenIdle = true;
    channel.feed(header("01", 100, "L.ZIP") + dataBlock("02", "half"), 3);
    const Outcome run = receive(channel, dir.path());
    EXPECT_FALSE(run.ok);
    EXPECT_FALSE(QFile::exists(dir.file("L.ZIP")));
    // A lost line raises no message box.
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(channel.transferFlags.last(), false);
}

TEST(ObxferReceiver, RefusesFileNamesThatLeaveTheDownloadDirectory)
{
    test::TestDir root;
    const QString downloads = root.file("download");
    QDir().mkpath(downloads);
    // Parent references, separators of either kind, a drive prefix, an absolute path, an empty
    // name and a control character must all be refused.
    for (const char* name : {"../x", "", "sub/x", "..\\x", "C:x", "..", "/tmp/vandrel-obxfer-x", "a\tb"}) {
        test::ScriptedUi ui;
        ui.expectMessage(MsgAnswer::Ok);
        FakeChannel channel;
        channel.feed(header("01", 4, name) + dataBlock("02", "kwad") + dataBlock("03", ""), 1000);
        const Outcome run = receive(channel, downloads + "/");
        EXPECT_FALSE(run.ok) << name;
        // The header is cancelled with its own number, and nothing is acknowledged before that.
        EXPECT_EQ(channel.sent, QList<QByteArray>{BuildFrame("CD01")}) << name;
        ASSERT_EQ(ui.messages().size(), 1) << name;
        EXPECT_EQ(ui.messages()[0].text, "Het te downloaden bestand kan niet worden aangemaakt of overschreven!");
        EXPECT_EQ(run.statuses.last(), "Bestandsfout tijdens download, update afgebroken");
        // Nothing is created beside the download folder or inside it.
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"download"})
            << name;
        EXPECT_TRUE(QDir(downloads).isEmpty()) << name;
    }
    // The absolute name must not have been written outside the test directory either.
    EXPECT_FALSE(QFile::exists("/tmp/vandrel-obxfer-x"));
}

TEST(ObxferReceiver, IgnoresStrayFramesAndMissingFolder)
{
    test::TestDir dir;
    {
        // Data before the header and a second header are ignored; ID and unknown types too.
        FakeChannel channel;
        // A data block before any header, an ID frame, a second header, an unknown type and an
        // empty payload are all passed over, and the input arrives in 11-byte reads.
        channel.feed(dataBlock("01", "vooraf") + BuildFrame("ID") + header("01", 3, "H.ZIP")
                         + header("02", 9, "ANDER.ZIP") + BuildFrame("XX??") + BuildFrame("")
                         + dataBlock("02", "abc") + dataBlock("03", ""),
                     11);
        const Outcome run = receive(channel, dir.path());
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.name, "H.ZIP");
        EXPECT_EQ(readFile(dir.file("H.ZIP")), "abc");
        EXPECT_FALSE(QFile::exists(dir.file("ANDER.ZIP")));
    }
    {
        test::ScriptedUi ui;
        ui.expectMessage(MsgAnswer::Ok);
        FakeChannel channel;
        channel.feed(header("01", 3, "H.ZIP"), 100);
        // The download folder does not exist, so creating the file fails with the file-error
        // message.
        const Outcome run = receive(channel, dir.file("bestaat-niet") + "/");
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(ui.messageTexts(),
                  QStringList{"Het te downloaden bestand kan niet worden aangemaakt of overschreven!"});
    }
}
