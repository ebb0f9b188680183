#!/usr/bin/env bash
# Load figures of floorbreaker-server: writes, "getItem", leaderboard reads and new-device sign-ins at
# 1, 8 and 32 concurrent clients, on SQLite and on PostgreSQL, with the server's memory after each run.
#   bench/server/run-load.sh BUILD_DIR [POSTGRES_URL]
# BUILD_DIR is a Release build with floorbreaker-loadhost and floorbreaker-loadgen. Without a
# POSTGRES_URL only SQLite is measured. Everything runs on 127.0.0.1 and stops by itself.
set -euo pipefail
build=${1:?usage: run-load.sh BUILD_DIR [POSTGRES_URL]}
postgres=${2:-}
host="$build/tools/loadgen/floorbreaker-loadhost"
loadgen="$build/tools/loadgen/floorbreaker-loadgen"
duration=${FB_LOAD_SECONDS:-5}
work=$(mktemp -d /tmp/fb-load.XXXXXX)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

measure() { # store-name db-address extra-host-flags...
  local name=$1 db=$2
  shift 2
  "$host" --listen 127.0.0.1:0 --db "$db" --ranked 10000 "$@" >"$work/host.out" 2>"$work/host.err" &
  server_pid=$!
  for _ in $(seq 1 600); do grep -q listening "$work/host.out" 2>/dev/null && break; sleep 0.1; done
  local port
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/host.out")
  echo "== $name (server pid $server_pid, port $port)"
  for clients in 1 8 32; do
    for scenario in "write:event=1,leaderboard=0,signin=0:loadwrite" "getItem:event=1,leaderboard=0,signin=0:getItem" \
                    "leaderboard:event=0,leaderboard=1,signin=0:getItem" "signin:event=0,leaderboard=0,signin=1:getItem"; do
      IFS=: read -r label mix event <<<"$scenario"
      echo "-- $name $label clients=$clients"
      "$loadgen" --target "127.0.0.1:$port" --clients "$clients" --duration "$duration" --mix "$mix" \
        --event "$event" --server-pid "$server_pid" | grep -E '^run  .* [1-9][0-9]* +[0-9.]+ |VmRSS' | grep -v ' all '
    done
  done
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

measure sqlite "sqlite:$work/load.db"
if [ -n "$postgres" ]; then
  measure postgresql "$postgres"
fi
