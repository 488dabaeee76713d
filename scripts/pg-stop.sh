#!/usr/bin/env bash
set -u
dir=${POS_TEST_PG_DIR:-/tmp/pos-pgtest}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -f "$dir/postmaster.pid" ] || exit 0
if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$bindir/pg_ctl" -D "$dir" -m fast stop >/dev/null
else "$bindir/pg_ctl" -D "$dir" -m fast stop >/dev/null; fi
