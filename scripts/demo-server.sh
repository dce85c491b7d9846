# The demo's office server (sourced by run.sh): a PostgreSQL cluster of its own under
# demo/pgserver, listening only on a Unix socket there, run as the postgres user when
# started as root. It is set up as an office is, with scripts/office-server.sh, and the
# demo's settings and password file point at it.
#
# The superuser "postgres" logs in only by peer authentication, and only as the system
# user that runs the cluster (postgres when started as root, else whoever started it: a
# pg_ident map names that user); the set-up runs as that user. Every other role needs its
# password.

demo_server_bin() {
  local v
  for v in $(ls /usr/lib/postgresql 2>/dev/null | sort -rn); do
    if [ "$v" -ge 15 ] 2>/dev/null && [ -x "/usr/lib/postgresql/$v/bin/pg_ctl" ]; then
      echo "/usr/lib/postgresql/$v/bin"
      return 0
    fi
  done
  return 1
}

# Runs a command as the cluster's owner.
demo_server_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# Writes the [Database] section of the demo's settings file (CR LF, as the program's own
# files), replacing the one there.
demo_server_write_settings() {
  local ini="$1" section="$2" tmp
  tmp="$(mktemp "$ini.XXXXXX")"
  if [ -f "$ini" ]; then
    awk 'BEGIN { skip = 0 }
         /^\[/ { skip = (tolower($0) ~ /^\[database\]/) }
         !skip { print }' "$ini" > "$tmp"
  fi
  printf '%s' "$section" >> "$tmp"
  chmod 644 "$tmp"
  mv -f "$tmp" "$ini"
}

# Who may log in how; written at every start, so a cluster made before takes it over too.
demo_server_write_access() {
  local data="$1" owner
  if [ "$(id -u)" -eq 0 ]; then owner=postgres; else owner="$(id -un)"; fi
  demo_server_as_owner sh -c "printf 'local all postgres peer map=demo\nlocal all all scram-sha-256\n' > '$data/pg_hba.conf' &&
                              printf 'demo %s postgres\n' '$owner' > '$data/pg_ident.conf'"
}

# scripts/office-server.sh for the demo's database, as the cluster's owner, the one system
# user its superuser admits. The script comes on standard input and the work folder is /,
# so the owner needs no rights on this checkout.
demo_server_office() {
  local pg="$1" bin="$2"
  shift 2
  demo_server_as_owner sh -c 'cd / && exec "$@"' sh \
    env PGHOST="$pg" PGPORT=5432 PGUSER=postgres PATH="$bin:$PATH" \
    bash -s -- --database vandrel_demo --role vandrel_demo --server "$pg" "$@" \
    < "$here/scripts/office-server.sh"
}

# The demo's password file: whether it has a line for a user, and that line replaced.
demo_server_has_line() {
  [ -s "$PGPASSFILE" ] && grep -qE "^[^:]*:[^:]*:[^:]*:$1:" "$PGPASSFILE"
}
demo_server_set_line() {
  local tmp
  tmp="$(umask 077 && mktemp "$PGPASSFILE.XXXXXX")"
  { [ -f "$PGPASSFILE" ] && grep -vE "^[^:]*:[^:]*:[^:]*:$1:" "$PGPASSFILE"; printf '%s\n' "$2"; } > "$tmp" || true
  chmod 600 "$tmp"
  mv -f "$tmp" "$PGPASSFILE"
}

demo_server_start() {
  local demo="$1" bin pg data out
  pg="$demo/pgserver"
  data="$pg/data"
  bin="$(demo_server_bin)" || { echo "PostgreSQL 15 of nieuwer ontbreekt (scripts/deps.sh installeert het)." >&2; exit 1; }
  mkdir -p "$pg"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$pg"
  if [ ! -f "$data/PG_VERSION" ]; then
    echo "Databaseserver inrichten in $pg..."
    demo_server_as_owner "$bin/initdb" -D "$data" -U postgres --auth-local=peer --auth-host=scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 >/dev/null
    demo_server_as_owner sh -c "printf \"listen_addresses = ''\nunix_socket_directories = '%s'\nport = 5432\n\" '$pg' >> '$data/postgresql.conf'"
  fi
  demo_server_write_access "$data"
  if ! demo_server_as_owner "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    demo_server_as_owner "$bin/pg_ctl" -D "$data" -l "$pg/server.log" -w start >/dev/null
  else
    demo_server_as_owner "$bin/pg_ctl" -D "$data" reload >/dev/null
  fi
  export PGPASSFILE="$demo/windows/pgpass"
  local owner=vandrel_demo person=balie
  # The owner (the administrator's role) and one person, as an office has them; each gets a
  # new password when the demo's password file has no line for it.
  local again=() out line
  demo_server_has_line "$owner" || again=(--new-password)
  out="$(demo_server_office "$pg" "$bin" "${again[@]}")"
  line="$(printf '%s\n' "$out" | grep -E "^$pg:[0-9]+:vandrel_demo:$owner:" || true)"
  [ -z "$line" ] || demo_server_set_line "$owner" "$line"
  local section
  section="$(printf '%s\n' "$out" | sed -n '/^\[Database\]$/,/^TlsMode=/p')"
  out="$(demo_server_office "$pg" "$bin" --add-user "$person")"
  line="$(printf '%s\n' "$out" | grep -E "^$pg:[0-9]+:vandrel_demo:$person:" || true)"
  if [ -z "$line" ] && ! demo_server_has_line "$person"; then
    out="$(demo_server_office "$pg" "$bin" --new-password "$person")"
    line="$(printf '%s\n' "$out" | grep -E "^$pg:[0-9]+:vandrel_demo:$person:" || true)"
  fi
  [ -z "$line" ] || demo_server_set_line "$person" "$line"
  # The owner only builds: the first start, while the office has no databases yet, runs as
  # the owner (the administrator's first start); every start after it as the person.
  local user="$person"
  if [ "$(demo_server_as_owner env PGHOST="$pg" PGPORT=5432 "$bin/psql" -X -At -U postgres -d vandrel_demo \
          -c "SELECT count(*) FROM pg_namespace WHERE nspname = 'vd_clnt4'" 2>/dev/null)" != 1 ]; then
    user="$owner"
    echo "Eerste start op de databaseserver: als beheerder ($owner), die de databases bouwt; daarna als $person."
  fi
  section="$(printf '%s\n' "$section" | sed "s/^User=.*/User=$user/" | sed 's/$/\r/')"
  demo_server_write_settings "$demo/windows/VANDREL4.INI" "$section"$'\n'
  echo "Databaseserver: $pg (PostgreSQL, database vandrel_demo)"
}

demo_server_stop() {
  local demo="$1" bin
  [ -f "$demo/pgserver/data/postmaster.pid" ] || return 0
  bin="$(demo_server_bin)" || return 0
  demo_server_as_owner "$bin/pg_ctl" -D "$demo/pgserver/data" -m fast -w stop >/dev/null 2>&1 || true
}

# Without --server the demo runs on its files again.
demo_server_forget() {
  local ini="$1/windows/VANDREL4.INI"
  [ -f "$ini" ] && grep -qi '^\[database\]' "$ini" || return 0
  demo_server_write_settings "$ini" ""
}
