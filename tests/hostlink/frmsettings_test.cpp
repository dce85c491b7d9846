// FrmSettings driven as the user does: its controls by name, keys and clicks.
#include "hostsimfixture.h"

#include "app/core/settings.h"
#include "app/core/privateprofile.h"
#include "app/core/soundsave.h"
#include "hostlink/frmsettings.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// Each test gets its own directory and scripted message boxes. lineOpens records every modem the
// form asks to open and answers with linesOpen, which a test can set before it clicks OK.
struct FrmSettingsTest : ::testing::Test {
    TestDir dir;
    ScriptedUi ui;
    QStringList openedLines;
    bool linesOpen = true;

    // commSettings() is shared program state, so it is reset here to stop one test's saved values
    // from reaching the next.
    FrmSettingsTest() { commSettings() = CommSettings(); }

    ModemServices services()
    {
        ModemServices s;
        s.modemNames = [] { return QStringList{"ttyS0", "ttyUSB0"}; };
        s.lineOpens = [this](const QString& modem) {
            openedLines << modem;
            return linesOpen;
        };
        // A no-op, so the details button never opens a real window during a test.
        s.showDetails = [](const QString&, QWidget*) {};
        return s;
    }
    template <class T> T* child(FrmSettings& w, const char* name) { return w.findChild<T*>(name); }
    // Calls the click handler directly after setting the text, so the form updates its controls
    // for the chosen entry, as it does after a pick by the user.
    void choose(FrmSettings& w, const QString& modem)
    {
        w.PrmCommpoort()->setCurrentText(modem);
        w.PrmCommpoort_Click();
    }
    void fill(FrmSettings& w, const QString& phone, const QString& access, const QString& privateCode)
    {
        w.PrmTelefoonnummer()->setText(phone);
        w.PrmToegangscode()->setText(access);
        w.PrmPrivecode()->setText(privateCode);
    }
};

TEST_F(FrmSettingsTest, ListsTheSerialPortsAndTheInternetEntry)
{
    FrmSettings w(nullptr, services());
    QStringList items;
    for (int i = 0; i < w.PrmCommpoort()->count(); ++i)
        items << w.PrmCommpoort()->itemText(i);
    // The modem names come first and the internet entry is appended last. The access code is
    // filled in beforehand from the installation's default user number.
    EXPECT_EQ(items, (QStringList{"ttyS0", "ttyUSB0", ">>VIA INTERNET<<"}));
    EXPECT_EQ(w.windowTitle(), "Modeminstelling");
    EXPECT_EQ(w.PrmToegangscode()->text(), "0000000"); // the installation's user number
}

TEST_F(FrmSettingsTest, InternetChoiceFixesTheProtocolAndHidesTheModemControls)
{
    FrmSettings w(nullptr, services());
    // The window must be shown, because isVisible() is false for every child of a hidden window.
    w.show();
    choose(w, "ttyS0");
    w.PrmFileTransfer()->setCurrentText("Zmodem");
    EXPECT_TRUE(w.PrmFileTransfer()->isEnabled());
    EXPECT_TRUE(child<QPushButton>(w, "cmdDetails")->isVisible());
    EXPECT_FALSE(child<QLabel>(w, "lblInternet")->isVisible());

    // Choosing the internet forces the protocol to "OBxfer" and disables its choice. It also hides
    // the telephone and details controls and shows the internet label.
    choose(w, ">>VIA INTERNET<<");
    EXPECT_FALSE(w.PrmFileTransfer()->isEnabled());
    EXPECT_EQ(w.PrmFileTransfer()->currentText(), "OBxfer");
    EXPECT_FALSE(child<QPushButton>(w, "cmdDetails")->isVisible());
    EXPECT_FALSE(w.PrmTelefoonnummer()->isVisible());
    EXPECT_FALSE(child<QLabel>(w, "lblTelefoonnummer")->isVisible());
    EXPECT_TRUE(child<QLabel>(w, "lblInternet")->isVisible());
}

