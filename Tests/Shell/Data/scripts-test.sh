#!/usr/bin/env bash
# The helper scripts clean up after themselves: a test platform that never answers is stopped,
# and the private session's temporary home is gone once its command has ended.
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A platform program that never prints its address.
cat >"$work/silent-platform" <<'SCRIPT'
#!/usr/bin/env bash
exec sleep 600
SCRIPT
chmod +x "$work/silent-platform"
source "$source_dir/Tests/TestPlatform/start-test-platform.sh"
if start_test_platform "$work/silent-platform" "$work/log" 0; then
  echo "a platform that never answered counted as started" >&2; exit 1
fi
if pgrep -f "$work/silent-platform" >/dev/null; then
  echo "the platform that never answered is still running" >&2; exit 1
fi

# The private session's home: the command sees it, and it is removed afterwards, also when the
# command fails (its status comes through).
status=0
"$source_dir/Tests/private-session" bash -c 'echo "$HOME" >"$0/home"; exit 3' "$work" || status=$?
[ "$status" = 3 ] || { echo "the command's status was $status, not 3" >&2; exit 1; }
seen="$(cat "$work/home")"
[ -n "$seen" ] && [ "$seen" != "$HOME" ] || { echo "the command did not get a private home" >&2; exit 1; }
if [ -e "$seen" ]; then echo "the private home $seen was left behind" >&2; exit 1; fi
