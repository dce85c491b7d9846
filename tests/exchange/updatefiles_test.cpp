// The update's unpacking: XMODEM padding, the unpack limits, and the new update files
// put in place only once all of them are whole.
#include "exchange/updatefiles.h"
#include "exchange/updatelock.h"
#include "exchange/ziparchive.h"
#include "exchange/zipcommand.h"
#include "testdir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>

#include <gtest/gtest.h>
#include <zip.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// Records every error the unpacker reports, code and text in the same order, and ignores the
// progress calls. The tests read errorCodes to see which limit refused and errors for the message
// it gave.
struct RecordingEvents final : ZipEvents {
    QStringList errors;
    QList<int> errorCodes;
    void started() override {}
    void compressing(const QString&) override {}
    void decompressing(const QString&) override {}
    void progress(int) override {}
    void complete() override {}
    void error(int code, const QString& text) override
    {
        errorCodes << code;
        errors << text;
    }
};



// Writes a real archive with libzip, one entry per name and bytes, and returns the file's bytes so
// a test can pad, cut or damage them. Names are stored raw (ZIP_FL_ENC_RAW), so their case stays
// as given. Failures become test failures instead of aborting, and a failed open returns an empty
// array.
QByteArray makeArchive(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    if (!z)
        return {};
    for (const auto& [name, data] : entries) {
        // The buffer source is made with freeing off (0), so libzip reads the QByteArrays in
        // place. They must stay alive until zip_close, which writes the archive.
        zip_source_t* s = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        EXPECT_GE(zip_file_add(z, name.constData(), s, ZIP_FL_ENC_RAW), 0) << name.constData();
    }
    EXPECT_EQ(zip_close(z), 0);
    return readFile(path);
}

// The archive with the uncompressed size of its last entry changed in both headers.
QByteArray withDeclaredSize(QByteArray zip, quint32 size)
{
    // Stores size little-endian in the four bytes at the given offset, low byte first. For
    // example, 3u << 30 (0xC0000000) becomes 00 00 00 C0.
    const auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((size >> (8 * i)) & 0xff);
    };
    // lastIndexOf finds the headers of the last entry. In the ZIP format the uncompressed size
    // sits at offset 22 of a local file header and at offset 24 of a central directory record, so
    // both headers carry the same declared size.
    put(zip.lastIndexOf("PK\x03\x04") + 22);
    put(zip.lastIndexOf("PK\x01\x02") + 24);
    return zip;
}


// Bytes that do not pack away, so a damaged byte lands in packed data.
QByteArray noise(int n)
{
    // Uninitialized is enough because the loop overwrites every byte.
    QByteArray bytes(n, Qt::Uninitialized);
    // A fixed seed makes the noise the same on every run, so the damaged byte in
    // AFailedUpdateKeepsTheOldFiles lands in the same place. Each byte is the top byte of a linear
    // congruential step, because the low bits of such a generator repeat quickly.
    quint32 x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return bytes;
}

// The first line, up to and including its '\n', serves as the article record and the rest as the
// end part when AFailedUpdateKeepsTheOldFiles builds longer article files.
const QByteArray articles = "1000010|A|B|||||||Kogelkraan|ST|1999|||||1500||||||||Omschrijving|Offerte|\r\n"
                            "9999999|20261102|\r\n";

// Default limits with only the per-entry maximum changed.
UnpackLimits entryLimit(qint64 bytes)
{
    UnpackLimits limits;
    limits.maxEntryBytes = bytes;
    return limits;
}

// Default limits with a free-space callback that reports the same figure for any path, so the disk
// check does not depend on the real disk.
UnpackLimits freeSpace(qint64 bytes)
{
    UnpackLimits limits;
    limits.freeBytes = [bytes](const QString&) { return bytes; };
    return limits;
}

} // namespace

