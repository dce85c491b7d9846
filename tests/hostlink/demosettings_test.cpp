// The demo's host values reach VANDREL4.INI without taking the program's first start away.
#include "tools/hostsim/demosettings.h"
#include "tools/hostsim/hostsimulator.h"

#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "testdir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vandrel;
using namespace vandrel::hostsim;

namespace {

QString orbisnet(const QString& key, const QString& ini)
{
    return PrivateProfile::getString(QStringLiteral("Orbisnet"), key, QString(), ini, 512);
}

TEST(DemoSettings, WaitForTheFirstStartThenAddTheHostValuesAndKeepThem)
{
    test::TestDir dir; // the Windows directory
    SimConfig config;
    config.accounts.append(Account{QStringLiteral("1234567"), QStringLiteral("geheim")});
    HostSimulator simulator(config);
    ASSERT_TRUE(simulator.start());
    const QString ini = settingsFileName();
    ASSERT_FALSE(QFile::exists(ini));

    DemoSettingsWriter writer(simulator, dir.path());
    QString error;
    ASSERT_TRUE(writer.start(&error)) << error.toStdString();
    // The program still finds no settings file, so its start is a first start; the
    // communication settings are there already.
    EXPECT_FALSE(QFile::exists(ini));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("VANDREL4.SET"))));

    // The first start writes its sections; until the ISAM block ends them, nothing is added.
    programState().productFile = programState().digitalFile = programState().helpFile =
        programState().indexFile = dir.path();
    programState().lastProducts = programState().lastDigitals = programState().lastStocks = QStringLiteral("19010101");
    ASSERT_TRUE(SaveSettings());
    ASSERT_TRUE(writer.poll());
    EXPECT_FALSE(writer.settingsWritten());
    EXPECT_TRUE(orbisnet(QStringLiteral("HostPort"), ini).isEmpty());
    ASSERT_TRUE(appendIsamBlock());
    ASSERT_TRUE(writer.poll());
    EXPECT_TRUE(writer.settingsWritten());

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close();
    for (const char* section : {"[PathNames]", "[Updates]", "[ISAM]", "[Orbisnet]"})
        EXPECT_TRUE(text.contains(section)) << section << "\n" << text.constData();
    EXPECT_EQ(orbisnet(QStringLiteral("TraceAddress"), ini), simulator.traceAddress());
    EXPECT_EQ(orbisnet(QStringLiteral("HostPort"), ini), QString::number(simulator.tcpPort()));

    // A rewrite by the program that lost our values (or put back its defaults) is mended.
    ASSERT_TRUE(PrivateProfile::writeString(QStringLiteral("Orbisnet"), QStringLiteral("HostPort"),
                                            QStringLiteral("5388"), ini));
    ASSERT_TRUE(writer.poll());
    EXPECT_EQ(orbisnet(QStringLiteral("HostPort"), ini), QString::number(simulator.tcpPort()));
    EXPECT_EQ(PrivateProfile::getString(QStringLiteral("PathNames"), QStringLiteral("ProductFile"), QString(), ini, 512),
              dir.path());
}

TEST(DemoSettings, AnExistingSettingsFileGetsTheValuesAtOnce)
{
    test::TestDir dir;
    const QString ini = settingsFileName();
    ASSERT_TRUE(PrivateProfile::writeString(QStringLiteral("PathNames"), QStringLiteral("ProductFile"), dir.path(), ini));
    HostSimulator simulator(SimConfig{});
    ASSERT_TRUE(simulator.start());
    DemoSettingsWriter writer(simulator, dir.path());
    ASSERT_TRUE(writer.start());
    EXPECT_TRUE(writer.settingsWritten());
    EXPECT_EQ(orbisnet(QStringLiteral("HostPort"), ini), QString::number(simulator.tcpPort()));
}

} // namespace
