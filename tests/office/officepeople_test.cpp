// A login per person on the office server (scripts/office-server.sh --add-user): the owner
// builds, the people work in the rows and can change nothing else; one person taken out.
#include "browser/articlesearch.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/databasehandles.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/postgres/pgjetschema.h"
#include "catalogdb/scanfile.h"
#include "documents/documentcode.h"
#include "documents/documentfile.h"
#include "documents/officelock.h"
#include "documents/orderfile.h"
#include "documents/orderlinestore.h"
#include "exchange/catalogimport.h"
#include "exchange/importrecord.h"
#include "pgcluster.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace vandrel;
using namespace vandrel::test;

namespace {

// The office's database name, which every psql call and cluster query here targets. It is also the
// stem of the people's group role, so dropAll and the pg_hba check follow it.
const QString office = QStringLiteral("kantoor_mensen");
// The role the script makes as the office's administrator. SetUp registers the password the script
// printed for it, and buildAsOwner seats this process as it so that the schemas can be created.
const QString owner = QStringLiteral("kantoor_eigenaar");
// The group role for the people, formed as office + "_werkplek". dropAll removes it with the other
// roles, and the last pg_hba check matches its "+" form, which grants entry by membership of the
// group.
const QString group = office + QStringLiteral("_werkplek");

// The defaults, -1 and empty output, are what runProcess returns when the process does not finish
// in time, so an ASSERT_EQ on exit code 0 fails there.
struct Outcome {
    int exitCode = -1;
    QString output;
};

// Points libpq-based tools at the test cluster. PGHOST and PGPORT come from the fixture, and its
// bin directory goes first on PATH. stdout and stderr are merged so that the expectations on
// server error texts see them. The input is written and the write channel closed, so a program
// reading stdin meets its end.
Outcome runProcess(const test::PgCluster& pg, const QString& program, const QStringList& arguments,
               const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGHOST", pg.socketDirectory());
    env.insert("PGPORT", QString::number(pg.port()));
    env.insert("PATH", pg.binDirectory() + ":" + env.value("PATH"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    p.write(input);
    p.closeWriteChannel();
    // Waits at most 60 seconds. Past that, the default Outcome is returned with exit code -1.
    if (!p.waitForFinished(60000))
        return {};
    return Outcome{p.exitCode(), QString::fromUtf8(p.readAll())};
}

Outcome officeServer(const test::PgCluster& pg, const QStringList& arguments)
{
    // With --allow the script makes the office's certificate authority: in a folder of the test's.
    static QTemporaryDir caDir;
    // The script runs through env, so PGUSER and the CA folder are set only for that process. The
    // database, role and socket-directory server always come first, and each caller's arguments
    // are appended after them. The static folder is shared by every call in the test program.
    return runProcess(pg, "env",
                      QStringList{"PGUSER=postgres", "VANDREL_CA_DIR=" + caDir.path() + "/ca", "bash",
                                  VANDREL_SOURCE_DIR "/scripts/office-server.sh", "--database", office, "--role", owner,
                                  "--server", pg.socketDirectory()}
                          + arguments);
}

// The password of user as the script printed it on its line of its own.
QString passwordLine(const test::PgCluster& pg, const QString& output, const QString& user)
{
    // Matches a password-file line of the form socketdir:port:database:user:password, standing on
    // a line of its own. The socket directory is escaped because it is a path. MultilineOption
    // lets ^ and $ match each line of the output.
    const QRegularExpression line("^" + QRegularExpression::escape(pg.socketDirectory()) + ":\\d+:" + office + ":" + user
                                      + ":(\\S+)$",
                                  QRegularExpression::MultilineOption);
    // With no match, captured(1) is an empty string, which each caller rejects with
    // ASSERT_FALSE(isEmpty()).
    return line.match(output).captured(1);
}

// One statement through psql as user (its password from the fixture's password file).
Outcome psqlAs(const test::PgCluster& pg, const QString& user, const QString& sql)
{
    // -X skips any psqlrc and ON_ERROR_STOP=1 turns a failing statement into a nonzero exit. -At
    // prints bare unaligned values, so callers can match the output text directly.
    return runProcess(pg, pg.binDirectory() + "/psql",
                      {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-At", "-U", user, "-d", office, "-c", sql});
}

// Builds one line of an update file. Only the number, the price and the description vary; every
// other field is fixed. Each line ends in CRLF, and importUpdate appends the closing line after
// the records.
QByteArray record(int number, int price, const QByteArray& description = "Kogelkraan")
{
    return QByteArray::number(number) + "|5|0101|77|2|0|LEV-1|8712345678901|12|Kraan|1|" + QByteArray::number(price)
        + "|3|10|1|1|1500|1|0|20240115|K1|K2|K3|K4|" + description + "|Offertetekst|\r\n";
}

// Serves the import as both its window and its progress meter, with progress() returning the
// object itself. Every callback does nothing, so the import runs without any UI.
struct QuietWindow final : ImportWindow, ProgressMeter {
    ProgressMeter& progress() override { return *this; }
    void setStatusCaption(const QString&) override {}
    void setMainWindowEnabled(bool) override {}
    void open(const QString&, const QString&) override {}
    void setLabel(const QString&) override {}
    void setPercent(int) override {}
    void refresh() override {}
    void close() override {}
};

// Each test starts from an office freshly made by the script: the owner plus the people balie and
// kassa, each with a registered password. TearDown undoes the engine choice and the roles, so the
// next test begins on the file engine.
class OfficePeople : public ::testing::Test {
protected:
    void SetUp() override
    {
        VANDREL_REQUIRE_PG(pg);
        cluster_ = pg;
        // Clears whatever an earlier run left, so the script always makes the office from nothing.
        dropAll();
        // The administrator's role and database, then two people.
        const Outcome made = officeServer(*pg, {});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        // The owner's password comes only from the script's printed line. Registering it lets
        // later seats and psql calls log in as the owner.
        const QString ownerPassword = passwordLine(*pg, made.output, owner);
        ASSERT_FALSE(ownerPassword.isEmpty()) << made.output.toStdString();
        pg->setPassword(owner, ownerPassword);
        // ASSERT_NO_FATAL_FAILURE stops SetUp when an assertion inside addUser fails.
        for (const QString& person : {QStringLiteral("balie"), QStringLiteral("kassa")})
            ASSERT_NO_FATAL_FAILURE(addUser(person));
    }
    void TearDown() override
    {
        // In-process handles and connections are closed first. Then the file engine is selected
        // again and the test schema-version override is set back, so no later test inherits this
        // one's server seat or version.
        databaseHandles().closeAll();
        Database::closeAll();
        selectFileEngine();
        PgJetSchema::setVersionForTests(0);
        // cluster_ stays null when SetUp left before assigning it, and then there is nothing on a
        // server to drop.
        if (cluster_) {
            dropAll();
            for (const QString& role : {owner, QStringLiteral("balie"), QStringLiteral("kassa")})
                cluster_->setPassword(role, "");
        }
    }
    void dropAll()
    {
        // WITH (FORCE) ends sessions still connected to the database, which a plain DROP DATABASE
        // refuses. The database goes before the roles because PostgreSQL will not drop a role that
        // still owns objects or holds rights in it.
        cluster_->execute("DROP DATABASE IF EXISTS " + office + " WITH (FORCE)");
        // IF EXISTS makes each drop a no-op for a role that was never made or was already removed,
        // such as balie after the removal test.
        for (const QString& role : {QStringLiteral("balie"), QStringLiteral("kassa"), group, owner})
            cluster_->execute("DROP ROLE IF EXISTS " + role);
    }
    void addUser(const QString& person)
    {
        // The script adds the person and prints a password line for them. A failed exit code or a
        // missing line stops the caller.
        const Outcome added = officeServer(*cluster_, {"--add-user", person});
        ASSERT_EQ(added.exitCode, 0) << added.output.toStdString();
        const QString password = passwordLine(*cluster_, added.output, person);
        ASSERT_FALSE(password.isEmpty()) << added.output.toStdString();
        // A plain EXPECT, so the password is still registered even when the "User=" text is
        // missing.
        EXPECT_TRUE(added.output.contains("User=" + person)) << added.output.toStdString();
        cluster_->setPassword(person, password);
    }
    // This process is now a seat that logs in as user.
    void seat(const QString& user)
    {
        // Closing every connection first means nothing of the previous user stays open in this
        // process. Every later Database::open logs in as user.
        Database::closeAll();
        selectEngine(cluster_->settings(office, user));
    }
    // The administrator's first start: the catalog and orders built, the working names given.
    void buildAsOwner()
    {
        // Only the owner's seat may create schemas, so both databases are built under that login.
        seat(owner);
        BuildCatalogDatabase(dir_.path(), 0);
        BuildOrdersDatabase(dir_.path());
        auto catalog = Database::open(dir_.file(catalogDatabaseName));
        ASSERT_TRUE(catalog) << PendingError::get().text.toStdString();
        // The test requires renameOldCatalogColumns to report at least four recognised columns.
        ASSERT_GE(renameOldCatalogColumns(*catalog).recognised, 4);
        createSharedCatalogTables(*catalog);
    }
    bool importUpdate(Database& catalog, const QByteArray& records)
    {
        // Truncate ensures that a second import in the same test reads only its own records, not
        // the first import's.
        QDir().mkpath(dir_.file("update"));
        QFile file(dir_.file("update/VDCDINFO"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // The records are followed by the closing line that ends an update file.
        file.write(records + "9999999|20261214|\r\n");
        file.close();
        QuietWindow window;
        CatalogImport import(catalog, window);
        import.setProductFileDirectory(dir_.path());
        import.setSettingsFile(dir_.file("VANDREL4.INI"));
        // The folder is passed with a trailing slash, and import.run's result becomes the caller's
        // result.
        return import.run(dir_.file("update/"), true);
    }
    static QString count(Database& db, const QString& sql)
    {
        // Returns the first column of the first row. On failure it returns the pending error text
        // in angle brackets, and RemovingAPersonEndsOnlyThatPersonsAccess tests for that leading
        // "<".
        auto rs = db.openRecordset(sql, Recordset::ForwardOnly, Recordset::ReadOnly);
        return rs && rs->hasCurrent() ? rs->value(0).toString() : "<" + PendingError::get().text + ">";
    }

    // dir_ is the folder against which database names and update files resolve. ui_ answers
    // messages as scripted. cluster_ points to the fixture's cluster and does not own it.
    TestDir dir_;
    ScriptedUi ui_;
    PgCluster* cluster_ = nullptr;
};

} // namespace

TEST_F(OfficePeople, APersonsLoginIsRefusedEveryChangeOfTheSchemasAndRoles)
{
    // Closes the owner's connections after building, so everything after this runs only as balie
    // or from the cluster itself.
    ASSERT_NO_FATAL_FAILURE(buildAsOwner());
    Database::closeAll();
    // None of the four elevated attributes may be set on the person's role; OR of all four must
    // read "f".
    EXPECT_EQ(cluster_->queryValue("SELECT rolsuper OR rolcreatedb OR rolcreaterole OR rolreplication FROM pg_roles "
                                   "WHERE rolname = 'balie'"),
              "f");

    struct Case {
        const char* sql;
        const char* refusal;
    };
    // Each statement must fail with a nonzero psql exit and an output containing the expected
    // refusal fragment. Because ON_ERROR_STOP is set, any statement that ran would show up as exit
    // 0.
    for (const Case& c : {
             Case{"DROP TABLE vd_clnt4.\"Products\"", "must be owner"},
             Case{"ALTER TABLE vd_clnt4.\"Products\" ADD COLUMN x integer", "must be owner"},
             Case{"ALTER TABLE vd_ordr4.\"BestelRegels\" DROP COLUMN \"Aantal\"", "must be owner"},
             Case{"TRUNCATE vd_ordr4.\"BestelRegels\"", "permission denied"},
             Case{"CREATE TABLE vd_clnt4.eigen (a integer)", "permission denied for schema"},
             Case{"CREATE TABLE jet.eigen (a integer)", "permission denied for schema"},
             Case{"CREATE SCHEMA eigen", "permission denied for database"},
             Case{"DROP SEQUENCE vd_clnt4.jet_changes", "must be owner"},
             Case{"CREATE OR REPLACE FUNCTION jet.jet_val(v text) RETURNS double precision LANGUAGE sql AS 'SELECT 1'",
                  "permission denied for schema"},
             Case{"ALTER ROLE kassa PASSWORD 'overgenomen'", "permission denied"},
             Case{"ALTER ROLE kantoor_eigenaar PASSWORD 'overgenomen'", "permission denied"},
             Case{"GRANT kantoor_eigenaar TO balie", "must have admin option"},
             Case{"ALTER ROLE balie CREATEROLE", "permission denied"},
         }) {
        // Names the statement in every failure message of this iteration.
        SCOPED_TRACE(c.sql);
        const Outcome refused = psqlAs(*cluster_, "balie", c.sql);
        EXPECT_NE(refused.exitCode, 0) << refused.output.toStdString();
        EXPECT_TRUE(refused.output.contains(c.refusal)) << refused.output.toStdString();
    }
    // These checks run before the working statements below. Products still being empty and no
    // "eigen" table existing show that none of the refused statements left anything behind.
    EXPECT_EQ(cluster_->queryValue("SELECT count(*) FROM vd_clnt4.\"Products\"", office), "0");
    EXPECT_EQ(cluster_->queryValue("SELECT count(*) FROM pg_tables WHERE tablename = 'eigen'", office), "0");

    // What a seat does: rows in and out, the change count, its own temporary tables.
    const Outcome works = psqlAs(*cluster_, "balie",
                             "INSERT INTO vd_ordr4.\"BestelRegels\" (\"Aantal\") VALUES (1); "
                             "UPDATE vd_ordr4.\"BestelRegels\" SET \"Aantal\" = 2; "
                             "DELETE FROM vd_ordr4.\"BestelRegels\"; SELECT nextval('vd_clnt4.jet_changes'); "
                             "CREATE TEMPORARY TABLE eigen (a integer); SELECT jet.jet_val('12abc')");
    // All six statements go through one -c, and ON_ERROR_STOP stops at the first error, so exit 0
    // means every one of them ran.
    EXPECT_EQ(works.exitCode, 0) << works.output.toStdString();
    // With -At the last line is jet_val's result, so "12\n" at the end is the value read from
    // '12abc'.
    EXPECT_TRUE(works.output.endsWith("12\n")) << works.output.toStdString();
}

TEST_F(OfficePeople, APersonsSeatBrowsesSearchesSavesOrdersAndImportsAnUpdate)
{
    ASSERT_NO_FATAL_FAILURE(buildAsOwner());
    // Both databases are opened as the person, who may work in the rows but not change the schema.
    seat("balie");
    auto catalog = Database::open(dir_.file(catalogDatabaseName));
    auto orders = Database::open(dir_.file(ordersDatabaseName));
    ASSERT_TRUE(catalog && orders) << PendingError::get().text.toStdString();
    EXPECT_FALSE(catalog->mayChangeSchema());

    // The catalog's first import and then an update, from this seat.
    ui_.allowUnexpectedOkMessages(true); // the import's own reports
    // First import: 250 records numbered 1000001 to 1000250, all with price 1000.
    QByteArray first;
    for (int i = 1; i <= 250; ++i)
        first += record(1000000 + i, 1000);
    ASSERT_TRUE(importUpdate(*catalog, first)) << PendingError::get().text.toStdString();
    // Update: a new price for 1000001, a new number 1000300, and 1000002 marked "*** VERVALLEN
    // ***" at price 0.
    QByteArray update = record(1000001, 2000) + record(1000300, 700) + record(1000002, 0, "*** VERVALLEN ***");
    ASSERT_TRUE(importUpdate(*catalog, update)) << PendingError::get().text.toStdString();
    // 250 + 1 for 1000300 − 1 gives 250, so the marked record must take 1000002 out while 1000300
    // comes in.
    EXPECT_EQ(count(*catalog, "SELECT Count(*) FROM Products"), "250");
    // The record's price field of 2000 reads back as BrutoPrijs 20.
    EXPECT_EQ(count(*catalog, "SELECT BrutoPrijs FROM Products WHERE ArtikelNr = 1000001"), "20");
    EXPECT_FALSE(ImportRecord::interrupted(*catalog));

    // Browsing in the list grid's order, and a search's list of its own.
    {
        // Every record carries the same fixed fields, so ProduktGroep ties and ArtikelNr decides;
        // the lowest number, 1000001, comes first.
        auto grid = catalog->openRecordset("SELECT ArtikelNr FROM Products ORDER BY ProduktGroep, ArtikelNr",
                                           Recordset::Dynaset, Recordset::ReadOnly);
        ASSERT_TRUE(grid && grid->hasCurrent()) << PendingError::get().text.toStdString();
        EXPECT_EQ(grid->value(0).toInt(), 1000001);
    }
    // ScanTemp is emptied so that the list below holds only this search's insert, made in its own
    // transaction.
    ASSERT_TRUE(catalog->execute("DELETE * FROM ScanTemp"));
    ASSERT_TRUE(catalog->beginTrans());
    ASSERT_TRUE(catalog->execute(articlesearch::descriptionInsert(",1000003,1000300")));
    ASSERT_TRUE(catalog->commitTrans());
    {
        auto list = catalog->openRecordset(articlesearch::scanTempSource("ArtikelNr, Beschrijving"), Recordset::Dynaset,
                                           Recordset::ReadOnly);
        ASSERT_TRUE(list) << PendingError::get().text.toStdString();
        QStringList numbers;
        for (; list->hasCurrent(); list->moveNext())
            numbers << list->value(QStringLiteral("ArtikelNr")).toString();
        // The numbers are sorted before comparing, so the test does not depend on the order
        // scanTempSource returns.
        numbers.sort();
        EXPECT_EQ(numbers, QStringList({"1000003", "1000300"}));
    }

    // An order saved: its code drawn, its lines, its file.
    OfficeLock hold;
    // The code stays held for as long as hold lives, and the order's lines are stored in
    // BestelRegels under it.
    const std::optional<int> code = drawDocumentCode(orders.get(), hold);
    ASSERT_TRUE(code) << PendingError::get().text.toStdString();
    OrderLineStore lines(orders.get(), *code);
    ASSERT_TRUE(lines.add(OrderFileLine{2, 1000003, "Kogelkraan", Currency::fromCents(2000), std::nullopt}));
    OrderFileContent order;
    order.reference = "Jansen";
    order.lines = *lines.readLines();
    DocumentFile file;
    file.setOfficeDatabase(orders.get());
    int error = 0;
    // error receives the failure code, which is streamed into the assertion message.
    ASSERT_TRUE(file.save(dir_.file("Jansen.vdb"), writeOrderFile(order), error)) << error;
    // After the save the single line remains as a working row under the held code.
    EXPECT_EQ(cluster_->queryValue("SELECT count(*) FROM vd_ordr4.\"BestelRegels\"", office), "1");
}

TEST_F(OfficePeople, RemovingAPersonEndsOnlyThatPersonsAccess)
{
    ASSERT_NO_FATAL_FAILURE(buildAsOwner());
    // The owner's connections are closed, then one orders connection is opened under each person's
    // seat.
    Database::closeAll();
    seat("balie");
    auto balie = Database::open(dir_.file(ordersDatabaseName));
    ASSERT_TRUE(balie);
    seat("kassa");
    auto kassa = Database::open(dir_.file(ordersDatabaseName));
    ASSERT_TRUE(kassa);

    // --remove-user balie. A new psql login as balie must fail with the output naming balie, the
    // role must be gone from pg_roles, and balie's already-open connection must fail too.
    const Outcome removed = officeServer(*cluster_, {"--remove-user", "balie"});
    ASSERT_EQ(removed.exitCode, 0) << removed.output.toStdString();
    const Outcome refused = psqlAs(*cluster_, "balie", "SELECT 1");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.output.contains("balie")) << refused.output.toStdString();
    EXPECT_EQ(cluster_->queryValue("SELECT count(*) FROM pg_roles WHERE rolname = 'balie'"), "0");
    EXPECT_TRUE(count(*balie, "SELECT Count(*) FROM BestelRegels").startsWith("<")) << "its open connection ended too";
    // Clears balie's error so the checks on kassa start with nothing pending.
    PendingError::clear();

    // The others work on, on the connection they had and on new ones.
    EXPECT_EQ(count(*kassa, "SELECT Count(*) FROM BestelRegels"), "0");
    // Both the other person and the owner still log in anew.
    EXPECT_EQ(psqlAs(*cluster_, "kassa", "SELECT 1").exitCode, 0);
    EXPECT_EQ(psqlAs(*cluster_, owner, "SELECT 1").exitCode, 0);

    // Someone not of this office is no user to remove; a new password is one person's.
    EXPECT_NE(officeServer(*cluster_, {"--remove-user", owner}).exitCode, 0);
    // --new-password kassa prints a new line. Until that password is registered, the old one
    // fails, while the owner is untouched.
    const Outcome renewed = officeServer(*cluster_, {"--new-password", "kassa"});
    ASSERT_EQ(renewed.exitCode, 0) << renewed.output.toStdString();
    const QString password = passwordLine(*cluster_, renewed.output, "kassa");
    ASSERT_FALSE(password.isEmpty());
    EXPECT_NE(psqlAs(*cluster_, "kassa", "SELECT 1").exitCode, 0) << "the old line no longer logs in";
    cluster_->setPassword("kassa", password);
    EXPECT_EQ(psqlAs(*cluster_, "kassa", "SELECT 1").exitCode, 0);
    EXPECT_EQ(psqlAs(*cluster_, owner, "SELECT 1").exitCode, 0);
    // The role's own name: the administrator's new password, the people keep theirs.
    const Outcome ownerRenewed = officeServer(*cluster_, {"--new-password", owner});
    ASSERT_EQ(ownerRenewed.exitCode, 0) << ownerRenewed.output.toStdString();
    const QString ownerPassword = passwordLine(*cluster_, ownerRenewed.output, owner);
    ASSERT_FALSE(ownerPassword.isEmpty()) << ownerRenewed.output.toStdString();
    cluster_->setPassword(owner, ownerPassword);
    EXPECT_EQ(psqlAs(*cluster_, owner, "SELECT 1").exitCode, 0);
    EXPECT_EQ(psqlAs(*cluster_, "kassa", "SELECT 1").exitCode, 0);
}

TEST_F(OfficePeople, APersonsSeatBuildsNothingAndSaysTheAdministratorMustSetUp)
{
    // Nothing has been built in this test, so the person's seat meets an office without schemas.
    seat("balie");
    EXPECT_FALSE(Database::maySetUp());
    EXPECT_EQ(PendingError::get().text, PgJetSchema::notSetUpText());
    PendingError::clear();
    ui_.expectMessage(MsgAnswer::Ok);
    // Exactly one message, the not-set-up text, and EndProgram. The seat offers no build, and
    // neither the jet nor the vd_clnt4 schema appears.
    EXPECT_EQ(OpenCatalogDatabases(dir_.path()), OpenOutcome::EndProgram);
    ASSERT_EQ(ui_.messages().size(), 1);
    EXPECT_EQ(ui_.messages().first().text, PgJetSchema::notSetUpText()) << "no offer to build";
    EXPECT_EQ(cluster_->queryValue("SELECT count(*) FROM pg_namespace WHERE nspname IN ('jet', 'vd_clnt4')", office), "0");

    // Nor does a direct open try.
    EXPECT_FALSE(Database::create(dir_.file(catalogDatabaseName)));
    EXPECT_EQ(PendingError::get().text, PgJetSchema::notSetUpText());
    PendingError::clear();
    EXPECT_EQ(cluster_->queryValue("SELECT count(*) FROM pg_namespace WHERE nspname IN ('jet', 'vd_clnt4')", office), "0");
}

TEST_F(OfficePeople, SingleRoleOfficeGetsItsPeopleWithTheRightsMovedOver)
{
    // An office of before: every seat the owner, the databases built and a table of its own.
    ASSERT_NO_FATAL_FAILURE(buildAsOwner());
    // Drops the people and revokes the group's rights on the catalog tables, so the office looks
    // as it would with only the owner's role.
    Database::closeAll();
    cluster_->execute("DROP ROLE balie");
    cluster_->execute("DROP ROLE kassa");
    cluster_->execute("REVOKE ALL ON ALL TABLES IN SCHEMA vd_clnt4 FROM " + group, office);
    // Adding balie again restores the group's rights on existing tables, as the successful select
    // on Products shows.
    ASSERT_NO_FATAL_FAILURE(addUser("balie"));
    EXPECT_EQ(psqlAs(*cluster_, "balie", "SELECT count(*) FROM vd_clnt4.\"Products\"").exitCode, 0);
    // Its catalog had no tables of first use yet: the administrator's next start makes them.
    ASSERT_TRUE(cluster_->execute("DROP TABLE vd_clnt4.\"ImportStatus\", vd_clnt4.\"KantoorWaarden\"", office));
    seat(owner);
    EXPECT_EQ(OpenCatalogDatabases(dir_.path()), OpenOutcome::Opened) << ui_.messageTexts().join(u'|').toStdString();
    databaseHandles().closeAll();
    Database::closeAll();
    EXPECT_EQ(psqlAs(*cluster_, "balie", "SELECT count(*) FROM vd_clnt4.\"ImportStatus\", vd_clnt4.\"KantoorWaarden\"").exitCode,
              0);
    // A table the owner makes after (an upgrade) is the people's to work in too.
    ASSERT_TRUE(cluster_->execute("SET ROLE " + owner + "; CREATE TABLE vd_clnt4.\"Later\" (a integer)", office));
    EXPECT_EQ(psqlAs(*cluster_, "balie", "INSERT INTO vd_clnt4.\"Later\" VALUES (1)").exitCode, 0);
    // Adding again changes nothing and prints no password; the office network lets the
    // people in by their group, once however often the script runs.
    // The office network comes in over TLS, the people as the role.
    for (int run = 0; run < 2; ++run) {
        const Outcome again =
            officeServer(*cluster_, {"--server", "db.kantoor.lan", "--allow", "10.7.7.0/24", "--add-user", "balie"});
        EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
        EXPECT_FALSE(again.output.contains(":" + office + ":balie:")) << again.output.toStdString();
    }
    EXPECT_EQ(psqlAs(*cluster_, "balie", "SELECT 1").exitCode, 0);
    QFile hba(cluster_->queryValue("SHOW hba_file"));
    ASSERT_TRUE(hba.open(QIODevice::ReadOnly));
    const QByteArray lines = hba.readAll();
    // Exactly one hostssl line with scram-sha-256 for the group's members from the allowed network
    // after two runs, and no plain host line for the group.
    EXPECT_EQ(lines.count("hostssl " + office.toUtf8() + " +" + group.toUtf8() + " 10.7.7.0/24 scram-sha-256\n"), 1);
    EXPECT_EQ(lines.count("host " + office.toUtf8() + " +" + group.toUtf8()), 0);
}

TEST_F(OfficePeople, ANewerProgramUpgradesOnlyAsTheOwnerWithNoOlderSeatOnAndAnOlderOneWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(buildAsOwner());
    Database::closeAll();
    // Reads the comment on the jet schema, where the schema's version is recorded.
    const auto schemaVersion = [&] {
        return cluster_->queryValue("SELECT obj_description(oid, 'pg_namespace') FROM pg_namespace WHERE nspname = 'jet'",
                                    office);
    };
    const QString before = schemaVersion();
    // newer is one above the program's real schema version. setVersionForTests makes this process
    // behave as that newer program.
    const int older = PgJetSchema::version();
    const int newer = older + 1;
    ASSERT_EQ(before, QStringLiteral("Vandrel Catalogus %1").arg(older));

    // A seat of this office still on the older program.
    selectEngine(cluster_->settings(office, "balie"));
    // Opened before the override, so this connection stands for a seat still on the older program.
    auto olderSeat = Database::open(dir_.file(ordersDatabaseName));
    ASSERT_TRUE(olderSeat) << PendingError::get().text.toStdString();

    // The newer program: on a person's seat it tells to call the administrator; on the
    // administrator's it names the seat still on and changes nothing.
    PgJetSchema::setVersionForTests(newer);
    // With the older seat still on, both logins are refused with NoPermission. The owner's text
    // names the seat (balie) and its version; a person's text tells them to call the
    // administrator. The schema comment stays unchanged either way.
    for (const QString& user : {QStringLiteral("kassa"), owner}) {
        SCOPED_TRACE(user.toStdString());
        selectEngine(cluster_->settings(office, user));
        PendingError::clear();
        EXPECT_FALSE(Database::open(dir_.file(catalogDatabaseName)));
        const EngineError refusal = PendingError::get();
        EXPECT_EQ(refusal.number, EngineError::NoPermission);
        if (user == owner)
            EXPECT_TRUE(refusal.text.contains(QStringLiteral("Vandrel Catalogus " VANDREL_VERSION_TEXT "/%1 (balie").arg(older)))
                << refusal.text.toStdString();
        else
            EXPECT_TRUE(refusal.text.contains("beheerder moet ze eerst bijwerken")) << refusal.text.toStdString();
        EXPECT_EQ(schemaVersion(), before);
    }

    // The older seat closes: now the upgrade goes ahead and records who may use it.
    olderSeat.reset();
    // The server may still list balie's session after the handle closes, so the test polls for up
    // to 100 × 50 ms, about 5 seconds, until pg_stat_activity shows no balie session.
    for (int i = 0; i < 100 && cluster_->queryValue("SELECT count(*) FROM pg_stat_activity WHERE usename = 'balie'") != "0"; ++i)
        QThread::msleep(50);
    selectEngine(cluster_->settings(office, owner));
    PendingError::clear();
    // The owner's open now upgrades the schema: the comment names newer, and jet_versie records
    // this program's version text for that schema version.
    EXPECT_TRUE(Database::open(dir_.file(catalogDatabaseName))) << PendingError::get().text.toStdString();
    EXPECT_EQ(schemaVersion(), QStringLiteral("Vandrel Catalogus %1").arg(newer));
    EXPECT_EQ(cluster_->queryValue("SELECT programma FROM jet.jet_versie WHERE schemaversie = " + QString::number(newer),
                                   office),
              VANDREL_VERSION_TEXT);
    Database::closeAll();

    // The older program on any seat: this computer needs the newer one, and nothing is written.
    PgJetSchema::setVersionForTests(older);
    // Back on the older version, every seat, owner included, is refused with NoPermission and the
    // newer-version text, and the schema comment keeps naming newer.
    for (const QString& user : {QStringLiteral("balie"), owner}) {
        SCOPED_TRACE(user.toStdString());
        selectEngine(cluster_->settings(office, user));
        PendingError::clear();
        EXPECT_FALSE(Database::open(dir_.file(ordersDatabaseName)));
        EXPECT_EQ(PendingError::get().number, EngineError::NoPermission);
        EXPECT_TRUE(PendingError::get().text.contains("Deze computer heeft die nieuwere versie nodig"))
            << PendingError::get().text.toStdString();
        EXPECT_EQ(schemaVersion(), QStringLiteral("Vandrel Catalogus %1").arg(newer));
    }
    // At start-up the seat says so in the program's own words.
    PendingError::clear();
    ui_.expectMessage(MsgAnswer::Ok);
    // At start-up, OpenCatalogDatabases returns NotOpened after exactly one message with that
    // text.
    EXPECT_EQ(OpenCatalogDatabases(dir_.path()), OpenOutcome::NotOpened);
    ASSERT_EQ(ui_.messages().size(), 1);
    EXPECT_TRUE(ui_.messages().first().text.contains("Deze computer heeft die nieuwere versie nodig"));
}
