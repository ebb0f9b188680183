#!/usr/bin/env bash
# Installs the backend and the client into a scratch prefix, moves the prefix, and checks that the programs read the
# tables and configuration of the moved tree (not the source tree's), that the sample configuration's
# relative paths hold, and that the server answers /v1/health and stops on SIGTERM.
set -euo pipefail
build=$1
cmake=$2
scratch=$(mktemp -d /tmp/fb-install-test.XXXXXX)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill -9 "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$scratch/first" >/dev/null
mv "$scratch/first" "$scratch/moved"
prefix=$scratch/moved
for file in bin/floorbreaker-server bin/floorbreaker-admin bin/floorbreaker-tables \
    share/floorbreaker/tables/ItemTable.csv share/floorbreaker/server/floorbreaker-server.toml \
    share/floorbreaker/server/economy.toml share/doc/floorbreaker/operations.md; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
[ -e "$prefix/etc" ] && fail "a plain install must not write etc/ (the package does)"

# The checker reads the moved tree's tables, from any working folder.
out=$(cd / && "$prefix/bin/floorbreaker-tables")
grep -q "tables in $prefix/share/floorbreaker/tables" <<<"$out" || fail "tables not found in the moved tree: $out"

# A copy of the sample configuration elsewhere with its relative paths still pointing into the tree.
mkdir "$scratch/etc" "$scratch/data"
sed -e "s|^tables_dir = .*|tables_dir = \"../moved/share/floorbreaker/tables\"|" \
    -e "s|^economy_file = .*|economy_file = \"../moved/share/floorbreaker/server/economy.toml\"|" \
    "$prefix/share/floorbreaker/server/floorbreaker-server.toml" >"$scratch/etc/server.toml"
: >"$scratch/out.txt" # before the server starts, so reading it never races the redirection
(cd / && exec "$prefix/bin/floorbreaker-server" --config "$scratch/etc/server.toml" --listen 127.0.0.1:0 \
    --metrics-listen "" --db "sqlite:$scratch/data/fb.db" >"$scratch/out.txt" 2>"$scratch/err.txt") &
server_pid=$!
port=
# Up to a minute: a busy machine may take that long to start it.
for _ in $(seq 1 1200); do
  port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$scratch/out.txt")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || fail "the server stopped: $(cat "$scratch/err.txt")"
  sleep 0.05
done
[ -n "$port" ] || fail "the server did not start: $(cat "$scratch/err.txt")"
grep -q "tables=$prefix/share/floorbreaker/tables" "$scratch/err.txt" || fail "wrong tables: $(cat "$scratch/err.txt")"
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /v1/health HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n' >&3
reply=$(cat <&3)
exec 3<&-
grep -q "^HTTP/1.1 200" <<<"$reply" || fail "health: $reply"
kill -TERM "$server_pid"
wait "$server_pid" || fail "the server exited with $? on SIGTERM"
server_pid=

# The moved client starts the game on the moved tree's terms, tables and packs.
for file in bin/floorbreaker share/floorbreaker/localization/terms.csv share/floorbreaker/packs/unit.pack; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
(cd / && SDL_AUDIODRIVER=dummy "$prefix/bin/floorbreaker" --headless --frames 120 --data-dir "$scratch/client" \
    >"$scratch/client.txt" 2>&1) || fail "the moved client did not run: $(cat "$scratch/client.txt")"
grep -q "missing\|cannot" "$scratch/client.txt" && fail "the moved client lacked data: $(cat "$scratch/client.txt")"
echo "installed tree OK"
