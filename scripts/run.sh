#!/usr/bin/env bash
# Installs what is missing, builds and starts the till on the demo store with
# simulated devices. The store server runs beside it on a free local port over
# its own SQLite database and stops when the till ends; the till keeps its own
# copy of the store and refreshes the master tables from the server at the
# first login of the day. Under no display it runs on a virtual one (Xvfb).
#
#   ./scripts/run.sh            the edition without a fiscal printer
#   ./scripts/run.sh --fiscal   the edition with the simulated Bematech printer
#   ./scripts/run.sh --reset    throws the demo store and till away first
#
# Folders: BUILD_DIR (default build), POS_DEMO_DIR (default $BUILD_DIR/demo,
# with store/ and till/), POS_TILL_DIR for the till alone.
set -euo pipefail
cd "$(dirname "$0")/.."

fiscal=0
reset=0
args=()
for a in "$@"; do
  case "$a" in
    --fiscal) fiscal=1 ;;
    --reset) reset=1 ;;
    *) args+=("$a") ;;
  esac
done

./scripts/install-deps.sh
./scripts/build.sh
root=$PWD
build=$root/${BUILD_DIR:-build}
bin=$build/bin
demo=${POS_DEMO_DIR:-$build/demo}
store=$demo/store
till=${POS_TILL_DIR:-$demo/till}
if [ "$reset" = 1 ]; then
  rm -rf "$store" "$till"
fi
mkdir -p "$store/files" "$till"

# The store server. Its own folder keeps its settings and logs away from the till's.
out=$store/storeserver.out
: >"$out"
POS_PROGRAM_DIR=$store "$bin/storeserver" --database "Engine=SQLITE;File=$store/loja.db" --demo \
  --bind 127.0.0.1 --port 0 --files "$store/files" >"$out" 2>>"$store/storeserver.log" &
server=$!
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap stop_server EXIT
trap 'exit 130' INT TERM

port=
for _ in $(seq 1 600); do
  port=$(sed -n 's/^storeserver: listening on \([0-9][0-9]*\)$/\1/p' "$out")
  [ -n "$port" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run.sh: o servidor da loja não iniciou ($store/storeserver.log):" >&2
  tail -n 20 "$store/storeserver.log" >&2 || true
  exit 1
fi
echo "Servidor da loja em 127.0.0.1:$port (registro em $store/storeserver.log)."

# The till: schema brought up to date, the demo store loaded once, the
# identification of till 001 (with --fiscal, the simulated printer in its
# register) and the store server's address of this run.
demo_args=(--dir "$till" --store-server "127.0.0.1:$port")
[ "$fiscal" = 1 ] && demo_args+=(--fiscal-printer)
"$bin/posdemo" "${demo_args[@]}"

export POS_PROGRAM_DIR="$till"
# A demo run never powers the machine off (POS_NO_POWEROFF=0 to allow it).
export POS_NO_POWEROFF=${POS_NO_POWEROFF:-1}
if [ "$fiscal" = 1 ]; then
  # Any host name but "qix" is the edition with the fiscal printer. The
  # simulated printer keeps its state beside the till; see it with
  #   $bin/ecfctl -d "$till/ecf" BemaFI32 summary
  export POS_HOST_NAME=vendral
  export POS_ECF_DIR=${POS_ECF_DIR:-$till/ecf}
  export POS_DEVICE_LIB_DIR=${POS_DEVICE_LIB_DIR:-$bin}
  mkdir -p "$POS_ECF_DIR"
fi

cmd=("$bin/qix" "${args[@]}")
if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  cmd=(xvfb-run -a -s "-screen 0 1024x768x24" "${cmd[@]}")
fi
rc=0
"${cmd[@]}" || rc=$?
exit "$rc"
