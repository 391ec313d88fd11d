#!/usr/bin/env bash
# Starts the application (offscreen) under strace with fresh default settings and checks that it
# creates no internet socket. The control comes first: a start with a promotion address in the
# user's settings file must show the connection attempt to it in the same kind of trace; the start
# with default settings is then watched for twice that long, and at least six seconds.
# Usage: no_network_start_test.sh <BriskPDF executable>. Exit 77 = skipped.
set -u
APP=$1
. "$(dirname "$0")/app_test_env.sh"
require_tools strace timeout pkill
strace -qq -e trace=none true 2>/dev/null || { echo "skipped: tracing is not permitted here"; exit 77; }
[ -x "$APP" ] || { echo "no application at $APP"; exit 1; }
make_private_home
export QT_QPA_PLATFORM=offscreen

# Runs the application under strace, writing its socket calls to $1, until the trace matches $2 or
# $3 half-seconds have passed; prints how many half-seconds it waited.
run() {
  local trace=$1 pattern=$2 limit=$3 n=0
  strace -f -qq -e trace=socket,connect -o "$trace" -- timeout 120 "$APP" >"$trace.log" 2>&1 &
  local tracer=$!
  while [ "$n" -lt "$limit" ] && kill -0 "$tracer" 2>/dev/null; do
    if [ -n "$pattern" ] && grep -qE "$pattern" "$trace" 2>/dev/null; then break; fi
    sleep 0.5
    n=$((n + 1))
  done
  # Stops the application through its timeout wrapper, the tracer's only child.
  pkill -TERM -P "$tracer" 2>/dev/null
  wait "$tracer" 2>/dev/null
  echo "$n"
}

fail=0
mkdir -p "$XDG_CONFIG_HOME/BriskPDF"
printf '[General]\nPromotionConfigURL=https://127.0.0.1:9/config.xml\n' >"$XDG_CONFIG_HOME/BriskPDF/BriskPDF.conf"
waited=$(run "$WORK/configured.trace" 'connect\(.*sin_port=htons\(9\), sin_addr=inet_addr\("127.0.0.1"\)' 240)
if grep -qE 'connect\(.*sin_port=htons\(9\), sin_addr=inet_addr\("127.0.0.1"\)' "$WORK/configured.trace"; then
  echo "configured address: the connection attempt is seen after $((waited / 2)) s"
else
  echo "configured address: no connection attempt in the trace"; cat "$WORK/configured.trace.log"; exit 1
fi

rm -rf "$XDG_CONFIG_HOME/BriskPDF" "$XDG_CACHE_HOME"/*
watch=$((2 * waited > 12 ? 2 * waited : 12))
run "$WORK/default.trace" "" "$watch" >/dev/null
if grep -E "socket\(AF_INET6?," "$WORK/default.trace"; then
  echo "the application made an internet socket with default settings"; fail=1
else
  echo "default settings: no internet socket in $((watch / 2)) s"
fi
exit $fail
