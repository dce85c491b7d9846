// VANDREL4.SET byte for byte, and the installation's host values in VANDREL4.INI.
#include "hostsimfixture.h"

#include "app/core/privateprofile.h"
#include "app/core/quickpak.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"

#include <QFile>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// Takes the text by value and returns the enciphered copy, so the caller's bytes stay as they
// were. The test builds its expected file bytes from it, so it relies on the saved file using the
// same Encrypt2 call and key.
QByteArray enciphered(QByteArray text)
{
    quickpak::Encrypt2(text, "tmr8;1");
    return text;
}

// Field lengths are 10, 5, 6, 6 and 6, so each two-digit length prefix in the file can be told
// apart. The modem name is a serial device and not the internet entry, so viaInternet() is false
// for it.
CommSettings sample()
{
    CommSettings s;
    s.setTelephoneNumber("0201234567");
    s.setModemName("ttyS0");
    s.setAccessCode("123456");
    s.setPrivateCode("geheim");
    s.setFileTransfer("Zmodem");
    return s;
}

// Each field is written in the order phone, modem, access code, private code and transfer, as two
// decimal length digits and then its enciphered bytes. For example, "ttyS0" has 5 characters, so
// its prefix is the zero-padded "05".
TEST(CommSettingsFile, WritesLengthDigitsAndEncipheredValues)
{
    TestDir dir;
    ASSERT_TRUE(commsettingsfile::save(sample()));
    QFile file(commsettingsfile::fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, "10" + enciphered("0201234567") + "05" + enciphered("ttyS0") + "06" + enciphered("123456") +
                         "06" + enciphered("geheim") + "06" + enciphered("Zmodem"));
    EXPECT_FALSE(bytes.contains("0201234567")); // not readable in the file
}

// Loading pads each field with spaces to a fixed width: 20 for the access code and telephone
// number (6 characters plus 14 spaces for "123456") and 255 for the modem name. The transfer
// protocol comes back unpadded.
TEST(CommSettingsFile, LoadsBackPaddedToTheFieldLengths)
{
    TestDir dir;
    ASSERT_TRUE(commsettingsfile::save(sample()));
    const CommSettings s = commsettingsfile::load();
    EXPECT_EQ(s.accessCode(), QStringLiteral("123456") + QString(14, ' '));
    EXPECT_EQ(s.telephoneNumber().size(), 20);
    EXPECT_EQ(s.modemName().size(), 255);
    EXPECT_EQ(s.modemName().trimmed(), "ttyS0");
    EXPECT_EQ(s.privateCode().trimmed(), "geheim");
    EXPECT_EQ(s.fileTransfer(), "Zmodem");
    EXPECT_FALSE(s.viaInternet());
}

TEST(CommSettingsFile, MissingOrShortFileLeavesTheUnreadFieldsEmpty)
{
    TestDir dir;
    // A fresh TestDir has no settings file, so load() gives blank fields rather than failing.
    EXPECT_FALSE(commsettingsfile::exists());
    EXPECT_TRUE(commsettingsfile::load().telephoneNumber().trimmed().isEmpty());

    // keep is the prefix length of the file that is parsed, and fieldsRead is how many fields come
    // back non-blank. The phone field takes 2 + 10 = 12 bytes, so 11 bytes read nothing. 13 bytes
    // still read one field, because the second length is half there. 19 = 12 + 2 + 5 completes the
    // modem name. One byte short of the whole file loses the last field.
    const QByteArray full = commsettingsfile::serialize(sample());
    const struct {
        qsizetype keep;
        int fieldsRead;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {11, 0}, {12, 1}, {13, 1}, {19, 2}, {full.size() - 1, 4}, {full.size(), 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        const CommSettings s = commsettingsfile::parse(full.left(c.keep));
        const QString fields[] = {s.telephoneNumber(), s.modemName(), s.accessCode(), s.privateCode(),
                                  s.fileTransfer()};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(fields[i].trimmed().isEmpty(), i >= c.fieldsRead) << "field " << i;
    }
    // Length digits that are not digits end the reading there.
    EXPECT_TRUE(commsettingsfile::parse("x5abcde").telephoneNumber().trimmed().isEmpty());
}

TEST(CommSettingsFile, LongModemNameIsCutToNinetyNineAndInternetIsRecognised)
{
    TestDir dir;
    CommSettings s = sample();
    // Only two length digits exist, so a 150-character name is written as its first 99 characters.
    // Its prefix still matches the bytes that follow, which keeps the later fields aligned.
    s.setModemName(QString(150, 'M'));
    const CommSettings back = commsettingsfile::parse(commsettingsfile::serialize(s));
    EXPECT_EQ(back.modemName().trimmed(), QString(99, 'M'));
    EXPECT_EQ(back.accessCode().trimmed(), "123456"); // the fields after it still line up

    // The internet entry is recognised despite the surrounding spaces and lower case. It selects
    // connection mode 3, the mode the login tests pass to Connect for the internet.
    s.setModemName("  >>via internet<< ");
    EXPECT_TRUE(s.viaInternet());
    EXPECT_EQ(s.connectionMode(), 3);
}

// HostValues::load() writes a default for each key missing from the host section. Keys that are
// already present keep their value, even an empty one, and the default user number is "0000000".
TEST(HostValuesSection, FirstUseWritesTheDefaultsAndKeepsChangedValues)
{
    TestDir dir;
    const QString ini = settingsFileName();
    PrivateProfile::writeString("Orbisnet", "HostPort", "6000", ini);
    PrivateProfile::writeString("Orbisnet", "CustomerNumber", "", ini); // empty on purpose stays empty
    const HostValues v = HostValues::load();
    EXPECT_EQ(v.hostPort, 6000);
    EXPECT_EQ(v.customerNumber, "");
    EXPECT_EQ(v.userNumber, "0000000");
    EXPECT_TRUE(v.traceAddress.endsWith("traceip.html"));
    for (const char* key : {"TraceAddress", "UserNumber", "OrderIntake", "OrderRestart", "SupportAddress"})
        EXPECT_NE(PrivateProfile::getString("Orbisnet", key, "-", ini), "-") << key;
    EXPECT_EQ(PrivateProfile::getString("Orbisnet", "HostPort", "-", ini), "6000");
    EXPECT_EQ(v.webHost(), "www.orbisnet.nl");
}

TEST(HostValuesSection, AFullDiskAtStartUpKeepsTheSettingsFileWhole)
{
    TestDir dir;
    const QString ini = settingsFileName();
    QByteArray before = "[PathNames]\r\nProductFile=C:\\VANDREL\\\r\n\r\n[Updates]\r\nLastProducts=20261201\r\n";
    // Fills with ';' so that the file, its last CRLF included, is exactly 853 bytes. That lets the
    // size check below show the file was not truncated.
    before += QByteArray(853 - before.size() - 2, ';') + "\r\n";
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before);
    f.close();

    ScriptedUi ui;
    ui.expectMessage(MsgAnswer::Ok);
    HostValues v;
    {
        soundsave::ScopedDiskFull full(28);
        // With the disk limited by ScopedDiskFull, the one write of the missing keys fails. The
        // load still returns defaults, shows one error message and leaves the existing file byte
        // for byte as it was.
        v = HostValues::load(); // every key of the section is missing: one write, one message
    }
    EXPECT_EQ(v.hostPort, HostValues().hostPort); // the defaults are used all the same
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].text.startsWith("Fout tijdens opslaan ")) << ui.messages()[0].text.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(f.size(), 853);
}

} // namespace
