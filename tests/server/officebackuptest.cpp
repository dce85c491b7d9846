// scripts/office-backup.sh and scripts/office-restore.sh against the test cluster: a
// backup taken while seats write is the database at one moment, and comes back whole in a
// new database the seats can use; failures leave the backups and databases as they were.
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/serverprobe.h"

#include "pgcluster.h"
#include "testdir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include <unistd.h>

using namespace vandrel;
using namespace vandrel::test;

namespace {

struct ScriptRun {
    int exitCode = -1;
    QString output;
};

// A script of scripts/ run against the test cluster, as an administrator runs it there.
class Script {
public:
    Script(const PgCluster& pg, const QString& name, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGHOST", pg.socketDirectory());
        env.insert("PGPORT", QString::number(pg.port()));
        env.insert("PGUSER", "postgres");
        env.insert("PATH", pg.binDirectory() + ":" + env.value("PATH"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start("bash", QStringList{VANDREL_SOURCE_DIR "/scripts/" + name} + arguments);
    }
    ScriptRun finish()
    {
        if (!process_.waitForFinished(120000))
            return {-1, "the script did not end: " + QString::fromUtf8(process_.readAll())};
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1,
                QString::fromUtf8(process_.readAll())};
    }

private:
    QProcess process_;
};

ScriptRun run(const PgCluster& pg, const QString& name, const QStringList& arguments)
{
    return Script(pg, name, arguments).finish();
}

// A connection of its own (a seat, or the administrator's session that holds a lock).
class Session {
public:
    explicit Session(const ServerSettings& settings)
        : conn_(PQconnectdb(settings.connectionInfo().toUtf8().constData()))
    {
    }
    ~Session() { PQfinish(conn_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(conn_)); }
    bool exec(const QString& sql)
    {
        PGresult* r = PQexec(conn_, sql.toUtf8().constData());
        const bool good = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return good;
    }

private:
    PGconn* conn_;
};

// Order `step` of a seat that enters orders: the header, three lines and a change to the
// order before, in one transaction. Every step is the same statements wherever it runs,
// so the orders of any number of steps can be made again elsewhere.
QString orderStep(int step)
{
    return QStringLiteral(
               "BEGIN;"
               "INSERT INTO vd_ordr4.\"BestelHeader\" (\"OrderCode\", \"Referentie\", \"Leverdatum\", \"Afhalen\") "
               "VALUES (%1, 'Bestelling %1', timestamp '2025-01-01' + interval '1 hour' * %1, -(%1 % 2));"
               "INSERT INTO vd_ordr4.\"BestelRegels\" (\"Aantal\", \"Artikel\", \"Omschrijving\", \"Verkoop\", "
               "\"Inkoop\", \"RegelNummer\", \"OrderCode\") "
               "SELECT r, (%1 * 7 + r) % 300 + 1, 'Regel ' || r || ' van ' || %1, %1 * 0.01 + r * 2.5, r * 1.75, r, %1 "
               "FROM generate_series(1, 3) r;"
               "UPDATE vd_ordr4.\"BestelHeader\" SET \"Referentie\" = 'Bestelling %1 (bevestigd)' "
               "WHERE \"OrderCode\" = %1 - 1;"
               "COMMIT;")
        .arg(step);
}

// The two batches of a catalog import: new prices and descriptions, then articles gone and
// new ones. On the source they run in one open transaction around the backup.
const QString importBatch1 = QStringLiteral(
    "SAVEPOINT batch;"
    "UPDATE vd_clnt4.\"Products\" SET \"BrutoPrijs\" = \"BrutoPrijs\" + 1, "
    "\"Omschrijving\" = \"Omschrijving\" || ' (nieuw)' WHERE \"ArtikelNummer\" <= 150;"
    "RELEASE SAVEPOINT batch;");
const QString importBatch2 = QStringLiteral(
    "SAVEPOINT batch;"
    "DELETE FROM vd_clnt4.\"Products\" WHERE \"ArtikelNummer\" > 290;"
    "INSERT INTO vd_clnt4.\"Products\" (\"ArtikelNummer\", \"ProduktGroep\", \"Omschrijving\", \"BrutoPrijs\") "
    "SELECT g, '0202', 'Nieuw artikel ' || g, g * 0.5 FROM generate_series(1001, 1050) g;"
    "RELEASE SAVEPOINT batch;");

// Every table of a database with its row count and a checksum of its rows.
std::map<QString, QString> tableFingerprints(const PgCluster& pg, const QString& database)
{
    std::map<QString, QString> out;
    const QString tables = pg.queryValue(
        "SELECT string_agg(format('%I.%I', schemaname, tablename), ' ') FROM pg_tables "
        "WHERE schemaname NOT IN ('pg_catalog', 'information_schema')",
        database);
    for (const QString& table : tables.split(' ', Qt::SkipEmptyParts))
        out[table] = pg.queryValue(QStringLiteral("SELECT count(*) || ' ' || coalesce(md5(string_agg(t::text, "
                                                  "E'\\n' ORDER BY t::text)), '-') FROM %1 t")
                                       .arg(table),
                                   database);
    return out;
}

// What a restore must bring back besides the rows: tables and their owners, indexes,
// triggers, functions and types of the program's schemas.
QString structure(const PgCluster& pg, const QString& database)
{
    return pg.queryValue(
        "SELECT string_agg(line, E'\\n' ORDER BY line) FROM ("
        " SELECT 'table ' || schemaname || '.' || tablename || ' ' || tableowner AS line FROM pg_tables"
        "  WHERE schemaname NOT IN ('pg_catalog', 'information_schema')"
        " UNION ALL SELECT 'index ' || indexdef FROM pg_indexes"
        "  WHERE schemaname NOT IN ('pg_catalog', 'information_schema')"
        " UNION ALL SELECT 'trigger ' || tgrelid::regclass || ' ' || tgname FROM pg_trigger WHERE NOT tgisinternal"
        " UNION ALL SELECT 'function ' || p.oid::regprocedure || ' ' || md5(p.prosrc) FROM pg_proc p"
        "  JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname NOT IN ('pg_catalog', 'information_schema')"
        " UNION ALL SELECT 'type ' || t.oid::regtype || ' ' || t.typtype FROM pg_type t"
        "  JOIN pg_namespace n ON n.oid = t.typnamespace"
        "  WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') AND t.typrelid = 0"
        " UNION ALL SELECT 'extension ' || extname FROM pg_extension) lines",
        database);
}

// The files of a folder, hidden ones too, with a checksum of each.
std::map<QString, QByteArray> folderState(const QString& folder)
{
    std::map<QString, QByteArray> out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        out[name] = QCryptographicHash::hash(readFile(dir.filePath(name)), QCryptographicHash::Md5).toHex();
    return out;
}

QString iniValue(const QString& output, const QString& key)
{
    const QRegularExpression line("^" + key + "=(.*)$", QRegularExpression::MultilineOption);
    return line.match(output).captured(1).trimmed();
}

// The file a backup run names as made.
QString madeBackup(const QString& output)
{
    static const QRegularExpression made("^Reservekopie gemaakt: (\\S+) ", QRegularExpression::MultilineOption);
    return made.match(output).captured(1);
}

// A name the fixture drops after the test, free for a script to create.
QString freeDatabaseName(PgCluster& pg)
{
    const QString name = pg.createDatabase();
    pg.execute("DROP DATABASE " + name);
    return name;
}

// Waits until a session waits for a lock on table; false after 30 s.
bool waitForLockWaiter(const PgCluster& pg, const QString& database, const QString& table)
{
    for (int i = 0; i < 3000; ++i) {
        if (pg.queryValue(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = '%1'::regclass")
                              .arg(table),
                          database) != "0")
            return true;
        QThread::msleep(10);
    }
    return false;
}

// An office database as office-server.sh leaves it and the program fills it: owned by the
// office's role, the catalog and orders schemas built by the program, 300 articles.
QString buildOfficeDatabase(PgCluster& pg, const QString& role)
{
    const QString db = pg.createDatabase();
    EXPECT_TRUE(pg.createRole(role, "geheim", {db}));
    EXPECT_TRUE(pg.execute(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(db, role)));
    EXPECT_TRUE(pg.execute("REVOKE ALL ON SCHEMA public FROM PUBLIC", db));
    {
        TestDir dir;
        selectEngine(pg.settings(db, role));
        BuildCatalogDatabase(dir.path(), 0);
        BuildOrdersDatabase(dir.path());
        Database::closeAll();
        selectFileEngine();
    }
    QString error;
    EXPECT_TRUE(pg.execute("SET ROLE " + role + ";"
                           "INSERT INTO vd_clnt4.\"Products\" (\"ArtikelNummer\", \"ProduktGroep\", \"Omschrijving\", "
                           "\"BrutoPrijs\", \"Mutatiedatum\", \"Flagged\") "
                           "SELECT g, '01' || lpad((g % 40)::text, 2, '0'), 'Artikel ' || g, g * 1.25, "
                           "timestamp '2024-01-01' + interval '1 day' * g, -(g % 2) FROM generate_series(1, 300) g;"
                           "INSERT INTO vd_clnt4.\"Alternatives\" (\"ArtikelNummer\", \"AlternatiefArtikel\") SELECT g, g + 1 FROM generate_series(1, 50) g;",
                           db, &error))
        << error.toStdString();
    return db;
}

} // namespace

TEST(OfficeBackup, aBackupTakenWhileSeatsWriteIsTheDatabaseAtOneMomentAndComesBackWhole)
{
    VANDREL_REQUIRE_PG(pg);
    const QString role = "kantoor_bk";
    const QString source = buildOfficeDatabase(*pg, role);
    // A person's login that may connect, and settings of the database: they come along.
    ASSERT_TRUE(pg->createRole("balie_bk", "geheim", {source}));
    ASSERT_TRUE(pg->execute("ALTER DATABASE " + source + " SET default_text_search_config = 'pg_catalog.dutch';"
                            "ALTER ROLE balie_bk IN DATABASE " + source + " SET search_path = vd_clnt4"));
    const auto settingsOf = [&](const QString& database) {
        return pg->queryValue("SELECT string_agg(coalesce(r.rolname, '*') || ' ' || array_to_string(s.setconfig, ','), "
                              "'; ' ORDER BY r.rolname NULLS FIRST) FROM pg_db_role_setting s "
                              "JOIN pg_database d ON d.oid = s.setdatabase LEFT JOIN pg_roles r ON r.oid = s.setrole "
                              "WHERE d.datname = '" + database + "'");
    };
    // The same database, to make the steps the backup saw again on: a copy before the seats start.
    pg->terminateBackends(source);
    const QString replay = freeDatabaseName(*pg);
    ASSERT_TRUE(pg->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(replay, source)));

