#!/usr/bin/env bash
# The whole product end to end: a real floorbreaker-server on 127.0.0.1 and the client played by its bot
# over HTTP; then the player's state as the server stores it must equal what the bot's last screen showed.
#   bot-against-server.sh BUILD_DIR STORE ACTIONS [predict]
# STORE is "sqlite" (a fresh file) or "postgres" (a fresh database on the server FB_TEST_POSTGRES names;
# without it the test skips with status 77). With "predict", the bot must
# have cleared Easy 1 and stand within one stage of where the balance tool's players stand after as many
# actions (stage numbers across modes: 0 = Easy 1 ... 14 = Hard 5).
set -euo pipefail
build=${1:?usage: bot-against-server.sh BUILD_DIR STORE ACTIONS [predict]}
store=${2:?store}
actions=${3:?actions}
predict=${4:-}
server="$build/src/server/floorbreaker-server"
client="$build/src/platform/app/floorbreaker"
admin="$build/tools/admin/floorbreaker-admin"
work=$(mktemp -d /tmp/fb-e2e.XXXXXX)
shots="$build/e2e/bot-$( [ "$store" = sqlite ] && echo sqlite || echo postgres )"
server_pid=""
pg_database=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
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
    echo "e2e: FB_TEST_POSTGRES is not set; skipping the PostgreSQL run" >&2
    exit 77
  fi
  # A database of its own, so the one account in it is the bot's.
  pg_database="fb_e2e_$$"
  psql "$FB_TEST_POSTGRES" -q -c "CREATE DATABASE $pg_database" >/dev/null
  db="${FB_TEST_POSTGRES%/*}/$pg_database"
fi

# The bot plays on the virtual clock, hours of play in seconds: the battle-time check is off for it, and
# so are the per-token request limits, which a person's taps never reach but the bot's do.
printf '[http]\nrequests_per_token_per_second = 0\n' >"$work/server.toml"
"$server" --listen 127.0.0.1:0 --metrics-listen 127.0.0.1:0 --db "$db" --config "$work/server.toml" --no-battle-time-check \
  >"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/server.log" | head -n 1)
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; echo "e2e: the server did not start" >&2; exit 1; }
  sleep 0.05
done
[ -n "$port" ] || { echo "e2e: the server never said where it listens" >&2; exit 1; }

rm -rf "$shots"
set +e
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$client" --headless --bot --actions "$actions" --progress 250 \
  --server "http://127.0.0.1:$port" --data-dir "$work/client" --bot-screens "$shots" >"$work/bot.log" 2>&1
status=$?
set -e
cat "$work/bot.log"
if [ "$status" -ne 0 ]; then
  echo "e2e: the bot found problems (exit $status); its screens are in $shots" >&2
  exit 1
fi

# What the last screen showed, as the bot printed it.
screen=$(grep '^bot: screen ' "$work/bot.log" | tail -n 1)
[ -n "$screen" ] || { echo "e2e: the bot printed no last screen" >&2; exit 1; }
field() { sed -n "s/.* $1=\([0-9-]*\).*/\1/p" <<<"$2"; }

# What the server stores: the one account this fresh store holds.
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=""
stored=$("$admin" --db "$db" show 1)
echo "$stored" | head -n 3
record=$(echo "$stored" | sed -n '2,3p' | tr '\n' ' ')
failed=0
for pair in gold:gold diamonds:diamond tickets:infinityticket atk:atk hp:hp; do
  shown=$(field "${pair%%:*}" "$screen")
  kept=$(field "${pair#*:}" " $record")
  if [ "$shown" != "$kept" ]; then
    echo "e2e: the screen showed ${pair%%:*} $shown, the server holds $kept" >&2
    failed=1
  fi
done
stage=$(field stage "$screen")
kept_stage=$(field stage " $record")
if [ "$stage" != "$kept_stage" ]; then
  echo "e2e: the stage menu showed stage number $stage open, the server holds $kept_stage" >&2
  failed=1
fi
if [ "$predict" = predict ]; then
  # The bot leaves buff advertisements out (they end on the server's clock, which it outruns); so does
  # the balance player without --ads.
  predicted=$("$build/tools/balance/floorbreaker-balance" --hours 24 --runs 3 --out "$work/balance" \
    --predict-actions "$actions" 2>/dev/null | sed -n 's/^predicted stage after [0-9]* actions: \([0-9]*\)$/\1/p')
  echo "e2e: the bot stands at stage number $stage; the balance tool predicts $predicted"
  if [ "$stage" -lt 1 ]; then
    echo "e2e: the bot did not clear Easy 1" >&2
    failed=1
  fi
  if [ -z "$predicted" ] || [ $((stage - predicted)) -gt 1 ] || [ $((predicted - stage)) -gt 1 ]; then
    echo "e2e: that is more than one stage from the prediction" >&2
    failed=1
  fi
fi
"$admin" --db "$db" audit >/dev/null || { echo "e2e: the ledger does not explain the goods held" >&2; failed=1; }
[ "$failed" -eq 0 ] && echo "e2e: the server's state equals the last screen"
exit "$failed"
