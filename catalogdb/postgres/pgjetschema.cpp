/*
 * Creates, checks and upgrades the server-side jet schema the catalog databases rely on: domains
 * for the classic column types, functions that copy the classic engine's text, number and LIKE
 * behaviour, a change-counting trigger function and a table of versions. ensure() reads the schema
 * version (the trailing number of the schema's comment) and the user's ownership in one query,
 * then either returns at once or refuses newer schemas, non-owners and upgrades while older seats
 * are connected. When setup or upgrade is needed, it takes a transaction-level advisory lock,
 * checks again, runs the embedded script and commits. The remaining functions give DDL pieces, the
 * program name compared against other sessions, and the owner check.
 */
#include "catalogdb/postgres/pgjetschema.h"

#include "catalogdb/postgres/pgwait.h"

#include <libpq-fe.h>

namespace vandrel {

namespace {

// The schema version this build writes into the schema comment and jet.jet_versie; version()
// returns it unless a test has set a positive override.
constexpr int builtVersion = 1;
// Zero, or any value below one, means no override, because version() only honours values above
// zero.
int versionForTests = 0;

// Text as the classic engine shows a value: numbers without trailing zeros of the
// currency scale, dates in the stored form.
const char* const setupSql = R"SQL(
CREATE SCHEMA IF NOT EXISTS jet;
CREATE EXTENSION IF NOT EXISTS citext SCHEMA jet;
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
                 WHERE n.nspname = 'jet' AND t.typname = 'yesno') THEN
    CREATE DOMAIN jet.yesno AS smallint;
    CREATE DOMAIN jet.tinyint AS smallint;
    CREATE DOMAIN jet.currency AS numeric(19,4);
    CREATE DOMAIN jet.float AS real;
    CREATE DOMAIN jet.double AS double precision;
    CREATE DOMAIN jet.datetime AS timestamp(0);
    CREATE DOMAIN jet.longblob AS bytea;
    CREATE DOMAIN jet.longtext AS jet.citext;
    FOR n IN 1..255 LOOP
      EXECUTE format('CREATE DOMAIN jet.%I AS jet.citext CHECK (char_length(VALUE) <= %s)', 'VARCHAR(' || n || ')', n);
    END LOOP;
  END IF;
END $$;

-- Each function takes text (what an unknown literal becomes), a number (whole numbers,
-- currency and floats convert to it) or a date; numbers show as the file engine shows them.
CREATE OR REPLACE FUNCTION jet.jet_text(v text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT v $f$;
CREATE OR REPLACE FUNCTION jet.jet_text(v double precision) RETURNS text LANGUAGE sql IMMUTABLE AS
  $f$ SELECT v::text $f$;
CREATE OR REPLACE FUNCTION jet.jet_text(v timestamp) RETURNS text LANGUAGE sql IMMUTABLE AS
  $f$ SELECT to_char(v, 'YYYY-MM-DD HH24:MI:SS') $f$;

CREATE OR REPLACE FUNCTION jet.jet_val(v text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE s text; m text[]; r bigint := 0; c text;
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  s := regexp_replace(v, '[ \t\r\n]', '', 'g');
  IF s ~* '^&h' THEN
    m := regexp_match(s, '^&[hH]([0-9a-fA-F]*)');
    IF m[1] = '' THEN RETURN 0; END IF;
    RETURN ('x' || lpad(m[1], 16, '0'))::bit(64)::bigint;
  END IF;
  IF s ~* '^&o' THEN
    m := regexp_match(s, '^&[oO]([0-7]*)');
    FOREACH c IN ARRAY regexp_split_to_array(m[1], '') LOOP
      IF c <> '' THEN r := r * 8 + c::int; END IF;
    END LOOP;
    RETURN r;
  END IF;
  IF s ~ '^&' THEN RETURN 0; END IF;
  m := regexp_match(s, '^([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+))([eEdD][+-]?[0-9]+)?');
  IF m IS NULL THEN RETURN 0; END IF;
  RETURN (m[1] || coalesce('e' || substr(m[2], 2), ''))::double precision;
EXCEPTION WHEN numeric_value_out_of_range OR invalid_text_representation THEN
  RETURN 0;
END $f$;
CREATE OR REPLACE FUNCTION jet.jet_val(v double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS
  $f$ SELECT v $f$;

CREATE OR REPLACE FUNCTION jet.jet_invalid_call() RETURNS void LANGUAGE plpgsql AS $f$
BEGIN RAISE EXCEPTION 'Ongeldige procedure-aanroep of ongeldig argument' USING ERRCODE = '22023'; END $f$;

CREATE OR REPLACE FUNCTION jet.jet_mid(v text, start bigint, len bigint DEFAULT NULL) RETURNS jet.citext
LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF v IS NULL OR start IS NULL THEN RETURN NULL; END IF;
  IF start < 1 OR len < 0 THEN PERFORM jet.jet_invalid_call(); END IF;
  IF len IS NULL THEN RETURN substr(v, start::int); END IF;
  RETURN substr(v, start::int, len::int);
END $f$;

CREATE OR REPLACE FUNCTION jet.jet_left(v text, n bigint) RETURNS jet.citext LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF v IS NULL OR n IS NULL THEN RETURN NULL; END IF;
  IF n < 0 THEN PERFORM jet.jet_invalid_call(); END IF;
  RETURN left(v, n::int);
END $f$;

CREATE OR REPLACE FUNCTION jet.jet_right(v text, n bigint) RETURNS jet.citext LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF v IS NULL OR n IS NULL THEN RETURN NULL; END IF;
  IF n < 0 THEN PERFORM jet.jet_invalid_call(); END IF;
  IF n = 0 THEN RETURN ''; END IF;
  RETURN right(v, n::int);
END $f$;

CREATE OR REPLACE FUNCTION jet.jet_len(v text) RETURNS bigint LANGUAGE sql IMMUTABLE AS $f$ SELECT char_length(v) $f$;
CREATE OR REPLACE FUNCTION jet.jet_len(v bytea) RETURNS bigint LANGUAGE sql IMMUTABLE AS $f$ SELECT octet_length(v) $f$;
CREATE OR REPLACE FUNCTION jet.jet_ucase(v text) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT upper(v)::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_lcase(v text) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT lower(v)::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_trim(v text) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT btrim(v, ' ')::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_ltrim(v text) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT ltrim(v, ' ')::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_rtrim(v text) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT rtrim(v, ' ')::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_cstr(v text) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS $f$ SELECT v::jet.citext $f$;

-- The text functions of a number or a date take its text.
DO $$
DECLARE f text; t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['double precision', 'timestamp'] LOOP
    FOREACH f IN ARRAY ARRAY['jet_ucase', 'jet_lcase', 'jet_trim', 'jet_ltrim', 'jet_rtrim', 'jet_cstr'] LOOP
      EXECUTE format('CREATE OR REPLACE FUNCTION jet.%I(v %s) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS '
                     '$g$ SELECT jet.%I(jet.jet_text(v)) $g$', f, t, f);
    END LOOP;
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_len(v %s) RETURNS bigint LANGUAGE sql IMMUTABLE AS '
                   '$g$ SELECT jet.jet_len(jet.jet_text(v)) $g$', t);
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_mid(v %s, start bigint, len bigint DEFAULT NULL) '
                   'RETURNS jet.citext LANGUAGE sql IMMUTABLE AS $g$ SELECT jet.jet_mid(jet.jet_text(v), start, len) $g$', t);
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_left(v %s, n bigint) RETURNS jet.citext LANGUAGE sql '
                   'IMMUTABLE AS $g$ SELECT jet.jet_left(jet.jet_text(v), n) $g$', t);
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_right(v %s, n bigint) RETURNS jet.citext LANGUAGE sql '
                   'IMMUTABLE AS $g$ SELECT jet.jet_right(jet.jet_text(v), n) $g$', t);
  END LOOP;
