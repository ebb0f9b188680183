#!/usr/bin/env bash
# Load figures of floorbreaker-server: writes, "getItem", leaderboard reads, new-device sign-ins and a
# mix of them at 1, 8, 32, 128 and 512 concurrent clients, on SQLite and on PostgreSQL, with the server's
# memory after each run and what the server's /metrics counted against what loadgen sent; then writes
# and leaderboard reads at 32 clients while 10,000 idle connections and 200 slow-header clients are held open beside them, and writes with request ids as the game sends
# them. The server is the shipped floorbreaker-server with its default settings but for the rate limits
# and the connections per address, which are off: they count per address and per token, and all the
# load comes from one address with a few tokens per client.
#   bench/server/run-load.sh BUILD_DIR [POSTGRES_URL]
# BUILD_DIR is a Release build with floorbreaker-server and floorbreaker-loadgen. Without a
# POSTGRES_URL only SQLite is measured. Everything runs on 127.0.0.1 and stops by itself. Each client
# has its own keep-alive connection and one request at a time; loadgen serves them all from a few
# threads (FB_LOAD_THREADS, default 8), so 512 clients cost it no more than 32. Pin both programs to
# cores of their own where others share the machine: taskset -c 6-14 bench/server/run-load.sh ...
#
# The write is "equipitems": each player swaps its weapon between two it owns from the start
# (inventory ids 4 and 2 of a new account), so every request changes and stores the player's state.
# Before measuring, 10,000 players are put on the leaderboard through "clearinfinity".
set -euo pipefail
build=${1:?usage: run-load.sh BUILD_DIR [POSTGRES_URL]}
postgres=${2:-}
server="$build/src/server/floorbreaker-server"
loadgen="$build/tools/loadgen/floorbreaker-loadgen"
duration=${FB_LOAD_SECONDS:-5}
ranked=${FB_LOAD_RANKED:-10000}
clients_list=${FB_LOAD_CLIENTS:-1 8 32 128 512}
threads=${FB_LOAD_THREADS:-8}
work=$(mktemp -d /tmp/fb-load.XXXXXX)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

equip=(--event equipitems:type=0,invenid=4 --event equipitems:type=0,invenid=2)

run() { # name label clients mix event-flags...
  local name=$1 label=$2 clients=$3 mix=$4
  shift 4
  echo "-- $name $label clients=$clients"
  local status=0
  local before during after
  before=$(requests_counted)
  "$loadgen" --target "127.0.0.1:$port" --clients "$clients" --threads "$threads" --duration "$duration" \
    --mix "$mix" --server-pid "$server_pid" "$@" >"$work/run.out" &
  local loadgen_pid=$!
  sleep "$(awk -v d="$duration" 'BEGIN { print d / 2 + 0.5 }')"
  during=$(requests_counted)
  wait "$loadgen_pid" || status=$?
  after=$(requests_counted)
  # The timed rows that ran (the total too when the run mixes kinds), and the server's memory.
  awk -v mixed="$([ "$label" = mixed ] && echo 1 || echo 0)" \
    '$1 == "run" && $(NF-5) > 0 && ($2 != "all" || mixed) || /VmRSS/ || /^held/' "$work/run.out"
  # Every request loadgen made, its set-up included, against what the server counted meanwhile.
  awk -v before="$before" -v during="$during" -v after="$after" \
    '($1 == "setup" || $1 == "run") && $2 != "all" { sent += $(NF-5) }
     END { counted = after - before;
           printf "   metrics: counted %d, loadgen sent %d (%+.2f%%), %d counted by mid-run\n",
                  counted, sent, sent ? 100 * (counted - sent) / sent : 0, during - before }' "$work/run.out"
  [ "$status" -eq 0 ] || echo "   (loadgen exit $status: some requests failed, see the errors column)"
}

# The sum of floorbreaker_http_requests_total over every route, event and status.
requests_counted() {
  exec 5<>"/dev/tcp/127.0.0.1/$metrics_port"
  printf 'GET /metrics HTTP/1.1\r\nHost: l\r\nConnection: close\r\n\r\n' >&5
  awk '/^floorbreaker_http_requests_total\{/ { n += $NF } END { printf "%d\n", n }' <&5
  exec 5<&-
}

free_port() {
  local p
  for p in $(seq 19420 19520); do
    (exec 6<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  echo "run-load.sh: no free port for the metrics" >&2
  exit 1
}

measure() { # store-name db-address
  local name=$1 db=$2
  printf '[http]\nsign_ins_per_minute = 0\nrequests_per_token_per_second = 0\nmax_connections_per_address = 0\n' >"$work/server.toml"
  metrics_port=$(free_port)
  "$server" --listen 127.0.0.1:0 --metrics-listen "127.0.0.1:$metrics_port" --db "$db" --config "$work/server.toml" \
    >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 1 600); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
  if [ -z "$port" ]; then
    cat "$work/server.err" >&2
    exit 1
  fi
  echo "== $name (server pid $server_pid, port $port)"
  "$loadgen" --target "127.0.0.1:$port" --clients 32 --seed-ranked "$ranked" | grep -E '^(seed|target)'
  for clients in $clients_list; do
    run "$name" write "$clients" event=1,leaderboard=0,signin=0 "${equip[@]}"
    run "$name" getItem "$clients" event=1,leaderboard=0,signin=0 --event getItem
    run "$name" leaderboard "$clients" event=0,leaderboard=1,signin=0
    run "$name" signin "$clients" event=0,leaderboard=0,signin=1
    run "$name" mixed "$clients" event=6,leaderboard=3,signin=1 \
      --event equipitems:type=0,invenid=4 --event getItem --event equipitems:type=0,invenid=2 --event getItem
  done
  local held=(--idle 10000 --slow-headers 200)
  run "$name" write-held 32 event=1,leaderboard=0,signin=0 "${equip[@]}" "${held[@]}"
  run "$name" leaderboard-held 32 event=0,leaderboard=1,signin=0 "${held[@]}"
  run "$name" write-request-ids 32 event=1,leaderboard=0,signin=0 "${equip[@]}" --request-ids
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

measure sqlite "sqlite:$work/load.db"
if [ -n "$postgres" ]; then
  measure postgresql "$postgres"
fi