    // A seat enters orders all along; another imports a catalog in one transaction.
    std::atomic<int> stepsDone{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> writerFailed{false};
    std::thread orders([&] {
        Session s(pg->settings(source, role));
        for (int step = 1; !stop && step <= 5000; ++step) {
            if (!s.exec(orderStep(step))) {
                writerFailed = true;
                return;
            }
            stepsDone = step;
            QThread::msleep(3);
        }
    });
    struct Join {
        std::thread& t;
        std::atomic<bool>& stop;
        ~Join()
        {
            stop = true;
            if (t.joinable())
                t.join();
        }
    } join{orders, stop};
    // Until the seat has entered `count` orders (false when it cannot go on).
    auto waitForSteps = [&](int count) {
        for (int i = 0; i < 3000 && stepsDone < count && !writerFailed; ++i)
            QThread::msleep(10);
        return stepsDone >= count;
    };

    Session importer(pg->settings(source, role));
    ASSERT_TRUE(importer.ok()) << importer.error().toStdString();
    ASSERT_TRUE(importer.exec("BEGIN;" + importBatch1));
    // The administrator's session holds one table, so the dump, once it has its snapshot,
    // waits for it; what commits meanwhile is after the backup's moment for certain.
    Session admin(pg->settings(source));
    ASSERT_TRUE(admin.exec("BEGIN; LOCK TABLE vd_clnt4.\"Alternatives\" IN ACCESS EXCLUSIVE MODE"));
    ASSERT_TRUE(waitForSteps(3));
    const int stepsBefore = stepsDone;

    TestDir folder;
    Script backup(*pg, "office-backup.sh", {"--database", source, "--to", folder.path()});
    ASSERT_TRUE(waitForLockWaiter(*pg, source, "vd_clnt4.\"Alternatives\""));
    const int stepsAtSnapshot = stepsDone;
    ASSERT_TRUE(importer.exec(importBatch2 + "COMMIT"));
    ASSERT_TRUE(waitForSteps(stepsAtSnapshot + 3));
    ASSERT_TRUE(admin.exec("ROLLBACK"));
    const ScriptRun made = backup.finish();
    const int stepsAfterBackup = stepsDone;
    ASSERT_TRUE(waitForSteps(stepsAfterBackup + 2));
    stop = true;
    orders.join();
    ASSERT_FALSE(writerFailed);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString file = madeBackup(made.output);
    ASSERT_TRUE(QFileInfo(file).isFile()) << made.output.toStdString();
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir::cleanPath(folder.path()));
    EXPECT_TRUE(QRegularExpression("^" + source + "-\\d{8}T\\d{6}Z\\.dump$").match(QFileInfo(file).fileName()).hasMatch())
        << file.toStdString();
    EXPECT_EQ(folderState(folder.path()).size(), 1u) << "only the backup, nothing half-written beside it";

