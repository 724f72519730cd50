#!/usr/bin/env bash
# Takes the screenshots of the update notice, the update-required card and the report card from
# the application's real window under Xvfb, against the test platform program answering the
# status as asked: an offered version beside the model list after signing in; the report card a
# run after one that was killed outright; the blocking card when the platform requires an update.
# Needs xvfb-run, xdotool and ImageMagick's import.
# Usage: Tests/Flows/take-update-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$PWD/docs/screenshots"
mkdir -p "$out"
cmake --build build --target LumivaleApp lumivale-test-platform >/dev/null
tryout="$PWD/build/try-out-updates"
rm -rf "$tryout"
mkdir -p "$tryout/data/lumivale/Config" "$tryout/cache"

exec xvfb-run -a -s '-screen 0 1920x1080x24' Tests/private-session bash -c '
  set -euo pipefail
  out="$1" tryout="$2"
  . Tests/Flows/sign-in-clicks.sh
  export XDG_DATA_HOME="$tryout/data" XDG_CACHE_HOME="$tryout/cache"
  journal="$tryout/data/lumivale/Journal/journal.txt"
  platform=""
  serve() {
    build/bin/lumivale-test-platform --port 0 --status-body "$1" >"$tryout/platform.log" 2>&1 &
    platform=$!
    for _ in $(seq 100); do grep -q "^Test platform at " "$tryout/platform.log" && break; sleep 0.05; done
    server="$(sed -n "s/^Test platform at \([^:]*:[^:]*:[0-9]*\).*/\1/p" "$tryout/platform.log" | head -n1)"
    printf "[Lumivale]\nServer=%s\nWebsite=https://example.org\n" "$server" >"$tryout/data/lumivale/Config/Game.ini"
  }
  start() {
    build/bin/Lumivale -ResX=1280 -ResY=720 -Windowed >>"$tryout/app.log" 2>&1 &
    app=$!
    window="$(xdotool search --sync --name "Lumivale" | head -n1)"
  }
  shot() { import -window "$window" "$out/$1.png"; }
  trap "kill \$platform 2>/dev/null || true" EXIT

  serve "{\"update\":\"available\",\"latest\":\"1.1.0\",\"download_url\":\"https://example.org/lumivale/download\"}"
  start
  sleep 4
  sign_in_with_sample_account "$window"
  sleep 6
  shot update-notice
  # Killed outright: the next run offers the report card two seconds after its start.
  kill -KILL "$app"
  wait "$app" || true
  start
  sleep 4
  xdotool type --delay 30 "The model list stayed empty after I signed in."
  sleep 0.5
  shot report-card
  kill -INT "$app"
  wait "$app" || true
  kill "$platform"
  wait "$platform" || true

  serve "{\"update\":\"Required\",\"latest\":\"1.1.0\",\"download_url\":\"https://example.org/lumivale/download\"}"
  start
  sleep 5
  shot update-required
  kill -INT "$app"
  wait "$app" || true
' bash "$out" "$tryout"