END $$;

-- & : a missing value counts as empty text; only two missing values give none.
CREATE OR REPLACE FUNCTION jet.jet_cat(a text, b text) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE (coalesce(a, '') || coalesce(b, ''))::jet.citext END $f$;

CREATE OR REPLACE FUNCTION jet.jet_iif(c boolean, a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE AS $f$ SELECT CASE WHEN c THEN a ELSE b END $f$;
CREATE OR REPLACE FUNCTION jet.jet_iif(c double precision, a anycompatible, b anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE AS $f$ SELECT CASE WHEN c <> 0 THEN a ELSE b END $f$;

CREATE OR REPLACE FUNCTION jet.jet_nz(v anycompatible, d anycompatible) RETURNS anycompatible
  LANGUAGE sql IMMUTABLE AS $f$ SELECT coalesce(v, d) $f$;
CREATE OR REPLACE FUNCTION jet.jet_nz(v text) RETURNS text LANGUAGE sql IMMUTABLE AS $f$ SELECT coalesce(v, '') $f$;
CREATE OR REPLACE FUNCTION jet.jet_nz(v double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS
  $f$ SELECT coalesce(v, 0) $f$;

CREATE OR REPLACE FUNCTION jet.jet_instr(s text, f text) RETURNS bigint LANGUAGE sql IMMUTABLE AS
  $f$ SELECT strpos(lower(s), lower(f))::bigint $f$;
CREATE OR REPLACE FUNCTION jet.jet_instr(start bigint, s text, f text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE p int;
BEGIN
  IF start IS NULL OR s IS NULL OR f IS NULL THEN RETURN NULL; END IF;
  IF start < 1 THEN PERFORM jet.jet_invalid_call(); END IF;
  p := strpos(lower(substr(s, start::int)), lower(f));
  RETURN CASE WHEN p = 0 THEN 0 ELSE p + start - 1 END;
END $f$;
CREATE OR REPLACE FUNCTION jet.jet_instr(start bigint, s text, f text, compare integer) RETURNS bigint
  LANGUAGE sql IMMUTABLE AS $f$ SELECT jet.jet_instr(start, s, f) $f$;

-- Number functions: a text counts by its leading number (VAL); halves round to even.
DO $$
DECLARE t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['text', 'double precision'] LOOP
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_clng(v %s) RETURNS bigint LANGUAGE sql IMMUTABLE AS '
                   '$g$ SELECT round(jet.jet_val(v))::bigint $g$', t);
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_cint(v %s) RETURNS bigint LANGUAGE sql IMMUTABLE AS '
                   '$g$ SELECT round(jet.jet_val(v))::bigint $g$', t);
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_int(v %s) RETURNS double precision LANGUAGE sql IMMUTABLE AS '
                   '$g$ SELECT floor(jet.jet_val(v)) $g$', t);
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_fix(v %s) RETURNS double precision LANGUAGE sql IMMUTABLE AS '
                   '$g$ SELECT trunc(jet.jet_val(v)) $g$', t);
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_abs(v %s) RETURNS double precision LANGUAGE sql IMMUTABLE AS '
                   '$g$ SELECT abs(jet.jet_val(v)) $g$', t);
    EXECUTE format('CREATE OR REPLACE FUNCTION jet.jet_str(v %s) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS '
                   '$g$ SELECT CASE WHEN jet.jet_val(v) >= 0 THEN (%L || jet.jet_val(v)::text)::jet.citext '
                   'ELSE jet.jet_val(v)::text::jet.citext END $g$', t, ' ');
  END LOOP;