    const QString restored = freeDatabaseName(*pg);
    const ScriptRun back =
        run(*pg, "office-restore.sh", {file, "--database", restored, "--server", pg->socketDirectory()});
    ASSERT_EQ(back.exitCode, 0) << back.output.toStdString();

    // The orders the backup holds: the first ones, every one whole, none after its moment.
    const int stepsSeen =
        pg->queryValue("SELECT coalesce(max(\"OrderCode\"), 0) FROM vd_ordr4.\"BestelHeader\"", restored).toInt();
    EXPECT_GE(stepsSeen, stepsBefore);
    EXPECT_LE(stepsSeen, stepsAtSnapshot);
    // Made again on the copy from before, the orders seen and the catalog without the
    // import are the restored database, table by table.
    for (int step = 1; step <= stepsSeen; ++step)
        ASSERT_TRUE(pg->execute(orderStep(step), replay));
    const auto restoredTables = tableFingerprints(*pg, restored);
    EXPECT_EQ(restoredTables, tableFingerprints(*pg, replay));
    EXPECT_GE(restoredTables.size(), 6u);
    EXPECT_EQ(pg->queryValue("SELECT count(*) FROM vd_clnt4.\"Products\" WHERE \"ArtikelNummer\" > 1000", restored), "0");
    // ... and the rest of the work made again there is the source as it is now: the steps
    // above are what the seats did.
    for (int step = stepsSeen + 1; step <= stepsDone; ++step)
        ASSERT_TRUE(pg->execute(orderStep(step), replay));
    ASSERT_TRUE(pg->execute("BEGIN;" + importBatch1 + importBatch2 + "COMMIT", replay));
    EXPECT_EQ(tableFingerprints(*pg, replay), tableFingerprints(*pg, source));
    EXPECT_EQ(structure(*pg, restored), structure(*pg, source));

