#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./scripts/install-deps.sh
./scripts/build.sh
pgenv=$(./scripts/pg-start.sh || true)
if [ -n "$pgenv" ]; then
  eval "$pgenv"
  trap '"$root"/scripts/pg-stop.sh' EXIT
else
  echo "PostgreSQL not available: database tests run on SQLite only." >&2
fi
export QT_QPA_PLATFORM=offscreen
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