END $$;

-- Every statement that changes a table of a database counts in that database's sequence
-- jet_changes: a seat compares it with what its local scan file was built from.
CREATE OR REPLACE FUNCTION jet.jet_changed() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
  PERFORM nextval(quote_ident(TG_TABLE_SCHEMA) || '.jet_changes');
  RETURN NULL;
END $f$;

-- A pattern of LIKE (* ? # [...] [!...]) as an anchored regular expression, for ~*.
CREATE OR REPLACE FUNCTION jet.jet_like_regex(p text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE r text := '^'; i int := 1; n int; c text; e int; body text;
BEGIN
  IF p IS NULL THEN RETURN NULL; END IF;
  n := char_length(p);
  WHILE i <= n LOOP
    c := substr(p, i, 1);
    IF c = '*' THEN r := r || '.*';
    ELSIF c = '?' THEN r := r || '.';
    ELSIF c = '#' THEN r := r || '[0-9]';
    ELSIF c = '[' THEN
      e := strpos(substr(p, i + 1), ']');
      IF e = 0 THEN PERFORM jet.jet_invalid_call(); END IF;
      body := substr(p, i + 1, e - 1);
      IF body <> '' THEN
        IF left(body, 1) = '!' THEN body := '^' || regexp_replace(substr(body, 2), '([\\\]\[^])', '\\\1', 'g');
        ELSE body := regexp_replace(body, '([\\\]\[^])', '\\\1', 'g'); END IF;
        r := r || '[' || body || ']';
      END IF;
      i := i + e;
    ELSIF strpos('.^$|()+{}\*?[]', c) > 0 THEN r := r || '\' || c;
    ELSE r := r || c;
    END IF;
    i := i + 1;
  END LOOP;
  RETURN r || '$';
END $f$;

-- Which program versions may use the schema: the one that built or upgraded it, and newer.
CREATE TABLE IF NOT EXISTS jet.jet_versie (schemaversie integer NOT NULL, programma text NOT NULL,
                                           bijgewerkt timestamptz NOT NULL DEFAULT now());
GRANT SELECT ON jet.jet_versie TO PUBLIC;
INSERT INTO jet.jet_versie (schemaversie, programma) VALUES (%VERSION%, '%PROGRAM%');

COMMENT ON SCHEMA jet IS 'Vandrel Catalogus %VERSION%';
)SQL";

} // namespace

