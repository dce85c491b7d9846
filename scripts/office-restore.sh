#!/usr/bin/env bash
# Restores a backup of the office database of Vandrel Catalogus (made by office-backup.sh
# or pg_dump -Fc) into a new database on this server, with the owner, the rights and the
# settings the database had, and prints the [Database] lines that point the seats at it.
# It never writes over an existing database; a restore that fails leaves nothing behind.
#
#   office-restore.sh FILE --database NEWNAME [--server NAME]
#
#   --database  the new database (must not exist yet)
#   --server    the server's name or address as the seats reach it (default: this host)
#
# To check a backup, restore it under a scratch name (e.g. --database proef), compare the
# tables and row counts it prints, and remove it again (dropdb proef). Run as root or as
# the postgres user; another cluster: PGHOST/PGPORT/PGUSER, as for office-server.sh.
set -euo pipefail

file=""
database=""
server="$(hostname -f 2>/dev/null || hostname)"

usage() {
  cat <<'EOT'
Gebruik: office-restore.sh BESTAND --database NIEUWENAAM [--server NAAM]

Zet een reservekopie van office-backup.sh terug in een nieuwe database op deze server, met
de eigenaar, rechten en instellingen die de database had, en toont de regels [Database]
voor de werkplekken. Een bestaande database wordt nooit overschreven.

  --database NIEUWENAAM  de nieuwe database (mag nog niet bestaan)
  --server NAAM          de naam of het adres van de server zoals de werkplekken hem
                         bereiken (standaard: deze computer)

Een reservekopie controleren: zet hem terug onder een proefnaam (--database proef),
vergelijk de tabellen en rijen die het script toont, en verwijder hem weer (dropdb proef).
Start als root of als gebruiker postgres.
EOT
}
value() {
  if [ $# -lt 2 ] || [ -z "$2" ]; then
    echo "Bij $1 hoort een waarde (zie --help)." >&2
    exit 2
  fi
}
while [ $# -gt 0 ]; do
  case "$1" in
    --database) value "$@"; database="$2"; shift 2 ;;
    --server) value "$@"; server="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "Onbekende optie: $1 (zie --help)" >&2; exit 2 ;;
    *)
      if [ -n "$file" ]; then
        echo "Geef één reservekopie op, niet ook \"$1\" (zie --help)." >&2
        exit 2
      fi
      file="$1"; shift ;;
  esac
done
if [ -z "$file" ] || [ -z "$database" ]; then
  echo "Gebruik: office-restore.sh BESTAND --database NIEUWENAAM [--server NAAM]" >&2
  exit 2
fi
if ! [[ "$database" =~ ^[a-z_][a-z0-9_]{0,62}$ ]]; then
  echo "Ongeldige databasenaam \"$database\": alleen kleine letters, cijfers en _, beginnend met een letter." >&2
  exit 2
fi
if [ ! -f "$file" ] || [ ! -r "$file" ]; then
  echo "De reservekopie $file bestaat niet of is niet leesbaar." >&2
  exit 1
fi

if [ -n "${PGHOST:-}" ] || [ "$(id -un)" = postgres ]; then
  as_super=()
elif [ "$(id -u)" -eq 0 ]; then
  as_super=(runuser -u postgres --)
elif command -v sudo >/dev/null 2>&1; then
  as_super=(sudo -u postgres)
else
  echo "Start dit script als root, als gebruiker postgres of met sudo." >&2
  exit 1
fi
if ! command -v pg_restore >/dev/null 2>&1; then
  echo "PostgreSQL is niet geïnstalleerd: apt-get install postgresql" >&2
  exit 1
fi
# From / : the postgres user may not enter the folder the script was started in.
super() { (cd / && "${as_super[@]}" "$@"); }
psql_super() { super psql -X -q -w -v ON_ERROR_STOP=1 -At "$@"; }

