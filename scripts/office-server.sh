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
#   --allow     the office network, e.g. 192.168.1.0/24: adds a pg_hba.conf hostssl line that
#               lets the role in from there only over TLS, always with a password, and makes
#               sure the server serves TLS with a certificate for --server (see below)
#               and a line for the people's group
#   --add-user NAME     a login for one person (group <database>_werkplek: reads and writes
#               the rows, makes temporary tables; no DDL, no TRUNCATE, no role changes)
#   --remove-user NAME  takes that person out (its connections end); nobody else changes
#   --new-password [NAME]  a new password for that person, or without NAME for the role
#
# Run as root (the script works as the postgres user) or as a user with sudo. Another
# cluster than the default one: set PGHOST/PGPORT (and PGUSER to a superuser); psql then
# runs as yourself. Running it again changes nothing that is already there.
#
# TLS (with --allow): a server without a certificate of its own gets one from the office's
# certificate authority, made here at the first need in /etc/vandrel-catalogus/ca (or
# $VANDREL_CA_DIR): ca.crt is what every seat needs, private/ca.key stays readable by root
# only. The server's certificate and key go into the cluster's data folder
# (vandrel-server.crt/.key), for --server as a DNS name or an IP address. A certificate
# the server already has from elsewhere is left as it is.
set -euo pipefail

database=vandrel
role=vandrel_kantoor
server="$(hostname -f 2>/dev/null || hostname)"
allow=""
ca_dir="${VANDREL_CA_DIR:-/etc/vandrel-catalogus/ca}"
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
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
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

# pg_hba.conf gets its new content whole: written beside it, on the disk, then renamed over
# it with its owner and rights, so a full disk or a run killed half way leaves the old file
# (half a file would lock every seat out at the server's next start). The content comes on
# standard input. False, with the old file as it was, when it cannot be written.
hba_write() {
  local hba="$1" tmp
  tmp="$(mktemp "$hba.XXXXXX" 2>/dev/null)" || return 1
  if cat > "$tmp" && sync -- "$tmp" && chmod --reference="$hba" -- "$tmp" &&
     chown --reference="$hba" -- "$tmp" 2>/dev/null && mv -f -- "$tmp" "$hba"; then
    sync -- "$(dirname -- "$hba")" 2>/dev/null || true
    return 0
  fi
  rm -f -- "$tmp"
  return 1
}

# Adds a commented line at the end of pg_hba.conf and reloads the server; false (nothing
# changed) when the file cannot be written.
hba_append() {
  local hba="$1" comment="$2" line="$3"
  { cat -- "$hba"; [ -z "$(tail -c 1 -- "$hba")" ] || echo; printf '# %s\n%s\n' "$comment" "$line"; } |
    hba_write "$hba" || return 1
  psql_super -d postgres -c 'SELECT pg_reload_conf()' >/dev/null
}

# --- TLS: the office's certificate authority, the server's certificate, hostssl lines ---

tls_ca_cert() { echo "$ca_dir/ca.crt"; }
tls_ca_key() { echo "$ca_dir/private/ca.key"; }

# The subject alternative name for the server as the seats name it.
tls_san() {
  if [[ "$1" =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}$ ]] || [[ "$1" == *:* ]]; then
    echo "IP:$1"
  else
    echo "DNS:$1"
  fi
}

