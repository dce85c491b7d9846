#!/usr/bin/env bash
# Sets up the office server for Vandrel Catalogus on a Debian machine with PostgreSQL 15
# or later: one database for the office and one login role that owns it and nothing
# else (no superuser, no creating databases or roles). Prints what every seat puts in
# its settings (VANDREL4.INI, section [Database]) and in its password file.
#
#   scripts/office-server.sh [--database NAME] [--role NAME] [--server NAME] [--allow CIDR]
#
#   --database  the office's database (default: vandrel)
#   --role      the role the seats log in as (default: vandrel_kantoor)
#   --server    the server's name or address as the seats reach it (default: this host)
#   --allow     the office network, e.g. 192.168.1.0/24: adds a pg_hba.conf line that lets
#               the role in from there (TLS where the server has it, always a password)
#   --new-password  give an existing role a new password (the seats then need the new line)
#
# Run as root (the script works as the postgres user) or as a user with sudo. Another
# cluster than the default one: set PGHOST/PGPORT (and PGUSER to a superuser); psql then
# runs as yourself. Running it again changes nothing that is already there.
set -euo pipefail

database=vandrel
role=vandrel_kantoor
server="$(hostname -f 2>/dev/null || hostname)"
allow=""
new_password=0
while [ $# -gt 0 ]; do
  case "$1" in
    --database) database="$2"; shift 2 ;;
    --role) role="$2"; shift 2 ;;
    --server) server="$2"; shift 2 ;;
    --allow) allow="$2"; shift 2 ;;
    --new-password) new_password=1; shift ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Onbekende optie: $1 (zie --help)" >&2; exit 2 ;;
  esac
done

# Names go into SQL unquoted and into the settings file: keep them to plain identifiers.
for name in "$database" "$role"; do
  if ! [[ "$name" =~ ^[a-z_][a-z0-9_]{0,62}$ ]]; then
    echo "Ongeldige naam \"$name\": alleen kleine letters, cijfers en _, beginnend met een letter." >&2
    exit 2
  fi
done

# psql as the superuser: through PGHOST when given, else as the postgres system user.
if [ -n "${PGHOST:-}" ]; then
  as_super=()
elif [ "$(id -u)" -eq 0 ]; then
  as_super=(runuser -u postgres --)
elif command -v sudo >/dev/null 2>&1; then
  as_super=(sudo -u postgres)
else
  echo "Start dit script als root of met sudo (het werkt als gebruiker postgres)." >&2
  exit 1
fi
if ! command -v psql >/dev/null 2>&1; then
  echo "PostgreSQL is niet geïnstalleerd: apt-get install postgresql" >&2
  exit 1
fi
psql_super() { "${as_super[@]}" psql -X -q -v ON_ERROR_STOP=1 -At "$@"; }

version="$(psql_super -d postgres -c 'SHOW server_version_num')" || {
  echo "De PostgreSQL-server antwoordt niet (draait hij? systemctl status postgresql)." >&2
  exit 1
}
if [ "$version" -lt 150000 ]; then
  echo "Deze server draait PostgreSQL $(psql_super -d postgres -c 'SHOW server_version'); Vandrel Catalogus heeft versie 15 of nieuwer nodig." >&2
  exit 1
fi

password=""
role_exists="$(psql_super -d postgres -c "SELECT count(*) FROM pg_roles WHERE rolname = '$role'")"
if [ "$role_exists" = 0 ] || [ "$new_password" -eq 1 ]; then
  password="$(head -c 18 /dev/urandom | base64 | tr '+/' 'xy')"
fi
# The password goes to psql on its standard input, never on a command line.
if [ "$role_exists" = 0 ]; then
  psql_super -d postgres -v pw="$password" <<SQL
CREATE ROLE $role LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION PASSWORD :'pw';
SQL
  echo "Rol $role aangemaakt."
elif [ -n "$password" ]; then
  psql_super -d postgres -v pw="$password" <<SQL
ALTER ROLE $role PASSWORD :'pw';
SQL
  echo "Rol $role heeft een nieuw wachtwoord."
else
  echo "Rol $role bestaat al (wachtwoord ongewijzigd; een nieuw: --new-password)."
fi

if [ "$(psql_super -d postgres -c "SELECT count(*) FROM pg_database WHERE datname = '$database'")" = 0 ]; then
  psql_super -d postgres -c "CREATE DATABASE $database OWNER $role ENCODING 'UTF8' TEMPLATE template0"
  echo "Database $database aangemaakt."
else
  echo "Database $database bestaat al."
fi
# Only the office's role may connect; the role owns the database, so the program builds
# its schemas in it at the first start and upgrades them later. Nothing else of the
# server is open to it.
psql_super -d postgres -c "REVOKE CONNECT, TEMPORARY ON DATABASE $database FROM PUBLIC; GRANT CONNECT, TEMPORARY ON DATABASE $database TO $role"
psql_super -d "$database" -c "REVOKE ALL ON SCHEMA public FROM PUBLIC"

if [ -n "$allow" ]; then
  hba="$(psql_super -d postgres -c 'SHOW hba_file')"
  line="host $database $role $allow scram-sha-256"
  if [ -w "$hba" ] || [ "$(id -u)" -eq 0 ]; then
    if ! grep -qxF "$line" "$hba"; then
      printf '# Vandrel Catalogus: the office seats\n%s\n' "$line" >> "$hba"
      psql_super -d postgres -c 'SELECT pg_reload_conf()' >/dev/null
      echo "Toegang vanaf $allow toegevoegd aan $hba."
    fi
  else
    echo "Zet deze regel in $hba en herlaad de server: $line"
  fi
  listen="$(psql_super -d postgres -c 'SHOW listen_addresses')"
  if [ "$listen" = "localhost" ] || [ -z "$listen" ]; then
    echo "Let op: de server luistert alleen op \"$listen\". Zet listen_addresses = '*' in postgresql.conf"
    echo "en herstart hem (systemctl restart postgresql), anders bereiken de werkplekken hem niet."
  fi
fi

port="${PGPORT:-$(psql_super -d postgres -c 'SHOW port')}"
cat <<EOT

Op elke werkplek: Bestand > Database-instelling..., kies "Op de kantoorserver" en vul in
(of zet dit in VANDREL4.INI):

[Database]
Engine=postgresql
Server=$server
Port=$port
Database=$database
User=$role
TlsMode=prefer

EOT
if [ -n "$password" ]; then
  cat <<EOT
Het wachtwoord komt niet in de instellingen, maar in het wachtwoordbestand van de
gebruiker op elke werkplek: ~/.pgpass (rechten 600: chmod 600 ~/.pgpass), op Windows
%APPDATA%\\postgresql\\pgpass.conf. Deze regel:

$server:$port:$database:$role:$password

EOT
else
  echo "Het wachtwoord is niet veranderd: de regels in de wachtwoordbestanden van de werkplekken blijven gelden."
fi
