#!/usr/bin/env bash
# bench/run.sh [--tsv] [--repeat N] [--only name,name] [--keep dir [--reuse]]
# Builds the program and the speed table in Release (build-release/) and prints one table:
# each measure, this program's figure, the peer measured in the same run on the same
# bytes (the sqlite3 tool, grep, the same import without disk waits), their ratio and
# the goal. --tsv prints the rows as tab-separated lines: name, program, peer, ratio,
# goal (seconds, or MB for memory; peer and ratio empty where the goal is absolute).
# import_100k_engine_floor is no goal but a limit: the same rows stored through the raw
# SQLite C interface under the import's transactions, against the same tool; import_100k
# is measured against that floor, import_100k_tool shows the same import against the tool.
# The exports (export_std_500k, export_overview_500k) write all 500,000 articles against
# the sqlite3 tool writing the same fields of the same rows with "|" between them.
# The *_wal_peak_mb rows are the largest size the catalog's write-ahead log reached during
# that import (read at every batch of 100 records and while the indexes are built), the
# largest of the repeats.
# The *_pg rows are the same measures on PostgreSQL (a private cluster the script starts
# and removes), each against psql in the same run: import_100k_pg against psql's \copy of
# the same rows into the same empty table, export_std_500k_pg against \copy (select ...)
# to a file (export_std_500k_pg_mb: the memory the export adds at its peak, and
# export_max_gap_pg its longest stretch without events, each the largest of the repeats);
# they are skipped with a line saying so when PostgreSQL is absent.
# A full run takes a few minutes: it makes a 500,000-article delivery and imports it.
# --keep dir works in dir and leaves the data there; --reuse then takes the catalog kept
# there instead of a new first start (to profile one measure quickly). The server rows
# reuse theirs only when build-release/bin/vandrel-speedtable is run by hand with --server
# on a cluster of one's own that kept it (this script starts a new cluster each time).
# Several seats at once on the office server are measured apart, by bench/office (seats
# searching and saving orders while another imports an update; --kill-seat and
# --restart-server for the faults): it takes a minute a run and a cluster of its own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tsv=0
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --tsv) tsv=1 ;;
    --repeat|--only|--keep) args+=("$1" "$2"); shift ;;
    --reuse) args+=("$1") ;;
    *) echo "gebruik: bench/run.sh [--tsv] [--repeat N] [--only naam,naam] [--keep map [--reuse]]" >&2; exit 2 ;;
  esac
  shift
done
for tool in sqlite3 grep; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool ontbreekt (scripts/deps.sh)" >&2; exit 1; }
done

build="${VANDREL_BENCH_BUILD_DIR:-$here/build-release}"
echo "Bouwen (Release) in $build..." >&2
if ! VANDREL_BUILD_DIR="$build" VANDREL_TARGETS="vandrel-catalogus genlib40 vandrel-speedtable" \
     "$here/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DVANDREL_BUILD_TESTS=OFF >"$build.log" 2>&1; then
  tail -30 "$build.log" >&2
  echo "bench/run.sh: bouwen mislukt ($build.log)" >&2
  exit 1
fi

# The PostgreSQL rows run against a private cluster of the bench's own: a temporary
# folder, a Unix socket there and no TCP port, as the postgres user when run as root.
# Without PostgreSQL 15 or later (or psql) the table says the rows are skipped.
server=()
pgdir=""
stop_server() {
  [ -n "$pgdir" ] || return 0
  if [ -f "$pgdir/data/postmaster.pid" ]; then
    as_owner "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$pgdir"
}
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
pgbin=""
for v in $(ls /usr/lib/postgresql 2>/dev/null | sort -rn); do
  if [ "$v" -ge 15 ] 2>/dev/null && [ -x "/usr/lib/postgresql/$v/bin/pg_ctl" ]; then
    pgbin="/usr/lib/postgresql/$v/bin"
    break
  fi
done
if [ -n "$pgbin" ] && command -v psql >/dev/null && { [ "$(id -u)" -ne 0 ] || id postgres >/dev/null 2>&1; }; then
  pgdir="$(mktemp -d /tmp/vandrel-pgbench-XXXXXX)"
  trap stop_server EXIT
  [ "$(id -u)" -eq 0 ] && chown postgres: "$pgdir"
  echo "Databaseserver starten in $pgdir..." >&2
  if as_owner "$pgbin/initdb" -D "$pgdir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$pgdir.log" 2>&1 \
     && as_owner sh -c "printf \"listen_addresses = ''\nunix_socket_directories = '%s'\nport = 5432\n\" '$pgdir' >> '$pgdir/data/postgresql.conf'" \
     && as_owner "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/server.log" -w start >>"$pgdir.log" 2>&1 \
     && psql -X -q -h "$pgdir" -p 5432 -U postgres -d postgres -c "CREATE DATABASE vandrel_bench" >>"$pgdir.log" 2>&1; then
    server=(--server "host=$pgdir port=5432 user=postgres dbname=vandrel_bench sslmode=disable")
  else
    tail -20 "$pgdir.log" >&2
    echo "bench/run.sh: de databaseserver start niet; de PostgreSQL-rijen vallen weg" >&2
  fi
  rm -f "$pgdir.log"
fi

rows="$("$build/bin/vandrel-speedtable" --program "$build/bin/vandrel-catalogus" "${args[@]}" "${server[@]}")"
if [ "$tsv" -eq 1 ]; then
  printf '%s\n' "$rows"
  exit 0
fi
echo "(Meerdere plaatsen tegelijk op de kantoorserver: bench/office.)" >&2
printf '%s\n' "$rows" | awk -F'\t' '
  function show(v, unit) { return v == "" ? "-" : v unit }
  BEGIN {
    printf "%-24s %12s %12s %8s  %-18s %s\n", "measure", "program", "peer", "ratio", "goal", "met"
  }
  /^#/ { print; next }
  {
    unit = ($1 ~ /_mb$/) ? " MB" : " s"
    goal = $5; met = "?"
    if ($2 == "") met = "failed"
    else if (goal == "limit" || goal == "-") met = "-"
    else if ($4 != "" && match(goal, /<=[0-9.]+x/)) {
      limit = substr(goal, RSTART + 2, RLENGTH - 3) + 0
      met = ($4 + 0 <= limit) ? "yes" : "no"
      if (match(goal, /<[0-9.]+ s/)) { abs = substr(goal, RSTART + 1, RLENGTH - 3) + 0; if ($2 + 0 >= abs) met = "no" }
    } else if (match(goal, /^<=[0-9.]+/)) {
      limit = substr(goal, 3, RLENGTH - 2) + 0
      met = ($2 + 0 <= limit) ? "yes" : "no"
    } else if (match(goal, /<[0-9.]+/)) {
      limit = substr(goal, RSTART + 1, RLENGTH - 1) + 0
      met = ($2 + 0 < limit) ? "yes" : "no"
    }
    printf "%-24s %12s %12s %8s  %-18s %s\n", $1, show($2, unit), show($3, unit), show($4, "x"), goal, met
  }'
