/*
 * Drives DatabaseSettingsForm through its named child widgets against a test PostgreSQL cluster.
 * fillIn switches the form to a server and copies a ServerSettings into its fields, cmdTest checks
 * the connection, and cmdOK saves to an INI file that ServerSettings::load reads back. ScriptedUi
 * answers message boxes in the order they were queued and records them, so each test checks both
 * the messages shown and what was saved. The last test runs without VANDREL_REQUIRE_PG.
 */
#include "browser/databasesettingsform.h"

#include "pgcluster.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace vandrel;
using test::ScriptedUi;
using test::TestDir;

namespace {

template <typename T>
T* control(QWidget& form, const char* name)
{
    // A child that is missing records a non-fatal failure that names it.
    T* c = form.findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void fillIn(DatabaseSettingsForm& form, const ServerSettings& s)
{
    // The server option goes first, because under optLocal the server fields are disabled.
    control<QRadioButton>(form, "optServer")->setChecked(true);
    control<QLineEdit>(form, "txtServer")->setText(s.server);
    control<QSpinBox>(form, "txtPort")->setValue(s.port);
    control<QLineEdit>(form, "txtDatabase")->setText(s.database);
    control<QLineEdit>(form, "txtUser")->setText(s.user);
    control<QLineEdit>(form, "txtRootCert")->setText(s.tlsRootCert);
    QComboBox* tls = control<QComboBox>(form, "cmbTlsMode");
    // The mode is chosen by item data, not by shown text; findData gives -1 for an unknown mode,
    // which clears the selection.
    tls->setCurrentIndex(tls->findData(s.tlsMode));
}

} // namespace

TEST(DatabaseSettingsForm, testsTheServerAndWritesTheSettings)
{
    VANDREL_REQUIRE_PG(pg);
    TestDir dir;
    const QString ini = dir.file("VANDREL4.INI");
    const QString db = pg->createDatabase();
    ScriptedUi ui;

    DatabaseSettingsForm form(ini);
    form.show();
    EXPECT_TRUE(control<QRadioButton>(form, "optLocal")->isChecked());
    EXPECT_FALSE(control<QLineEdit>(form, "txtServer")->isEnabled());
    // A seat new to the server is offered the check of the server's certificate.
    EXPECT_EQ(form.settings().tlsMode, "verify-full");
    fillIn(form, pg->settings(db));
    EXPECT_TRUE(control<QPushButton>(form, "cmdTest")->isEnabled());

    control<QPushButton>(form, "cmdTest")->click();
    EXPECT_TRUE(control<QLabel>(form, "lblResult")->text().contains("werkt"))
        << control<QLabel>(form, "lblResult")->text().toStdString();

    ui.expectMessage(MsgAnswer::Ok); // the new choice holds from the next start
    control<QPushButton>(form, "cmdOK")->click();
    EXPECT_TRUE(form.saved());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The saved file must load back to exactly the settings typed in.
    EXPECT_EQ(ServerSettings::load(ini), pg->settings(db));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().text.contains("volgende start"));

    // Reopened, the window shows what was saved. At the start-up the choice holds at once:
    // no word of a next start.
    DatabaseSettingsForm again(ini, nullptr, true);
    EXPECT_TRUE(control<QRadioButton>(again, "optServer")->isChecked());
    EXPECT_EQ(again.settings(), pg->settings(db));
    control<QRadioButton>(again, "optLocal")->setChecked(true);
    control<QPushButton>(again, "cmdOK")->click();
    EXPECT_TRUE(again.saved());
    // The count is still one, because the start-up form saves without the next-start notice.
    EXPECT_EQ(ui.messages().size(), 1);
    EXPECT_FALSE(ServerSettings::load(ini).isServer());
}

TEST(DatabaseSettingsForm, namesTheFaultAndSavesOnlyWhenTheUserInsists)
{
    VANDREL_REQUIRE_PG(pg);
    TestDir dir;
    const QString ini = dir.file("VANDREL4.INI");
    ScriptedUi ui;
    DatabaseSettingsForm form(ini);
    // A database the cluster lacks, plus a certificate path in the empty test folder, makes the
    // check fail.
    ServerSettings missing = pg->settings("bestaatniet");
    missing.tlsRootCert = dir.file("kantoor-ca.crt");
    fillIn(form, missing);

    // Answering No to the save-anyway question leaves the INI without server settings.
    ui.expectMessage(MsgAnswer::No);
    control<QPushButton>(form, "cmdOK")->click();
    EXPECT_FALSE(form.saved());
    EXPECT_TRUE(control<QLabel>(form, "lblResult")->text().contains("bestaat niet"));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().text.contains("toch opslaan"));
    EXPECT_EQ(ui.messages().first().defaultButton, 1) << "No is the default";
    EXPECT_FALSE(ServerSettings::load(ini).isServer());

    // The second press asks again: Yes saves despite the failed check, then Ok dismisses the
    // next-start notice.
    ui.expectMessage(MsgAnswer::Yes);
    ui.expectMessage(MsgAnswer::Ok);
    control<QPushButton>(form, "cmdOK")->click();
    EXPECT_TRUE(form.saved());
    EXPECT_EQ(ServerSettings::load(ini), missing);
}

TEST(DatabaseSettingsForm, incompleteSettingsAreRefusedBeforeAnyConnection)
{
    TestDir dir;
    const QString ini = dir.file("VANDREL4.INI");
    ScriptedUi ui;
    DatabaseSettingsForm form(ini);
    // Only a server name and no database, so OK must complain and no INI file may appear.
    control<QRadioButton>(form, "optServer")->setChecked(true);
    control<QLineEdit>(form, "txtServer")->setText("db.kantoor.lan");

    ui.expectMessage(MsgAnswer::Ok);
    control<QPushButton>(form, "cmdOK")->click();
    EXPECT_FALSE(form.saved());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().text.contains("naam van de database"));
    EXPECT_FALSE(QFile::exists(ini));
}
