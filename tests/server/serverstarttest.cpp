/*
 * Checks how ConnectDatabaseServer picks between the local files and a database server from the
 * settings file, using ScriptedUi to give canned answers to its message boxes. A probe callback
 * can stand in for the real server check, and a settings callback for the settings window. The
 * tests cover four cases: a missing file, an unknown engine, a server that is down and later
 * answers, and a refused login that ends either the program or in the local files.
 */
#include "catalogdb/serverstart.h"

#include "pgcluster.h"
#include "scriptedui.h"
#include "testdir.h"

#include <gtest/gtest.h>

using namespace vandrel;
using test::ScriptedUi;
using test::TestDir;

// With no settings file in the directory the outcome is Local, and the probe counter stays 0 with
// no messages, so the file alone decides and nothing is asked.
TEST(ServerStart, localFilesNeedNoServerAndNoQuestion)
{
    TestDir dir;
    ScriptedUi ui;
    ServerSettings chosen;
    int probes = 0;
    EXPECT_EQ(ConnectDatabaseServer(dir.file("VANDREL4.INI"), nullptr, &chosen,
                                    [&](const ServerSettings&) {
                                        ++probes;
                                        return ServerCheck();
                                    }),
              ServerStartOutcome::Local);
    EXPECT_EQ(probes, 0);
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST(ServerStart, anUnknownEngineIsAskedAboutNotTakenForTheFiles)
{
    TestDir dir;
    const QString ini = dir.file("VANDREL4.INI");
    test::writeFile(ini, "[Database]\r\nEngine=mysql\r\n");
    ScriptedUi ui;
    // Two canned answers: Cancel to the first message, which names the fault, and No to the
    // second, so the settings callback that returns false is never needed and the program ends.
    ui.expectMessage(MsgAnswer::Cancel);
    ui.expectMessage(MsgAnswer::No);
    EXPECT_EQ(ConnectDatabaseServer(ini, [] { return false; }, nullptr), ServerStartOutcome::EndProgram);
    const QString text = ui.messages().first().text;
    // The first message must name both the section and the engine value that was not recognised.
    EXPECT_TRUE(text.contains("[Database]") && text.contains("\"mysql\" is onbekend")) << text.toStdString();

    // What people write for PostgreSQL is PostgreSQL.
    test::writeFile(ini, "[Database]\r\nEngine=Postgres\r\nDatabase=vandrel\r\n");
    // Only the engine spelling changed from the first write, so isServer() being true shows that
    // this spelling is accepted as a server engine.
    EXPECT_TRUE(ServerSettings::load(ini).isServer());
}

TEST(ServerStart, aServerDownIsNamedAndRetriedUntilItAnswers)
{
    VANDREL_REQUIRE_PG(pg);
    TestDir dir;
    const QString ini = dir.file("VANDREL4.INI");
    const ServerSettings settings = pg->settings(pg->createDatabase());
    ASSERT_TRUE(settings.save(ini));
    // The settings are saved while the cluster is running and then it is stopped, so the first
    // connection attempts fail for real.
    ASSERT_TRUE(pg->stop());

    ScriptedUi ui;
    ui.expectMessage(MsgAnswer::Retry);
    ui.expectMessage(MsgAnswer::Retry);
    int shown = 0;
    // The administrator starts the server while the second message is on screen.
    ui.onMessage([&](const Message&) {
        if (++shown == 2)
            pg->start();
    });
    ServerSettings chosen;
    // No probe is passed, so the connection is tried against the cluster itself, and chosen must
    // then equal the saved settings.
    EXPECT_EQ(ConnectDatabaseServer(ini, nullptr, &chosen), ServerStartOutcome::Server);
    EXPECT_EQ(chosen, settings);
    ASSERT_EQ(ui.messages().size(), 2);
    const Message& m = ui.messages().first();
    EXPECT_EQ(m.buttons, MsgButtons::RetryCancel);
    EXPECT_EQ(m.icon, MsgIcon::Critical);
    EXPECT_TRUE(m.text.contains(settings.serverName())) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("niet bereikbaar")) << m.text.toStdString();
}

TEST(ServerStart, stoppingOffersTheSettingsWhichMayChooseTheLocalFiles)
{
    TestDir dir;
    const QString ini = dir.file("VANDREL4.INI");
    ServerSettings server;
    server.engine = "postgresql";
    server.server = "db.kantoor.lan";
    server.database = "vandrel";
    ASSERT_TRUE(server.save(ini));
    // A probe that always refuses with WrongPassword, so every attempt fails the same way and only
    // the answers decide the outcome.
    const auto refused = [](const ServerSettings&) {
        ServerCheck c;
        c.fault = ServerFault::WrongPassword;
        c.message = "wachtwoord onjuist";
        return c;
    };

    {
        // Stop, and no change of the settings: the program ends.
        ScriptedUi ui;
        ui.expectMessage(MsgAnswer::Cancel);
        ui.expectMessage(MsgAnswer::No);
        int edits = 0;
        EXPECT_EQ(ConnectDatabaseServer(ini, [&] { return ++edits, true; }, nullptr, refused),
                  ServerStartOutcome::EndProgram);
        // Answering No to the second message must not open the settings callback at all.
        EXPECT_EQ(edits, 0);
        EXPECT_TRUE(ui.messages().first().text.contains("wachtwoord onjuist"));
    }
    {
        // The settings window switches to the files of this computer: start locally.
        ScriptedUi ui;
        ui.expectMessage(MsgAnswer::Cancel);
        ui.expectMessage(MsgAnswer::Yes);
        // The settings callback saves default ServerSettings over the file; after it returns true
        // the file is read again and gives Local.
        const auto toLocal = [&] { return ServerSettings().save(ini); };
        EXPECT_EQ(ConnectDatabaseServer(ini, toLocal, nullptr, refused), ServerStartOutcome::Local);
    }
}
