#!/usr/bin/env bash
# Starts the test platform program on a free port, signs in with the sample account by curl,
# checks the demos it prints, and stops it by its own process id.
set -euo pipefail
program="$1"
out="$(mktemp)"
"$program" --port 0 >"$out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 1 200); do grep -q 'http://' "$out" && break; sleep 0.05; done
base="$(grep -o 'http://127.0.0.1:[0-9]*' "$out")"
grep -q 'sample@lumivale.test' "$out"
answer="$(curl -sf -X POST -H 'Content-Type: application/json' \
  -d '{"grant_type":"password","username":"sample@lumivale.test","password":"sample-password"}' "$base/api/auth/token")"
echo "$answer" | grep -q '"access_token"'
curl -sf "$base/api/native-apps/lumivale/status" | grep -q '"update"'
"$program" --demos-json | grep -q '"pluginId": "cfg-pavilion"'
if "$program" --port nonsense >/dev/null 2>&1; then exit 1; fi
kill -TERM "$pid"
wait "$pid"
