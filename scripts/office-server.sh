#!/usr/bin/env bash
# Sets up the office server for Vandrel Catalogus on a Debian machine with PostgreSQL 15
# or later: one database for the office, a role that owns it and nothing else (no
# superuser, no creating databases or roles: the administrator's, which builds and
# upgrades the schemas), and a login per person in a group that may only work in the
# rows. Prints what every seat puts in its settings (VANDREL4.INI, section [Database])
# and in its password file.
#
#   scripts/office-server.sh [--database NAME] [--role NAME] [--server NAME] [--allow CIDR]
#                            [--add-user NAME | --remove-user NAME | --new-password [NAME]]
#
#   --database  the office's database (default: vandrel)
#   --role      the role that owns it, the administrator's (default: vandrel_kantoor)
#   --server    the server's name or address as the seats reach it (default: this host)
#   --allow     the office network, e.g. 192.168.1.0/24: adds pg_hba.conf lines that let
#               the role and the people in from there (always with a password)
#   --add-user NAME     a login for one person (group <database>_werkplek: reads and writes
#               the rows, makes temporary tables; no DDL, no TRUNCATE, no role changes)
#   --remove-user NAME  takes that person out (its connections end); nobody else changes
#   --new-password [NAME]  a new password for that person, or without NAME for the role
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
user_action=""
user_name=""
while [ $# -gt 0 ]; do
  case "$1" in
    --add-user|--remove-user)
      [ $# -ge 2 ] || { echo "$1 heeft een naam nodig (zie --help)" >&2; exit 2; }
      user_action="${1#--}"; user_name="$2"; shift 2 ;;
    --new-password)
      if [ $# -ge 2 ] && [ "${2#-}" = "$2" ]; then
        user_action="new-password"; user_name="$2"; shift 2
      else
        new_password=1; shift
      fi ;;
    --database) database="$2"; shift 2 ;;
    --role) role="$2"; shift 2 ;;
    --server) server="$2"; shift 2 ;;
    --allow) allow="$2"; shift 2 ;;
    --new-password) new_password=1; shift ;;
    -h|--help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Onbekende optie: $1 (zie --help)" >&2; exit 2 ;;
  esac
done

# Names go into SQL unquoted and into the settings file: keep them to plain identifiers.
group="${database}_werkplek"
# The role's own name after --new-password is the role's new password, as without a name.
if [ "$user_action" = new-password ] && [ "$user_name" = "$role" ]; then
  user_action=""; user_name=""; new_password=1
fi
for name in "$database" "$role" "$group" ${user_name:+"$user_name"}; do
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

# --- People: one login each, in a group with what a seat needs and no more. -----------

new_secret() { head -c 18 /dev/urandom | base64 | tr '+/' 'xy'; }

# The group of the office's people, and its rights in the database: rows of every table
# the owner made or makes (read, add, change, remove; no TRUNCATE), its sequences (the
# change counts, the identity columns), its functions, temporary tables. The owner keeps
# every change of the schemas. Run again after a restore or an upgrade: it only adds.
people_group_rights() {
  if [ "$(psql_super -d postgres -c "SELECT count(*) FROM pg_roles WHERE rolname = '$group'")" = 0 ]; then
    psql_super -d postgres -c "CREATE ROLE $group NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION"
    echo "Groep $group aangemaakt."
  fi
  psql_super -d postgres -c "GRANT CONNECT, TEMPORARY ON DATABASE $database TO $group"
  psql_super -d "$database" <<SQL
DO \$\$
DECLARE s text;
BEGIN
  FOR s IN SELECT nspname FROM pg_namespace WHERE nspowner = '$role'::regrole LOOP
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO $group', s);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO $group', s);
    EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO $group', s);
    EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO $group', s);
  END LOOP;
END \$\$;
ALTER DEFAULT PRIVILEGES FOR ROLE $role GRANT USAGE ON SCHEMAS TO $group;
ALTER DEFAULT PRIVILEGES FOR ROLE $role GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO $group;
ALTER DEFAULT PRIVILEGES FOR ROLE $role GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO $group;
ALTER DEFAULT PRIVILEGES FOR ROLE $role GRANT EXECUTE ON FUNCTIONS TO $group;
SQL
}

