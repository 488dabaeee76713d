#!/usr/bin/env bash
# Installs what is missing, builds, loads the demo store and starts the till
# with simulated devices. Under no display it runs on a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
root=$PWD
till=${POS_TILL_DIR:-$root/build/till}
mkdir -p "$till"
if [ -x build/bin/posdemo ] && [ ! -f "$till/.demo-loaded" ]; then
  build/bin/posdemo --dir "$till" && touch "$till/.demo-loaded"
fi
export POS_PROGRAM_DIR="$till"
# A demo run never powers the machine off (POS_NO_POWEROFF=0 to allow it).
export POS_NO_POWEROFF=${POS_NO_POWEROFF:-1}
if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  exec xvfb-run -a build/bin/qix "$@"
fi
exec build/bin/qix "$@"