# The backup is read through standard input, so the postgres user needs no rights on it.
work="$(mktemp -d)"
created=0
finished=0
cleanup() {
  if [ "$created" -eq 1 ] && [ "$finished" -eq 0 ]; then
    psql_super -d postgres -c "DROP DATABASE IF EXISTS $database WITH (FORCE)" >/dev/null 2>&1 || true
    echo "Database $database is weer verwijderd; er is niets hersteld." >&2
  fi
  rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if ! pg_restore --create --list < "$file" > "$work/list" 2>"$work/error"; then
  echo "$file is geen reservekopie van office-backup.sh (pg_dump -Fc), of het bestand is beschadigd:" >&2
  sed 's/^/  /' "$work/error" >&2
  exit 1
fi
# "<id>; 1262 <oid> DATABASE - <name> <owner>": the database the backup was made of.
read -r old owner < <(awk '$4 == "DATABASE" && $5 == "-" && NF == 7 { print $6, $7; exit }' "$work/list") || true
if [ -z "${old:-}" ] || [ -z "${owner:-}" ]; then
  echo "In $file staat niet welke database het is; herstellen gaat alleen met een volledige reservekopie van office-backup.sh." >&2
  exit 1
fi

if ! version="$(psql_super -d postgres -c 'SHOW server_version_num')"; then
  echo "De PostgreSQL-server antwoordt niet (draait hij? systemctl status postgresql)." >&2
  exit 1
fi
if [ "$version" -lt 150000 ]; then
  echo "Deze server draait PostgreSQL $(psql_super -d postgres -c 'SHOW server_version'); Vandrel Catalogus heeft versie 15 of nieuwer nodig." >&2
  exit 1
fi
if [ "$(psql_super -d postgres -c "SELECT count(*) FROM pg_database WHERE datname = '$database'")" != 0 ]; then
  echo "Database $database bestaat al. Herstellen gebeurt altijd in een nieuwe database: kies een andere naam" >&2
  echo "(of verwijder $database eerst zelf, als hij echt weg mag). Er is niets veranderd." >&2
  exit 1
fi
if [ "$(psql_super -d postgres -v r="$owner" <<< "SELECT count(*) FROM pg_roles WHERE rolname = :'r'")" = 0 ]; then
  echo "De eigenaar van de database in de reservekopie, rol $owner, bestaat niet op deze server." >&2
  echo "Maak hem eerst aan (office-server.sh --role $owner) en herstel dan opnieuw. Er is niets veranderd." >&2
  exit 1
fi

# The database's own statements from the backup (creation with its encoding and locale,
# owner, rights, settings), said of the new name. Rights go on before the tables are
# restored, so no one else gets in meanwhile; settings after, so none of them changes the
# restore itself.
grep -E '^[0-9]+; [0-9]+ [0-9]+ (DATABASE|ACL - DATABASE|DATABASE PROPERTIES) ' "$work/list" > "$work/dblist" || true
pg_restore --create -L "$work/dblist" -f "$work/db.sql" < "$file"
awk -v old="$old" -v new="$database" -v before="$work/before.sql" -v after="$work/after.sql" '
  # The name as pg_dump writes it, plain or quoted, replaced where it names the database.
  function rename(line,   i, j, t, pat, at) {
    for (i = 1; i <= 2; i++) {
      t = (i == 1) ? old : "\"" old "\""
      for (j = 1; j <= 4; j++) {
        pat = (j == 1) ? "CREATE DATABASE " : (j == 2) ? "ALTER DATABASE " : (j == 3) ? " ON DATABASE " : " IN DATABASE "
        at = index(line, pat t " ")
        if (at == 0 || (j <= 2 && at != 1))
          continue
        return substr(line, 1, at - 1) pat new " " substr(line, at + length(pat t " "))
      }
    }
    return ""
  }
  /;$/ && /^(CREATE DATABASE|ALTER DATABASE|GRANT|REVOKE|ALTER ROLE)/ {
    line = rename($0)
    if (line == "") next
    if (line ~ /^CREATE DATABASE/) print line > (before ".create")
    else if (line ~ /^(GRANT|REVOKE)/ || line ~ /^ALTER DATABASE [^ ]+ OWNER TO /) print line > before
    else print line > after
  }' "$work/db.sql"
touch "$work/before.sql" "$work/after.sql"
if [ ! -s "$work/before.sql.create" ]; then
  echo "CREATE DATABASE $database OWNER $owner ENCODING 'UTF8' TEMPLATE template0;" > "$work/before.sql.create"
fi

echo "Database $database aanmaken uit $file (gemaakt van database $old)..."
if ! psql_super -d postgres < "$work/before.sql.create"; then
  echo "Database $database kan niet worden aangemaakt (zie de melding hierboven)." >&2
  exit 1
fi
created=1
if ! psql_super -d postgres < "$work/before.sql" ||
   ! super pg_restore -w --exit-on-error --single-transaction -d "$database" < "$file" ||
   ! psql_super -d postgres < "$work/after.sql" ||
   ! psql_super -d "$database" -c 'ANALYZE'; then
  echo "Het herstellen is mislukt (zie de melding hierboven)." >&2
  exit 1
fi
finished=1

# What came back, to compare with the office database or with the previous check.
echo "Hersteld in database $database:"
psql_super -d "$database" -F ' ' <<'SQL' | while read -r schema tables rows; do
SELECT table_schema, count(*),
       sum((xpath('/row/n/text()', query_to_xml(format('SELECT count(*) AS n FROM %I.%I', table_schema, table_name),
                                                false, true, '')))[1]::text::bigint)
FROM information_schema.tables
WHERE table_type = 'BASE TABLE' AND table_schema NOT IN ('pg_catalog', 'information_schema')
GROUP BY table_schema ORDER BY table_schema;
SQL
  [ "$tables" = 1 ] && t=tabel || t=tabellen
  [ "$rows" = 1 ] && r=rij || r=rijen
  echo "  $schema: $tables $t, $rows $r"
done

port="${PGPORT:-$(psql_super -d postgres -c 'SHOW port')}"
# As office-server.sh prints it: the seats check the server's certificate over the network;
# on a socket there is no TLS.
tls_mode=verify-full
[[ "$server" == /* ]] && tls_mode=prefer
cat <<EOT

Om de werkplekken met deze database te laten werken: Bestand > Database-instelling...
(of zet dit in VANDREL4.INI):

[Database]
Engine=postgresql
Server=$server
Port=$port
Database=$database
User=$owner
TlsMode=$tls_mode

In het wachtwoordbestand van elke werkplek (~/.pgpass) noemt de regel van rol $owner de
database: zet daar $database in plaats van $old (of * voor elke database). Het wachtwoord
is niet veranderd.
EOT
