#!/usr/bin/env bash
# Runs systemd-analyze verify on the unit with its ExecStart pointed at the given server binary, and
# checks the hardening settings the package promises are there. Exits 77 (skipped) without systemd.
set -euo pipefail
unit=$1
server=$2
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
scratch=$(mktemp -d /tmp/fb-unit-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
sed "s|^ExecStart=/usr/bin/floorbreaker-server|ExecStart=$server|" "$unit" >"$scratch/floorbreaker-server.service"
out=$(systemd-analyze verify "$scratch/floorbreaker-server.service" 2>&1) || { echo "$out"; exit 1; }
# Anything it prints is a finding (unknown settings are only warnings).
if [ -n "$out" ]; then echo "$out"; exit 1; fi
for setting in User=floorbreaker StateDirectory=floorbreaker NoNewPrivileges=yes ProtectSystem=strict \
    ProtectHome=yes PrivateTmp=yes CapabilityBoundingSet= SystemCallFilter=@system-service KillSignal=SIGTERM; do
  grep -qx "$setting" "$unit" || { echo "missing $setting"; exit 1; }
done
echo "unit OK"