    // The restore says what it brought back and how the seats reach it; the seats' role
    // owns it and may use it as before, no one else may connect.
    EXPECT_TRUE(back.output.contains(QStringLiteral("vd_ordr4: 2 tabellen, %1 rijen").arg(stepsSeen * 4)))
        << back.output.toStdString();
    ServerSettings seat;
    seat.engine = iniValue(back.output, "Engine");
    seat.server = iniValue(back.output, "Server");
    seat.port = iniValue(back.output, "Port").toInt();
    seat.database = iniValue(back.output, "Database");
    seat.user = iniValue(back.output, "User");
    seat.tlsMode = iniValue(back.output, "TlsMode");
    EXPECT_EQ(seat, pg->settings(restored, role)) << back.output.toStdString();
    const ServerCheck check = ServerProbe::check(seat);
    EXPECT_TRUE(check.ok()) << check.message.toStdString();
    EXPECT_EQ(pg->queryValue(QStringLiteral("SELECT pg_get_userbyid(datdba) || ' ' || has_database_privilege('public', "
                                            "datname, 'CONNECT') FROM pg_database WHERE datname = '%1'")
                                 .arg(restored)),
              role + " false");
    EXPECT_EQ(pg->queryValue("SELECT has_database_privilege('balie_bk', '" + restored + "', 'CONNECT')"), "t");
    EXPECT_EQ(settingsOf(restored), "* default_text_search_config=pg_catalog.dutch; balie_bk search_path=vd_clnt4");
    Session writer(seat);
    EXPECT_TRUE(writer.exec(orderStep(stepsDone + 1))) << "a new order gets numbers of its own";
}

