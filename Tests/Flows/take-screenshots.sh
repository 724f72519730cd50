#!/usr/bin/env bash
# Takes the README's screenshots from the application's real window under Xvfb, driven by the
# mouse and keyboard as a person would: the sign-in screen, and the model list after signing in
# with the sample account. Needs xvfb-run, xdotool and ImageMagick's import.
# Usage: Tests/Flows/take-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$PWD/docs/screenshots"
mkdir -p "$out"
cmake --build build --target LumivaleApp lumivale-test-platform >/dev/null
# A first start: no e-mail remembered from an earlier try-out.
rm -f build/try-out/data/lumivale/Config/GameUserSettings.ini

exec xvfb-run -a -s '-screen 0 1920x1080x24' bash -c '
  set -euo pipefail
  out="$1"
  ./run >/tmp/lumivale-screenshots.log 2>&1 &
  window="$(xdotool search --sync --name "Lumivale" | head -n1)"
  app="$(xdotool getwindowpid "$window")"
  shot() { import -window "$window" "$out/$1.png"; }
  sleep 4
  shot sign-in
  # The form of the 1280 by 720 window: e-mail, password, then the sign-in button.
  xdotool mousemove --window "$window" 640 253 click 1
  xdotool type --delay 30 "sample@lumivale.test"
  xdotool mousemove --window "$window" 600 330 click 1
  xdotool type --delay 30 "sample-password"
  xdotool mousemove --window "$window" 640 427 click 1
  sleep 6
  shot model-list
  kill -INT "$app"
  wait || true
' bash "$out"
