#include "catalogdb/postgres/pgjetschema.h"

#include <libpq-fe.h>

namespace vandrel {

namespace {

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

CREATE OR REPLACE FUNCTION jet.jet_text(v anyelement) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  IF pg_typeof(v) = 'numeric'::regtype THEN RETURN trim_scale(v::text::numeric)::text; END IF;
  IF pg_typeof(v) = 'boolean'::regtype THEN RETURN CASE WHEN v::text::boolean THEN '-1' ELSE '0' END; END IF;
  RETURN v::text;
END $f$;

CREATE OR REPLACE FUNCTION jet.jet_val(v anyelement) RETURNS double precision LANGUAGE plpgsql IMMUTABLE AS $f$
DECLARE s text; m text[];
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  IF pg_typeof(v) IN ('smallint'::regtype, 'integer'::regtype, 'bigint'::regtype, 'numeric'::regtype,
                      'real'::regtype, 'double precision'::regtype) THEN
    RETURN v::text::double precision;
  END IF;
  s := regexp_replace(v::text, '[ \t\r\n]', '', 'g');
  IF s ~* '^&h' THEN
    m := regexp_match(s, '^&[hH]([0-9a-fA-F]*)');
    IF m[1] = '' THEN RETURN 0; END IF;
    RETURN ('x' || lpad(m[1], 16, '0'))::bit(64)::bigint;
  END IF;
  IF s ~* '^&o' THEN
    m := regexp_match(s, '^&[oO]([0-7]*)');
    DECLARE r bigint := 0; c text;
    BEGIN
      FOREACH c IN ARRAY regexp_split_to_array(m[1], '') LOOP
        IF c <> '' THEN r := r * 8 + c::int; END IF;
      END LOOP;
      RETURN r;
    END;
  END IF;
  IF s ~ '^&' THEN RETURN 0; END IF;
  m := regexp_match(s, '^([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+))([eEdD][+-]?[0-9]+)?');
  IF m IS NULL THEN RETURN 0; END IF;
  RETURN (m[1] || coalesce('e' || substr(m[2], 2), ''))::double precision;
EXCEPTION WHEN numeric_value_out_of_range OR invalid_text_representation THEN
  RETURN 0;
END $f$;

CREATE OR REPLACE FUNCTION jet.jet_num(v anyelement) RETURNS double precision LANGUAGE sql IMMUTABLE AS
  $f$ SELECT jet.jet_val(v) $f$;

CREATE OR REPLACE FUNCTION jet.jet_invalid_call() RETURNS void LANGUAGE plpgsql AS $f$
BEGIN RAISE EXCEPTION 'Ongeldige procedure-aanroep of ongeldig argument' USING ERRCODE = '22023'; END $f$;

CREATE OR REPLACE FUNCTION jet.jet_mid(v anyelement, start bigint, len bigint DEFAULT NULL) RETURNS jet.citext
LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF v IS NULL OR start IS NULL THEN RETURN NULL; END IF;
  IF start < 1 OR len < 0 THEN PERFORM jet.jet_invalid_call(); END IF;
  IF len IS NULL THEN RETURN substr(jet.jet_text(v), start::int); END IF;
  RETURN substr(jet.jet_text(v), start::int, len::int);
END $f$;

CREATE OR REPLACE FUNCTION jet.jet_left(v anyelement, n bigint) RETURNS jet.citext LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF v IS NULL OR n IS NULL THEN RETURN NULL; END IF;
  IF n < 0 THEN PERFORM jet.jet_invalid_call(); END IF;
  RETURN left(jet.jet_text(v), n::int);
END $f$;

CREATE OR REPLACE FUNCTION jet.jet_right(v anyelement, n bigint) RETURNS jet.citext LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF v IS NULL OR n IS NULL THEN RETURN NULL; END IF;
  IF n < 0 THEN PERFORM jet.jet_invalid_call(); END IF;
  IF n = 0 THEN RETURN ''; END IF;
  RETURN right(jet.jet_text(v), n::int);
END $f$;

CREATE OR REPLACE FUNCTION jet.jet_len(v anyelement) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS $f$
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  IF pg_typeof(v) = 'bytea'::regtype THEN RETURN octet_length(v::text::bytea); END IF;
  RETURN char_length(jet.jet_text(v));
END $f$;

CREATE OR REPLACE FUNCTION jet.jet_ucase(v anyelement) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT upper(jet.jet_text(v))::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_lcase(v anyelement) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT lower(jet.jet_text(v))::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_trim(v anyelement) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT btrim(jet.jet_text(v), ' ')::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_ltrim(v anyelement) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT ltrim(jet.jet_text(v), ' ')::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_rtrim(v anyelement) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT rtrim(jet.jet_text(v), ' ')::jet.citext $f$;
CREATE OR REPLACE FUNCTION jet.jet_cstr(v anyelement) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT jet.jet_text(v)::jet.citext $f$;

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

CREATE OR REPLACE FUNCTION jet.jet_clng(v anyelement) RETURNS bigint LANGUAGE sql IMMUTABLE AS
  $f$ SELECT rint(jet.jet_num(v))::bigint $f$;
CREATE OR REPLACE FUNCTION jet.jet_cint(v anyelement) RETURNS bigint LANGUAGE sql IMMUTABLE AS
  $f$ SELECT rint(jet.jet_num(v))::bigint $f$;
CREATE OR REPLACE FUNCTION jet.jet_int(v anyelement) RETURNS double precision LANGUAGE sql IMMUTABLE AS
  $f$ SELECT floor(jet.jet_num(v)) $f$;
CREATE OR REPLACE FUNCTION jet.jet_fix(v anyelement) RETURNS double precision LANGUAGE sql IMMUTABLE AS
  $f$ SELECT trunc(jet.jet_num(v)) $f$;
CREATE OR REPLACE FUNCTION jet.jet_abs(v anyelement) RETURNS double precision LANGUAGE sql IMMUTABLE AS
  $f$ SELECT abs(jet.jet_num(v)) $f$;
CREATE OR REPLACE FUNCTION jet.jet_str(v anyelement) RETURNS jet.citext LANGUAGE sql IMMUTABLE AS
  $f$ SELECT CASE WHEN v IS NULL THEN NULL
                  WHEN jet.jet_num(v) >= 0 THEN (' ' || jet.jet_num(v)::text)::jet.citext
                  ELSE jet.jet_num(v)::text::jet.citext END $f$;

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

CREATE OR REPLACE FUNCTION jet.jet_version() RETURNS integer LANGUAGE sql IMMUTABLE AS $f$ SELECT %VERSION% $f$;
)SQL";

} // namespace

