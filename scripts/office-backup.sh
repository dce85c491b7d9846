#!/usr/bin/env bash
# Backs up the office database of Vandrel Catalogus while the seats keep working: one
# pg_dump in its own format (-Fc) from a single snapshot, so the copy shows the database
# as it was at one moment (an order whole or not at all, an import under way not at all).
# It is written beside under a hidden name and gets its own name only when it is whole;
# then only the newest backups of this database are kept.
#
#   office-backup.sh [--database NAME] [--to FOLDER] [--keep N]
#
#   --database  the office's database (default: vandrel)
#   --to        the folder of the backups (default: /var/backups/vandrel-catalogus)
#   --keep      keep the N newest backups of this database (default: 14); older ones this
#               script made are removed, no other file
#
# A backup is called NAME-YYYYMMDDTHHMMSSZ.dump (the time in UTC), e.g.
# vandrel-20250314T013000Z.dump. Run as root or as the postgres user: pg_dump logs in as
# postgres by peer authentication. Another cluster: set PGHOST/PGPORT (and PGUSER to a
# superuser), as for office-server.sh. Restore with office-restore.sh.
set -euo pipefail

database=vandrel
folder=/var/backups/vandrel-catalogus
keep=14

usage() {
  cat <<'EOT'
Gebruik: office-backup.sh [--database NAAM] [--to MAP] [--keep N]

Maakt een reservekopie van de kantoordatabase van Vandrel Catalogus terwijl de werkplekken
doorwerken (pg_dump -Fc, één moment van de hele database).

  --database NAAM  de database van het kantoor (standaard: vandrel)
  --to MAP         de map voor de reservekopieën (standaard: /var/backups/vandrel-catalogus)
  --keep N         bewaar de N nieuwste reservekopieën van deze database (standaard: 14);
                   oudere die dit script maakte worden verwijderd, andere bestanden nooit

Een reservekopie heet NAAM-JJJJMMDDTUUMMSSZ.dump (de tijd in UTC), bijvoorbeeld
vandrel-20250314T013000Z.dump. Start als root of als gebruiker postgres. Terugzetten:
office-restore.sh.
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
    --to) value "$@"; folder="$2"; shift 2 ;;
    --keep) value "$@"; keep="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "Onbekende optie: $1 (zie --help)" >&2; exit 2 ;;
  esac
done

# The name goes into file names and SQL: plain identifiers only, as office-server.sh makes them.
if ! [[ "$database" =~ ^[a-z_][a-z0-9_]{0,62}$ ]]; then
  echo "Ongeldige databasenaam \"$database\": alleen kleine letters, cijfers en _, beginnend met een letter." >&2
  exit 2
fi
if ! [[ "$keep" =~ ^[1-9][0-9]{0,3}$ ]]; then
  echo "Ongeldig aantal bij --keep: \"$keep\" (een getal van 1 tot 9999)." >&2
  exit 2
fi

# pg_dump and psql as the superuser: through PGHOST when given, else as the postgres
# system user (peer authentication).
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
if ! command -v pg_dump >/dev/null 2>&1; then
  echo "PostgreSQL is niet geïnstalleerd: apt-get install postgresql" >&2
  exit 1
fi

# The folder: made when missing (by root for the postgres user, who makes the nightly
# backups into it), never opened to others.
if [ ! -d "$folder" ]; then
  # shellcheck disable=SC2174 # only the backups' own folder is closed, not its parents
  if [ -e "$folder" ] || ! mkdir -p -m 0750 -- "$folder" 2>/dev/null; then
    echo "De map $folder kan niet worden aangemaakt; er is geen reservekopie gemaakt." >&2
    exit 1
  fi
  if [ "$(id -u)" -eq 0 ] && id postgres >/dev/null 2>&1; then
    chown postgres:postgres -- "$folder"
  fi
fi
folder="$(cd -- "$folder" && pwd)"
if [ ! -w "$folder" ] || [ ! -x "$folder" ]; then
  echo "In de map $folder mag gebruiker $(id -un) niet schrijven; er is geen reservekopie gemaakt." >&2
  exit 1
fi

# One backup at a time in a folder: the lock is the folder itself, so leftovers of a run
# that was killed can be cleared safely.
exec 9<"$folder"
if ! flock -n 9; then
  echo "Er wordt al een reservekopie gemaakt in $folder; probeer het straks opnieuw." >&2
  exit 1
fi
rm -f -- "$folder/.$database-"*.dump.part

# From / : the postgres user may not enter the folder the script was started in.
super() { (cd / && "${as_super[@]}" "$@"); }
psql_super() { super psql -X -q -w -v ON_ERROR_STOP=1 -At "$@"; }
if ! exists="$(psql_super -d postgres -c "SELECT count(*) FROM pg_database WHERE datname = '$database'")"; then
  echo "De PostgreSQL-server antwoordt niet (draait hij? systemctl status postgresql); er is geen reservekopie gemaakt." >&2
  exit 1
fi
if [ "$exists" = 0 ]; then
  echo "Database $database bestaat niet op deze server (psql -l toont de databases); er is geen reservekopie gemaakt." >&2
  exit 1
fi

# A sortable name; a second backup within the same second waits for the next one.
while :; do
  stamp="$(date -u +%Y%m%dT%H%M%SZ)"
  name="$database-$stamp.dump"
  [ -e "$folder/$name" ] || break
  sleep 1
done
part="$folder/.$name.part"
trap 'rm -f -- "$part"' EXIT
trap 'exit 130' INT TERM

umask 077
# pg_dump writes to standard output, which is the file: it belongs to whoever runs the
# script, and the postgres user needs no rights on the folder when root runs it.
if ! super pg_dump -w -Fc -d "$database" > "$part"; then
  echo "De reservekopie van database $database is mislukt (zie de melding hierboven); de vorige reservekopieën zijn niet aangeraakt." >&2
  exit 1
fi
if ! pg_restore --list < "$part" >/dev/null; then
  echo "De reservekopie van database $database is onleesbaar geschreven; de vorige reservekopieën zijn niet aangeraakt." >&2
  exit 1
fi
# On disk before it gets its name, and the name on disk before old backups go.
sync -- "$part"
mv -f -- "$part" "$folder/$name"
sync -- "$folder"
trap - EXIT
size="$(du -h -- "$folder/$name" | cut -f1)"
echo "Reservekopie gemaakt: $folder/$name ($size)"

# Only names this script gives, of this database; the new one always stays.
mapfile -t older < <(find "$folder" -maxdepth 1 -type f -name "$database-*.dump" -printf '%f\n' |
                     grep -E "^$database-[0-9]{8}T[0-9]{6}Z\.dump\$" | grep -vxF "$name" | sort -r)
for ((i = keep - 1; i < ${#older[@]}; i++)); do
  rm -f -- "$folder/${older[$i]}"
  echo "Oude reservekopie verwijderd: ${older[$i]}"
done
