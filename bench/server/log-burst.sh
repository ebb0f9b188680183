#!/usr/bin/env bash
# The SQLite log's size through a burst of new-device sign-ins and the quiet after it: the largest the
# -wal file grew while loadgen ran, and its size each second of the quiet that follows. The shipped
# server with its default settings but for the rate limits and the connections per address, which are
# off (all the load comes from one address).
#   bench/server/log-burst.sh BUILD_DIR [SECONDS] [CLIENTS...]
# BUILD_DIR is a Release build with floorbreaker-server and floorbreaker-loadgen; SECONDS defaults to 40
# and CLIENTS to "32 512". Everything runs on 127.0.0.1 and stops by itself.
set -euo pipefail
build=${1:?usage: log-burst.sh BUILD_DIR [SECONDS] [CLIENTS...]}
seconds=${2:-40}
shift $(($# < 2 ? $# : 2))
clients_list=${*:-32 512}
server="$build/src/server/floorbreaker-server"
loadgen="$build/tools/loadgen/floorbreaker-loadgen"
quiet=${FB_QUIET_SECONDS:-10}
work=$(mktemp -d /tmp/fb-log-burst.XXXXXX)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

wal_bytes() { stat -c %s "$work/load.db-wal" 2>/dev/null || echo 0; }

printf '[http]\nsign_ins_per_minute = 0\nrequests_per_token_per_second = 0\nmax_connections_per_address = 0\n' >"$work/server.toml"
for clients in $clients_list; do
  rm -f "$work"/load.db*
  "$server" --listen 127.0.0.1:0 --metrics-listen "" --db "sqlite:$work/load.db" --config "$work/server.toml" \
    >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 1 600); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
  [ -n "$port" ] || { cat "$work/server.err" >&2; exit 1; }
  "$loadgen" --target "127.0.0.1:$port" --clients "$clients" --duration "$seconds" \
    --mix event=0,leaderboard=0,signin=1 >"$work/run.out" &
  loadgen_pid=$!
  largest=0
  while kill -0 "$loadgen_pid" 2>/dev/null; do
    size=$(wal_bytes)
    [ "$size" -gt "$largest" ] && largest=$size
    sleep 0.1
  done
  wait "$loadgen_pid" || echo "   (loadgen exit $?: some requests failed)"
  echo "-- clients=$clients burst=${seconds}s"
  awk '$1 == "run" && $2 == "auth/device"' "$work/run.out"
  printf '   -wal largest during the burst: %.1f MB\n' "$(echo "$largest / 1048576" | bc -l)"
  for second in $(seq 1 "$quiet"); do
    sleep 1
    printf '   -wal %2d s after: %.1f MB\n' "$second" "$(echo "$(wal_bytes) / 1048576" | bc -l)"
  done
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
done
