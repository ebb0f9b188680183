#!/usr/bin/env bash
# Two builds of floorbreaker-server side by side on one PostgreSQL on this machine: writes ("equipitems")
# and new-device sign-ins at 1, 8, 32, 128 and 512 clients, the two builds' runs alternating so a noisy
# machine weighs on both alike. Beside each rate, the database's own work per request: the CPU time of
# the postmaster's children (from /proc, so the database must run here), and from PostgreSQL's
# statistics the commits, statements (pg_stat_statements, when the database preloads it), rows inserted,
# blocks touched and WAL records.
#   bench/server/compare-postgres.sh BUILD_A BUILD_B POSTGRES_URL
# Each BUILD is a Release build tree with floorbreaker-server (loadgen comes from BUILD_B). STORE_A and
# STORE_B add lines to the [store] section of each server's configuration; ROUNDS (default 1),
# FB_LOAD_CLIENTS and FB_LOAD_SECONDS (default 4) shape the run.
set -uo pipefail
build_a=${1:?usage: compare-postgres.sh BUILD_A BUILD_B POSTGRES_URL}
build_b=${2:?usage: compare-postgres.sh BUILD_A BUILD_B POSTGRES_URL}
db=${3:?usage: compare-postgres.sh BUILD_A BUILD_B POSTGRES_URL}
loadgen="$build_b/tools/loadgen/floorbreaker-loadgen"
duration=${FB_LOAD_SECONDS:-4}
work=$(mktemp -d /tmp/fb-compare.XXXXXX)
declare -A port pid
cleanup() {
  for p in "${pid[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

sql() { psql "$db" -X -F ' ' -Atc "$1"; }
sql "CREATE EXTENSION IF NOT EXISTS pg_stat_statements" >/dev/null 2>&1
# The checkpointer lives as long as the server: its parent is the postmaster.
checkpointer=$(sql "SELECT pid FROM pg_stat_activity WHERE backend_type = 'checkpointer'")
postmaster=$(awk '{print $4}' "/proc/$checkpointer/stat" 2>/dev/null)
[ -n "$postmaster" ] || { echo "compare-postgres.sh: the database must run on this machine" >&2; exit 1; }

start() { # name build extra-store-lines
  printf '[http]\nsign_ins_per_minute = 0\nrequests_per_token_per_second = 0\n[store]\n%b\n' "$3" >"$work/$1.toml"
  "$2/src/server/floorbreaker-server" --listen 127.0.0.1:0 --metrics-listen "" --db "$db" --config "$work/$1.toml" \
    >"$work/$1.out" 2>"$work/$1.err" &
  pid[$1]=$!
  for _ in $(seq 1 300); do grep -q listening "$work/$1.out" 2>/dev/null && break; sleep 0.1; done
  port[$1]=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/$1.out")
  [ -n "${port[$1]}" ] || { cat "$work/$1.err" >&2; exit 1; }
}

counters() { # CPU ticks of the postmaster's children, then the database's counters
  local ticks=0 child
  for child in $(cat /proc/"$postmaster"/task/*/children); do
    ticks=$((ticks + $(awk '{print $14 + $15}' "/proc/$child/stat" 2>/dev/null || echo 0)))
  done
  echo "$ticks $(sql "SELECT xact_commit, tup_inserted, blks_hit + blks_read, (SELECT wal_records FROM pg_stat_wal),
                             COALESCE((SELECT sum(calls) FROM pg_stat_statements), 0)
                        FROM pg_stat_database WHERE datname = current_database()")"
}

start a "$build_a" "${STORE_A:-}"
start b "$build_b" "${STORE_B:-}"
tick_us=$((1000000 / $(getconf CLK_TCK)))
echo "A: $build_a (port ${port[a]}), B: $build_b (port ${port[b]}); the machine's load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-5s %-7s %-6s %-5s %9s %8s %8s | %7s %7s %6s %7s %7s %6s\n' round clients kind build rate p50_ms p99_ms \
  cpu_us commits stmts ins blocks wal
for round in $(seq 1 "${ROUNDS:-1}"); do
  for clients in ${FB_LOAD_CLIENTS:-1 8 32 128 512}; do
    for kind in write signin; do
      if [ "$kind" = write ]; then
        args=(--mix event=1,leaderboard=0,signin=0 --event equipitems:type=0,invenid=4 --event equipitems:type=0,invenid=2)
      else
        args=(--mix event=0,leaderboard=0,signin=1)
      fi
      for build in a b; do
        "$loadgen" --target "127.0.0.1:${port[$build]}" --clients "$clients" --players "$clients" --duration 1 \
          "${args[@]}" >/dev/null 2>&1 # warm-up: connections opened, players kept
        before=$(counters)
        "$loadgen" --target "127.0.0.1:${port[$build]}" --clients "$clients" --players "$clients" \
          --duration "$duration" "${args[@]}" >"$work/run.out" 2>&1
        after=$(counters)
        awk -v round="$round" -v clients="$clients" -v kind="$kind" -v build="$build" -v tick="$tick_us" \
          -v before="$before" -v after="$after" '
          $1 == "run" && $2 != "all" && $(NF-5) > 0 && !done {
            n = $(NF-5); split(before, x, " "); split(after, y, " "); done = 1
            printf "%-5s %-7s %-6s %-5s %9.0f %8.2f %8.2f | %7.0f %7.2f %6.2f %7.2f %7.1f %6.1f\n", round, clients,
                   kind, build, $(NF-4), $(NF-3), $(NF-2), (y[1] - x[1]) * tick / n, (y[2] - x[2]) / n,
                   (y[6] - x[6]) / n, (y[3] - x[3]) / n, (y[4] - x[4]) / n, (y[5] - x[5]) / n }' "$work/run.out"
      done
    done
  done
done
