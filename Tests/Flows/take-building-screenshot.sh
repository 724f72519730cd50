#!/usr/bin/env bash
# Takes the screenshot of a model standing in the entrance of its neighbouring building from the
# application's real window under Xvfb: signs in with the sample account, opens the shop counter
# (the fourth model tile), waits until the journal says the building stood, puts the keys help
# away and takes the view from the building's first view.
# Needs xvfb-run, xdotool and ImageMagick's import.
# Usage: Tests/Flows/take-building-screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$PWD/docs/screenshots"
mkdir -p "$out"
cmake --build build --target LumivaleApp lumivale-test-platform >/dev/null
# A first start with an empty building cache, so the building is fetched as a person's first is.
rm -rf build/try-out/data/lumivale/Buildings
rm -f build/try-out/data/lumivale/Config/GameUserSettings.ini build/try-out/data/lumivale/Journal/journal.txt

exec xvfb-run -a -s '-screen 0 1920x1080x24' Tests/private-session bash -c '
  set -euo pipefail
  out="$1"
  . Tests/Flows/sign-in-clicks.sh
  journal="$PWD/build/try-out/data/lumivale/Journal/journal.txt"
  ./run -ResX=1280 -ResY=720 -Windowed >/tmp/lumivale-building-screenshot.log 2>&1 &
  window="$(xdotool search --sync --name "Lumivale" | head -n1)"
  app="$(xdotool getwindowpid "$window")"
  fail() { echo "take-building-screenshot: $1" >&2; kill -INT "$app"; wait || true; exit 1; }
  # A first start picks the graphics quality with a speed test; the form answers after it.
  for _ in $(seq 300); do
    grep -q "Quality picked" "$journal" 2>/dev/null && break
    sleep 0.2
  done
  sleep 2
  sign_in_with_sample_account "$window"
  sleep 8
  # The fourth tile of a 1280 by 720 window: the shop counter.
  xdotool mousemove --window "$window" 970 250
  sleep 0.5
  xdotool click 1
  for _ in $(seq 150); do
    grep -q "A surroundings building stood" "$journal" 2>/dev/null && break
    sleep 0.2
  done
  grep -q "A surroundings building stood" "$journal" 2>/dev/null || fail "the shop counter opened without its building"
  sleep 3
  xdotool key --window "$window" Escape
  xdotool mousemove --window "$window" 700 400
  sleep 0.3
  xdotool mousemove --window "$window" 720 410
  sleep 4
  import -window "$window" "$out/building.png"
  kill -INT "$app"
  wait || true
' bash "$out"
