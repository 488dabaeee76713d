#!/usr/bin/env bash
# Starts a private PostgreSQL cluster on a free local port for the tests and
# prints the environment lines that point the tests at it. Prints nothing when
# PostgreSQL is not installed (the tests then run on SQLite only).
set -euo pipefail
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
[ -n "$bindir" ] && [ -x "$bindir/initdb" ] || exit 0
dir=${PG_TEST_DIR:-/tmp/pos-pgtest}
port=${PG_TEST_PORT:-}
if [ -z "$port" ]; then
  for p in $(seq 55432 55532); do
    if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then port=$p; break; fi
  done
fi
as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
if [ -f "$dir/postmaster.pid" ]; then
  as_pg "$bindir/pg_ctl" -D "$dir" -m immediate stop >/dev/null 2>&1 || true
fi
rm -rf "$dir"; mkdir -p "$dir"
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
as_pg "$bindir/initdb" -D "$dir" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
as_pg "$bindir/pg_ctl" -D "$dir" -l "$dir/log" -w \
  -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
echo "export POS_TEST_PG_HOST=127.0.0.1 POS_TEST_PG_PORT=$port POS_TEST_PG_USER=postgres POS_TEST_PG_DB=postgres POS_TEST_PG_DIR=$dir"