TEST(OfficeBackup, aFailedBackupLeavesThePreviousOnesAloneAndSaysWhy)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    ASSERT_TRUE(pg->execute("CREATE TABLE artikelen AS SELECT g AS nr, md5(g::text) AS oms FROM generate_series(1, 2000) g",
                            db));
    TestDir folder;
    const ScriptRun first = run(*pg, "office-backup.sh", {"--database", db, "--to", folder.path()});
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    ASSERT_TRUE(writeFile(folder.file(db + "-20200101T000000Z.dump"), "een oudere reservekopie"));
    const auto before = folderState(folder.path());
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(writeFile(folder.file("geen-map"), "een bestand"));

    struct Case {
        const char* what;
        QStringList arguments;
        QString says;
    };
    QList<Case> cases = {
        {"a database that is not there", {"--database", "vt_bestaat_niet", "--to", folder.path()}, "bestaat niet"},
        {"a folder that cannot be made", {"--database", db, "--to", folder.file("geen-map/reservekopie")},
         "kan niet worden aangemaakt"},
        {"a file for a folder", {"--database", db, "--to", folder.file("geen-map")}, "kan niet worden aangemaakt"},
    };
    for (const Case& c : cases) {
        const ScriptRun failed = run(*pg, "office-backup.sh", c.arguments);
        EXPECT_EQ(failed.exitCode, 1) << c.what << ": " << failed.output.toStdString();
        EXPECT_TRUE(failed.output.contains(c.says)) << c.what << ": " << failed.output.toStdString();
        EXPECT_TRUE(failed.output.contains("geen reservekopie gemaakt")) << c.what;
    }
    QFile::remove(folder.file("geen-map"));
    EXPECT_EQ(folderState(folder.path()), before);

    // The dump's connection ends halfway (the server stopped it): its file goes, the others stay.
    Session admin(pg->settings(db));
    ASSERT_TRUE(admin.exec("BEGIN; LOCK TABLE artikelen IN ACCESS EXCLUSIVE MODE"));
    Script backup(*pg, "office-backup.sh", {"--database", db, "--to", folder.path(), "--keep", "1"});
    ASSERT_TRUE(waitForLockWaiter(*pg, db, "artikelen"));
    EXPECT_EQ(pg->queryValue("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                             "WHERE application_name = 'pg_dump'"),
              "1");
    const ScriptRun cut = backup.finish();
    ASSERT_TRUE(admin.exec("ROLLBACK"));
    EXPECT_EQ(cut.exitCode, 1) << cut.output.toStdString();
    EXPECT_TRUE(cut.output.contains("is mislukt")) << cut.output.toStdString();
    EXPECT_TRUE(cut.output.contains("vorige reservekopieën zijn niet aangeraakt")) << cut.output.toStdString();
    EXPECT_EQ(folderState(folder.path()), before);

    if (geteuid() != 0) {
        // (root writes anywhere)
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
        const ScriptRun refused = run(*pg, "office-backup.sh", {"--database", db, "--to", folder.path()});
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(refused.exitCode, 1) << refused.output.toStdString();
        EXPECT_TRUE(refused.output.contains("niet schrijven")) << refused.output.toStdString();
        EXPECT_EQ(folderState(folder.path()), before);
    }
}

