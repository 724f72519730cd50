# Sourced by scripts that start the test platform program for a person or a check (./run).
# start_test_platform PROGRAM LOG PORT: starts PROGRAM on PORT writing to LOG and waits until it
# prints its address (the first line, "Test platform at ..."). On success platform_pid holds the
# process id; a program that does not answer within five seconds is stopped before this returns
# 1, so a failed start never leaves a server behind.
start_test_platform() {
  local program="$1" log="$2" port="$3"
  : >"$log"
  "$program" --port "$port" >"$log" 2>&1 &
  platform_pid=$!
  for _ in $(seq 100); do
    grep -q '^Test platform at ' "$log" && return 0
    kill -0 "$platform_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$platform_pid" 2>/dev/null || true
  wait "$platform_pid" 2>/dev/null || true
  platform_pid=""
  return 1
}

# Stops the platform started last, if any; for an EXIT trap.
stop_test_platform() {
  [ -n "${platform_pid:-}" ] || return 0
  kill "$platform_pid" 2>/dev/null || true
  wait "$platform_pid" 2>/dev/null || true
}