TEST_F(FrmSettingsTest, ChecksRefuseInOrderAndSaveNothing)
{
    // Each row fails exactly one check, listed in the order the checks run. A closed line fails
    // first, then a phone number that is too short, then a protocol not in the list ("obxfer"
    // shows that case counts), then an empty access code (a beep only) and an empty private code.
    // The internet row skips the line and phone checks, so only its empty private code is caught.
    const struct {
        const char* modem;
        bool lineOpens;
        const char* phone;
        const char* protocol;
        const char* access;
        const char* privateCode;
        const char* message; // nullptr: a beep only
        const char* focus;
    } cases[] = {
        {"ttyS0", false, "0201234567", "OBxfer", "1234567", "geheim", "Ongeldig modem geselecteerd", "PrmCommpoort"},
        {"ttyS0", true, "02012", "OBxfer", "1234567", "geheim", "Ongeldig telefoonnummer ingevoerd",
         "PrmTelefoonnummer"},
        {"ttyS0", true, "0201234567", "Kermit", "1234567", "geheim", "Ongeldig protocol ingevoerd", "PrmFileTransfer"},
        {"ttyS0", true, "0201234567", "obxfer", "1234567", "geheim", "Ongeldig protocol ingevoerd", "PrmFileTransfer"},
        {"ttyS0", true, "0201234567", "Xmodem", "", "geheim", nullptr, "PrmToegangscode"},
        {"ttyS0", true, "0201234567", "Ymodem", "1234567", "", "Er is geen privecode ingevoerd", "PrmPrivecode"},
        {">>VIA INTERNET<<", false, "", "OBxfer", "1234567", "", "Er is geen privecode ingevoerd", "PrmPrivecode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.modem) + " " + c.phone + " " + c.protocol + " " + c.privateCode);
        FrmSettings w(nullptr, services());
        w.show();
        // The window is made active so that focusWidget() reports the control that the failing
        // check focused.
        QApplication::setActiveWindow(&w);
        linesOpen = c.lineOpens;
        choose(w, QString::fromLatin1(c.modem));
        w.PrmFileTransfer()->setCurrentText(QString::fromLatin1(c.protocol));
        fill(w, c.phone, c.access, c.privateCode);
        // Messages from earlier rows are dropped. An Ok answer is queued only when a warning box
        // is expected.
        ui.clearRecorded();
        if (c.message)
            ui.expectMessage(MsgAnswer::Ok);
        QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
        EXPECT_EQ(ui.messageTexts(), c.message ? QStringList{c.message} : QStringList{});
        if (c.message) {
            EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Warning);
        }
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.focus);
        // A refused check saves nothing and leaves the window open.
        EXPECT_FALSE(commsettingsfile::exists());
    }
}

// Saving the internet choice never calls lineOpens. It stores the settings in the file and in
// commSettings(), and copies the access code to the settings file as the user number.
TEST_F(FrmSettingsTest, InternetSettingsAreSavedAndTheUserNumberFollows)
{
    FrmSettings w(nullptr, services());
    w.show();
    choose(w, ">>VIA INTERNET<<");
    fill(w, "", "7654321", "geheim");
    QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join('|').toStdString();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(openedLines.isEmpty()); // no modem is asked for the internet
    const CommSettings saved = commsettingsfile::load();
    EXPECT_TRUE(saved.viaInternet());
    EXPECT_EQ(saved.accessCode().trimmed(), "7654321");
    EXPECT_EQ(saved.privateCode().trimmed(), "geheim");
    EXPECT_EQ(saved.fileTransfer(), "OBxfer");
    EXPECT_EQ(commSettings().accessCode().trimmed(), "7654321");
    EXPECT_EQ(PrivateProfile::getString("Orbisnet", "UserNumber", "", settingsFileName()), "7654321");

    // Opened again, it shows what was saved.
    FrmSettings again(nullptr, services());
    // A new form reads commSettings() back, so it shows the internet entry and the codes that were
    // saved.
    EXPECT_EQ(again.PrmCommpoort()->currentText(), ">>VIA INTERNET<<");
    EXPECT_EQ(again.PrmToegangscode()->text(), "7654321");
    EXPECT_EQ(again.PrmPrivecode()->text(), "geheim");
}