TEST(OfficeBackup, keepRemovesOnlyTheOldestBackupsOfThisDatabaseThatTheScriptMade)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    TestDir folder;
    const QStringList ours = {db + "-20200101T000000Z.dump", db + "-20200102T000000Z.dump",
                              db + "-20200103T000000Z.dump", db + "-20210101T000000Z.dump",
                              db + "-20200104T235959Z.dump"};
    const QStringList others = {db + "_oud-20190101T000000Z.dump", "vandrel-20190101T000000Z.dump",
                                db + "-20190101T000000Z.dump.bak", db + "-notities.dump", db + "-2019.dump",
                                "." + db + "-20190101T000000Z.dump", db + "-20190101T000000Z.dump.part"};
    // What a backup that was killed left behind goes too.
    const QString leftover = "." + db + "-20190101T000000Z.dump.part";
    for (const QString& name : ours + others + QStringList{leftover})
        ASSERT_TRUE(writeFile(folder.file(name), name.toUtf8()));
    // A folder with a backup's name is no backup either.
    ASSERT_TRUE(QDir(folder.path()).mkdir(db + "-20190102T000000Z.dump"));

    const ScriptRun made = run(*pg, "office-backup.sh", {"--database", db, "--to", folder.path(), "--keep", "3"});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString newest = QFileInfo(madeBackup(made.output)).fileName();
    ASSERT_FALSE(newest.isEmpty()) << made.output.toStdString();

    // The new one and the two newest before it by their time stamp (not the order they were written in).
    QStringList expected = others + QStringList{newest, db + "-20210101T000000Z.dump", db + "-20200104T235959Z.dump",
                                                db + "-20190102T000000Z.dump"};
    expected.sort();
    QStringList present = QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    present.sort();
    EXPECT_EQ(present, expected);
    for (const QString& gone : {db + "-20200101T000000Z.dump", db + "-20200102T000000Z.dump", db + "-20200103T000000Z.dump"})
        EXPECT_TRUE(made.output.contains("Oude reservekopie verwijderd: " + gone)) << made.output.toStdString();
    for (const QString& name : others)
        EXPECT_EQ(readFile(folder.file(name)), name.toUtf8());
}

TEST(OfficeBackup, aRestoreNeverWritesOverADatabaseAndOneThatFailsLeavesNothing)
{
    VANDREL_REQUIRE_PG(pg);
    const QString db = pg->createDatabase();
    ASSERT_TRUE(pg->execute("CREATE TABLE artikelen AS SELECT g AS nr, md5(g::text) AS oms FROM generate_series(1, 20000) g",
                            db));
    const QString other = pg->createDatabase();
    ASSERT_TRUE(pg->execute("CREATE TABLE bestellingen AS SELECT 1 AS nr", other));
    TestDir folder;
    const ScriptRun made = run(*pg, "office-backup.sh", {"--database", db, "--to", folder.path()});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString file = madeBackup(made.output);
    const QByteArray bytes = readFile(file);
    ASSERT_TRUE(writeFile(folder.file("half.dump"), bytes.left(bytes.size() * 2 / 3)));
    ASSERT_TRUE(writeFile(folder.file("notities.txt"), "geen reservekopie\n"));

    const auto dbBefore = tableFingerprints(*pg, db);
    const auto otherBefore = tableFingerprints(*pg, other);
    const QString databases = "SELECT string_agg(datname, ' ' ORDER BY datname) FROM pg_database";
    const QString listBefore = pg->queryValue(databases);
    const QString fresh = freeDatabaseName(*pg);

    struct Case {
        const char* what;
        QStringList arguments;
        QString says;
    };
    const QList<Case> cases = {
        {"its own database", {file, "--database", db}, "bestaat al"},
        {"another database", {file, "--database", other}, "bestaat al"},
        {"not a backup", {folder.file("notities.txt"), "--database", fresh}, "geen reservekopie"},
        {"a backup cut off", {folder.file("half.dump"), "--database", fresh}, "mislukt"},
        {"no such file", {folder.file("weg.dump"), "--database", fresh}, "bestaat niet"},
    };
    for (const Case& c : cases) {
        const ScriptRun refused = run(*pg, "office-restore.sh", c.arguments);
        EXPECT_EQ(refused.exitCode, 1) << c.what << ": " << refused.output.toStdString();
        EXPECT_TRUE(refused.output.contains(c.says)) << c.what << ": " << refused.output.toStdString();
        EXPECT_FALSE(refused.output.contains("[Database]")) << c.what;
        EXPECT_EQ(pg->queryValue(databases), listBefore) << c.what;
    }
    EXPECT_EQ(tableFingerprints(*pg, db), dbBefore);
    EXPECT_EQ(tableFingerprints(*pg, other), otherBefore);
}