tls_check_arguments() {
  if [[ "$server" == /* ]]; then
    echo "Met --allow hoort bij --server de naam of het adres waarmee de werkplekken de server bereiken, geen map." >&2
    exit 2
  fi
  if ! [[ "$server" =~ ^[A-Za-z0-9]([A-Za-z0-9.:-]{0,251}[A-Za-z0-9])?$ ]]; then
    echo "Ongeldige servernaam \"$server\": alleen letters, cijfers, punten, : en -." >&2
    exit 2
  fi
  if ! [[ "$allow" =~ ^[0-9A-Fa-f.:]+/[0-9]{1,3}$ ]] ||
     [ "$(psql_super -d postgres -c "SELECT inet '$allow' IS NOT NULL" 2>/dev/null)" != t ]; then
    echo "Ongeldig netwerk \"$allow\": schrijf het als adres/lengte, bijvoorbeeld 192.168.1.0/24." >&2
    exit 2
  fi
  if ! command -v openssl >/dev/null 2>&1; then
    echo "openssl ontbreekt (nodig voor de certificaten): apt-get install openssl" >&2
    exit 1
  fi
}

# Does certificate $1 serve name $2 (as a DNS name or an IP address)?
tls_certificate_names() {
  local kind
  kind="$(tls_san "$2")"
  if [ "${kind%%:*}" = IP ]; then
    openssl x509 -in "$1" -noout -checkip "$2" 2>/dev/null | grep -q 'does match'
  else
    openssl x509 -in "$1" -noout -checkhost "$2" 2>/dev/null | grep -q 'does match'
  fi
}

# The office's authority, made once: ten years, key for root only.
tls_make_authority() {
  local cert key
  cert="$(tls_ca_cert)"
  key="$(tls_ca_key)"
  [ -s "$cert" ] && [ -s "$key" ] && return 0
  if [ -e "$cert" ] || [ -e "$key" ]; then
    echo "De certificaatautoriteit in $ca_dir is onvolledig (ca.crt of private/ca.key ontbreekt); herstel of verwijder de map." >&2
    exit 1
  fi
  mkdir -p "$ca_dir/private"
  chmod 755 "$ca_dir"
  chmod 700 "$ca_dir/private"
  (umask 077 && openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
     -days 7300 -subj "/O=Vandrel Catalogus/CN=Kantoor-CA $(hostname)" \
     -addext "basicConstraints=critical,CA:TRUE,pathlen:0" -addext "keyUsage=critical,keyCertSign,cRLSign" \
     -keyout "$key" -out "$cert" 2>/dev/null) || {
    echo "Het maken van de certificaatautoriteit in $ca_dir is mislukt." >&2
    rm -f "$cert" "$key"
    exit 1
  }
  chmod 600 "$key"
  chmod 644 "$cert"
  echo "Certificaatautoriteit van het kantoor aangemaakt: $cert"
}

# A server certificate from the office's authority for the names given (subjectAltName
# entries), five years, into the data folder, owned by the cluster's owner.
tls_issue_server_certificate() {
  local data="$1" sans="$2" work owner
  work="$(mktemp -d)"
  (umask 077 && openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 \
     -subj "/O=Vandrel Catalogus/CN=${server:0:64}" -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null &&
   printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
     "$sans" > "$work/ext" &&
   openssl x509 -req -in "$work/server.csr" -CA "$(tls_ca_cert)" -CAkey "$(tls_ca_key)" -sha256 \
     -set_serial "0x$(openssl rand -hex 16)" -days 1826 -extfile "$work/ext" -out "$work/server.crt" 2>/dev/null) || {
    rm -rf "$work"
    echo "Het maken van het servercertificaat is mislukt." >&2
    exit 1
  }
  owner="$(stat -c '%u:%g' "$data")"
  install -m 600 -o "${owner%:*}" -g "${owner#*:}" "$work/server.key" "$data/vandrel-server.key.new"
  install -m 644 -o "${owner%:*}" -g "${owner#*:}" "$work/server.crt" "$data/vandrel-server.crt.new"
  mv -f "$data/vandrel-server.key.new" "$data/vandrel-server.key"
  mv -f "$data/vandrel-server.crt.new" "$data/vandrel-server.crt"
  rm -rf "$work"
  echo "Servercertificaat voor ${sans//DNS:/} gemaakt: $data/vandrel-server.crt"
}

# Makes sure the server serves TLS. Ours (vandrel-server.crt in the data folder) is kept
# while it names the server, comes from the authority and has 60 days left; a certificate
# of the server's own (not Debian's snakeoil) is left alone; otherwise one is made.
tls_server_certificate() {
  local data cert_file ssl ours sans="" reason=""
  data="$(psql_super -d postgres -c 'SHOW data_directory')"
  cert_file="$(psql_super -d postgres -c 'SHOW ssl_cert_file')"
  ssl="$(psql_super -d postgres -c 'SHOW ssl')"
  [[ "$cert_file" == /* ]] || cert_file="$data/$cert_file"
  ours="$data/vandrel-server.crt"
  tls_own_certificate=0
  if [ "$cert_file" != "$ours" ] && [ "$ssl" = on ] && [ -s "$cert_file" ] &&
     [[ "$cert_file" != */ssl-cert-snakeoil.pem ]]; then
    tls_own_certificate=1
    echo "De server heeft al een eigen certificaat ($cert_file): dat blijft."
    return 0
  fi
  if [ "$(id -u)" -ne 0 ] && ! [ -w "$data" ]; then
    echo "Voor de certificaten moet dit script als root draaien (het schrijft in $data en $ca_dir)." >&2
    exit 1
  fi
  tls_make_authority
  if [ -s "$ours" ] && [ -s "$data/vandrel-server.key" ]; then
    if ! openssl verify -CAfile "$(tls_ca_cert)" "$ours" >/dev/null 2>&1; then
      reason="komt niet van de certificaatautoriteit in $ca_dir of is verlopen"
    elif ! tls_certificate_names "$ours" "$server"; then
      reason="noemt $server niet"
      # The names the seats used so far stay valid.
      sans="$(openssl x509 -in "$ours" -noout -ext subjectAltName 2>/dev/null | tail -n +2 |
              tr ',' '\n' | sed 's/^ *//; s/^IP Address:/IP:/' | grep -E '^(DNS|IP):' | paste -sd, -)"
    elif ! openssl x509 -in "$ours" -noout -checkend $((60 * 86400)) >/dev/null 2>&1; then
      reason="verloopt binnen 60 dagen"
    fi
    [ -z "$reason" ] || echo "Het servercertificaat $reason: een nieuw wordt gemaakt."
  else
    reason="ontbreekt"
  fi
  if [ -n "$reason" ]; then
    tls_issue_server_certificate "$data" "${sans:+$sans,}$(tls_san "$server")"
  fi
  if [ -n "$reason" ] || [ "$ssl" != on ] || [ "$cert_file" != "$ours" ]; then
    psql_super -d postgres -v cert="$ours" -v key="$data/vandrel-server.key" >/dev/null <<'SQL'