// Pad bytes after the archive's end record are accepted up to a limit. A larger run of them, or
// any other byte, makes the file damaged, and then nothing is unpacked.
TEST(ZipArchive, XmodemPaddingAfterTheEndRecordIsNoDamage)
{
    test::TestDir dir;
    const QString archive = dir.file("VDCDINFO.ZIP");
    const QByteArray zip = makeArchive(archive, {{"VDCDINFO", articles}});
    // Up to 1023 pad bytes are stripped and 1025 are refused. A single foreign byte refuses the
    // file, even when it comes after pad bytes.
    const struct {
        QByteArray tail;
        bool unpacks;
    } cases[] = {
        {"", true},
        {QByteArray(1, 26), true},
        {QByteArray(127, 26), true},
        {QByteArray(1023, 26), true},
        {QByteArray(1025, 26), false}, // more than an XMODEM block pads
        {"x", false},
        {QByteArray(10, 26) + "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail.size());
        writeFile(archive, zip + c.tail);
        // The expected length is the bare archive's size when the tail is padding and the full
        // length otherwise. For example, a zip of N bytes followed by 127 pad bytes gives N, and
        // 10 pad bytes plus "x" give N + 11.
        EXPECT_EQ(archiveLengthWithoutPadding(zip + c.tail, zip.size() + c.tail.size()),
                  c.unpacks ? zip.size() : zip.size() + c.tail.size());
        const QString target = dir.file("doel");
        QDir(target).removeRecursively();
        RecordingEvents events;
        EXPECT_EQ(ZipArchive::extract(archive, target, {"*"}, true, events), c.unpacks) << events.errors.join('|').toStdString();
        // readFile yields "<missing>" for an absent file, as this expectation relies on, so a
        // refused archive must leave no VDCDINFO in the target.
        EXPECT_EQ(readFile(target + "/VDCDINFO"), c.unpacks ? articles : QByteArray("<missing>"));
    }
    // Only the bytes after the last end record count; a short or foreign tail is the file.
    EXPECT_EQ(archiveLengthWithoutPadding("", 0), 0);
    // Without any end record there is no archive to measure, so all 40 bytes count.
    EXPECT_EQ(archiveLengthWithoutPadding(QByteArray(40, 26), 40), 40);
    EXPECT_EQ(archiveLengthWithoutPadding(QByteArray("PK\x05\x06", 4) + QByteArray(30, 26), 34), 34);
}

// Each limit must refuse before any file appears in the target. The last part shows that exactly
// enough disk space is accepted.
TEST(ZipArchive, LimitsRefuseBeforeAnythingIsWritten)
{
    test::TestDir dir;
    const QString archive = dir.file("VDCDINFO.ZIP");
    const QString target = dir.file("doel");
    // 4 << 20 = 4,194,304 zero bytes deflate to almost nothing, so the archive stays under 100,000
    // bytes while one entry is large once unpacked.
    const QByteArray zeros(4 << 20, '\0'); // 4 MB that pack to a few KB
    const QByteArray zip = makeArchive(archive, {{"GRPINFO.TXT", "groepen"}, {"VDCDINFO", zeros}});
    ASSERT_LT(zip.size(), 100000);

    // The cases are: 4 MB against a 1 MB entry limit; a declared size of 3u << 30, reported as
    // 3072,0 MB; 60 MB free when the message asks for 4,0 MB and leaves 64,0 MB; and a declared
    // size of 7 bytes for data that inflates to 4 MB. A code of -1 means only that one error was
    // reported.
    const struct {
        const char* what;
        QByteArray archive;
        UnpackLimits limits;
        int code;
        const char* text;
    } cases[] = {
        {"entry", zip, entryLimit(1 << 20), UnpackLimits::entryTooLarge,
         "\"VDCDINFO\" is uitgepakt 4,0 MB groot; een bestand uit een archief mag niet groter zijn dan 1,0 MB"},
        {"entry of 3 GB", withDeclaredSize(zip, 3u << 30), {}, UnpackLimits::entryTooLarge,
         "\"VDCDINFO\" is uitgepakt 3072,0 MB groot"},
        {"disk", zip, freeSpace(qint64(60) << 20), UnpackLimits::notEnoughSpace,
         "het uitpakken vraagt 4,0 MB en laat 64,0 MB vrij, er is 60,0 MB vrij"},
        {"inflates beyond its size", withDeclaredSize(zip, 7), {}, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(archive, c.archive);
        QDir(target).removeRecursively();
        RecordingEvents events;
        EXPECT_FALSE(ZipArchive::extract(archive, target, {"*"}, true, events, c.limits));
        ASSERT_EQ(events.errorCodes.size(), 1);
        // Skips the code and text checks for the last case, where only the single error is
        // required.
        if (c.code > 0) {
            EXPECT_EQ(events.errorCodes.first(), c.code);
            EXPECT_TRUE(events.errors.first().contains(QString::fromUtf8(c.text))) << events.errors.first().toStdString();
        }
        // No case may leave a file in the target. A refusal after a partial write would fail here.
        EXPECT_TRUE(filesUnder(target).isEmpty()) << filesUnder(target).join('|').toStdString();
    }

    // Exactly enough room unpacks.
    writeFile(archive, zip);
    RecordingEvents events;
    UnpackLimits room;
    // Free space is exactly what is needed: 4,194,304 + 7 bytes ("groepen") plus the reserve. The
    // lambda captures room by reference, so it reads reserveBytes from room as it stands when it
    // is called.
    room.freeBytes = [&](const QString&) { return qint64(zeros.size() + 7) + room.reserveBytes; };
    EXPECT_TRUE(ZipArchive::extract(archive, target, {"*"}, true, events, room)) << events.errors.join('|').toStdString();
    EXPECT_EQ(readFile(target + "/VDCDINFO").size(), zeros.size());
}

// Archive entries are installed under the program's own names whatever their case, so "vdcdinfo"
// becomes VDCDINFO. The catalog, the library, the program, the settings file and the entry in a
// subfolder are not taken from the archive.
TEST(UpdateFiles, ANewSetReplacesTheOldOnlyWithTheProgramsOwnNames)
{
    test::TestDir dir;
    const QString data = dir.file("data") + "/";
    for (const char* name : {"VDCDINFO", "GRPINFO.TXT", "ADDIINFO.TXT", "ALTEINFO.TXT"})
        writeFile(data + name, "oud");
    writeFile(data + "VD-CLNT4.MDB", "catalogus");
    const QString archive = data + "VDCDINFO.ZIP";
    makeArchive(archive, {{"vdcdinfo", articles},
                          {"grpinfo.txt", "nieuwe groepen"},
                          {"ADDIINFO.TXT", "1000010|1000011|2|\r\n"},
                          {"VD-CLNT4.MDB", "van de host"},
                          {"libgenlib40.so", "van de host"},
                          {"vandrel-catalogus", "van de host"},
                          {"VANDREL4.INI", "van de host"},
                          {"sub/GRPINFO.TXT", "diep"}});
    RecordingEvents events;
    QString problem;
    ASSERT_TRUE(UpdateFiles::install(archive, data, events, &problem)) << problem.toStdString();
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(readFile(data + "VDCDINFO"), articles);
    EXPECT_EQ(readFile(data + "GRPINFO.TXT"), "nieuwe groepen");
    EXPECT_EQ(readFile(data + "ADDIINFO.TXT"), "1000010|1000011|2|\r\n");
    EXPECT_EQ(readFile(data + "VD-CLNT4.MDB"), "catalogus");
    // No ALTEINFO.TXT in the update: the old one goes, as the import empties that table.
    EXPECT_EQ(filesUnder(data), (QStringList{"ADDIINFO.TXT", "GRPINFO.TXT", "VD-CLNT4.MDB", "VDCDINFO", "VDCDINFO.ZIP"}));

    // An update without a group file keeps the one there is.
    makeArchive(archive, {{"VDCDINFO", articles}});
    // events is reused, so the earlier expectation that it is empty still covers this install too.
    ASSERT_TRUE(UpdateFiles::install(archive, data, events, &problem)) << problem.toStdString();
    EXPECT_EQ(readFile(data + "GRPINFO.TXT"), "nieuwe groepen");
}

TEST(UpdateFiles, AFailedUpdateKeepsTheOldFiles)
{
    test::TestDir dir;
    const QString data = dir.file("data") + "/";
    const QString archive = data + "VDCDINFO.ZIP";
    QDir().mkpath(data);
    // Noise for GRPINFO.TXT keeps its deflated data long, so the byte flipped below lies inside
    // compressed data.
    const QByteArray good = makeArchive(archive, {{"VDCDINFO", articles}, {"GRPINFO.TXT", noise(5000)}});
    QByteArray damaged = good;
    // The central directory must start more than 100 bytes in, so that 10 bytes before it falls
    // inside the last entry's data. XOR with 0x55 changes four bits of that byte.
    ASSERT_GT(damaged.indexOf("PK\x01\x02"), 100);
    damaged[damaged.indexOf("PK\x01\x02") - 10] ^= 0x55; // inside the deflated data

    // One entry name twice in the archive's directory (libzip will not write that itself).
    QByteArray sameNameTwice = makeArchive(archive, {{"VDCDINFO", articles}, {"VDCDINFX", articles}});
    sameNameTwice.replace("VDCDINFX", "VDCDINFO");
    const QByteArray record = articles.left(articles.indexOf('\n') + 1);
    const QByteArray end = articles.mid(record.size());

    // An empty problem means the unpacker reported the failure through events and install cleared
    // problem. Otherwise install's own check reports it and events stay empty. unpackError, when
    // set, must begin the first event text.
    const struct {
        const char* what;
        QList<std::pair<QByteArray, QByteArray>> entries; // empty: the bytes below
        QByteArray bytes;
        const char* problem; // empty: the unpacking reported it
        const char* unpackError = "";
    } cases[] = {
        {"damaged", {}, damaged, ""},
        {"truncated", {}, good.left(good.size() / 2), ""},
        {"not an archive", {}, "dit is geen zip", ""},
        {"one name twice", {}, sameNameTwice, "", "Het archief is beschadigd: "},
        {"no article file", {{"GRPINFO.TXT", "groepen"}}, {}, "Het update-archief is onvolledig: het artikelbestand VDCDINFO ontbreekt."},
        {"no records", {{"VDCDINFO", "\r\n"}, {"GRPINFO.TXT", "groepen"}}, {},
         "Het artikelbestand VDCDINFO in het update-archief bevat geen geldige artikelregels."},
        {"one overlong line", {{"VDCDINFO", QByteArray(3 << 20, 'x')}, {"GRPINFO.TXT", "groepen"}}, {},
         "Het artikelbestand VDCDINFO in het update-archief is beschadigd: regel 1 is langer dan 1 MB."},
        // Later records are checked as well, before anything is replaced.
        {"an overlong third record", {{"VDCDINFO", record + record + QByteArray(3 << 20, 'A') + "|\r\n" + end}}, {},
         "Het artikelbestand VDCDINFO in het update-archief is beschadigd: regel 3 is langer dan 1 MB."},
        {"a third record that is none", {{"VDCDINFO", record + record + "geen artikel|\r\n" + end}}, {},
         "Het artikelbestand VDCDINFO in het update-archief is beschadigd: regel 3 is geen artikelregel."},
        {"twice", {{"VDCDINFO", articles}, {"vdcdinfo", articles}}, {}, "Het update-archief bevat het bestand VDCDINFO meer dan eens."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(data).removeRecursively();
        for (const char* name : {"VDCDINFO", "GRPINFO.TXT", "ADDIINFO.TXT", "ALTEINFO.TXT"})
            writeFile(data + name, "oud");
        if (c.entries.isEmpty())
            writeFile(archive, c.bytes);
        else
            makeArchive(archive, c.entries);
        RecordingEvents events;
        // Starting from "x" shows that install overwrites problem even when the right answer is
        // empty.
        QString problem = "x";
        EXPECT_FALSE(UpdateFiles::install(archive, data, events, &problem));
        EXPECT_EQ(problem, QString::fromUtf8(c.problem));
        EXPECT_EQ(events.errors.isEmpty(), *c.problem != 0) << events.errors.join('|').toStdString();
        if (*c.unpackError) {
            EXPECT_TRUE(events.errors.value(0).startsWith(QString::fromUtf8(c.unpackError)))
                << events.errors.join('|').toStdString();
        }
        // After each refusal the old set is unchanged and the archive stays in place.
        EXPECT_EQ(filesUnder(data), (QStringList{"ADDIINFO.TXT", "ALTEINFO.TXT", "GRPINFO.TXT", "VDCDINFO", "VDCDINFO.ZIP"}));
        for (const char* name : {"VDCDINFO", "GRPINFO.TXT", "ADDIINFO.TXT", "ALTEINFO.TXT"})
            EXPECT_EQ(readFile(data + name), "oud") << name;
    }
}

namespace {
// Set in the parent before EXPECT_EXIT starts the child, which inherits it. The hook reads it
// without a capture.
int endAtStep = 0;
}

TEST(UpdateFiles, ASwapEndedPartWayIsUndoneAtTheNextStart)
{
    // The old set has no CDUPDATE.DEL, the new one brings it; ALTEINFO.TXT goes. The
    // program ends after each step of the swap in turn (a child process that stops dead).
    const QStringList oldNames{"VDCDINFO", "GRPINFO.TXT", "ADDIINFO.TXT", "ALTEINFO.TXT"};
    // Each of the five steps runs in a fresh folder, with the program stopped just after that
    // step.
    for (int step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        test::TestDir dir;
        const QString data = dir.file("data") + "/";
        for (const QString& name : oldNames)
            writeFile(data + name, "oud");
        const QString archive = data + "VDCDINFO.ZIP";
        makeArchive(archive, {{"VDCDINFO", articles}, {"GRPINFO.TXT", "nieuw"}, {"ADDIINFO.TXT", "nieuw"},
                              {"CDUPDATE.DEL", "nieuw"}});
        endAtStep = step;
        // The block runs in a child process. The hook ends it with _exit(0) right after the chosen
        // step, so no destructor or cleanup runs. Reaching the trailing _exit(1) means the hook
        // never saw that step, and the test fails.
        EXPECT_EXIT(
            {
                UpdateFiles::afterSwapStep = [](int at) {
                    if (at == endAtStep)
                        ::_exit(0);
                };
                RecordingEvents events;
                UpdateFiles::install(archive, data, events, nullptr);
                ::_exit(1);
            },
            ::testing::ExitedWithCode(0), "");
        // An ended swap leaves exactly one work folder behind, which is what recoverInterrupted
        // must undo.
        ASSERT_EQ(QDir(data).entryList({"VDCDINFO.UITPAK-*"}, QDir::Dirs).size(), 1) << "left as an ended program leaves it";

        QString problem = "x";
        // Recovery restores the old set: ALTEINFO.TXT returns, CDUPDATE.DEL goes, and the work
        // folder is removed.
        EXPECT_TRUE(UpdateFiles::recoverInterrupted(data, &problem));
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        EXPECT_EQ(filesUnder(data), (QStringList{"ADDIINFO.TXT", "ALTEINFO.TXT", "GRPINFO.TXT", "VDCDINFO", "VDCDINFO.ZIP"}));
        for (const QString& name : oldNames)
            EXPECT_EQ(readFile(data + name), "oud") << name.toStdString();

        // And the update goes through afterwards.
        RecordingEvents events;
        // After recovery the same archive installs normally: ALTEINFO.TXT goes and CDUPDATE.DEL
        // arrives.
        ASSERT_TRUE(UpdateFiles::install(archive, data, events, &problem)) << problem.toStdString();
        EXPECT_EQ(filesUnder(data), (QStringList{"ADDIINFO.TXT", "CDUPDATE.DEL", "GRPINFO.TXT", "VDCDINFO", "VDCDINFO.ZIP"}));
        EXPECT_EQ(readFile(data + "GRPINFO.TXT"), "nieuw");
    }
}

// Work folders that are old enough and unlocked are removed without restoring anything. So
// GRPINFO.TXT keeps "groepen" rather than ab12cd's saved "ouder". A locked folder and a brand-new
// one are left alone.
TEST(UpdateFiles, LeftoversWithoutASwapGoAndAnInstallOfAnotherCopyIsLeftAlone)
{
    test::TestDir dir;
    const QString data = dir.file("data") + "/";
    writeFile(data + "GRPINFO.TXT", "groepen");
    // Unpacked but never swapped (ended while unpacking, or after the swap was complete).
    writeFile(data + "VDCDINFO.UITPAK-ab12cd/VDCDINFO", "half");
    writeFile(data + "VDCDINFO.UITPAK-ab12cd/vorige/GRPINFO.TXT", "ouder");
    // Another copy of the program is in the middle of its swap.
    writeFile(data + "VDCDINFO.UITPAK-ef34gh/wissel.lst", "GRPINFO.TXT|oud\n");
    writeFile(data + "VDCDINFO.UITPAK-ef34gh/vorige/GRPINFO.TXT", "van de ander");
    QLockFile other(data + "VDCDINFO.UITPAK-ef34gh/bezig.lock");
    // This process holds the lock on ef34gh during recovery, as another running copy would.
    ASSERT_TRUE(other.tryLock(0));
    // A list is never a way to reach other files.
    writeFile(data + "VDCDINFO.UITPAK-ij56kl/wissel.lst", "../VD-CLNT4.MDB|nieuw\nVD-CLNT4.MDB|nieuw\n");
    writeFile(data + "VD-CLNT4.MDB", "catalogus");
    // Left behind by a program that ended before it locked them: old enough to count as leftovers.
    for (const char* old : {"VDCDINFO.UITPAK-ab12cd", "VDCDINFO.UITPAK-ij56kl"})
        std::filesystem::last_write_time(std::filesystem::path((data + old).toStdString()),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    // Made this moment by another copy that has not locked it yet.
    writeFile(data + "VDCDINFO.UITPAK-mn78op/VDCDINFO", "wordt uitgepakt");

    QString problem;
    EXPECT_TRUE(UpdateFiles::recoverInterrupted(data, &problem)) << problem.toStdString();
    // Only the locked folder and the fresh one survive, and the fresh one's contents stay as
    // written.
    EXPECT_EQ(QDir(data).entryList({"VDCDINFO.UITPAK-*"}, QDir::Dirs),
              (QStringList{"VDCDINFO.UITPAK-ef34gh", "VDCDINFO.UITPAK-mn78op"}));
    EXPECT_EQ(readFile(data + "VDCDINFO.UITPAK-mn78op/VDCDINFO"), "wordt uitgepakt");
    EXPECT_EQ(readFile(data + "GRPINFO.TXT"), "groepen");
    EXPECT_EQ(readFile(data + "VD-CLNT4.MDB"), "catalogus");
    EXPECT_EQ(readFile(data + "VDCDINFO.UITPAK-ef34gh/vorige/GRPINFO.TXT"), "van de ander");
}

// One update at a time per folder: a second holder is refused, and a copy that is killed
// while it holds the lock holds nothing any more.
TEST(UpdateLock, OneHolderPerFolderAndAKilledCopyLetsGo)
{
    test::TestDir dir;
    const QString data = dir.file("data") + "/";
    QDir().mkpath(data);
    {
        // Two objects in one process still exclude each other, so the lock belongs to the holder
        // object, not to the process. unlock lets the second one take it.
        UpdateLock first, second;
        EXPECT_EQ(first.tryLock(data), UpdateLock::Result::Taken);
        EXPECT_EQ(second.tryLock(data), UpdateLock::Result::HeldByAnother);
        first.unlock();
        EXPECT_EQ(second.tryLock(data), UpdateLock::Result::Taken);
    }
    // A missing folder gives Unavailable, which is distinct from HeldByAnother.
    EXPECT_EQ(UpdateLock().tryLock(dir.file("bestaat-niet") + "/"), UpdateLock::Result::Unavailable);

    // The pipe makes the parent wait until the child has tried the lock, so the check below sees
    // the child holding it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child takes the lock, sends 'j' or 'n', then waits in pause() until a signal arrives.
    // Its _exit skips the test framework's cleanup in the child.
    if (child == 0) {
        UpdateLock held;
        const char taken = held.tryLock(data) == UpdateLock::Result::Taken ? 'j' : 'n';
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'j');
    UpdateLock mine;
    EXPECT_EQ(mine.tryLock(data), UpdateLock::Result::HeldByAnother);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // SIGKILL gives the child no chance to unlock. After waitpid has reaped it, the lock must be
    // free again.
    EXPECT_EQ(mine.tryLock(data), UpdateLock::Result::Taken);
    ::close(ready[0]);
    ::close(ready[1]);
}
