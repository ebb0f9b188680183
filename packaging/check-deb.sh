#!/usr/bin/env bash
# Installs a built floorbreaker-server package on this Debian 12 machine, starts the service (under
# systemd when it runs the machine, else the unit's command as the unit's user), checks /v1/health and
# /metrics, and removes the package again with --purge. Run as root, on a machine where port 8420 and
# 9420 are free and nothing else uses /etc/floorbreaker:
#   packaging/check-deb.sh build/release/floorbreaker-server_1.1_amd64.deb
# The players' data folder /var/lib/floorbreaker and the floorbreaker user are left behind by a purge
# on purpose; pass --clean to remove them too (only on a test machine).
set -euo pipefail
deb=${1:?usage: check-deb.sh PACKAGE.deb [--clean]}
clean=${2:-}
unit=floorbreaker-server.service
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root"
dpkg -s floorbreaker-server >/dev/null 2>&1 && fail "floorbreaker-server is installed already"
for port in 8420 9420; do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && fail "port $port is taken; the packaged configuration needs it"
done

apt-get install -y -qq "$(realpath "$deb")" >/dev/null
getent passwd floorbreaker >/dev/null || fail "no floorbreaker user"
[ "$(stat -c %U /var/lib/floorbreaker)" = floorbreaker ] || fail "/var/lib/floorbreaker is not the service's"
systemd-analyze verify "/lib/systemd/system/$unit" || fail "the unit does not verify"

pid=
if [ -d /run/systemd/system ]; then
  systemctl is-active --quiet "$unit" || fail "the service did not start: $(systemctl status "$unit" 2>&1 | tail -5)"
else
  echo "no systemd on this machine: running the unit's command as its user"
  command=$(sed -n 's/^ExecStart=//p' "/lib/systemd/system/$unit")
  (cd /var/lib/floorbreaker && exec runuser -u floorbreaker -- $command >/tmp/check-deb.out 2>/tmp/check-deb.err) &
  pid=$!
fi
for _ in $(seq 1 100); do
  (exec 3<>/dev/tcp/127.0.0.1/8420) 2>/dev/null && break
  sleep 0.1
done
health=$(curl -fsS http://127.0.0.1:8420/v1/health) || fail "no health answer: $(tail -2 /tmp/check-deb.err 2>/dev/null)"
echo "health: $health"
grep -q '"status":"ok"' <<<"$health" || fail "unhealthy"
curl -fsS http://127.0.0.1:9420/metrics | grep -q '^floorbreaker_players ' || fail "no metrics"
runuser -u floorbreaker -- floorbreaker-server --config /etc/floorbreaker/floorbreaker-server.toml \
  backup /var/lib/floorbreaker/check-deb-backup.db >/dev/null || fail "backup failed"
runuser -u floorbreaker -- floorbreaker-admin --config /etc/floorbreaker/floorbreaker-server.toml audit >/dev/null \
  || fail "audit failed"
rm -f /var/lib/floorbreaker/check-deb-backup.db

if [ -n "$pid" ]; then
  server=$(ps -o pid= --ppid "$pid" | tr -d ' ')
  [ -n "$server" ] || server=$pid
  start=$(date +%s%N)
  kill -TERM "$server"
  while kill -0 "$server" 2>/dev/null; do sleep 0.01; done
  wait "$pid" || true
  echo "stopped in $(( ($(date +%s%N) - start) / 1000000 )) ms after SIGTERM"
fi
apt-get purge -y -qq floorbreaker-server >/dev/null
[ -e /etc/floorbreaker ] && fail "/etc/floorbreaker is left after the purge"
if [ "$clean" = --clean ]; then
  rm -rf /var/lib/floorbreaker
  deluser --system floorbreaker >/dev/null 2>&1 || true
fi
echo "package OK"