QString PgJetSchema::rowidColumn()
{
    return QStringLiteral("jet_rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE");
}

bool PgJetSchema::ensure(PGconn* pg, EngineError& error)
{
    const auto fail = [&](PGresult* r) {
        error = {3151, QStringLiteral("De databaseserver kan niet worden ingericht: %1")
                           .arg(QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg)).trimmed())};
        PQclear(r);
        PQclear(PQexec(pg, "ROLLBACK"));
        return false;
    };
    const auto current = [&]() {
        PGresult* r = PQexec(pg, "SELECT CASE WHEN to_regproc('jet.jet_version') IS NULL THEN 0 "
                                 "ELSE jet.jet_version() END");
        int v = -1;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            v = atoi(PQgetvalue(r, 0, 0));
        PQclear(r);
        return v;
    };
    if (current() == version)
        return true;
    // One seat sets it up; the others wait for it and find it done.
    PGresult* r = PQexec(pg, "BEGIN; SELECT pg_advisory_xact_lock(hashtext('vandrel jet schema'))");
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        return fail(r);
    PQclear(r);
    if (current() != version) {
        const QByteArray sql = QByteArray(setupSql).replace("%VERSION%", QByteArray::number(version));
        r = PQexec(pg, sql.constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            return fail(r);
        PQclear(r);
    }
    r = PQexec(pg, "COMMIT");
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        return fail(r);
    PQclear(r);
    return true;
}

} // namespace vandrel