ALTER SYSTEM SET ssl_cert_file = :'cert';
ALTER SYSTEM SET ssl_key_file = :'key';
ALTER SYSTEM SET ssl = on;
SELECT pg_reload_conf();
SQL
    # The reload takes a moment; new connections then see it.
    local tries=0
    while [ "$(psql_super -d postgres -c 'SHOW ssl')" != on ] && [ $tries -lt 20 ]; do
      sleep 0.25
      tries=$((tries + 1))
    done
    if [ "$(psql_super -d postgres -c 'SHOW ssl')" != on ]; then
      echo "De server heeft TLS niet aangezet; zie zijn logboek." >&2
      exit 1
    fi
    echo "TLS staat aan (certificaat $ours)."
  fi
}

# The office network only over TLS: a hostssl line, in place of the host line an earlier
# version of this script wrote. Other lines that let the network in without TLS are named.
tls_office_access() {
  local hba line old content addr
  hba="$(psql_super -d postgres -c 'SHOW hba_file')"
  line="hostssl $database $role $allow scram-sha-256"
  old="host $database $role $allow scram-sha-256"
  if [ -w "$hba" ] || [ "$(id -u)" -eq 0 ]; then
    if grep -qxF "$old" "$hba"; then
      if awk -v old="$old" -v new="$line" '$0 == old { $0 = new } { print }' "$hba" | hba_write "$hba"; then
        psql_super -d postgres -c 'SELECT pg_reload_conf()' >/dev/null
        echo "Toegang vanaf $allow in $hba alleen nog met TLS (hostssl)."
      else
        echo "$hba kan niet worden geschreven (vol of geen rechten); hij is niet veranderd. Vervang daar de regel \"$old\" door: $line" >&2
        exit 1
      fi
    elif ! grep -qxF "$line" "$hba"; then
      if hba_append "$hba" "Vandrel Catalogus: the office seats, only over TLS" "$line"; then
        echo "Toegang vanaf $allow (alleen met TLS) toegevoegd aan $hba."
      else
        echo "$hba kan niet worden geschreven (vol of geen rechten); hij is niet veranderd. Zet daar deze regel in: $line" >&2
        exit 1
      fi
    fi
    # Lines for this database and role (or all) from an overlapping network, without TLS.
    while read -r addr rule; do
      if [ "$addr" = all ] || [ "$addr" = samenet ] ||
         { [[ "$addr" =~ ^[0-9A-Fa-f.:]+(/[0-9]{1,3})?$ ]] &&
           [ "$(psql_super -d postgres -c "SELECT inet '$addr' && inet '$allow'" 2>/dev/null)" = t ]; }; then
        echo "Let op: deze regel in $hba laat het kantoornetwerk zonder TLS toe: $rule"
        echo "Maak er \"hostssl\" van of haal hem weg, anders kan een werkplek onversleuteld verbinden."
      fi
    done < <(awk -v db="$database" -v user="$role" '
      !/^[[:space:]]*#/ && ($1 == "host" || $1 == "hostnossl") {
        dbs = "," $2 ","; users = "," $3 ","
        if ((dbs ~ /,(all|sameuser|samerole),/ || index(dbs, "," db ",")) &&
            (users ~ /,all,/ || users ~ /,\+/ || index(users, "," user ",")))
          print $4, $0
      }' "$hba")
  else
    echo "Zet deze regel in $hba (in plaats van een regel \"host\" voor dit netwerk) en herlaad de server: $line"
  fi
}

