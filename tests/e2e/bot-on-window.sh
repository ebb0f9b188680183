#!/usr/bin/env bash
# The bot on the real SDL window under a virtual X display, for a short run: it must sign in, follow the
# tutorial and play without a problem; the screens it saw are kept under BUILD_DIR/e2e/window.
#   bot-on-window.sh BUILD_DIR ACTIONS
set -euo pipefail
build=${1:?usage: bot-on-window.sh BUILD_DIR ACTIONS}
actions=${2:?actions}
command -v xvfb-run >/dev/null || { echo "e2e: xvfb-run is missing; skipping" >&2; exit 77; }
client="$build/src/platform/app/floorbreaker"
shots="$build/e2e/window"
work=$(mktemp -d /tmp/fb-e2e-window.XXXXXX)
trap 'rm -rf "$work"' EXIT
rm -rf "$shots"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$client" --bot --width 540 --height 960 --actions "$actions" --progress 50 \
  --data-dir "$work/save" --bot-screens "$shots"
for shot in main last; do
  [ -s "$shots/$shot.png" ] || { echo "e2e: no $shot.png was saved from the window" >&2; exit 1; }
done
echo "e2e: the window's screens are in $shots"
