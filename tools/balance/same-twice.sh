#!/usr/bin/env bash
# The balance tool is a designer's instrument only if a command always gives the same figures: runs it
# twice with one seed and compares every file it writes, then checks that an A/B run names every stage.
set -euo pipefail
tool=${1:?usage: same-twice.sh FLOORBREAKER_BALANCE ECONOMY_FILE}
economy=${2:?usage: same-twice.sh FLOORBREAKER_BALANCE ECONOMY_FILE}
work=$(mktemp -d "${TMPDIR:-/tmp}/fb-balance-same.XXXXXX")
trap 'rm -rf "$work"' EXIT

run() { "$tool" --hours 3 --runs 3 --seed 7 --ads --out "$work/out" "$@"; }
run >"$work/first.txt"
mv "$work/out" "$work/first"
run >"$work/second.txt"
for f in balance.md balance.csv balance.svg; do
  cmp "$work/first/$f" "$work/out/$f" || { echo "same-twice: $f differs between two runs of one command" >&2; exit 1; }
done
cmp "$work/first.txt" "$work/second.txt" || { echo "same-twice: the printed figures differ" >&2; exit 1; }

# A different seed must give different draws, or the seed reaches nothing.
"$tool" --hours 3 --runs 3 --seed 8 --ads --out "$work/other" >"$work/other.txt"
if cmp -s "$work/first/balance.csv" "$work/other/balance.csv"; then
  echo "same-twice: seeds 7 and 8 played the same game" >&2
  exit 1
fi

# A/B: upgrades at half price must open stages sooner, and the table names all fifteen.
sed 's/^upgrade_gold_per_level = 1000/upgrade_gold_per_level = 500/' "$economy" >"$work/cheap.toml"
grep -q '^upgrade_gold_per_level = 500' "$work/cheap.toml"
"$tool" --hours 3 --runs 3 --seed 7 --economy "$economy" --b-economy "$work/cheap.toml" --out "$work/ab" >"$work/ab.txt"
rows=$(grep -c '^| \(Easy\|Normal\|Hard\) [1-5] |' "$work/ab/compare.md")
[ "$rows" -eq 15 ] || { echo "same-twice: the comparison has $rows stage rows, not 15" >&2; exit 1; }
grep -q '^| Easy 3 | [^|]* | [^|]* | -' "$work/ab/compare.md" ||
  { echo "same-twice: cheaper upgrades did not open Easy 3 sooner:" >&2; cat "$work/ab/compare.md" >&2; exit 1; }
# A person who plays five minutes a day outlives sign-ins: every event must still be accepted (exit 2 on
# a refusal).
"$tool" --hours 3 --runs 1 --sessions-per-day 1 --session-minutes 5 --ads --out "$work/sessions" >/dev/null

echo "same-twice: the same seed gave the same figures; the A/B table covers every stage"
