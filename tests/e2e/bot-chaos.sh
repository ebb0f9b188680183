#!/usr/bin/env bash
# The bot against a server that keeps dying: while it plays, the server is killed (-9) and started again
# every few seconds, and the bot's tokens are revoked twice. The bot must finish without a problem, its
# last screen must equal what the server stores, the ledger must explain the goods, and no reward may be
# paid twice (the ledger's payments per event against the bot's own count of the rewards it saw). Then a
# second bot on the same save plays on (today's advertisements may be used up), and a SIGTERM during a
# battle ends the client within 2 s.
#   bot-chaos.sh BUILD_DIR STORE ACTIONS
# STORE is "sqlite" (a fresh file) or "postgres" (a fresh database on FB_TEST_POSTGRES; without it the
# test skips with status 77).
set -euo pipefail
build=${1:?usage: bot-chaos.sh BUILD_DIR STORE ACTIONS}
store=${2:?store}
actions=${3:?actions}
server="$build/src/server/floorbreaker-server"
client="$build/src/platform/app/floorbreaker"
admin="$build/tools/admin/floorbreaker-admin"
work=$(mktemp -d /tmp/fb-chaos.XXXXXX)
shots="$build/e2e/chaos-$store"
server_pid=""
bot_pid=""
pg_database=""
cleanup() {
  for pid in "$bot_pid" "$server_pid"; do
    if [ -n "$pid" ]; then
      kill -9 "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if [ -n "$pg_database" ]; then
    psql "$FB_TEST_POSTGRES" -q -c "DROP DATABASE IF EXISTS $pg_database" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$store" = sqlite ]; then
  db="sqlite:$work/server.db"
else
  if [ -z "${FB_TEST_POSTGRES:-}" ]; then
    echo "chaos: FB_TEST_POSTGRES is not set; skipping the PostgreSQL run" >&2
    exit 77
  fi
  pg_database="fb_chaos_$$"
  psql "$FB_TEST_POSTGRES" -q -c "CREATE DATABASE $pg_database" >/dev/null
  db="${FB_TEST_POSTGRES%/*}/$pg_database"
fi
printf '[http]\nrequests_per_token_per_second = 0\n' >"$work/server.toml"

# Every restart takes the same port, as a deployed server would. It is chosen below the range the system
# hands out for outgoing connections: a port from that range, free while this server is down, could be
# taken meanwhile by a client's connection (the other tests' bots reconnect all the time), and the
# restart would find it in use.
port=""
for candidate in $(shuf -i 20000-32000 -n 200); do
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
  port=$candidate
  break
done
[ -n "$port" ] || { echo "chaos: no free port below the outgoing range" >&2; exit 1; }
listen="127.0.0.1:$port"
start_server() {
  local tries
  for tries in $(seq 1 50); do
    "$server" --listen "$listen" --db "$db" --config "$work/server.toml" --no-battle-time-check \
      >>"$work/server.log" 2>&1 &
    server_pid=$!
    # Up once it answers its health check; a start that failed (the port taken by another process
    # after all, the store still locked by the killed one) is tried again.
    local waited
    for waited in $(seq 1 100); do
      curl -sf "http://$listen/v1/health" >/dev/null 2>&1 && return 0
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -9 "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    sleep 0.2
  done
  cat "$work/server.log" >&2
  echo "chaos: the server did not start again" >&2
  exit 1
}
start_server

run_bot() { # ACTIONS LOG [extra options]
  local n=$1 log=$2
  shift 2
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$client" --headless --bot --actions "$n" --progress 250 \
    --server "http://127.0.0.1:$port" --data-dir "$work/client" "$@" >"$log" 2>&1 &
  bot_pid=$!
}

rm -rf "$shots"
run_bot "$actions" "$work/bot.log" --bot-screens "$shots"
kills=0
revokes=0
round=0
while kill -0 "$bot_pid" 2>/dev/null; do
  sleep "$((3 + RANDOM % 3))"
  kill -0 "$bot_pid" 2>/dev/null || break
  round=$((round + 1))
  kill -9 "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  kills=$((kills + 1))
  # Down for a moment: long enough for some requests to fail, short enough for most retries to mend.
  sleep "0.$((2 + RANDOM % 8))"
  if [ "$revokes" -lt 2 ] && [ $((round % 3)) -eq 0 ] && "$admin" --db "$db" revoke 1 >/dev/null 2>&1; then
    revokes=$((revokes + 1))
  fi
  start_server
done
set +e
wait "$bot_pid"
status=$?
set -e
bot_pid=""
cat "$work/bot.log"
echo "chaos: the server was killed $kills times; the bot's tokens were revoked $revokes times"
[ "$status" -eq 0 ] || { echo "chaos: the bot found problems (exit $status); its screens are in $shots" >&2; exit 1; }
[ "$revokes" -eq 2 ] || { echo "chaos: the run ended before both revocations" >&2; exit 1; }

# The server stays up from here on.
for _ in $(seq 1 100); do
  curl -sf "http://127.0.0.1:$port/v1/health" >/dev/null 2>&1 && break
  sleep 0.1
done
field() { sed -n "s/.* $1=\([0-9-]*\).*/\1/p" <<<"$2"; }
screen=$(grep '^bot: screen ' "$work/bot.log" | tail -n 1)
[ -n "$screen" ] || { echo "chaos: the bot printed no last screen" >&2; exit 1; }
stored=$("$admin" --db "$db" show 1 --ledger 1000000)
record=$(echo "$stored" | sed -n '2,3p' | tr '\n' ' ')
failed=0
for pair in gold:gold diamonds:diamond tickets:infinityticket atk:atk hp:hp stage:stage; do
  shown=$(field "${pair%%:*}" "$screen")
  kept=$(field "${pair#*:}" " $record")
  if [ "$shown" != "$kept" ]; then
    echo "chaos: the screen showed ${pair%%:*} $shown, the server holds $kept" >&2
    failed=1
  fi
done
# One payment per reward the bot saw: a retried event paid twice would show here.
summary=$(grep -E '^bot: [0-9]+ actions, ' "$work/bot.log" | tail -n 1)
count() { sed -n "s/.* \([0-9]*\) $1.*/\1/p" <<<"$summary"; }
paid() { grep -c " by $1\$" <<<"$stored" || true; }
draws=$(count draws)
ads=$(count advertisements)
bonus=$(count "bonus items")
[ "$(paid gachaitem)" = "$draws" ] || { echo "chaos: $draws draws seen, $(paid gachaitem) paid" >&2; failed=1; }
ad_paid=$(($(paid rewardgold) + $(paid RewardTicket)))
[ "$ad_paid" = "$ads" ] || { echo "chaos: $ads advertisements seen, $ad_paid paid" >&2; failed=1; }
[ "$(paid setbonusitem)" = "$bonus" ] || { echo "chaos: $bonus bonus items seen, $(paid setbonusitem) paid" >&2; failed=1; }
"$admin" --db "$db" audit >/dev/null || { echo "chaos: the ledger does not explain the goods held" >&2; failed=1; }
[ "$failed" -eq 0 ] || exit 1
echo "chaos: the server's state equals the last screen; $draws draws, $ads advertisements, $bonus bonus items, each paid once"

# The same save again: the day's advertisements may be gone, and the bot plays on all the same.
run_bot 300 "$work/again.log"
set +e
wait "$bot_pid"
status=$?
set -e
bot_pid=""
tail -n 3 "$work/again.log"
[ "$status" -eq 0 ] || { echo "chaos: the restarted bot found problems (exit $status)" >&2; exit 1; }

# SIGTERM once a battle is under way: the client is gone within 2 s.
run_bot 300 "$work/term.log" --bot-screens "$work/term"
for _ in $(seq 1 600); do
  compgen -G "$work/term/battle-*.png" >/dev/null && break
  kill -0 "$bot_pid" 2>/dev/null || break
  sleep 0.1
done
compgen -G "$work/term/battle-*.png" >/dev/null || { echo "chaos: no battle began for the SIGTERM" >&2; exit 1; }
kill -TERM "$bot_pid"
gone=0
for _ in $(seq 1 20); do
  kill -0 "$bot_pid" 2>/dev/null || { gone=1; break; }
  sleep 0.1
done
[ "$gone" -eq 1 ] || { echo "chaos: the client still ran 2 s after SIGTERM" >&2; exit 1; }
wait "$bot_pid" 2>/dev/null || true
bot_pid=""
echo "chaos: passed"