// Builds a statement-level trigger that fires once per insert, update, delete or truncate
// statement, not once per row, and calls jet.jet_changed. That function advances the sequence
// jet_changes in the table's own schema, so the sequence must exist there or each change statement
// fails. The table name must arrive already quoted; it is pasted in as given.
QString PgJetSchema::changeTrigger(const QString& quotedTable)
{
    return QStringLiteral("CREATE TRIGGER jet_changed AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON %1 "
                          "FOR EACH STATEMENT EXECUTE FUNCTION jet.jet_changed()")
        .arg(quotedTable);
}

// Column definition for a row id that the server numbers itself; UNIQUE gives it an index.
QString PgJetSchema::rowidColumn()
{
    return QStringLiteral("jet_rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE");
}

// Both ensure() and programName() read the version through here, so a test override changes what
// is written and what is compared.
int PgJetSchema::version() { return versionForTests > 0 ? versionForTests : builtVersion; }

// Passing zero restores the built version.
void PgJetSchema::setVersionForTests(int v) { versionForTests = v; }

// For example, with program version X and schema version 1 the name ends in "X/1". ensure() treats
// sessions whose application name differs from this one as another version's seat.
QString PgJetSchema::programName()
{
    // The schema's version too: a test's two builds of one program tell apart by it.
    return QStringLiteral("Vandrel Catalogus %1/%2").arg(QStringLiteral(VANDREL_PROGRAM_VERSION)).arg(version());
}

// pg_has_role with USAGE is true for the owner role itself and for roles that inherit it. A failed
// query, or a result other than exactly one row, counts as not owning.
bool PgJetSchema::ownsDatabase(PGconn* pg)
{
    PGresult* r = pgwait::exec(pg, "SELECT pg_has_role(datdba, 'USAGE') FROM pg_database WHERE datname = current_database()");
    const bool owns = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't';
    PQclear(r);
    return owns;
}

