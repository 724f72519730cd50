#!/usr/bin/env bash
# Takes the README's screenshots from the application's real window under Xvfb, driven by the
# mouse and keyboard as a person would: the sign-in screen, the model list after signing in with
# the sample account, the loading card after a click on the first model, the keys help that
# opens by itself over the first model ever, the opened model with its bar, its sun and
# surroundings panels, the menu (Escape), the settings card (its second row), the capture card
# after P and the shots panel from the bar.
# The application runs in a private session with an unlocked keyring: a locked one would put up
# its own password prompt when "keep me signed in" stores the credential, and that prompt holds
# the pointer and keyboard, so no click would reach the model list.
# Needs xvfb-run, xdotool and ImageMagick's import.
# Usage: Tests/Flows/take-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$PWD/docs/screenshots"
mkdir -p "$out"
cmake --build build --target LumivaleApp lumivale-test-platform >/dev/null
# A first start: no e-mail remembered from an earlier try-out, and a journal of this run only.
rm -f build/try-out/data/lumivale/Config/GameUserSettings.ini build/try-out/data/lumivale/Journal/journal.txt

exec xvfb-run -a -s '-screen 0 1920x1080x24' Tests/private-session bash -c '
  set -euo pipefail
  out="$1"
  . Tests/Flows/sign-in-clicks.sh
  journal="$PWD/build/try-out/data/lumivale/Journal/journal.txt"
  # The positions below are those of a 1280 by 720 window.
  ./run -ResX=1280 -ResY=720 -Windowed >/tmp/lumivale-screenshots.log 2>&1 &
  window="$(xdotool search --sync --name "Lumivale" | head -n1)"
  app="$(xdotool getwindowpid "$window")"
  shot() { import -window "$window" "$out/$1.png"; }
  fail() { echo "take-screenshots: $1" >&2; kill -INT "$app"; wait || true; exit 1; }
  sleep 4
  shot sign-in
  sign_in_with_sample_account "$window"
  sleep 6
  # Any other window shown now (a keyring prompt, say) takes the clicks meant for the list.
  root="$(($(xwininfo -root | sed -n "s/.*Window id: \(0x[0-9a-f]*\).*/\1/p")))"
  for other in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
    [ "$other" = "$window" ] || [ "$other" = "$root" ] ||
      fail "another window is shown over the application: $(xdotool getwindowname "$other" 2>/dev/null || true)"
  done
  shot model-list
  # The first model tile, hovered first as a pointer is.
  xdotool mousemove --window "$window" 150 250
  sleep 0.5
  xdotool click 1
  shot loading
  for _ in $(seq 100); do
    grep -q "A model placed" "$journal" 2>/dev/null && break
    sleep 0.2
  done
  grep -q "A model placed" "$journal" 2>/dev/null || fail "a click on the first model opened nothing"
  sleep 2
  shot keys-panel
  # Escape puts the keys help away; a little pointer movement wakes the bar.
  xdotool key --window "$window" Escape
  xdotool mousemove --window "$window" 700 400
  sleep 0.3
  xdotool mousemove --window "$window" 720 410
  sleep 1
  shot model
  # The bar of a 1280 by 720 window: the sun button, then the surroundings button; each opens its
  # panel and closes it again.
  for panel in "585 sun-panel" "709 surroundings-panel"; do
    set -- $panel
    xdotool mousemove --window "$window" "$1" 676
    sleep 0.5
    xdotool click 1
    sleep 2
    shot "$2"
    xdotool click 1
    sleep 0.5
  done
  # Escape again opens the menu with the focus on its first row; the next row is the settings.
  xdotool key --window "$window" Escape
  sleep 1
  shot menu
  xdotool key --window "$window" Tab Return
  sleep 1.5
  shot settings
  # Escape closes the settings and then the menu; P takes a picture and its card opens.
  xdotool key --window "$window" Escape
  sleep 0.5
  xdotool key --window "$window" Escape
  sleep 1
  xdotool key --window "$window" p
  for _ in $(seq 100); do
    ls "$HOME"/Pictures/"KORVIX Lumivale"/*.png >/dev/null 2>&1 && break
    sleep 0.2
  done
  sleep 2
  shot capture-card
  # Escape puts the card away; the bar, woken by the pointer, opens the shots panel.
  xdotool key --window "$window" Escape
  xdotool mousemove --window "$window" 700 500
  sleep 0.3
  xdotool mousemove --window "$window" 785 676
  sleep 0.5
  xdotool click 1
  sleep 3
  shot shots-panel
  kill -INT "$app"
  wait || true
' bash "$out"
