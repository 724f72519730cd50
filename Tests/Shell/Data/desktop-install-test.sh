#!/usr/bin/env bash
# Installed as a person installs it, the program answers its link scheme: `cmake --install` into
# a temporary prefix puts the program, its content, the desktop entry and the icon in place and
# registers the scheme in the prefix's MIME cache; then, in a desktop session of that prefix,
# `xdg-open` of an open link starts a second instance that hands the link to the running one.
set -euo pipefail
cmake="$1"
build="$2"
work="$(mktemp -d)"
app_pid=""
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*" >&2; exit 1; }

prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"
entry="$prefix/share/applications/lumivale.desktop"
[ -f "$entry" ] || fail "no desktop entry installed"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx "Exec=$prefix/bin/Lumivale -link=%u" "$entry" || fail "the entry does not start the installed program: $(grep Exec "$entry")"
grep -qx "x-scheme-handler/korvix-lumivale=lumivale.desktop;" "$prefix/share/applications/mimeinfo.cache" \
  || fail "the scheme is not in the MIME cache"
[ -f "$prefix/share/icons/hicolor/scalable/apps/lumivale.svg" ] || fail "no icon installed"
[ -f "$prefix/share/lumivale/Content/Platform/Strings/en.json" ] || fail "no content installed"

# A desktop session that knows only this prefix; the application has no display here.
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" XDG_DATA_DIRS="$prefix/share" XDG_CURRENT_DESKTOP=GNOME
unset DISPLAY WAYLAND_DISPLAY LUMIVALE_CONTENT_DIR
journal="$XDG_DATA_HOME/lumivale/Journal/journal.txt"

"$prefix/bin/Lumivale" >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 1 400); do
  grep -q "] Graphics mode: " "$journal" 2>/dev/null && ls "$XDG_RUNTIME_DIR"/*.sock >/dev/null 2>&1 && break
  sleep 0.05
done
grep -q "] Graphics mode: " "$journal" 2>/dev/null || fail "the installed program did not start: $(cat "$work/app.log")"

# A server no configuration names: the running instance shows its notice (and opens nothing),
# which proves the link travelled from the opener through the second start to it.
notice="$(sed -n 's/^"linkUnknownServer": "\(.*\)",\{0,1\}$/\1/p' "$prefix/share/lumivale/Content/Platform/Strings/en.json")"
[ -n "$notice" ] || fail "no text for the unknown-server notice"
timeout 20 xdg-open "korvix-lumivale://open?s=https%3A%2F%2Fnowhere.invalid&t=share-1" || fail "xdg-open failed"
for _ in $(seq 1 200); do
  grep -qF "Shown: $notice" "$journal" && break
  sleep 0.05
done
grep -qF "Shown: $notice" "$journal" || fail "the link did not reach the running instance: $(cat "$journal")"
kill -0 "$app_pid" || fail "the running instance ended"
if grep -q "share-1" "$journal"; then fail "the link was written to the journal"; fi

kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" = 0 ] || fail "the program ended with $status"
grep -q "] Ended cleanly" "$journal" || fail "no clean end"