// Uses a connection of its own and finishes it on both paths. An empty optional with error 3151
// means the connection failed, not that the user lacks ownership.
std::optional<bool> PgJetSchema::ownsDatabase(const QString& conninfo, EngineError& error)
{
    PGconn* pg = pgwait::connect(conninfo.toUtf8());
    std::optional<bool> owns;
    if (PQstatus(pg) == CONNECTION_OK)
        owns = ownsDatabase(pg);
    else
        error = {3151, QString::fromUtf8(PQerrorMessage(pg)).trimmed()};
    PQfinish(pg);
    return owns;
}

QString PgJetSchema::notSetUpText()
{
    return QStringLiteral("De databases staan nog niet op de kantoorserver. De beheerder moet ze eerst inrichten: het "
                          "programma één keer starten met de gebruiker die eigenaar is van de database.");
}

// Returns true once the schema is at version(), after installing or upgrading it if this user owns
// the database. ownsDatabaseOut is filled from the first check, so callers learn ownership even
// when the call then refuses or fails.
bool PgJetSchema::ensure(PGconn* pg, EngineError& error, bool* ownsDatabaseOut)
{
    // A null result means the error is taken from the connection's own last message.
    const auto message = [&](PGresult* r) {
        return QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed();
    };
    // Rolls back unconditionally: after the advisory lock this ends the open transaction, and
    // before it the server only warns that none is open.
    const auto fail = [&](PGresult* r) {
        error = {3151, QStringLiteral("De databaseserver kan niet worden ingericht: %1").arg(message(r))};
        PQclear(r);
        PQclear(pgwait::exec(pg, "ROLLBACK"));
        return false;
    };
    // Refusals can happen before or after BEGIN, so the rollback is sent only when a transaction
    // is actually open.
    const auto refuse = [&](const QString& text) {
        error = {EngineError::NoPermission, text};
        if (PQtransactionStatus(pg) != PQTRANS_IDLE)
            PQclear(pgwait::exec(pg, "ROLLBACK"));
        return false;
    };
    // Written by current() as a side effect; each call refreshes it.
    bool owner = false;
    const auto current = [&]() {
        // The version is in the schema's comment ("Vandrel Catalogus n"); asked with the
        // ownership, in the one round trip every connection makes.
        PGresult* r = pgwait::exec(pg, "SELECT coalesce((SELECT substring(obj_description(oid, 'pg_namespace') "
                                 "FROM '[0-9]+$') FROM pg_namespace WHERE nspname = 'jet'), '0'), "
                                 "(SELECT pg_has_role(datdba, 'USAGE') FROM pg_database WHERE datname = current_database())");
        // -1 marks a failed query. No schema, or a comment without trailing digits, gives '0'
        // through coalesce, so 0 means not set up. A comment ending in "1" gives 1.
        int v = -1;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
            v = atoi(PQgetvalue(r, 0, 0));
            owner = PQgetvalue(r, 0, 1)[0] == 't';
        }
        PQclear(r);
        return v;
    };
    const int wanted = version();
    int found = current();
    if (ownsDatabaseOut)
        *ownsDatabaseOut = owner;
    // The usual path: one round trip, with no transaction and no lock.
    if (found == wanted)
        return true;
    if (found < 0)
        return fail(nullptr);
    // Never written by an older program: it would undo the newer one's upgrade.
    const auto newer = [&]() {
        // Names the newest program recorded in jet.jet_versie. If the query fails or finds no row,
        // the name is left out of the message.
        QString program;
        PGresult* r = pgwait::exec(pg, "SELECT programma FROM jet.jet_versie ORDER BY schemaversie DESC, bijgewerkt DESC LIMIT 1");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            program = QString::fromUtf8(PQgetvalue(r, 0, 0));
        PQclear(r);
        return refuse(QStringLiteral("De databases op de kantoorserver zijn bijgewerkt door een nieuwere versie van "
                                     "Vandrel Catalogus%1. Deze computer heeft die nieuwere versie nodig; installeer "
                                     "hem hier en start het programma opnieuw. Tot dan wordt niets op de server "
                                     "veranderd.")
                          .arg(program.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(program)));
    };
    // A schema newer than this build is never touched, whether or not the user owns the database.
    if (found > wanted)
        return newer();
    // Only the owner may install or upgrade. Others get the not-set-up text when the version is 0,
    // and the older-version text otherwise.
    if (!owner) {
        return refuse(found == 0
                          ? notSetUpText()
                          : QStringLiteral("De databases op de kantoorserver zijn van een oudere versie van het "
                                           "programma. De beheerder moet ze eerst bijwerken: dit programma één keer "
                                           "starten met de gebruiker die eigenaar is van de database."));
    }
    // One seat sets it up; the others wait for it and find it done.
    PGresult* r = pgwait::exec(pg, "BEGIN; SELECT pg_advisory_xact_lock(hashtext('vandrel jet schema'))");
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        return fail(r);
    PQclear(r);
    // Checked again under the lock because a seat that held it may have finished first. For
    // example, two owners both read 0; the first installs version 1, and the second then reads 1
    // here and goes straight to COMMIT without running the script.
    found = current();
    if (found < 0)
        return fail(nullptr);
    if (found > wanted)
        return newer();
    // Only an upgrade checks for other sessions; a first install (found 0) has no older seats to
    // disturb.
    if (found > 0 && found < wanted) {
        // An upgrade changes what older seats still use: only when none is connected.
        // Sessions of this program's own version (this seat's other connections, seats
        // already updated) are fine; an older program's carries another version, or none
        // ("Vandrel Catalogus"). The name is what the server shows of other logins' sessions.
        const QByteArray name = programName().toUtf8();
        const char* values[] = {name.constData()};
        // Lists other backends of this database whose application name starts with the program's
        // name but differs from this build's name, with user and client host. With no such
        // sessions, string_agg yields NULL and the list comes out empty.
        r = pgwait::execParams(pg,
                               "SELECT string_agg(DISTINCT coalesce(nullif(application_name, ''), '?') || ' (' || "
                               "usename || coalesce(', ' || host(client_addr), '') || ')', '; ') "
                               "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
                               "AND application_name LIKE 'Vandrel Catalogus%' AND application_name <> $1",
                               1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1)
            return fail(r);
        const QString others = PQgetisnull(r, 0, 0) ? QString() : QString::fromUtf8(PQgetvalue(r, 0, 0));
        PQclear(r);
        // Any other-version session blocks the upgrade; the refusal rolls back and releases the
        // lock.
        if (!others.isEmpty())
            return refuse(QStringLiteral("De databases op de kantoorserver moeten worden bijgewerkt voor deze versie "
                                         "van het programma, maar deze verbindingen werken er nog mee: %1. Sluit het "
                                         "programma op die werkplekken (of werk ze eerst bij) en start hier opnieuw.")
                              .arg(others));
    }
    // The script uses IF NOT EXISTS and CREATE OR REPLACE, so it can run over an older schema. Its
    // domain block runs only when jet.yesno is missing. Each run adds a row to jet.jet_versie and
    // rewrites the schema comment, which current() reads next time.
    if (found != wanted) {
        const QByteArray sql = QByteArray(setupSql)
                                   .replace("%VERSION%", QByteArray::number(wanted))
                                   .replace("%PROGRAM%", QByteArray(VANDREL_PROGRAM_VERSION));
        // All the script's statements go in one simple-query call inside the transaction. Only the
        // last statement's result comes back, and errors stop the rest.
        r = pgwait::exec(pg, sql.constData());
        // The script ends with COMMENT, which gives COMMAND_OK; a result with rows is also
        // accepted.
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            return fail(r);
        PQclear(r);
    }
    // Makes the script's changes visible to other seats and releases the advisory lock they may be
    // waiting on.
    r = pgwait::exec(pg, "COMMIT");
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        return fail(r);
    PQclear(r);
    return true;
}

} // namespace vandrel