TEST(OfficeBackup, theScriptsNameTheirOptionsAndRefuseWrongOnesInDutch)
{
    VANDREL_REQUIRE_PG(pg);
    struct Case {
        const char* script;
        QStringList arguments;
        int exitCode;
        QStringList says;
    };
    const QList<Case> cases = {
        {"office-backup.sh", {"--help"}, 0, {"Gebruik: office-backup.sh [--database NAAM] [--to MAP] [--keep N]"}},
        {"office-restore.sh", {"--help"}, 0, {"Gebruik: office-restore.sh BESTAND --database NIEUWENAAM [--server NAAM]"}},
        {"office-backup.sh", {"--keep", "0"}, 2, {"Ongeldig aantal bij --keep"}},
        {"office-backup.sh", {"--keep", "veel"}, 2, {"Ongeldig aantal bij --keep"}},
        {"office-backup.sh", {"--database", "x; DROP DATABASE postgres"}, 2, {"Ongeldige databasenaam"}},
        {"office-backup.sh", {"--to"}, 2, {"Bij --to hoort een waarde"}},
        {"office-backup.sh", {"--zip"}, 2, {"Onbekende optie: --zip"}},
        {"office-restore.sh", {"backup.dump"}, 2, {"Gebruik: office-restore.sh"}},
        {"office-restore.sh", {"backup.dump", "--database", "Proef"}, 2, {"Ongeldige databasenaam"}},
        {"office-restore.sh", {"a.dump", "b.dump", "--database", "proef"}, 2, {"Geef één reservekopie op"}},
    };
    for (const Case& c : cases) {
        const ScriptRun r = run(*pg, c.script, c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script << " " << c.arguments.join(' ').toStdString() << ": "
                                          << r.output.toStdString();
        for (const QString& text : c.says)
            EXPECT_TRUE(r.output.contains(text)) << c.script << ": " << r.output.toStdString();
        // What the administrator reads, not the script's own workings.
        EXPECT_FALSE(r.output.contains("set -euo") || r.output.contains("$")) << r.output.toStdString();
    }
}

TEST(OfficeBackup, theNightlyServiceRunsTheScriptWithItsSettings)
{
    VANDREL_REQUIRE_PG(pg);
    const QString unit = QString::fromUtf8(readFile(VANDREL_SOURCE_DIR "/packaging/vandrel-office-backup.service.in"));
    const QString example = QString::fromUtf8(readFile(VANDREL_SOURCE_DIR "/packaging/vandrel-office-backup.default"));
    EXPECT_TRUE(unit.contains("\nUser=postgres\n"));
    EXPECT_TRUE(unit.contains("\nEnvironmentFile=-/etc/default/vandrel-office-backup\n"));
    // Every setting of the example is one the service reads, with the service's own default.
    const QRegularExpression defaults("^Environment=(.*)$", QRegularExpression::MultilineOption);
    const QStringList builtIn = defaults.match(unit).captured(1).split(' ', Qt::SkipEmptyParts);
    const QRegularExpression setting("^(VANDREL_\\w+=.*)$", QRegularExpression::MultilineOption);
    QStringList exampleSettings;
    for (auto it = setting.globalMatch(example); it.hasNext();)
        exampleSettings << it.next().captured(1);
    EXPECT_EQ(exampleSettings, builtIn);

    // Its command line, with the settings of an office, makes a backup.
    const QString db = pg->createDatabase();
    TestDir folder;
    const QString command =
        QRegularExpression("^ExecStart=@VANDREL_OFFICE_BACKUP@ (.*)$", QRegularExpression::MultilineOption)
            .match(unit)
            .captured(1);
    ASSERT_FALSE(command.isEmpty()) << unit.toStdString();
    const std::map<QString, QString> office = {{"VANDREL_BACKUP_DATABASE", db},
                                               {"VANDREL_BACKUP_DIR", QDir::cleanPath(folder.path())},
                                               {"VANDREL_BACKUP_KEEP", "2"}};
    QStringList arguments;
    for (QString word : command.split(' ', Qt::SkipEmptyParts)) {
        for (const auto& [name, value] : office)
            word.replace("${" + name + "}", value);
        EXPECT_FALSE(word.contains('$')) << word.toStdString();
        arguments << word;
    }
    const ScriptRun made = run(*pg, "office-backup.sh", arguments);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    EXPECT_TRUE(QFileInfo(madeBackup(made.output)).isFile()) << made.output.toStdString();
}