# The people's line in pg_hba.conf for the office network (the role's line stays).
people_allow() {
  local hba="$1" line="${hba_kind:-host} $database +$group $allow scram-sha-256"
  if [ -w "$hba" ] || [ "$(id -u)" -eq 0 ]; then
    if ! grep -qxF "$line" "$hba"; then
      printf '# Vandrel Catalogus: the office'"'"'s people\n%s\n' "$line" >> "$hba"
      psql_super -d postgres -c 'SELECT pg_reload_conf()' >/dev/null
    fi
  else
    echo "Zet deze regel in $hba en herlaad de server: $line"
  fi
}

# Whether NAME is one of the office's people (a member of the group, not the owner).
is_person() {
  [ "$(psql_super -d postgres -c "SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member
                                  WHERE m.roleid = '$group'::regrole AND r.rolname = '$1'")" != 0 ]
}

people_print_seat() {
  local name="$1" pw="$2"
  cat <<EOT

Op de werkplek van $name: Bestand > Database-instelling..., kies "Op de kantoorserver" en vul in
(of zet dit in VANDREL4.INI):

[Database]
Engine=postgresql
Server=$server
Port=$port
Database=$database
User=$name
TlsMode=prefer

Het wachtwoord komt in het wachtwoordbestand van $name op die werkplek: ~/.pgpass (rechten 600),
op Windows %APPDATA%\\postgresql\\pgpass.conf. Deze regel:

$server:$port:$database:$name:$pw

EOT
}

people_add() {
  local name="$1" pw
  if [ "$name" = "$role" ] || [ "$name" = "$group" ]; then
    echo "\"$name\" is de rol of groep van de database zelf; kies een andere naam voor de gebruiker." >&2
    exit 2
  fi
  people_group_rights
  if [ "$(psql_super -d postgres -c "SELECT count(*) FROM pg_roles WHERE rolname = '$name'")" != 0 ]; then
    if is_person "$name"; then
      echo "Gebruiker $name bestaat al (wachtwoord ongewijzigd; een nieuw: --new-password $name)."
      return 0
    fi
    echo "Er bestaat al een rol \"$name\" op deze server die geen gebruiker van $database is; kies een andere naam." >&2
    exit 1
  fi
  pw="$(new_secret)"
  psql_super -d postgres -v pw="$pw" <<SQL
CREATE ROLE $name LOGIN INHERIT NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION IN ROLE $group PASSWORD :'pw';
SQL
  echo "Gebruiker $name aangemaakt (groep $group)."
  people_print_seat "$name" "$pw"
}

people_remove() {
  local name="$1"
  if ! is_person "$name"; then
    echo "\"$name\" is geen gebruiker van $database (zie --add-user)." >&2
    exit 1
  fi
  # No new login first, then its sessions end; what it owns is only ever temporary.
  psql_super -d postgres -c "ALTER ROLE $name NOLOGIN" >/dev/null
  psql_super -d postgres -c "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '$name'" >/dev/null
  psql_super -d "$database" -c "DROP OWNED BY $name" >/dev/null
  psql_super -d postgres -c "DROP ROLE $name"
  echo "Gebruiker $name verwijderd; de andere gebruikers merken er niets van."
}

people_new_password() {
  local name="$1" pw
  if ! is_person "$name"; then
    echo "\"$name\" is geen gebruiker van $database (zie --add-user)." >&2
    exit 1
  fi
  pw="$(new_secret)"
  psql_super -d postgres -v pw="$pw" <<SQL
ALTER ROLE $name PASSWORD :'pw';
SQL
  echo "Gebruiker $name heeft een nieuw wachtwoord; de andere gebruikers houden het hunne."
  people_print_seat "$name" "$pw"
}

# --------------------------------------------------------------------------------------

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

if [ -n "$user_action" ]; then
  if [ -n "$allow" ]; then
    people_allow "$hba"
  fi
  if [ -n "$password" ]; then
    # The role was just made: its line is the administrator's, for his own seat only.
    printf '\nDe beheerder (eigenaar van de database, bouwt en werkt de databases bij) gebruikt\nrol %s met deze regel in zijn wachtwoordbestand:\n\n%s\n' \
      "$role" "$server:$port:$database:$role:$password"
  fi
  case "$user_action" in
    add-user) people_add "$user_name" ;;
    remove-user) people_remove "$user_name" ;;
    new-password) people_new_password "$user_name" ;;
  esac
  exit 0
fi
if [ -n "$allow" ] && [ "$(psql_super -d postgres -c "SELECT count(*) FROM pg_roles WHERE rolname = '$group'")" != 0 ]; then
  people_allow "$hba"
fi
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