// A save that fails on the full disk shows one message ending in the disk error. It keeps the
// window open and leaves the earlier file and its access code untouched.
TEST_F(FrmSettingsTest, AFullDiskKeepsTheSavedSettingsAndSaysSo)
{
    CommSettings old;
    old.setModemName(">>VIA INTERNET<<");
    old.setAccessCode("1111111");
    old.setPrivateCode("oud");
    old.setFileTransfer("OBxfer");
    ASSERT_TRUE(commsettingsfile::save(old));
    QFile file(commsettingsfile::fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    FrmSettings w(nullptr, services());
    w.show();
    choose(w, ">>VIA INTERNET<<");
    fill(w, "", "7654321", "geheim");
    ui.expectMessage(MsgAnswer::Ok);
    {
        // The limit applies only inside this scope, so the reads after it are not affected.
        soundsave::ScopedDiskFull full(10);
        QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
    }
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].text.startsWith("De communicatie-instellingen kunnen niet worden opgeslagen"));
    EXPECT_TRUE(ui.messages()[0].text.endsWith(": De schijf is vol")) << ui.messages()[0].text.toStdString();
    EXPECT_TRUE(w.isVisible()); // the user can try again
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(commsettingsfile::load().accessCode().trimmed(), "1111111");
}

// The communication settings are written before the user number goes to the settings file. With
// the disk limited to the size of the first file, only the second write fails.
TEST_F(FrmSettingsTest, AUserNumberTheSettingsFileCannotTakeIsSaid)
{
    const auto enter = [this](FrmSettings& w, const QString& access) {
        w.show();
        choose(w, ">>VIA INTERNET<<");
        fill(w, "", access, "geheim");
    };
    // Saved once with room, to learn the size of the communication settings (a number of
    // the same length gives the same size).
    {
        FrmSettings first(nullptr, services());
        enter(first, "1111111");
        QTest::mouseClick(child<QPushButton>(first, "cmdOK"), Qt::LeftButton);
    }
    ASSERT_TRUE(ui.messages().isEmpty());
    const qint64 settingsSize = QFileInfo(commsettingsfile::fileName()).size();
    ASSERT_GT(settingsSize, 0);
    // The file is removed so that the second save writes it anew and takes up exactly the measured
    // room.
    QFile::remove(commsettingsfile::fileName());

    FrmSettings w(nullptr, services());
    enter(w, "7654321");
    ui.expectMessage(MsgAnswer::Ok);
    {
        // Room for the communication settings, none for the settings file after them.
        soundsave::ScopedDiskFull full(settingsSize);
        QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
    }
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(ui.messages()[0].text.startsWith("Het gebruikersnummer kan niet worden opgeslagen.\nFout tijdens opslaan "))
        << ui.messages()[0].text.toStdString();
    EXPECT_TRUE(ui.messages()[0].text.endsWith(": De schijf is vol")) << ui.messages()[0].text.toStdString();
    // Only the user number is lost, so the message is a warning and the window closes as after a
    // normal save.
    EXPECT_EQ(commsettingsfile::load().accessCode().trimmed(), "7654321"); // the settings themselves are saved
    EXPECT_FALSE(w.isVisible());
}

// For a modem, the chosen line is opened exactly once before the settings are saved.
TEST_F(FrmSettingsTest, ModemSettingsAreSavedAfterTheLineOpens)
{
    FrmSettings w(nullptr, services());
    w.show();
    choose(w, "ttyUSB0");
    w.PrmFileTransfer()->setCurrentText("Zmodem");
    fill(w, "0201234567", "1234567", "geheim");
    QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
    EXPECT_EQ(openedLines, QStringList{"ttyUSB0"});
    const CommSettings saved = commsettingsfile::load();
    EXPECT_EQ(saved.modemName().trimmed(), "ttyUSB0");
    EXPECT_EQ(saved.telephoneNumber().trimmed(), "0201234567");
    EXPECT_EQ(saved.fileTransfer(), "Zmodem");
}