# What the seats put in TlsMode: verify-full once the server serves TLS for the network
# (set up now, or by an earlier run); on a socket there is no TLS.
tls_seat_mode() {
  tls_mode=prefer
  [[ "$server" == /* ]] && return 0
  if [ -n "$allow" ] || [ "$(psql_super -d postgres -c 'SHOW ssl_cert_file')" = \
       "$(psql_super -d postgres -c 'SHOW data_directory')/vandrel-server.crt" ]; then
    tls_mode=verify-full
  fi
}

tls_seat_note() {
  [ "$tls_mode" = verify-full ] || return 0
  if [ "${tls_own_certificate:-0}" = 1 ] || ! [ -s "$(tls_ca_cert)" ]; then
    cat <<EOT
De werkplekken controleren het certificaat van de server (verify-full): zet op elke werkplek
het certificaat van de autoriteit die het servercertificaat uitgaf in ~/.postgresql/root.crt
(op Windows %APPDATA%\\postgresql\\root.crt), of geef het pad op met TlsRootCert=.

EOT
    return 0
  fi
  cat <<EOT
Certificaat van de kantoor-CA (nodig op elke werkplek): $(tls_ca_cert)
Kopieer het naar ~/.postgresql/root.crt (op Windows %APPDATA%\\postgresql\\root.crt), of naar
een map naar keuze en zet het pad bij "CA-certificaat" (TlsRootCert= in [Database]).

EOT
}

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
    if ! grep -qxF "$line" "$hba" && ! hba_append "$hba" "Vandrel Catalogus: the office's people" "$line"; then
      echo "$hba kan niet worden geschreven (vol of geen rechten); hij is niet veranderd. Zet daar deze regel in: $line" >&2
      exit 1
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
TlsMode=$tls_mode

Het wachtwoord komt in het wachtwoordbestand van $name op die werkplek: ~/.pgpass (rechten 600),
op Windows %APPDATA%\\postgresql\\pgpass.conf. Deze regel:

$server:$port:$database:$name:$pw

EOT
  tls_seat_note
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

[ -z "$allow" ] || tls_check_arguments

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
  tls_server_certificate
  tls_office_access
  listen="$(psql_super -d postgres -c 'SHOW listen_addresses')"
  if [ "$listen" = "localhost" ] || [ -z "$listen" ]; then
    echo "Let op: de server luistert alleen op \"$listen\". Zet listen_addresses = '*' in postgresql.conf"
    echo "en herstart hem (systemctl restart postgresql), anders bereiken de werkplekken hem niet."
  fi
fi

port="${PGPORT:-$(psql_super -d postgres -c 'SHOW port')}"
tls_seat_mode

# The people come in as the role does: over TLS when the office network is let in.
hba="$(psql_super -d postgres -c 'SHOW hba_file')"
hba_kind=hostssl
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
TlsMode=$tls_mode

EOT
tls_seat_note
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