TEST_F(FrmSettingsTest, TypingRulesRefuseKeys)
{
    FrmSettings w(nullptr, services());
    w.show();
    QApplication::setActiveWindow(&w);
    choose(w, "ttyS0");
    w.PrmTelefoonnummer()->clear();
    // In "0a20-(b)w+T x9", the letters a, b and x and the space are refused. Digits and "-()w+T"
    // pass, which gives "020-()w+T9".
    QTest::keyClicks(w.PrmTelefoonnummer(), "0a20-(b)w+T x9");
    EXPECT_EQ(w.PrmTelefoonnummer()->text(), "020-()w+T9");
    // Ten characters are already there, so only ten more of these fifteen fit under the limit of
    // 20.
    QTest::keyClicks(w.PrmTelefoonnummer(), "123456789012345");
    EXPECT_EQ(w.PrmTelefoonnummer()->text().size(), 20);
    QTest::keyClick(w.PrmTelefoonnummer(), Qt::Key_Backspace); // control keys pass
    EXPECT_EQ(w.PrmTelefoonnummer()->text().size(), 19);

    w.PrmPrivecode()->clear();
    // The private code is cut at 20 characters as well.
    QTest::keyClicks(w.PrmPrivecode(), QString(25, 'p'));
    EXPECT_EQ(w.PrmPrivecode()->text().size(), 20);

    const int before = w.PrmCommpoort()->currentIndex();
    // Typed text and arrow keys do not change the modem choice.
    QTest::keyClicks(w.PrmCommpoort(), ">t");
    QTest::keyClick(w.PrmCommpoort(), Qt::Key_Down);
    EXPECT_EQ(w.PrmCommpoort()->currentIndex(), before);
}

TEST_F(FrmSettingsTest, StartWithoutAFileShowsTheWindowWithDefaults)
{
    QString shownProtocol;
    // With no settings file, loadCommunicationSettings opens the form modally. The zero-delay
    // timer runs inside that modal loop, reads the default protocol and cancels.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<FrmSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        shownProtocol = w->PrmFileTransfer()->currentText();
        w->reject();
    });
    loadCommunicationSettings(nullptr, services());
    EXPECT_EQ(shownProtocol, "OBxfer");
    EXPECT_FALSE(commsettingsfile::exists()); // cancelled: nothing saved

    CommSettings s;
    s.setModemName(">>VIA INTERNET<<");
    s.setPrivateCode("geheim");
    ASSERT_TRUE(commsettingsfile::save(s));
    commSettings() = CommSettings();
    // With a file present, the settings are read into commSettings() and no window opens.
    loadCommunicationSettings(nullptr, services()); // no window: it would block the test
    EXPECT_TRUE(commSettings().viaInternet());
    EXPECT_EQ(commSettings().privateCode().trimmed(), "geheim");
}

} // namespace

namespace {

using FrmSettingsTestLogin = HostSimFixture;

// The test button logs in with the values on the form. It saves nothing and enables the window
// again afterwards.
TEST_F(FrmSettingsTestLogin, TestButtonLogsInWithTheEnteredValuesWithoutSaving)
{
    startHost();
    // The host values point the link at the simulator, and the user number written here is the one
    // the login sends.
    PrivateProfile::writeString("Orbisnet", "TraceAddress", sim->traceAddress(), settingsFileName());
    PrivateProfile::writeString("Orbisnet", "HostPort", QString::number(sim->tcpPort()), settingsFileName());
    PrivateProfile::writeString("Orbisnet", "UserNumber", "1234567", settingsFileName());
    commSettings() = CommSettings();
    ModemServices services;
    services.modemNames = [] { return QStringList{}; };
    services.clock = &clock;
    FrmSettings w(nullptr, services);
    w.show();
    w.PrmCommpoort()->setCurrentText(">>VIA INTERNET<<");
    w.PrmCommpoort_Click();
    w.PrmPrivecode()->setText("geheim");
    ui.expectMessage(MsgAnswer::Ok);
    QTest::mouseClick(w.findChild<QPushButton*>("cmdTest"), Qt::LeftButton);
    EXPECT_EQ(ui.messageTexts(),
              QStringList{"De verbinding met Orbisnet is gelukt: u bent ingelogd met deze gegevens."});
    // The login sends the user number, then the private code, each ending in CRLF.
    EXPECT_EQ(fromProgram("tcp"), "1234567\r\ngeheim\r\n");
    EXPECT_FALSE(commsettingsfile::exists());
    EXPECT_TRUE(w.isEnabled());

    // A wrong private code: the link's own messages, no success.
    w.PrmPrivecode()->setText("fout");
    ui.clearRecorded();
    ui.expectMessage(MsgAnswer::Ok);
    QTest::mouseClick(w.findChild<QPushButton*>("cmdTest"), Qt::LeftButton);
    // A refused login shows only the link's own message, not the success text.
    EXPECT_EQ(ui.messageTexts(), QStringList{"Login Failed"});
}

} // namespace
